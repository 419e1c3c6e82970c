// quillmere-cli publish FILE.qmd [--format F] [--settings FILE.ini] [--to PATH]: the window's
// HTML output without the window, and documents made by pandoc (cli/publishdocument.h).
#include "cli/command.h"
#include "cli/fileio.h"
#include "cli/publishdocument.h"
#include "cli/publishhtml5.h"
#include "html/sitewriter.h"
#include "model/atomicfile.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace qm::cli {

namespace {

namespace fs = std::filesystem;

// The settings file named on the command line, which must exist, or the user's.
fs::path SettingsPath(const Arguments& args) {
    // The default path is returned without a check, because a user without a settings file gets
    // the default values; a file named explicitly has to exist.
    if (!args.Has("--settings"))
        return SettingsFileName();
    fs::path path(args.Value("--settings", ""));
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw std::runtime_error(CannotOpenMessage(path));
    return path;
}

// The frameset page's path: --to, where a bare file name means the current
// folder as anywhere on a command line, or else the glossary's HtmlFile.
fs::path FramesetPath(const Arguments& args, const TTermList& glossary) {
    // Without --to the path stored in the glossary is used as it stands, converted from CP932 but
    // not made absolute.
    if (!args.Has("--to")) {
        if (glossary.HtmlFile.empty())
            throw std::runtime_error("用語集に HTML ファイルの出力先が設定されていません。"
                                     "--to で出力先を指定してください。");
        return Cp932ToUtf8(glossary.HtmlFile);
    }
    const fs::path to(args.Value("--to", ""));
    // "-" is standard output everywhere else, and four pages cannot go there.
    if (IsStandardStream(to))
        throw std::runtime_error("出力先 - は標準出力で、フレーム形式の 4 つのページは"
                                 "書き出せません。--to にファイルの名前を指定してください");
    // "DIR/" has no file name part, and the names of the other pages are derived from that part.
    if (to.empty() || !to.has_filename())
        throw std::runtime_error("--to の出力先「" + PathText(to) +
                                 "」はファイルの名前で終わっていません");
    // The pages name each other in Shift_JIS.
    try {
        // Called only for its exception; the result is dropped. The folder is not tested, since
        // only the file name appears in the pages' links.
        Utf8ToCp932(to.filename().native());
    } catch (const ConversionError& e) {
        throw std::runtime_error("出力先 " + PathText(to) +
                                 " のファイル名は Shift_JIS にできません: " + e.what());
    }
    // Gives a bare "index.html" the current folder as its parent; with an empty parent the folder
    // check in RunPublish would turn it down.
    return fs::absolute(to);
}

int RunPublish(Invocation& call) {
    Arguments args = ParseArguments(
        call.args, {{"--settings", true}, {"--to", true}, {"--format", true}}, {"FILE.qmd"});
    const std::string_view format = args.Value("--format", "frames");
    // Checked before the glossary is loaded, so a wrong format name costs no loading time and ends
    // as a usage error.
    if (format != "frames" && format != "html5" && !IsDocumentFormat(format))
        throw UsageError("--format は frames・html5・docx・epub・odt・pdf のどれかです: " +
                         std::string(format));
    const fs::path input = args.operands[0];
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, glossary, input, &dropped);
    WarnDropped(call, dropped);
    // Document formats leave here, before the settings file is looked up, so a missing settings
    // file cannot stop them. Only the glossary is passed as an input the output must not
    // overwrite.
    if (IsDocumentFormat(format))
        return PublishDocument(call, args, glossary, format, {input});
    const fs::path settings = SettingsPath(args);
    TEnvOpt opt;
    opt.LoadFromIni(settings);
    // The HTML5 page uses the settings but has its own output rules, so it leaves before
    // FramesetPath, which would demand a path fit for four pages.
    if (format == "html5")
        return PublishHtml5(call, args, glossary, opt, {input, settings});

    const fs::path frameset = FramesetPath(args, glossary);
    const SiteFiles files = SitePaths(frameset);
    // The frameset comes last, matching the order in which the pages are written; the list printed
    // at the end follows it too.
    const std::vector<fs::path> pages{files.Header, files.List, files.Body, files.Frameset};
    std::error_code ec;
    // Tested here to name the folder in the message. An empty parent, possible when the glossary
    // stores a bare file name, gets a wording of its own.
    if (!fs::is_directory(frameset.parent_path(), ec)) {
        call.Report("HTML保存先ディレクトリが不正です。（" +
                    (frameset.parent_path().empty()
                         ? "出力先 " + PathText(frameset) + " にフォルダーの指定がありません）"
                         : "フォルダー " + PathText(frameset.parent_path()) + " がありません）"));
        return kExitError;
    }
    // All four pages are checked before the first is written, so a clash with the glossary or the
    // settings file on, say, the last page does not leave three new pages behind.
    for (const auto& page : pages)
        CheckOutput({input, settings}, page);
    const Progress progress = call.Step("ページを書いています");
    // With --to the path is passed along; without it the page writer takes the path from the
    // glossary, the same one FramesetPath returned for the checks above.
    const bool written = args.Has("--to")
                             ? SaveAsHtml(glossary, opt, frameset, PublishClock(), progress)
                             : SaveAsHtml(glossary, opt, PublishClock(), progress);
    call.StepDone();
    // The writer can still refuse although the folder test passed, for instance if the folder
    // vanished in between; no page paths are printed then.
    if (!written) {
        call.Report("HTML保存先ディレクトリが不正です。");
        return kExitError;
    }
    for (const auto& page : pages)
        call.out << page.string() << '\n';
    // Measured after writing, as the size is that of the finished body page. It is only a warning:
    // the pages stay and the status is still 0.
    if (const auto bytes = LargeBodyPageSize(frameset))
        call.Warn(LargeBodyPageWarning(*bytes, "publish --format html5"));
    return kExitOk;
}

} // namespace

// The frames format's help, then the formats'.
const std::string kPublishHelp =
    std::string("出力先は用語集のプロパティの HTML ファイル、--to を付けたときはそのパスです。\n"
                "その横にヘッダー（_header）、一覧（_list）、本文（_body）のページを書き、\n"
                "フレームセットのページを最後に書きます。書いた 4 つのパスをこの順に表示します。\n"
                "オプション（フレームの大きさ、色、HTML の設定）は --settings の設定ファイル、\n"
                "なければ利用者の設定ファイル（~/.config/quillmere/quillmere.ini）から読み、\n"
                "それもなければ既定値を使います。\n"
                "出力先のフォルダーがないとき、--to がファイルの名前で終わっていないとき"
                "（DIR/ や ''）、\n"
                "4 つのページのどれかが用語集ファイルや設定ファイルと同じファイルのとき\n"
                "（リンクを通して同じものも）、出力先が普通のファイルでないとき（/dev/null や\n"
                "FIFO）は、何も書かず、終了コード 1 で終わります。FILE.qmd が - なら標準入力から\n"
                "読みます。\n"
                "最終更新日は今日の日付です（SOURCE_DATE_EPOCH があればその日付、UTC）。\n"
                "本文のページが 10 MB を超えると、ページを書いたうえで、\n"
                "ブラウザーで開くのに時間がかかることと --format html5 をすすめる\n"
                "警告を表示します（終了コードは 0 のまま）。\n") +
    std::string(kPublishFormatHelp) +
    "\n"
    "--format docx|epub|odt|pdf は、export --format md の Markdown から pandoc で文書を\n"
    "作り、--to のパス（- なら標準出力）に書きます（目次付き、分類ごとの定義リスト）。\n"
    "pandoc（Debian の pandoc パッケージ）が要り、PDF には HTML から PDF を作る\n"
    "weasyprint（Debian の weasyprint パッケージ）も要ります。ないときはそう表示して\n"
    "終了コード 1 で終わります。\n";

// This initializer reads kPublishHelp, a string built at start-up, so that string must stay
// defined above it: within one file such objects are initialized in order of definition.
extern const Command kPublishCommand{
    .name = "publish",
    .operands = "FILE.qmd [--format frames|html5|docx|epub|odt|pdf] [--settings FILE.ini] "
                "[--to PATH]",
    .summary = "用語集を HTML（フレーム形式の Shift_JIS、UTF-8 の HTML5）や文書に出力します。",
    .help = kPublishHelp,
    .run = RunPublish,
};

} // namespace qm::cli
