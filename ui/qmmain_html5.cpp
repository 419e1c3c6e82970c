// ﾂｰﾙ → HTML5形式で出力: the modern UTF-8 site, published into a folder
// the user chooses, with the questions of the framed site's HTML output.
#include "html/html5publish.h"
#include "model/sjis.h"
#include "platform/busycursor.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/shell.h"
#include "platform/textconv.h"
#include "ui/qmmain.h"

#include <system_error>

namespace qm {
namespace {

namespace fs = std::filesystem;

const QString kConfirm = QStringLiteral("確認");

bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

// True when index is the framed site's frameset page (HtmlFile), which
// publishing into this folder would replace.
bool IsFrameset(const fs::path& index, const std::string& htmlFile) {
    if (htmlFile.empty())
        return false;
    std::error_code ec;
    return fs::equivalent(index, fs::path(Cp932ToUtf8(htmlFile)), ec);
}

} // namespace

fs::path TQMMainForm::Html5StartFolder() const {
    std::error_code ec;
    // An untitled glossary has no entry in the settings file; this window
    // remembers where it went until the glossary is replaced.
    if (FileName.empty() && !untitledHtml5Folder_.empty() &&
        fs::is_directory(untitledHtml5Folder_, ec))
        return untitledHtml5Folder_;
    if (fs::path start = qm::Html5StartFolder(*TermList, FileName); !start.empty())
        return start;
    // A site is often kept beside its glossary; better than wherever the
    // program was started.
    if (!FileName.empty() && fs::is_directory(fs::absolute(FileName, ec).parent_path(), ec))
        return fs::absolute(FileName, ec).parent_path();
    return {};
}

void TQMMainForm::SaveHtml5() {
    const auto folder =
        ExecuteFolderDialog(Html5StartFolder(), QStringLiteral("HTML5形式の出力先フォルダー"));
    if (!folder)
        return;

    std::error_code ec;
    if (!fs::is_directory(*folder, ec)) {
        if (ShowMessageBox(PathToQString(*folder) +
                               QStringLiteral("は存在しません。\r\n作成しますか？"),
                           kConfirm, MB_YESNO | MB_DEFBUTTON1) != IDYES)
            return;
        // A folder that cannot be made is reported by the publishing.
        fs::create_directories(*folder, ec);
    }

    const fs::path index = Html5IndexPath(*folder);
    if (IsFile(index) && IsFrameset(index, TermList->HtmlFile)) {
        // Asked whatever VerifySave says: the framed site would lose its
        // entry page, and its next output would replace this one's.
        if (ShowMessageBox(PathToQString(index) +
                               QStringLiteral("はHTMLファイル出力（フレーム形式のサイト）の保存先で"
                                              "す。\r\nHTML5形式のサイトで上書きしますか？"),
                           QStringLiteral("警告"), MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return;
    } else if (EnvOpt->VerifySave && IsFile(index)) {
        if (ShowMessageBox(PathToQString(index) +
                               QStringLiteral("はすでに存在します。\r\n上書きしますか？"),
                           kConfirm, MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return;
    }

    {
        AppHint(QStringLiteral("HTML5形式で出力しています…"));
        TBusyCursor busy;
        try {
            PublishHtml5ToFolder(*TermList, *EnvOpt, *folder, FileName);
        } catch (...) {
            AppHint(QString());
            throw;
        }
    }
    if (FileName.empty())
        untitledHtml5Folder_ = fs::absolute(*folder, ec);
    AppHint(PathToQString(index) + QStringLiteral("に出力しました。"));
    if (EnvOpt->OpenBrowser && IsFile(index))
        ShellOpenFile(index);
}

void TQMMainForm::SaveHtml5MenuClick() {
    SaveHtml5();
}

} // namespace qm
