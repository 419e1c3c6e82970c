// The file commands of the main window: New, Open, Save, Save As, HTML
// output, Properties, and the save question asked before a glossary is given up.
#include "html/sitewriter.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "platform/busycursor.h"
#include "platform/messagebox.h"
#include "platform/shell.h"
#include "platform/textconv.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"

#include <stdexcept>
#include <system_error>

namespace qm {
namespace {

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

bool DirectoryExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

std::filesystem::path NativePath(std::string_view cp932) {
    return std::filesystem::path(Cp932ToUtf8(cp932));
}

} // namespace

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

// A save that fails throws: the caller's New, Open or close does not happen.
bool TQMMainForm::QuerySave() {
    if (TermList->Modified) {
        switch (ShowMessageBox(Sjis("現在編集中の用語集を保存しますか？"), Sjis("警告"),
                               MB_YESNOCANCEL)) {
        case IDYES:
            if (!SaveGlossary())
                return false;
            break;
        case IDNO:
            break;
        default:
            return false;
        }
    }
    HistoryList->Clear();
    UpdateHistoryButtons();
    return true;
}

void TQMMainForm::FormCloseQuery(bool& canClose) {
    canClose = QuerySave();
}

void TQMMainForm::NewGlossary() {
    if (!QuerySave())
        return;
    SetGlossary(std::make_unique<TTermList>());
    HistoryList = std::make_unique<THistoryList>();
    UpdateHistoryButtons();
    FileName.clear();
    CurrentCategory = 0;
    PutIndexButtonDown(0);
    OpenDialog.FileName.clear();
    FillTermNameList(0);
    for (int category = 0; category < CategoryCount; ++category)
        UpdateIndexHint(category);
    UpdateTitle(false);
    ShowTotalCount(0);
}

bool TQMMainForm::SaveGlossary() {
    if (FileName.empty())
        return SaveGlossaryAs();
    SaveGlossaryFile(*TermList, FileName); // atomic; leaves Modified set when it throws
    UpdateTitle(false);
    return true;
}

bool TQMMainForm::SaveGlossaryAs() {
    const auto chosen = ExecuteSaveDialog(SaveDialog);
    if (!chosen)
        return false;
    // The window goes on naming the old file until the new one is written.
    std::filesystem::path previous = std::exchange(FileName, *chosen);
    try {
        return SaveGlossary();
    } catch (...) {
        FileName = std::move(previous);
        throw;
    }
}

void TQMMainForm::SaveHtml() {
    if (TermList->HtmlFile.empty()) {
        if (ShowMessageBox(Sjis("HTMLファイル保存先を指定してください。"), Sjis("警告"),
                           MB_OKCANCEL) == IDCANCEL)
            return;
        OpenDialog.FilterIndex = 2;
        const auto chosen = ExecuteOpenDialog(OpenDialog);
        if (!chosen)
            return;
        std::string destination;
        try {
            destination = Utf8ToCp932(chosen->native());
        } catch (const ConversionError& e) {
            ShowMessageBox(QStringLiteral("このHTML保存先は使えません。\r\n") +
                               QString::fromUtf8(e.what()),
                           QStringLiteral("警告"), MB_OK);
            return;
        }
        TermList->HtmlFile = std::move(destination);
        TermList->Modified = true;
        UpdateTitle(true);
    }
    const std::string& path = TermList->HtmlFile;

    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (!DirectoryExists(NativePath(dir))) {
        if (ShowMessageBox(dir + Sjis("は存在しません。\r\n作成しますか？"), Sjis("確認"),
                           MB_YESNO) != IDYES)
            return;
        if (dir.empty())
            throw std::runtime_error("ディレクトリを作成することができません");
        std::error_code ec; // a folder that cannot be made is reported by the publishing
        std::filesystem::create_directories(NativePath(dir), ec);
    }

    if (EnvOpt->VerifySave && FileExists(NativePath(path))) {
        if (ShowMessageBox(path + Sjis("はすでに存在します。\r\n上書きしますか？"), Sjis("確認"),
                           MB_YESNO) != IDYES)
            return;
    }

    bool published = false;
    {
        TBusyCursor busy;
        published = SaveAsHtml(*TermList, *EnvOpt);
    }
    if (!published) {
        ShowMessageBox(Sjis("HTML保存先ディレクトリが不正です。"), Sjis("警告"), MB_OK);
        return;
    }
    if (EnvOpt->OpenBrowser && FileExists(NativePath(TermList->HtmlFile)))
        ShellOpen(TermList->HtmlFile);
}

void TQMMainForm::NewMenuClick() {
    NewGlossary();
}
void TQMMainForm::NewToolBtnClick() {
    NewGlossary();
}

void TQMMainForm::OpenMenuClick() {
    if (!QuerySave())
        return;
    OpenDialog.FilterIndex = 1;
    const auto chosen = ExecuteOpenDialog(OpenDialog);
    if (!chosen)
        return;
    OpenGlossary(*chosen);
}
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

void TQMMainForm::PropertyMenuClick() {
    TQMPropertyDlg dialog(this);
    dialog.LoadFromGlossary(*TermList);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.SaveToGlossary(*TermList);
    if (TermList->Modified)
        UpdateTitle(true);
}

void TQMMainForm::SaveHtmlMenuClick() {
    SaveHtml();
}
void TQMMainForm::SaveHtmlToolBtnClick() {
    SaveHtml();
}

} // namespace qm
