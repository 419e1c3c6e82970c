// quillmere-cli check FILE.qmd: what the glossary file holds, per category.
#include "cli/command.h"
#include "cli/fileio.h"
#include "model/glossaryfile.h"
#include "model/indexcategory.h"
#include "model/termlist.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace qm::cli {

namespace {

int RunCheck(Invocation& call) {
    Arguments args = ParseArguments(call.args, {}, {"FILE.qmd"});
    const std::filesystem::path input = args.operands[0];
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    if (IsStandardStream(input))
        LoadGlossaryBytes(glossary, ReadWholeFile(input), InputName(input), &dropped);
    else
        LoadGlossaryFile(glossary, input, &dropped);
    call.out << "用語数: " << glossary.Count() << '\n';
    for (int c = 0; c < CategoryCount; ++c)
        call.out << Cp932ToUtf8(CategoryLabel(c, LabelKind::Caption)) << ": "
                 << glossary.Bin(c).Count() << '\n';
    call.out << "分類できずに除いた用語: " << dropped.size() << '\n';
    const size_t shown = std::min(dropped.size(), kDroppedNamesShown);
    for (size_t i = 0; i < shown; ++i)
        call.out << "  「" << Cp932ToUtf8(dropped[i]) << "」\n";
    if (shown < dropped.size())
        call.out << "  …ほか " << dropped.size() - shown << " 件\n";
    return kExitOk;
}

} // namespace

extern const Command kCheckCommand{
    .name = "check",
    .operands = "FILE.qmd",
    .summary = "用語集ファイルを読み込み、用語の数を索引の分類ごとに表示します。",
    .help =
        "表示するのは、読み込んだ用語の数、37 の分類（数、Ａ～Ｚ、あ～わ）それぞれの用語の数、\n"
        "そしてどの分類にも入らないため読み込まれなかった用語の名前（多いときは初めの 10 "
        "件）です。\n"
        "FILE.qmd が - のときは標準入力から読みます。\n"
        "ファイルが読めないか壊れているときは、理由を表示して終了コード 1 で終わります。\n",
    .run = RunCheck,
};

} // namespace qm::cli
