// The file commands of the main window: New, Open, Save, Save As, HTML
// output, Properties, and the save question asked before a glossary is given up.
#include "ui/qmmain.h"

namespace qm {

void TQMMainForm::SetUpFileDialogs() {
    const QString filter =
        QStringLiteral("Quillmere用語集（*.qmd）|*.qmd|HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm");
    OpenDialog = TFileDialog{};
    OpenDialog.Filter = filter;
    OpenDialog.DefaultExt = QStringLiteral("html");
    SaveDialog = OpenDialog;
    // A glossary saved under a name typed without extension is a .qmd file.
    SaveDialog.ExtensionFollowsFilter = true;
    SaveDialog.ConfirmOverwrite = true;
}

bool TQMMainForm::QuerySave() {
    HistoryList->Clear();
    UpdateHistoryButtons();
    return true;
}

void TQMMainForm::FormCloseQuery(bool& canClose) {
    canClose = QuerySave();
}

void TQMMainForm::NewGlossary() {}

bool TQMMainForm::SaveGlossary() {
    return false;
}

bool TQMMainForm::SaveGlossaryAs() {
    return false;
}

void TQMMainForm::SaveHtml() {}

void TQMMainForm::NewMenuClick() {
    NewGlossary();
}
void TQMMainForm::NewToolBtnClick() {
    NewGlossary();
}
void TQMMainForm::OpenMenuClick() {}
void TQMMainForm::OpenToolBtnClick() {
    OpenMenuClick();
}
void TQMMainForm::SaveMenuClick() {
    SaveGlossary();
}
void TQMMainForm::SaveToolBtnClick() {
    SaveGlossary();
}
void TQMMainForm::SaveAsMenuClick() {
    SaveGlossaryAs();
}
void TQMMainForm::PropertyMenuClick() {}
void TQMMainForm::SaveHtmlMenuClick() {
    SaveHtml();
}
void TQMMainForm::SaveHtmlToolBtnClick() {
    SaveHtml();
}

} // namespace qm
