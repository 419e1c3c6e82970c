// TQMSearchDlg: the search window (表示 → 検索). A line edit, and the terms
// that hold what is typed, best first (model/searchindex.h), each with its
// reading and the field that matched, the match highlighted. Enter or a
// double-click asks the main window to show the chosen term (TermChosen).
//
// Typing never waits for a search: the window keeps a SearchIndex of its
// glossary, built on a thread of its own, and every query runs on another
// thread, which the next keystroke asks to stop (it does within a fraction of
// a millisecond, its answer dropped) and leaves to end on its own. From
// QuickPassTerms terms on, a query first answers with the prefix ranks (a few
// milliseconds) and then with every rank.
//
// The index and the results point at the glossary's terms. Whoever owns the
// glossary calls GlossaryAboutToChange before any change to its terms (the
// threads are stopped and joined, and no term is touched afterwards) and
// SetGlossary once the change is done (the index is built anew: at once when
// the window is shown, else when it is next shown).
#pragma once

#include "model/term.h" // a signal's argument is complete for Qt's meta types
#include "ui/backgroundjob.h"

#include <QDialog>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Ui {
class TQMSearchDlg;
}

namespace qm {

class SearchIndex;
class TTermList;

class TQMSearchDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 50;
    // The rows a result list holds at most; the count tells of all.
    static constexpr int ShownResults = 100;
    // Of a cell whose text holds the match: QPoint(first character, length).
    static constexpr int HighlightRole = Qt::UserRole + 1;
    static constexpr size_t QuickPassTerms = 100000;

    explicit TQMSearchDlg(QWidget* parent = nullptr);
    ~TQMSearchDlg() override;

    // The glossary to search (none: nothing is found); its index is built anew.
    void SetGlossary(const TTermList* glossary);
    // Before the glossary's terms change or it is replaced; SetGlossary follows.
    void GlossaryAboutToChange();
    // Shows the window raised, the query selected for typing over.
    void Present();
    // The place is set already (the one remembered): Present keeps it.
    void MarkPlaced() { placed_ = true; }

    // What is searched: the typed text with the input method's composition
    // in it (without a Latin tail still waiting to become kana).
    QString QueryText() const;
    // Whether an index is being built or a query has not answered in full.
    bool Busy() const;
    // For tests and benchmarks: from how many terms the prefix ranks answer first.
    void SetQuickPassTerms(size_t terms) { quickPassTerms_ = terms; }

    struct Results; // one answer of a query, made on the query's thread

signals:
    void TermChosen(const qm::TTerm* term);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the query unless it is the one already searched (again: always).
    void Search(bool again);
    void StartBuild();
    void IndexReady(std::shared_ptr<const SearchIndex> index, uint64_t generation,
                    const QString& error);
    void ShowResults(const std::shared_ptr<Results>& results);
    // Stops and joins every thread: no term is read once it returns.
    void StopThreads();
    void Choose(int row);

    std::unique_ptr<Ui::TQMSearchDlg> ui_; // the form, ui/qmsearch.ui
    class ResultModel;
    ResultModel* model_ = nullptr;
    const TTermList* glossary_ = nullptr;
    std::shared_ptr<const SearchIndex> index_;
    bool building_ = false;
    bool searching_ = false;  // a query has not answered in full yet
    QString searched_;        // the query last started
    QString preedit_;         // the input method's composition, as searched
    uint64_t generation_ = 0; // counts the glossary's changes; older answers are dropped
    uint64_t queryNumber_ = 0;
    size_t quickPassTerms_ = QuickPassTerms;
    bool placed_ = false;
    // Last, so that they are stopped and joined before anything else goes.
    TBackgroundJob builder_;
    TBackgroundJob query_; // a query replaced is left to end on its own
};

} // namespace qm
