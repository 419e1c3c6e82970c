// Undo and Redo of the main window: each steps one change of the glossary
// back or forth (model/undo.h) and shows the term the change touched.
#include "model/term.h"
#include "platform/listbox.h"
#include "platform/textconv.h"
#include "ui/qmmain.h"
#include "ui_qmmain.h"

#include <algorithm>

namespace qm {
namespace {

const QString kUndoHint = QStringLiteral("直前の変更を元に戻します。");
const QString kRedoHint = QStringLiteral("元に戻した変更をやり直します。");

} // namespace

// The document's: the history follows its TermReplaced (FollowDocument).
TTermReplaced TQMMainForm::TermNotifier() {
    return Document.TermNotifier();
}

// The undo menu follows the document's UndoChanged.
void TQMMainForm::PushChange(TGlossaryChange change) {
    Document.PushChange(std::move(change));
}

void TQMMainForm::UndoMenuClick() {
    if (!Undo.CanUndo())
        return;
    GlossaryChange changing(*this);
    ShowChangedGlossary(Document.UndoChange());
}

void TQMMainForm::RedoMenuClick() {
    if (!Undo.CanRedo())
        return;
    GlossaryChange changing(*this);
    ShowChangedGlossary(Document.RedoChange());
}

void TQMMainForm::UpdateUndoMenu() {
    const TGlossaryChange* undo = Undo.NextUndo();
    const TGlossaryChange* redo = Undo.NextRedo();
    ui_->UndoMenu->setEnabled(undo);
    ui_->UndoMenu->setStatusTip(undo ? ToQString(undo->Label) + QStringLiteral("を元に戻します。")
                                     : kUndoHint);
    ui_->RedoMenu->setEnabled(redo);
    ui_->RedoMenu->setStatusTip(redo ? ToQString(redo->Label) + QStringLiteral("をやり直します。")
                                     : kRedoHint);
}

// The focus names a place: the term there is shown, selected and recorded, as
// a click on it would; a place past the end of its bin (the term that went was
// the last) gives the new last term.
void TQMMainForm::ShowChangedGlossary(std::optional<TTermPlace> focus) {
    for (int category = 0; category < CategoryCount; ++category)
        UpdateIndexHint(category);
    if (focus) {
        CurrentCategory = focus->Category;
        PutIndexButtonDown(CurrentCategory);
        FillTermNameList(CurrentCategory);
        SelectTermName(std::min(focus->Position, ui_->TermNameList->Count() - 1));
        TermNameListClick();
    } else {
        const int position = ui_->TermNameList->ItemIndex();
        FillTermNameList(CurrentCategory);
        SelectTermName(position);
        ShowTerm(SelectedTerm());
    }
    UpdateHistoryButtons();
    UpdateTitle(TermList->Modified);
    ShowTotalCount(TermList->Count());
    UpdateUndoMenu();
}

} // namespace qm
