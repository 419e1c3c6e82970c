// quillmere-cli lint FILE.qmd [--kind KIND]... [--json]: the link report.
#include "cli/command.h"
#include "model/glossaryfile.h"
#include "model/linkreport.h"
#include "model/termlist.h"

#include <ostream>
#include <stdexcept>

namespace qm::cli {

namespace {

// Kept apart from 0 (no problem), 1 (unreadable or damaged file) and 2 (wrong usage), as the help
// text promises, so a script can tell a finding from a failed run.
constexpr int kExitFindings = 3;

// Turns the repeated --kind options into a bit mask. Without the option the mask is kAllLinkKinds,
// so an empty selection never reaches the report.
unsigned ParseKinds(const Arguments& args) {
    const std::vector<std::string> given = args.Values("--kind");
    if (given.empty())
        return kAllLinkKinds;
    unsigned kinds = 0;
    for (const std::string& name : given) {
        const auto kind = LinkFindingKindFromName(name);
        if (!kind) {
            // The message lists every valid name, built from the same table the lookup serves, so
            // a new kind shows up here without an edit. The separator is left out before the first
            // name.
            std::string known;
            for (size_t k = 0; k < kLinkFindingKindCount; ++k)
                known += (k ? "、" : "") +
                         std::string(LinkFindingKindName(static_cast<LinkFindingKind>(k)));
            throw UsageError("--kind に「" + name + "」は指定できません（" + known + " のどれか）");
        }
        // Or-ing makes order and repetition irrelevant: "--kind self --kind orphan --kind self"
        // gives the same mask as naming the two once.
        kinds |= LinkKindBit(*kind);
    }
    return kinds;
}

int RunLint(Invocation& call) {
    Arguments args = ParseArguments(call.args, {{"--kind", true}, {"--json"}}, {"FILE.qmd"});
    LinkReportOptions options;
    // Read before the glossary is loaded, so a mistyped kind is reported without waiting for a
    // large file.
    options.kinds = ParseKinds(args);
    // Left to the end of the process, as the other commands leave theirs:
    // freeing a million terms one by one takes longer than the report.
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, glossary, args.operands[0], &dropped);
    WarnDropped(call, dropped);
    const LinkReport report = WriteLinkReport(
        glossary, options, args.Has("--json") ? LinkReportStyle::JsonLines : LinkReportStyle::Lines,
        [&](std::string_view text) {
            // The text is a view with no promised terminating zero, so it is written by its
            // length.
            call.out.write(text.data(), static_cast<std::streamsize>(text.size()));
        });
    // A report that did not arrive is a failure, whatever it found.
    call.out.flush();
    // The stream buffers, so a full disk or closed pipe may only show after the flush. Throwing
    // here keeps a lost report from ending with 0 or 3.
    if (!call.out)
        throw std::runtime_error("標準出力に書き込めません");
    // Having printed lines does not by itself mean 3: by the help text, one-way, unlinked-mention
    // and orphan findings leave the status at 0.
    return report.HasProblems() ? kExitFindings : kExitOk;
}

} // namespace

// A const object at namespace scope is local to its file by default; extern is what lets the table
// in main.cpp take its address.
extern const Command kLintCommand{
    .name = "lint",
    .operands = "FILE.qmd [--kind KIND]... [--json]",
    .summary = "関連用語のリンク切れや片方向のリンク、ページを壊すタグなどを調べて表示します。",
    .help =
        "1 行に 1 つ、種類、タブ、その問題のある用語名、タブ、内容を表示します。種類の順に並び、\n"
        "同じ種類の中では用語集の順（分類の順、分類の中では一覧の順）です。\n"
        "\n"
        "種類:\n"
        "  dangling          関連用語に、どの用語にもない名前がある（空の行も）\n"
        "  near-miss         関連用語の名前はないが、大文字と小文字、全角と半角、ひらがなと\n"
        "                    カタカナ、語の終わりの「ー」を区別しなければ一致する用語がある。\n"
        "                    または、空白と記号を除けば一致するか、5 文字以上の名前で 1 文字\n"
        "                    の抜け・余分・違い・入れ替わりだけが違う用語がただ一つある\n"
        "                    （打ち間違いと思われます。その用語を示します）\n"
        "  one-way           関連用語に挙げた用語が、この用語を関連用語に挙げていない\n"
        "  self              自分自身を関連用語に挙げている\n"
        "  duplicate         同じ名前の用語がほかにもあり、リンクはそちらに届く\n"
        "  unlinked-mention  説明にほかの用語の名前（2 文字以上）が語として出てくるが、\n"
        "                    関連用語にない（大文字だけの名前は、説明でも大文字のときだけ）\n"
        "  markup            説明・タイトル・見出し文章に、公開したページを壊すタグがある\n"
        "                    （閉じていないコメントやタグ、<A>・<TABLE>・<SCRIPT>・<STYLE>・\n"
        "                    <TITLE> など、<HTML>・<HEAD>・<BODY>・<FRAMESET> "
        "などの枠組みのタグ）。\n"
        "                    用語名・読み・スペル・関連用語の名前にタグがある（どのタグも）\n"
        "  orphan            どの用語の関連用語にも挙げられていない（参考）\n"
        "\n"
        "オプション:\n"
        "  --kind 種類   この種類だけを調べて表示します。繰り返して複数指定できます\n"
        "  --json        1 行に 1 つの JSON（JSON Lines）で表示します。キーは kind（種類）、\n"
        "                term（用語名、タイトルと見出し文章では null）、name（関連用語の名前、\n"
        "                同じ名前、思われる用語、出てくる用語の名前。ないときは null）、\n"
        "                message（内容）\n"
        "\n"
        "終了コード: 0 one-way・unlinked-mention・orphan のほかに問題がない、1 ファイルが\n"
        "読めないか壊れている、2 使い方の誤り、3 問題が見つかった。\n",
    .run = RunLint,
};

} // namespace qm::cli
