// The term commands of the main window: Add, Edit, Delete, Relate all, and the
// offer to add a related name that no term bears.
#include "ui/qmmain.h"

namespace qm {

void TQMMainForm::ExecTermDialog(TTermDialogMode /*mode*/, TTerm* /*term*/) {}

void TQMMainForm::DeleteSelectedTerm() {}

void TQMMainForm::RelateAllTerms() {}

void TQMMainForm::RelatedNameNotFound(const std::string& /*name*/) {}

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
