// quillmere-cli publish FILE.qmd [--format frames|html5] [--settings FILE.ini] [--to PATH]:
// the window's HTML output without the window.
#include "cli/command.h"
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

namespace qm::cli {

namespace {

namespace fs = std::filesystem;

// The user's settings, or the built-in defaults when there are none; a file
// named on the command line must exist.
TEnvOpt LoadOptions(const Arguments& args) {
    TEnvOpt opt;
    if (args.Has("--settings")) {
        const fs::path path(args.Value("--settings", ""));
        std::error_code ec;
        if (!fs::is_regular_file(path, ec))
            throw std::runtime_error(CannotOpenMessage(path));
        opt.LoadFromIni(path);
    } else {
        opt.LoadFromIni(SettingsFileName());
    }
    return opt;
}

int RunPublish(Invocation& call) {
    Arguments args = ParseArguments(
        call.args, {{"--settings", true}, {"--to", true}, {"--format", true}}, {"FILE.qmd"});
    const std::string_view format = args.Value("--format", "frames");
    if (format != "frames" && format != "html5")
        throw UsageError("--format は frames か html5 です: " + std::string(format));
    TTermList glossary;
    TStringList dropped;
    LoadGlossaryFile(glossary, args.operands[0], &dropped);
    WarnDropped(call, dropped);
    const TEnvOpt opt = LoadOptions(args);
    if (format == "html5")
        return PublishHtml5(call, args, glossary, opt);

    fs::path frameset;
    bool written;
    if (args.Has("--to")) {
        // A bare file name means the current folder, as anywhere on a command line.
        frameset = fs::absolute(fs::path(args.Value("--to", "")));
        written = SaveAsHtml(glossary, opt, frameset);
    } else {
        if (glossary.HtmlFile.empty())
            throw std::runtime_error("用語集に HTML ファイルの出力先が設定されていません。"
                                     "--to で出力先を指定してください。");
        frameset = Cp932ToUtf8(glossary.HtmlFile);
        written = SaveAsHtml(glossary, opt);
    }
    if (!written) {
        call.Report("HTML保存先ディレクトリが不正です。");
        return kExitError;
    }
    const SiteFiles files = SitePaths(frameset);
    for (const auto& path : {files.Header, files.List, files.Body, files.Frameset})
        call.out << path.string() << '\n';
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
                "出力先のフォルダーがないときは何も書かず、終了コード 1 で終わります。\n"
                "最終更新日は今日の日付です（SOURCE_DATE_EPOCH があればその日付、UTC）。\n") +
    std::string(kPublishFormatHelp);

extern const Command kPublishCommand{
    .name = "publish",
    .operands = "FILE.qmd [--format frames|html5] [--settings FILE.ini] [--to PATH]",
    .summary = "用語集を HTML に出力します（フレーム形式の Shift_JIS、または UTF-8 の HTML5）。",
    .help = kPublishHelp,
    .run = RunPublish,
};

} // namespace qm::cli
