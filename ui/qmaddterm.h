// TQMAddTermDlg: the term editor, in which a term is typed or edited. It
// changes nothing in the glossary: the caller fills it from a term, shows it,
// and after OK copies its fields into a new term.
//
// OK closes the dialog only when the fields make a term the glossary can
// file: a name, a reading where the name needs one, an index category, and
// texts that Shift_JIS can hold. A field the user left alone gives back the
// exact bytes it was filled with, even where showing them needed a detour.
//
// While the name begins with a double-byte character and the reading is empty,
// the reading field shows the reading suggested for the name, selected: typing
// replaces it, Tab moves on with it. It follows the name until the author
// changes the reading. It is put there only while the dialog is shown, so
// what OK stores is always what the author saw.
#pragma once

#include "model/stringlist.h"
#include "platform/seam.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TQMAddTermDlg;
}

namespace qm {

class TReadingSuggestions;
class TTerm;
class TTermList;

class TQMAddTermDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 437;
    static constexpr int ClientHeight = 273;
    static constexpr int HelpContext = 10;

    explicit TQMAddTermDlg(QWidget* parent = nullptr);
    ~TQMAddTermDlg() override;

    // The glossary whose names the chooser offers; set by the caller.
    TTermList* Glossary = nullptr;
    // Where readings are suggested from, set by the caller; none: no suggestions.
    TReadingSuggestions* Suggestions = nullptr;

    // The OK button's caption, which the caller sets by mode ("追加", "更新").
    void SetOkText(const QString& text);

    void LoadTerm(const TTerm& term);
    // Throws std::runtime_error naming the field and the character when a
    // changed field holds one that Shift_JIS cannot (FormCloseQuery tells first).
    void StoreTerm(TTerm& term) const;
    void ClearFields();

    void ClearBtnClick();
    void AddRlatedBtnClick();
    void HelpBtnClick();
    // True when the dialog may close with OK; otherwise it has said why.
    bool FormCloseQuery();

    // Closing with OK asks FormCloseQuery first; Cancel, Esc and the close box do not.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a field was filled with, and how it read back once shown.
    struct Loaded {
        std::string Bytes;
        QString Shown;
    };
    std::string FieldBytes(const QString& now, const Loaded& loaded, const QString& field) const;
    std::string ExplanationBytes() const;
    std::string RelatedBytes() const;
    void RememberShown();
    // Shows the suggestion for the name if the reading is empty or still the
    // suggestion; says when it is partial, or why there is none.
    void SuggestReading();
    void ShowReadingHint(const std::vector<std::string>& unread, bool suggested = false);

    std::unique_ptr<Ui::TQMAddTermDlg> ui_; // the form, ui/qmaddterm.ui
    Loaded name_, reading_, spell_, explanation_;
    std::string related_;
    TStringList relatedRows_;
    bool placed_ = false;
    bool loading_ = false;
    QString suggested_;            // the suggestion the reading field shows; empty: none
    bool toldUnavailable_ = false; // this dialog says the dictionary is missing
};

// The message of a term that fits no index category (in the dialog and when
// the glossary refuses it).
QString NoCategoryMessage();

// Showing the editor modally, behind a seam so that a test can fill it and
// press its buttons. Returns QDialog::Accepted or Rejected.
struct TermEditorCall {
    TQMAddTermDlg* Dialog = nullptr;
};
Seam<TermEditorCall, int>& TermEditorSeam();
int ExecTermEditor(TQMAddTermDlg& dialog);

} // namespace qm
