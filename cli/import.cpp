// quillmere-cli import FILE.csv OUT.qmd: a new glossary from a CSV file.
#include "cli/command.h"
#include "cli/encodingoption.h"
#include "cli/fileio.h"
#include "cli/glossarycsv.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"

#include <filesystem>

namespace qm::cli {

namespace {

int RunImport(Invocation& call) {
    Arguments args =
        ParseArguments(call.args, {kEncodingOption, {"--relate"}}, {"FILE.csv", "OUT.qmd"});
    const CsvEncoding encoding = EncodingOption(args);
    const std::filesystem::path input = args.operands[0];
    const std::filesystem::path output = args.operands[1];
    CheckOutput({input}, output);
    TTermList& glossary = CommandGlossary();
    const std::string name = InputName(input);
    const size_t problems =
        ImportCsv(ReadWholeFile(input), encoding, glossary, [&](const CsvProblem& p) {
            call.Report(name + ":" + std::to_string(p.line) + ": " + p.message);
        });
    if (problems > 0) {
        call.Report("誤りが " + std::to_string(problems) + " 件あるため、" + PathText(output) +
                    " は書き込みませんでした");
        return kExitError;
    }
    if (args.Has("--relate"))
        glossary.RelateAll();
    SaveGlossaryFile(glossary, output);
    return kExitOk;
}

} // namespace

extern const Command kImportCommand{
    .name = "import",
    .operands = "FILE.csv OUT.qmd [--encoding utf-8|cp932] [--relate]",
    .summary = "CSV ファイルの用語から、新しい用語集ファイルを作ります。",
    .help =
        "CSV の 1 行目は見出し行 name,reading,spell,explanation,related です。\n"
        "以降の 1 行（レコード）が 1 つの用語で、欄は順に用語名、読み、スペル、説明、関連です。\n"
        "コンマ・引用符・改行を含む欄は \"…\" で囲み、中の \" は \"\" と重ねます。\n"
        "説明の中の改行はそのまま改行で、関連の欄には関連する用語名を 1 行に 1 つずつ書きます。\n"
        "レコードの終わりは CR LF でも LF でもかまいません。\n"
        "\n"
        "用語集に入れられない行（Shift_JIS で表せない文字、どの分類にも入らない用語、\n"
        "欄の数の誤り、見出し行の誤り、閉じていない引用符）があれば、そのすべてを\n"
        "行番号とともに表示し、何も書き込まずに終了コード 1 で終わります。\n"
        "できる用語集のタイトルなどのプロパティは、新しい用語集と同じ既定の値です。\n"
        "FILE.csv が - のときは標準入力から読みます。OUT.qmd が FILE.csv と同じファイルのときは\n"
        "何も書かずに終了コード 1 で終わります。\n"
        "\n"
        "オプション:\n"
        "  --encoding utf-8|cp932  CSV の文字コード（既定は utf-8。先頭の BOM "
        "は読み飛ばします）。\n"
        "                          cp932 では、Shift_JIS として正しくないバイトのある行も誤りです\n"
        "  --relate                読み込んだ後、関連用語を相互にリンクします\n",
    .run = RunImport,
};

} // namespace qm::cli
