// quillmere-cli export FILE.qmd OUT.csv: the glossary's terms as CSV.
#include "cli/command.h"
#include "cli/encodingoption.h"
#include "cli/fileio.h"
#include "model/atomicfile.h"
#include "model/glossarycsv.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"

#include <filesystem>

namespace qm::cli {

namespace {

// Whether the output is a file that is replaced once written, so that an
// attempt can be taken back: a FIFO or a device is written to directly.
bool Replaced(const std::filesystem::path& output) {
    const OutputTarget::Kind kind = ResolveOutput(output).kind;
    return kind == OutputTarget::Kind::Missing || kind == OutputTarget::Kind::Regular;
}

int RunExport(Invocation& call) {
    Arguments args = ParseArguments(call.args, {kEncodingOption}, {"FILE.qmd", "OUT.csv"});
    const CsvEncoding encoding = EncodingOption(args);
    const std::filesystem::path input = args.operands[0];
    const std::filesystem::path output = args.operands[1];
    CheckOutput({input}, output);
    if (!IsStandardStream(input) && !IsStandardStream(output) && Replaced(output)) {
        // A file saved bin by bin goes straight from its records to the CSV;
        // any other is loaded (the attempt's output discarded).
        const MappedFile map(input);
        if (map.Mapped()) {
            AtomicFile file(output);
            if (WriteCsvFromFile(map.Bytes(), encoding, file,
                                 call.Step("CSV に書き出しています"))) {
                call.StepDone();
                file.Commit();
                return kExitOk;
            }
        }
    }
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossary(call, glossary, input, &dropped);
    WarnDropped(call, dropped);
    if (IsStandardStream(output)) {
        const std::string csv = ExportCsv(glossary, encoding, call.Step("CSV に書き出しています"));
        call.StepDone(); // its line ends before the CSV may go to the same terminal
        WriteWholeFile(output, csv, call.out);
        return kExitOk;
    }
    // A file is written as the runs are made, so that the whole CSV is never held.
    AtomicFile file(output);
    WriteCsv(glossary, encoding, file, call.Step("CSV に書き出しています"));
    call.StepDone();
    file.Commit();
    return kExitOk;
}

} // namespace

extern const Command kExportCommand{
    .name = "export",
    .operands = "FILE.qmd OUT.csv [--encoding utf-8|cp932]",
    .summary = "用語集ファイルの用語を CSV ファイルに書き出します。",
    .help =
        "書き出す CSV は import が読む形です（見出し行 name,reading,spell,explanation,related、\n"
        "レコードの終わりは CR LF、説明の中の改行は LF、関連は 1 行に 1 つの用語名で、\n"
        "最後の用語名の後には改行を付けません。最後の用語名が空のときだけ付けます）。\n"
        "書き出した CSV を import すれば、用語は元と同じになります。\n"
        "タイトルなどの用語集のプロパティは CSV には含まれません。\n"
        "OUT.csv が - のときは標準出力に書きます。/dev/null や FIFO など普通のファイルでない\n"
        "出力先には、置き換えずにそのまま書き込みます。OUT.csv が FILE.qmd と同じファイルのときは\n"
        "何も書かずに終了コード 1 で終わります。\n"
        "\n"
        "オプション:\n"
        "  --encoding utf-8|cp932  CSV の文字コード（既定は utf-8、BOM は付けません）\n",
    .run = RunExport,
};

} // namespace qm::cli
