// The file commands of the main window: New, Open, Save, Save As, HTML
// output, Properties, and the save question asked before a glossary is given up.
#include "html/sitewriter.h"
#include "model/glossaryfile.h"
#include "model/salvage.h"
#include "model/sjis.h"
#include "model/termlist.h"
#include "platform/busycursor.h"
#include "platform/catchpoint.h"
#include "platform/messagebox.h"
#include "platform/shell.h"
#include "platform/textconv.h"
#include "settings/inifile.h"
#include "settings/settingspath.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"
#include "ui_qmmain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qm {
namespace {

// How often a dropped glossary looks again whether the window is free.
constexpr int kDropRetryMs = 100;

bool FileExists(const std::filesystem::path& path) {
    // With an error_code the file system calls do not throw; a path whose existence cannot be
    // determined counts as missing.
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

bool DirectoryExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The glossary keeps its HtmlFile as CP932 bytes, while paths here are UTF-8, so a stored name has
// to pass through this before it reaches the file system.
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
    // The copy takes over the filters and the default extension, so it has to come after they are
    // set; the two settings below then apply to saving only.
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
            // SaveGlossary returns false when the Save As chooser of an untitled glossary is
            // cancelled. That cancels the whole command, so a Yes never ends in discarded changes.
            if (!SaveGlossary())
                return false;
            break;
        case IDNO:
            break;
        // Any other answer, Cancel among them, keeps the glossary and its history and tells the
        // caller to stop.
        default:
            return false;
        }
    }
    // The history holds pointers to terms, so it is emptied before the caller replaces the
    // glossary that owns them.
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
    // The document is replaced first, because the list, hints and title below are filled from the
    // new, empty glossary.
    Document.New();
    // The folder belonged to the glossary just given up; kept, it would be proposed for the new
    // one's site.
    untitledHtml5Folder_.clear();
    HistoryList = std::make_unique<THistoryList>();
    UpdateHistoryButtons();
    CurrentCategory = 0;
    PutIndexButtonDown(0);
    // Otherwise the next Open would propose the name of the glossary that was just closed.
    OpenDialog.FileName.clear();
    FillTermNameList(0);
    for (int category = 0; category < CategoryCount; ++category)
        UpdateIndexHint(category);
    UpdateTitle(false);
    ShowTotalCount(0);
}

bool TQMMainForm::SaveGlossary() {
    // False comes back only from a cancelled Save As. A failed write throws instead, so
    // SavedGlossary is not reached and the title goes on showing the glossary as modified.
    if (FileName.empty())
        return SaveGlossaryAs();
    Document.Save();
    SavedGlossary();
    return true;
}

void TQMMainForm::SavedGlossary() {
    // Shared by Save and Save As, and called only after the write: RememberGlossary needs the
    // FileName that Document.SaveAs has just set.
    UpdateTitle(false);
    RememberGlossary(FileName);
}

bool TQMMainForm::SaveGlossaryAs() {
    StartChooserIn(SaveDialog, WorkingFolder());
    const auto chosen = ExecuteSaveDialog(SaveDialog);
    if (!chosen)
        return false;
    Document.SaveAs(*chosen); // the window goes on naming the old file until it is written
    SavedGlossary();
    return true;
}

void TQMMainForm::SaveHtml() {
    // The destination is asked for only while the glossary has none. It is then stored in the
    // glossary, which counts as a change, and later outputs go straight to it.
    if (TermList->HtmlFile.empty()) {
        if (ShowMessageBox(Sjis("HTMLファイル保存先を指定してください。"), Sjis("警告"),
                           MB_OKCANCEL) == IDCANCEL)
            return;
        // Filter indexes start at 1, so 2 is the HTML entry set in SetUpFileDialogs. The dialog is
        // shared with Open, which sets the index back to 1 for itself.
        OpenDialog.FilterIndex = 2;
        StartChooserIn(OpenDialog, WorkingFolder()); // there is no HtmlFile to start from
        const auto chosen = ExecuteOpenDialog(OpenDialog);
        if (!chosen)
            return;
        std::string destination;
        try {
            // HtmlFile is kept as CP932, so a path with a character outside that code page is
            // refused here, before the glossary is changed.
            destination = Utf8ToCp932(chosen->native());
        } catch (const ConversionError& e) {
            ShowMessageBox(QStringLiteral("このHTML保存先は使えません。\r\n") +
                               QString::fromUtf8(e.what()),
                           QStringLiteral("警告"), MB_OK);
            return;
        }
        Document.SetHtmlFile(std::move(destination));
        UpdateTitle(true);
    }
    const std::string& path = TermList->HtmlFile;

    // Searching the CP932 bytes for a slash is sound, since the second byte of a two-byte
    // character is never 0x2F. The slash stays in dir: /home/a/site/index.html gives
    // /home/a/site/, and a bare index.html gives an empty dir.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (!DirectoryExists(NativePath(dir))) {
        if (ShowMessageBox(dir + Sjis("は存在しません。\r\n作成しますか？"), Sjis("確認"),
                           MB_YESNO) != IDYES)
            return;
        // A bare file name leaves no folder to create, so the command ends with an error instead
        // of calling create_directories on an empty path.
        if (dir.empty())
            throw std::runtime_error("ディレクトリを作成することができません");
        std::error_code ec; // a folder that cannot be made is reported by the publishing
        std::filesystem::create_directories(NativePath(dir), ec);
    }

    // This question depends on the VerifySave option; with the option off, an existing page is
    // replaced without asking.
    if (EnvOpt->VerifySave && FileExists(NativePath(path))) {
        if (ShowMessageBox(path + Sjis("はすでに存在します。\r\n上書きしますか？"), Sjis("確認"),
                           MB_YESNO) != IDYES)
            return;
    }

    // Declared outside the block so that the busy cursor ends with it, before any of the message
    // boxes below appears.
    bool published = false;
    {
        TBusyCursor busy;
        published = SaveAsHtml(*TermList, *EnvOpt);
    }
    if (!published) {
        ShowMessageBox(Sjis("HTML保存先ディレクトリが不正です。"), Sjis("警告"), MB_OK);
        return;
    }
    // The page is already written at this point, so its size leads only to a warning that names
    // the HTML5 output as the other way.
    if (const auto bytes = LargeBodyPageSize(NativePath(TermList->HtmlFile)))
        ShowMessageBox(Sjis(LargeBodyPageWarning(*bytes, "ﾂｰﾙ → HTML5形式で出力")), Sjis("警告"),
                       MB_OK);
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
    // SaveHtml leaves the shared dialog on the HTML filter, so the glossary filter is chosen again
    // here.
    OpenDialog.FilterIndex = 1;
    StartChooserIn(OpenDialog, WorkingFolder());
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
    dialog.WorkingFolder = WorkingFolder();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog's values are written inside ChangeProperties and not straight into TermList, so
    // that the document takes part in the change.
    Document.ChangeProperties([&dialog](TTermList& glossary) { dialog.SaveToGlossary(glossary); });
    // The title is marked only when the glossary is modified, so accepting the dialog does not by
    // itself show it as changed.
    if (TermList->Modified)
        UpdateTitle(true);
}

// --- Where the choosers start, the recent glossaries, dropped files ---

namespace {

// The folder itself, or the nearest above it that exists; empty for none.
std::filesystem::path NearestFolder(std::filesystem::path folder) {
    std::error_code ec;
    // Climbs one parent at a time: with /home/a/old/x and only /home/a existing, it returns
    // /home/a. The root is its own parent, so the comparison below ends the loop there, and a
    // relative path runs out to empty.
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::path up = folder.parent_path();
        if (up == folder)
            return {};
        folder = std::move(up);
    }
    return folder;
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Normalizing works on the text alone: /home/a/../b.qmd becomes /home/b.qmd, and symbolic
    // links are not resolved. If no absolute path can be formed, the path comes back as it was
    // given.
    return ec ? path : absolute.lexically_normal();
}

// A path as a menu shows it: the home folder as ~, the middle left out when
// long, and & doubled so that it is no mnemonic.
QString MenuPath(const std::filesystem::path& path, const QFont& font) {
    QString shown = PathToQString(path);
    const QString home = QDir::homePath();
    // The slash is part of the comparison, so with the home folder /home/ann a path under
    // /home/anna is not shortened.
    if (!home.isEmpty() && home != QStringLiteral("/") && shown.startsWith(home + QLatin1Char('/')))
        shown = QLatin1Char('~') + shown.mid(home.size());
    // The order matters: the home folder is shortened first so that less has to be left out, and &
    // is doubled last so that the cut to 360 pixels cannot split a pair or count the extra
    // character.
    shown = QFontMetrics(font).elidedText(shown, Qt::ElideMiddle, 360);
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

std::filesystem::path TQMMainForm::WorkingFolder() const {
    // The name is made absolute first, because a relative terms.qmd has an empty parent and would
    // give no folder at all.
    if (!FileName.empty())
        return NearestFolder(Absolute(FileName).parent_path());
    return NearestFolder(Memory.LastFolder);
}

void TQMMainForm::StartChooserIn(TFileDialog& dialog, const std::filesystem::path& folder) {
    dialog.Directory = folder.empty() ? QString() : PathToQString(folder);
    // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole name; /a/b.qmd becomes b.qmd.
    // A folder left in the name could contradict the Directory set above.
    dialog.FileName = dialog.FileName.mid(dialog.FileName.lastIndexOf(QLatin1Char('/')) + 1);
}

// The list is kept for this run even when the file cannot hold it.
void TQMMainForm::RememberGlossary(const std::filesystem::path& path) {
    // An absolute path keeps the entry valid in a later run that starts in another folder.
    const std::filesystem::path absolute = Absolute(path);
    // One change serves both ways: Update applies it for the settings file and returns the new
    // memory, and if that throws, Memory still has its old value and the change is applied to it
    // directly.
    auto note = [&](TWindowMemory& m) { m.NoteUsed(absolute); };
    if (!WithSettings(SettingsUse::Record,
                      [&] { Memory = TWindowMemory::Update(SettingsFileName(), note); }))
        note(Memory);
    UpdateRecentMenu();
}

// Every std::exception from act ends here, so callers go by the result and supply their own
// fallback when it is false.
bool TQMMainForm::WithSettings(SettingsUse use, const std::function<void()>& act) {
    try {
        act();
        return true;
    } catch (const std::exception& e) {
        // The exchange sets the flag and returns its old value in one step. It is set before the
        // message box opens, so a second failure during the box's modal loop stays quiet.
        if (std::exchange(settingsTold_, true))
            return false;
        QString reason = ErrorMessage(e);
        // An IniWriteError can carry a further reason of its own, which is added below the general
        // message when it is not empty.
        if (const auto* written = dynamic_cast<const IniWriteError*>(&e);
            written && !written->Reason().empty())
            reason += QStringLiteral("\r\n") + QString::fromStdString(written->Reason());
        const QString what =
            use == SettingsUse::Read
                ? QStringLiteral("を読み込めませんでした。既定の設定で続けます。")
                : QStringLiteral("に書き込めませんでした。最近使った用語集の一覧、最後に使った"
                                 "フォルダー、ウィンドウの位置は記録されません。");
        ShowMessageBox(QStringLiteral("設定ファイル ") + PathToQString(SettingsFileName()) + what +
                           QStringLiteral("\r\n\r\n") + reason,
                       QStringLiteral("警告"), MB_OK);
        return false;
    }
}

void TQMMainForm::UpdateRecentMenu() {
    // OpenRecent looks its index up in this copy, so a menu entry opens the path it shows even if
    // Memory has changed since the menu was filled.
    recentShown_ = Memory.Recent;
    QAction* const actions[] = {ui_->RecentMenu1, ui_->RecentMenu2, ui_->RecentMenu3,
                                ui_->RecentMenu4, ui_->RecentMenu5, ui_->RecentMenu6,
                                ui_->RecentMenu7, ui_->RecentMenu8};
    // The menu has eight fixed actions that are shown or hidden: with three recent glossaries, the
    // first three are visible and the other five hidden. Entries beyond the eighth would have no
    // action.
    for (size_t i = 0; i < std::size(actions); ++i) {
        QAction* action = actions[i];
        action->setVisible(i < recentShown_.size());
        if (i >= recentShown_.size())
            continue;
        // The number before the path is the mnemonic, so the keys 1 to 8 choose an entry in the
        // open menu.
        action->setText(QStringLiteral("&%1 ").arg(i + 1) +
                        MenuPath(recentShown_[i], ui_->FileMenu->font()));
        action->setStatusTip(PathToQString(recentShown_[i]) + QStringLiteral(" を開きます。"));
    }
    ui_->RecentSeparator->setVisible(!recentShown_.empty());
}

// A file that is gone is told and taken off the list; the save question
// comes only for a file that can be opened.
void TQMMainForm::OpenRecent(size_t index) {
    if (index >= recentShown_.size())
        return;
    // A copy, not a reference: UpdateRecentMenu assigns recentShown_ anew, which would leave a
    // reference dangling while the path is still in use.
    const std::filesystem::path path = recentShown_[index];
    std::error_code ec;
    // A folder now standing at that path counts as gone too, as does a file whose state cannot be
    // read.
    if (!std::filesystem::is_regular_file(path, ec)) {
        ShowMessageBox(
            PathToQString(path) +
                QStringLiteral(" が見つかりません。\r\n最近使った用語集の一覧から外します。"),
            QStringLiteral("警告"), MB_OK);
        // As in RememberGlossary, the same change goes to the settings file or, when that fails,
        // to Memory alone, so the entry leaves the menu either way.
        auto forget = [&](TWindowMemory& m) { m.Forget(path); };
        if (!WithSettings(SettingsUse::Record,
                          [&] { Memory = TWindowMemory::Update(SettingsFileName(), forget); }))
            forget(Memory);
        UpdateRecentMenu();
        return;
    }
    if (!QuerySave())
        return;
    OpenGlossary(path);
}

std::optional<std::filesystem::path> TQMMainForm::DroppedGlossary(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString file = url.toLocalFile();
        // The first local file with this ending is taken, in any letter case, and the rest of the
        // drop is ignored.
        if (file.endsWith(QStringLiteral(".qmd"), Qt::CaseInsensitive))
            return QStringToPath(file);
    }
    return std::nullopt;
}

void TQMMainForm::OpenDropped(const std::filesystem::path& path) {
    // Not inside another command's modal loop (its question, relate all's
    // notice), whose glossary it would replace: it waits for the loop's end.
    if (QApplication::activeModalWidget()) {
        // Tries again every 100 ms. The timer runs after the drop handler has returned, so the
        // path is captured by value and the call gets a RunCommand of its own.
        QTimer::singleShot(kDropRetryMs, this,
                           [this, path] { RunCommand([&] { OpenDropped(path); }); });
        return;
    }
    activateWindow();
    raise();
    if (!QuerySave())
        return;
    OpenGlossary(path);
}

// --- A damaged glossary ---

namespace {

// The limit keeps the message box readable: of 12 skipped ranges, ten are listed and the last line
// tells of 2 more.
constexpr size_t kRangesTold = 10;

// The whole file in one read: a damaged glossary may be hundreds of megabytes.
std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
    std::error_code ec;
    // For a folder or a missing file this sets ec, which is tested together with the stream below.
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was really read, in case the file shrank after its size was taken. Such a short
    // read sets the end and fail bits but not bad, so it is still accepted.
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad())
        return std::nullopt;
    return bytes;
}

QString Number(uint64_t n) {
    return QString::number(n);
}

// What salvage found, as the CLI's salvage tells it.
QString SalvageSummary(const std::filesystem::path& path, const SalvageReport& report) {
    QString text = PathToQString(path) +
                   QStringLiteral(" から読み出せた用語を、新しい無題の用語集として開きました。"
                                  "元のファイルは書き換えていません。\r\n\r\n");
    // No declared count means the damage lies before the place where the file states it; the text
    // then says unknown instead of a number.
    text += QStringLiteral("宣言された用語数: ") +
            (report.declared ? QString::number(*report.declared)
                             : QStringLiteral("不明（用語数の前でファイルが壊れています）")) +
            QStringLiteral("\r\n");
    text += QStringLiteral("取り出した用語: ") + Number(report.Kept());
    if (report.beyondDeclared > 0)
        text += QStringLiteral("（宣言された数より後ろにあった ") + Number(report.beyondDeclared) +
                QStringLiteral(" 件を含む）");
    text += QStringLiteral("\r\n");
    if (!report.dropped.empty())
        text += QStringLiteral("索引の分類に入らず除いた用語: ") + Number(report.dropped.size()) +
                QStringLiteral("\r\n");
    if (!report.headerWhole)
        text += QStringLiteral("用語集のプロパティは途中までしか読めませんでした。"
                               "読めなかったものは既定の値です。\r\n");
    // With nothing skipped the summary ends here, so the total and the list below can rely on at
    // least one range.
    if (report.skipped.empty()) {
        text += QStringLiteral("読み飛ばした範囲: なし");
        return text;
    }
    // A range runs from its first byte up to, but not including, its end: from 100 to 150 is 50
    // bytes and is shown below as 100–149.
    uint64_t total = 0;
    for (const auto& range : report.skipped)
        total += range.to - range.from;
    text += QStringLiteral("読み飛ばした範囲: ") + Number(report.skipped.size()) +
            QStringLiteral(" か所、計 ") + Number(total) + QStringLiteral(" バイト");
    for (size_t i = 0; i < report.skipped.size() && i < kRangesTold; ++i) {
        const auto& range = report.skipped[i];
        text += QStringLiteral("\r\n  ") + Number(range.from) + QStringLiteral(" バイト目から ") +
                Number(range.to - range.from) + QStringLiteral(" バイト（") + Number(range.from) +
                QStringLiteral("–") + Number(range.to - 1) + QStringLiteral("）");
    }
    if (report.skipped.size() > kRangesTold)
        text += QStringLiteral("\r\n  ほか ") + Number(report.skipped.size() - kRangesTold) +
                QStringLiteral(" か所");
    return text;
}

} // namespace

// The result tells whether the user has seen the error, not whether anything was opened: answering
// No also returns true, because the question already contained the error's text.
bool TQMMainForm::OfferSalvage(const std::filesystem::path& path, const std::exception& error) {
    const std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes)
        return false; // not read at all: the error says why
    // The salvage fills a glossary of its own, so the open one stays untouched until the user says
    // yes.
    auto salvaged = std::make_unique<TTermList>();
    SalvageReport report;
    {
        TBusyCursor busy;
        report = SalvageGlossary(*bytes, *salvaged);
    }
    // Neither a term nor the properties: some other kind of file.
    if (!report.Damaged() || (report.found == 0 && !report.headerWhole))
        return false;
    if (ShowMessageBox(ErrorMessage(error) +
                           QStringLiteral("\r\n\r\n読み出せる用語を、新しい無題の用語集として"
                                          "開きますか？（このファイルは書き換えません）"),
                       QStringLiteral("確認"), MB_YESNO | MB_DEFBUTTON1) != IDYES)
        return true;
    // The glossary is shown before the summary, whose text says that it has been opened.
    ShowSalvaged(std::move(salvaged));
    ShowMessageBox(SalvageSummary(path, report), QStringLiteral("確認"), MB_OK);
    return true;
}

// As a glossary opened, but untitled and to be saved: Save asks for a name.
void TQMMainForm::ShowSalvaged(std::unique_ptr<TTermList> salvaged) {
    // Replacing the terms and showing them form one change, so those who follow the signals hear
    // of it once the window is up to date.
    GlossaryChange change(*this);
    Document.OpenSalvaged(std::move(salvaged));
    untitledHtml5Folder_.clear();
    // Entries of the previous glossary have to go before the new one's first term is pushed below.
    HistoryList->Clear();
    OpenDialog.FileName.clear();
    CurrentCategory = 0;
    // Counting down makes the last assignment win, so the lowest category with terms is shown:
    // with terms in 3 and 8, CurrentCategory becomes 8 and then 3. If all are empty it stays 0.
    // The same pass renews each index hint.
    for (int category = CategoryCount - 1; category >= 0; --category) {
        UpdateIndexHint(category);
        if (TermList->Bin(category).Count() > 0)
            CurrentCategory = category;
    }
    PutIndexButtonDown(CurrentCategory);
    // An empty category has no head, so for a glossary without terms the history stays empty.
    if (TTerm* head = TermList->Bin(CurrentCategory).Head())
        HistoryList->Push(head);
    UpdateHistoryButtons();
    FillTermNameList(CurrentCategory);
    UpdateTitle(true);
    ShowTotalCount(TermList->Count());
}

void TQMMainForm::SaveHtmlMenuClick() {
    SaveHtml();
}
void TQMMainForm::SaveHtmlToolBtnClick() {
    SaveHtml();
}

} // namespace qm
