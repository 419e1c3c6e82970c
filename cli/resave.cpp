// quillmere-cli resave IN.qmd OUT.qmd: a load and a save, as the window's
// Open and Save As would do them.
#include "cli/command.h"
#include "cli/fileio.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"

namespace qm::cli {

namespace {

int RunResave(Invocation& call) {
    Arguments args = ParseArguments(call.args, {}, {"IN.qmd", "OUT.qmd"});
    // OUT.qmd may be IN.qmd: all of it is read before anything is written.
    // Not standard output, though, which is written to, not replaced.
    const std::filesystem::path& output = args.operands[1];
    CheckOutput(IsStandardStream(output) ? std::vector<std::filesystem::path>{args.operands[0]}
                                         : std::vector<std::filesystem::path>{},
                output);
    if (IsStandardStream(output))
        RefuseTerminalOutput(); // before the work, not after it
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, glossary, args.operands[0], &dropped);
    WarnDropped(call, dropped);
    SaveGlossary(call, glossary, args.operands[1]);
    return kExitOk;
}

} // namespace

extern const Command kResaveCommand{
    .name = "resave",
    .operands = "IN.qmd OUT.qmd",
    .summary = "用語集ファイルを読み込み、別のファイル（または同じファイル）に保存し直します。",
    .help =
        "保存し直したファイルのバージョン番号は 1.1.0 になり、用語は分類ごとに並べ直されます。\n"
        "どの分類にも入らない用語は読み込まれないため、保存されません（警告を表示します）。\n"
        "OUT.qmd は、書き終えてから置き換えます。失敗しても元のファイルはそのまま残ります。\n"
        "IN.qmd が - なら標準入力から読み、OUT.qmd が - なら標準出力に書きます"
        "（標準出力が端末のときは書きません）。\n",
    .run = RunResave,
};

} // namespace qm::cli
