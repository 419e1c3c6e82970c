// The file commands of the main window: New, Open, Save, Save As, HTML
// output, Properties, and the save question asked before a glossary is given up.
#include "ui/qmmain.h"

namespace qm {

void TQMMainForm::SetUpFileDialogs() {
    const QStringList filters{QStringLiteral("Quillmere用語集（*.qmd） (*.qmd)"),
                              QStringLiteral("HTMLﾌｧｲﾙ（*.html;*.htm） (*.html *.htm)")};
    OpenDialog = {filters, 1, QStringLiteral("html"), QString(), false};
    SaveDialog = {filters, 1, QStringLiteral("html"), QString(), true};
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
