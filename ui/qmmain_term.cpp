// The term commands of the main window: Add, Edit, Delete, Relate all, and the
// offer to add a related name that no term bears.
#include "model/indexcategory.h"
#include "model/term.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/busynotice.h"
#include "ui/qmaddterm.h"
#include "ui/qmmain.h"
#include "ui_qmmain.h"

#include <algorithm>
#include <memory>
#include <string>

namespace qm {

// The mode decides what term means: tdmEdit replaces it and needs it non-null, tdmAddPrefilled
// only copies it into the dialog, and tdmAdd ignores it. Cancelling returns before the document is
// touched.
void TQMMainForm::ExecTermDialog(TTermDialogMode mode, TTerm* term) {
    const bool edit = mode == tdmEdit;
    if (edit && !term)
        return;
    TQMAddTermDlg dialog(this);
    if (term && mode != tdmAdd)
        dialog.LoadTerm(*term);
    dialog.setWindowTitle(edit ? QStringLiteral("用語編集ダイアログ")
                               : QStringLiteral("用語追加ダイアログ"));
    dialog.SetOkText(edit ? QStringLiteral("更新") : QStringLiteral("追加"));
    dialog.Glossary = TermList.get();
    dialog.Suggestions = &ReadingSuggestions;
    if (ExecTermEditor(dialog) != QDialog::Accepted)
        return;

    // Null in both adding modes, so the prefilled template, a local of OfferTermNamed, is never
    // handed to FileTerm as a term to replace.
    TTerm* old = edit ? term : nullptr;
    auto fresh = std::make_unique<TTerm>();
    dialog.StoreTerm(*fresh);
    // An edit accepted without changes stops here, so nothing is filed and the title is not
    // updated.
    if (old && fresh->Equals(old)) {
        ShowTotalCount(TermList->Count());
        return;
    }
    GlossaryChange changing(*this);
    // Read before FileTerm, since the old version goes away there and must not be used afterwards.
    const int left = old ? old->IndexCategory() : NoCategory;
    // The old version leaves the display history as it goes (TermRemoving).
    TTerm* added = Document.FileTerm(std::move(fresh), old, EnvOpt->AutoDualLink);
    if (!added) {
        // The dialog refuses such a term already; this stays as the last word.
        ShowMessageBox(NoCategoryMessage(), QStringLiteral("警告"), MB_OK);
        ShowTotalCount(TermList->Count());
        return;
    }
    ShowFiledTerm(added, left);
    ShowTotalCount(TermList->Count());
}

// left is the category the replaced version was in, or NoCategory when the term is new. The name
// list is filled before the selection is set, because the selected row is the term's index in the
// bin of the new category.
void TQMMainForm::ShowFiledTerm(TTerm* term, int left) {
    CurrentCategory = term->IndexCategory();
    PutIndexButtonDown(CurrentCategory);
    FillTermNameList(CurrentCategory);
    UpdateIndexHint(CurrentCategory);
    // A term edited from category 2 into 5 changes both hints; one that stays in 2 has had its
    // hint updated already.
    if (left != NoCategory && left != CurrentCategory)
        UpdateIndexHint(left);
    ShowTerm(term);
    SelectTermName(TermList->Bin(CurrentCategory).IndexOf(term));
    HistoryList->Push(term);
    UpdateHistoryButtons();
    UpdateTitle(true);
}

// A row of the name list doubles as an index into the bin of CurrentCategory, so the two must
// agree when this is called.
void TQMMainForm::DeleteSelectedTerm() {
    int position = ui_->TermNameList->ItemIndex();
    if (position >= 0) {
        GlossaryChange changing(*this);
        // It leaves the display history first (TermRemoving).
        Document.DeleteTerm(TermList->Bin(CurrentCategory).At(position), EnvOpt->AutoDualLink);
        UpdateTitle(true);
        FillTermNameList(CurrentCategory);
        UpdateIndexHint(CurrentCategory);
        // The selection stays on the same row, which now holds the next term. Deleting row 4 of
        // five leaves four, so row 3 is taken; deleting the only term gives -1.
        if (position >= ui_->TermNameList->Count())
            position = ui_->TermNameList->Count() - 1;
        SelectTermName(position);
        TermNameListClick();
    }
    ShowTotalCount(TermList->Count());
}

void TQMMainForm::RelateAllTerms() {
    if (ShowMessageBox(QStringLiteral("全用語の相互関連づけを行いますか？"), QStringLiteral("確認"),
                       MB_OKCANCEL) != IDOK)
        return;
    // The document hands its work to this callback, which runs it directly for a count below
    // relateAllInline_ and under the busy notice from that count upwards.
    Document.RelateAll([this](const GlossaryDocument::Work& work) {
        if (TermList->Count() < relateAllInline_)
            work({});
        else
            RunUnderBusyNotice(this, QStringLiteral("全用語の相互関連づけを行っています…"), work);
    });
    ShowMessageBox(QStringLiteral("全用語の相互関連づけを完了しました。"), QStringLiteral("確認"),
                   MB_OK);
    UpdateTitle(true);
    // Runs the list's click handler again, as the displayed term may have gained relations.
    TermNameListClick();
}

void TQMMainForm::RelatedNameNotFound(const std::string& name) {
    if (EnvOpt->RelatedClickAdd)
        OfferTermNamed(name);
}

void TQMMainForm::OfferTermNamed(const std::string& name) {
    // Only a template for the editor: it never enters the glossary itself.
    TTerm offer;
    offer.Name = name;
    offer.CollectReferrers(*TermList);
    ExecTermDialog(tdmAddPrefilled, &offer);
}

void TQMMainForm::AddTermMenuClick() {
    ExecTermDialog(tdmAdd, nullptr);
}
void TQMMainForm::AddTermToolBtnClick() {
    ExecTermDialog(tdmAdd, nullptr);
}

void TQMMainForm::EditTermMenuClick() {
    if (TTerm* term = SelectedTerm())
        ExecTermDialog(tdmEdit, term);
}
void TQMMainForm::EditTermToolBtnClick() {
    EditTermMenuClick();
}
void TQMMainForm::TermNameListDblClick() {
    EditTermMenuClick();
}

void TQMMainForm::DeleteTermMenuClick() {
    DeleteSelectedTerm();
}
void TQMMainForm::DeleteToolBtnClick() {
    DeleteSelectedTerm();
}
void TQMMainForm::RefleshRelatedMenuClick() {
    RelateAllTerms();
}

} // namespace qm
