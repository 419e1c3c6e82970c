/*
 * Takes a loaded glossary to an HTML5 site on disk. The destination is checked first and the files
 * read second, and only then does SaveAsHtml5 write pages. Neither check's result is looked at
 * here, so a refusal has to arrive as an exception, which also skips the writing and the printing.
 * The help text for the formats sits here too, as one constant.
 */
#include "cli/publishhtml5.h"

#include "cli/fileio.h"
#include "html/html5publish.h"
#include "html/html5site.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

namespace qm::cli {

int PublishHtml5(Invocation& call, const Arguments& args, const TTermList& glossary,
                 const TEnvOpt& opt, const std::vector<std::filesystem::path>& inputs) {
    // Only a missing option is caught here; an empty value still counts as given and goes on to
    // CheckHtml5Destination.
    if (!args.Has("--to"))
        throw UsageError("--format html5 には --to で索引のページ（例: site/index.html）を"
                         "指定してください");
    const std::string to(args.Value("--to", ""));
    // Checked before making it absolute, so that "" and "DIR/" are named as given.
    CheckHtml5Destination(to);
    std::vector<Html5Input> read;
    // Standard input goes in as the path /dev/stdin, because "-" taken as a path would mean a file
    // of that name in the current folder.
    for (const auto& input : inputs)
        read.push_back({IsStandardStream(input) ? "/dev/stdin" : input, InputName(input)});
    CheckHtml5Inputs(to, read);
    const auto written = SaveAsHtml5(glossary, opt, std::filesystem::absolute(to), PublishClock(),
                                     Html5Tuning(), call.Step("ページを書いています"));
    call.StepDone();
    // Reached only when SaveAsHtml5 has returned, so a failed save prints no paths.
    for (const auto& path : written)
        call.out << path.string() << '\n';
    return kExitOk;
}

// The page names and the 2,000-term limit are typed into this text, not taken from the code that
// writes the site, so a change there has to be made here as well.
extern const std::string_view kPublishFormatHelp =
    "\n"
    "--format html5 は、UTF-8 の HTML5 のサイトを --to の HTML ファイル（例: site/index.html）を\n"
    "索引のページとして、そのフォルダーに書きます（--to は必須）:\n"
    "  索引のページ      タイトル、編集者、概要、戻り先、更新日、分類ごとの用語数、検索\n"
    "  num.html a.html … z.html agyou.html ka.html sa.html … wa.html\n"
    "                    分類ごとのページ（数字・記号、A〜Z、あ行〜わ行。あ行は Latin の a.html\n"
    "                    と分けて agyou.html）。用語のある分類だけを書き、2,000 語を超える分類は\n"
    "                    a-2.html、a-3.html … に続けます\n"
    "  quillmere.css     スタイルシート（三つのフレームの配色を CSS のカスタムプロパティに）\n"
    "  quillmere-search.js, quillmere-index.js   検索とその索引（file: でも動きます）\n"
    "  favicon.svg       ページのアイコン（このプログラムのアイコン）\n"
    "どのページにも概要を <meta name=\"description\"> として入れます。暗い配色を選んだ\n"
    "ブラウザーでは暗い配色で表示します。曜日はロケールによらず日本語です。\n"
    "用語は用語名（空白は _、同じ名前の 2 つ目からは -2、-3 …）を id に持つので、\n"
    "ページ#id のリンクは用語を足しても消しても同じ用語を指します。用語が次のページへ\n"
    "移ったときは、検索のスクリプトが移った先へ案内します。書いたファイルを、\n"
    "索引のページを最後にして表示します。\n"
    "書くファイルのどれかが用語集ファイルや設定ファイルと同じファイルのとき（リンクを通して\n"
    "同じものも）、書くファイルの名前がフォルダーの外を指すシンボリックリンクのときは、\n"
    "そのファイルを示し、何も書かずに終了コード 1 で終わります。\n"
    "--format frames（既定）は、従来のフレーム形式の Shift_JIS の 4 ファイルです。\n";

} // namespace qm::cli
