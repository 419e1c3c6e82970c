// quillmere-cli export FILE.qmd OUT [--format csv|json|tbx|md]: the glossary in a format of
// other tools (CSV by default), its writers in cli/formats.h.
#include "cli/command.h"
#include "cli/encodingoption.h"
#include "cli/fileio.h"
#include "cli/formats.h"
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

GlossaryFormat FormatOption(const Arguments& args, const std::filesystem::path& output) {
    if (!args.Has("--format"))
        return FormatOfPath(output.string());
    const std::string_view name = args.Value("--format", "csv");
    auto format = FormatNamed(name);
    if (!format)
        throw UsageError("--format は csv・tsv・json・tbx・md のどれかです: " + std::string(name));
    return *format;
}

std::string Exported(const TTermList& glossary, GlossaryFormat format, CsvEncoding encoding,
                     const Invocation& call) {
    switch (format) {
    case GlossaryFormat::Json:
        return ExportJson(glossary);
    case GlossaryFormat::Tbx:
        return ExportTbx(glossary);
    case GlossaryFormat::Markdown:
        return ExportMarkdown(glossary);
    case GlossaryFormat::Tsv:
        return ExportCsv(glossary, encoding, call.Step("TSV に書き出しています"), '\t');
    case GlossaryFormat::Csv:
        break;
    }
    return ExportCsv(glossary, encoding, call.Step("CSV に書き出しています"));
}

int RunExport(Invocation& call) {
    Arguments args =
        ParseArguments(call.args, {kEncodingOption, {"--format", true}}, {"FILE.qmd", "OUT"});
    const CsvEncoding encoding = EncodingOption(args);
    const std::filesystem::path input = args.operands[0];
    const std::filesystem::path output = args.operands[1];
    const GlossaryFormat format = FormatOption(args, output);
    if (format != GlossaryFormat::Csv && format != GlossaryFormat::Tsv &&
        args.Has(kEncodingOption.name))
        throw UsageError("--encoding は CSV と TSV のときだけ使えます（ほかの形式は UTF-8 です）");
    CheckOutput({input}, output);
    if (format == GlossaryFormat::Csv && !IsStandardStream(input) && !IsStandardStream(output) &&
        Replaced(output)) {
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
    if (format != GlossaryFormat::Csv) {
        const std::string text = Exported(glossary, format, encoding, call);
        call.StepDone(); // its line ends before the text may go to the same terminal
        WriteWholeFile(output, text, call.out);
        return kExitOk;
    }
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
    .operands = "FILE.qmd OUT [--format csv|tsv|json|tbx|md] [--encoding utf-8|cp932]",
    .summary = "用語集ファイルの用語を CSV・TSV・JSON・TBX・Markdown のファイルに書き出します。",
    .help =
        "形式は --format で、なければ OUT の拡張子（.csv .tsv .json .tbx .md）で決まり、\n"
        "どれでもなければ CSV です。\n"
        "\n"
        "csv   書き出す CSV は import が読む形です（見出し行 "
        "name,reading,spell,explanation,related、\n"
        "      レコードの終わりは CR LF、説明の中の改行は LF、関連は 1 行に 1 つの用語名で、\n"
        "      最後の用語名の後には改行を付けません。最後の用語名が空のときだけ付けます）。\n"
        "      書き出した CSV を import すれば、用語は元と同じになります（UTF-8 では\n"
        "      NEC・IBM 拡張の重複する符号が、同じ文字の一つの符号になります。0xED40 → 0xFA5C "
        "など）。\n"
        "      タイトルなどの用語集のプロパティは CSV には含まれません。\n"
        "tsv   CSV と同じ形で、欄の区切りがタブのもの（表計算ソフトの「タブ区切り」）。\n"
        "json  一つのオブジェクト（UTF-8）: \"properties\" に info と同じ名前で 9 "
        "つのプロパティ、\n"
        "      \"terms\" に用語の配列（1 行に 1 語）。用語は name・reading・spell・explanation\n"
        "      （文字列、改行は LF）と related（用語名の配列）です。import で元に戻ります。\n"
        "tbx   翻訳支援ツールの用語集の形式 TBX-Basic（ISO 30042）。用語ごとに conceptEntry\n"
        "      を作り、日本語（ja）の項に用語名・読み（termNote pronunciation）・説明\n"
        "      （descrip definition）、英語（en）の項にスペル、関連用語は相互参照\n"
        "      （ref crossReference）です。プロパティはタイトルだけを持ちます。\n"
        "      import で用語は元に戻ります。\n"
        "md    pandoc 向けの Markdown。分類ごとの定義リストで、読み・スペル・説明と、関連用語\n"
        "      へのリンク。publish --format docx などはこれを pandoc に渡します。\n"
        "\n"
        "OUT が - のときは標準出力に書きます。/dev/null や FIFO など普通のファイルでない\n"
        "出力先には、置き換えずにそのまま書き込みます。OUT が FILE.qmd と同じファイルのときは\n"
        "何も書かずに終了コード 1 で終わります。\n"
        "\n"
        "オプション:\n"
        "  --format csv|tsv|json|tbx|md  書き出す形式\n"
        "  --encoding utf-8|cp932    CSV と TSV の文字コード（既定は utf-8、BOM は付けません）\n",
    .run = RunExport,
};

} // namespace qm::cli
