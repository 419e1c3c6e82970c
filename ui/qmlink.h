// TQMLinkDlg: the link report window (ﾂｰﾙ → リンク検査). The findings of
// model/linkreport.h by kind with their counts, the findings of the chosen
// kind, and for the selected one its repair. The window changes nothing
// itself: it asks the main window (RepairChosen, AddTermChosen), which makes
// each repair one undoable change; a double-click or 表示 asks it to show the
// term (TermChosen).
//
// The findings point at the glossary's terms. Whoever owns the glossary calls
// GlossaryAboutToChange before any change to its terms (a report being made
// is stopped and joined, the report shown is dropped) and SetGlossary once
// the change is done (the report is made anew: at once when the window is
// shown, else when it is next shown). A small glossary's report is made at
// once, so the list never goes blank; from InlineTerms terms on it is made on
// a thread of its own while the window tells that it is busy. The Delete key
// pressed meanwhile is not lost: each press waits for the new report and
// removes what its selection then shows, one after the other.
#pragma once

#include "model/linkreport.h" // signals' arguments are complete for Qt's meta types
#include "model/term.h"
#include "ui/backgroundjob.h"

#include <QDialog>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TQMLinkDlg;
}

namespace qm {

class TTermList;

class TQMLinkDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 51;
    static constexpr size_t InlineTerms = 10000;
    // The rows of KindList: every kind, then each kind in the report's order.
    static constexpr int AllKindsRow = 0;
    static constexpr int RowOf(LinkFindingKind kind) { return 1 + static_cast<int>(kind); }

    explicit TQMLinkDlg(QWidget* parent = nullptr);
    ~TQMLinkDlg() override;

    // The glossary to examine (none: nothing shown); the report is made anew.
    void SetGlossary(const TTermList* glossary);
    // Before the glossary's terms change or it is replaced; SetGlossary follows.
    void GlossaryAboutToChange();
    // Shows the window raised, the findings list focused.
    void Present();
    // The place is set already (the one remembered): Present keeps it.
    void MarkPlaced() { placed_ = true; }

    // Whether a report is being made.
    bool Busy() const;
    // The report shown; none while one is being made or the window is stale.
    const LinkReport* Report() const { return report_.get(); }
    // The finding at the findings list's current row, if any.
    const LinkFinding* CurrentFinding() const;
    // For tests and benchmarks: from how many terms the report is made on a thread.
    void SetInlineTerms(size_t terms) { inlineTerms_ = terms; }

signals:
    void TermChosen(const qm::TTerm* term);
    // relatedName: the finding's related name as the report read it.
    void RepairChosen(const qm::LinkFinding& finding, const std::string& relatedName);
    void AddTermChosen(const std::string& name);
    // A finding in the title or the header's text: the properties hold them.
    void PropertiesChosen();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartReport();
    void ReportReady(std::shared_ptr<const LinkReport> report, uint64_t generation,
                     const QString& error);
    void ShowReport(std::shared_ptr<const LinkReport> report);
    void ShowKind(int kindRow);
    void ShowCounts();
    void SelectRow(int row);
    void UpdateActions();
    void StopReport();
    void RememberSelection();
    // The button pressed for the current finding.
    void Repair();
    // One removal asked for while the report was being made, once it is shown.
    void RemoveQueued();
    // The removals waiting are given up, and why is told in the status line.
    void TellUnusedRemovals(const QString& why);
    void AddTerm();
    void ShowCurrent();

    std::unique_ptr<Ui::TQMLinkDlg> ui_; // the form, ui/qmlink.ui
    class FindingModel;
    FindingModel* model_ = nullptr;
    const TTermList* glossary_ = nullptr;
    std::shared_ptr<const LinkReport> report_;
    bool stale_ = false;      // the report is to be made when the window is next shown
    uint64_t generation_ = 0; // counts the glossary's changes; older reports are dropped
    size_t inlineTerms_ = InlineTerms;
    QString error_;
    QString notice_;         // what became of keys pressed while busy, until the next report
    int queuedRemovals_ = 0; // Delete presses waiting for the report
    bool repairing_ = false; // the change under way is a repair asked for here
    bool placed_ = false;
    // Where the selection was before the report was made anew.
    struct Remembered {
        int row = -1;
        std::string key;
    };
    std::optional<Remembered> remembered_;
    // Last, so that they are stopped and joined before anything else goes.
    TBackgroundJob job_;
    // Frees a large report that was dropped (giving back its memory takes a while).
    TBackgroundJob releaser_;
};

} // namespace qm
