// quillmere-cli import FILE OUT.qmd: a new glossary from a CSV, JSON or TBX file (cli/formats.h).
#include "cli/command.h"
#include "cli/encodingoption.h"
#include "cli/fileio.h"
#include "cli/formats.h"
#include "cli/propertyoptions.h"
#include "model/glossarycsv.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"
#include "reading/csvreadings.h"

#include <filesystem>
#include <optional>

namespace qm::cli {

namespace {

using reading::ReadingGuesser;

// "FILE:LINE: 表の N 行目: ": the line in the file, as editors and compilers
// name places, and the row a spreadsheet shows.
std::string RowPlace(const std::string& file, int line, int row) {
    return file + ":" + std::to_string(line) + ": 表の " + std::to_string(row) + " 行目: ";
}

// The readings filled in, for the author to review; and for the names left
// without one, what could be suggested or why nothing could.
void ReportGuesses(const Invocation& call, const std::filesystem::path& input,
                   const ReadingGuesser& guesser, bool written) {
    const std::string file = InputName(input);
    // An unavailable analyser would give the same reason for every name, so it is told once for
    // the whole run.
    bool reasonTold = false;
    size_t taken = 0;
    for (const auto& g : guesser.Guesses()) {
        const std::string where = RowPlace(file, g.line, g.row);
        const std::string name = Cp932ToUtf8(g.name);
        // Filled-in readings are counted in either case but announced only when the import
        // succeeded, since otherwise no glossary holds them. The warnings in the branches below
        // appear regardless, as they help to explain a failure.
        if (g.taken) {
            ++taken;
            if (written)
                call.Report(where + "「" + name + "」の読みを「" +
                            Cp932ToUtf8(g.suggestion.Reading) + "」としました");
        } else if (g.suggestion.Partial()) {
            call.Warn(where + "「" + name +
                      "」の読みは一部しか分からないため入れませんでした（候補: " +
                      Cp932ToUtf8(g.suggestion.Reading) + "）");
        } else if (!guesser.Suggester().Available() && !reasonTold) {
            call.Warn(guesser.Suggester().UnavailableReason());
            reasonTold = true;
        }
    }
    if (written && taken)
        call.Report("読みを補った用語が " + std::to_string(taken) +
                    " 件あります。確かめてください");
}

// The options' properties over the file's, --relate, and the save.
int Finish(const Invocation& call, const Arguments& args,
           const std::vector<PropertyEdit>& properties, TTermList& glossary,
           const std::filesystem::path& output) {
    // Comes after the import, so an option given on the command line replaces a property that a
    // JSON file has set.
    ApplyPropertyEdits(properties, glossary);
    // Linking needs the whole glossary in place, and has to come before the save to be part of the
    // file.
    if (args.Has("--relate")) {
        call.Step("関連用語を相互にリンクしています", ProgressUnit::None);
        glossary.RelateAll();
        call.StepDone();
    }
    SaveGlossary(call, glossary, output);
    return kExitOk;
}

// The property options come from a shared list and are appended to the import's own, so one added
// there is accepted here as well.
std::vector<Option> ImportOptions() {
    std::vector<Option> options{
        kEncodingOption, {"--format", true}, {"--relate"}, {"--guess-readings"}, {"--char-refs"}};
    const auto properties = PropertyOptions();
    options.insert(options.end(), properties.begin(), properties.end());
    return options;
}

GlossaryFormat FormatOption(const Arguments& args, const std::filesystem::path& input) {
    // An explicit --format wins over the file's extension; without it the path alone decides.
    if (!args.Has("--format"))
        return FormatOfPath(input.string());
    const std::string_view name = args.Value("--format", "csv");
    // Markdown is a format FormatNamed can return, but not one that can be imported, so it is
    // refused like an unknown name. One derived from the path does not pass here and is caught in
    // RunImport.
    auto format = FormatNamed(name);
    if (!format || *format == GlossaryFormat::Markdown)
        throw UsageError("--format は csv・tsv・json・tbx のどれかです: " + std::string(name));
    return *format;
}

// A JSON or TBX file read into glossary; its problems told as "FILE:LINE: …".
size_t ImportOther(const Invocation& call, GlossaryFormat format, const std::string& text,
                   const std::string& file, TTermList& glossary, const CsvTextOptions& options) {
    const auto report = [&](const ImportProblem& p) {
        call.Report(file + (p.line > 0 ? ":" + std::to_string(p.line) : std::string()) + ": " +
                    p.message);
    };
    // Whatever is not JSON is read as TBX, so the caller must have dealt with CSV, TSV and
    // Markdown before.
    return format == GlossaryFormat::Json ? ImportJson(text, glossary, report, options)
                                          : ImportTbx(text, glossary, report, options);
}

int RunImport(Invocation& call) {
    Arguments args = ParseArguments(call.args, ImportOptions(), {"FILE", "OUT.qmd"});
    const CsvEncoding encoding = EncodingOption(args);
    const GlossaryFormat format = FormatOption(args, args.operands[0]);
    // Reached when the extension, not --format, says Markdown.
    if (format == GlossaryFormat::Markdown)
        throw UsageError("Markdown は読み込めません（csv・tsv・json・tbx のどれかです）");
    const bool table = format == GlossaryFormat::Csv || format == GlossaryFormat::Tsv;
    // Asks whether the option was given, not for its value: an explicit utf-8 could not be told
    // from the default otherwise.
    if (!table && args.Has(kEncodingOption.name))
        throw UsageError("--encoding は CSV と TSV のときだけ使えます");
    // Stricter than the check above: TSV takes --encoding but not --guess-readings.
    if (format != GlossaryFormat::Csv && args.Has("--guess-readings"))
        throw UsageError("--guess-readings は CSV のときだけ使えます");
    // Checked before the CSV is read, so that a property CP932 cannot hold costs no wait.
    const std::vector<PropertyEdit> properties = ReadPropertyOptions(args);
    const std::filesystem::path input = args.operands[0];
    const std::filesystem::path output = args.operands[1];
    // Done before any input is read, so an output that cannot be accepted is refused without
    // waiting for the import.
    CheckOutput({input}, output);
    if (IsStandardStream(output))
        RefuseTerminalOutput(); // before the work, not after it
    TTermList& glossary = CommandGlossary();
    std::string csv = ReadWholeFile(input);
    // TSV differs from CSV only in this separator and shares the rest of the path below with it.
    const CsvTextOptions textOptions{.charRefs = args.Has("--char-refs"),
                                     .separator = format == GlossaryFormat::Tsv ? '\t' : ','};
    if (!table) {
        call.Step("読み込んでいます", ProgressUnit::None);
        const size_t problems =
            ImportOther(call, format, csv, InputName(input), glossary, textOptions);
        // Returning here skips Finish, the one place that saves, so a file with problems leaves
        // the output unwritten. The step is marked done only when there were none.
        if (problems > 0) {
            call.Report("誤りが " + std::to_string(problems) + " 件あるため、" +
                        OutputName(output) + " は書き込みませんでした");
            return kExitError;
        }
        call.StepDone();
        return Finish(call, args, properties, glossary, output);
    }
    // Declared outside the block because the import's callback refers to it, and ReportGuesses
    // reads afterwards which suggestions were taken.
    std::optional<ReadingGuesser> guesser;
    if (args.Has("--guess-readings")) {
        // Has to run before the import, which takes csv over by move; the text must not be used
        // after that call.
        guesser.emplace(csv, encoding, call.Step("読みの候補を探しています"));
        call.StepDone();
    }
    const std::string name = InputName(input);
    // Returns the number of problems, each having been reported through the first callback as
    // "FILE:LINE: 表の N 行目: …". The second callback fills in readings; without --guess-readings an
    // empty CompleteTerm is passed instead.
    const size_t problems = ImportCsv(
        std::move(csv), encoding, glossary,
        [&](const CsvProblem& p) { call.Report(RowPlace(name, p.line, p.row) + p.message); },
        guesser ? CompleteTerm([&](int line, TTerm& term) { guesser->Complete(line, term); })
                : CompleteTerm(),
        {}, call.Step("CSV を読み込んでいます", ProgressUnit::Lines), textOptions);
    if (problems == 0)
        call.StepDone();
    // Also called after a failed import, since a name whose suggestion was only partial is left
    // without a reading and its warning shows the candidate. It comes before the closing count, so
    // that the count stays the last line.
    if (guesser)
        ReportGuesses(call, input, *guesser, problems == 0);
    if (problems > 0) {
        call.Report("誤りが " + std::to_string(problems) + " 件あるため、" + OutputName(output) +
                    " は書き込みませんでした");
        return kExitError;
    }
    // Reached only with zero problems, as on the JSON and TBX path, so both end in the same order
    // of properties, links and save.
    return Finish(call, args, properties, glossary, output);
}

std::string_view ImportHelp() {
    // The text is joined with PropertyOptionsHelp() at run time and so needs an owner. Being
    // static, the string is built on the first call and outlives the returned view.
    static const std::string help =
        "形式は --format csv|tsv|json|tbx で、なければ FILE の拡張子（.csv .tsv .json .tbx）で\n"
        "決まり、どれでもなければ CSV です。TSV は CSV と同じ形で、欄の区切りがタブです。\n"
        "JSON と TBX は export --format json|tbx の書く形で\n"
        "（UTF-8）、JSON はそのプロパティも読みます（省いたものは既定の値、オプションで\n"
        "指定したものはその値）。JSON の用語の spell・explanation・related は省けます。\n"
        "TBX は conceptEntry ごとに、日本語（ja）の最初の term を用語名、その termNote\n"
        "pronunciation を読み、descrip definition を説明、英語（en）の最初の term を\n"
        "スペル、ref crossReference を関連として読み、ほかの要素は読み飛ばします。\n"
        "入れられない用語は CSV と同じく、そのすべてを「FILE:行: 何番目の用語（用語名）: 理由」\n"
        "の形で表示し、何も書き込まずに終了コード 1 で終わります。\n"
        "\n"
        "CSV の最初の行は見出し行で、欄の名前 name,reading,spell,explanation,related を書きます。\n"
        "欄の順序は問いません。spell、explanation、related の欄は省けます（用語のその項目は\n"
        "空になります）。"
        "name と reading は省けません。\n"
        "ほかの名前の欄や、同じ名前の 2 つ目の欄は誤りです。\n"
        "以降の 1 行（レコード）が 1 つの用語で、欄は用語名、読み、スペル、説明、関連です。\n"
        "コンマ・引用符・改行を含む欄は \"…\" で囲み、中の \" は \"\" と重ねます。\n"
        "説明の中の改行はそのまま改行で、関連の欄には関連する用語名を 1 行に 1 つずつ書きます\n"
        "（最後の用語名の後の改行は、あってもなくてもかまいません）。\n"
        "レコードの終わりは CR LF でも LF でもかまいません。空の行と、どの欄も空の行\n"
        "（表計算ソフトが末尾に残す ,,,, など）は読み飛ばします。\n"
        "\n"
        "読みの欄のゔ・ゕ・ゖ（ヴをひらがなにした変換の結果など）は、Shift_JIS にある\n"
        "ヴ・ヵ・ヶとして入れます。\n"
        "\n"
        "用語集に入れられない行（Shift_JIS で表せない文字（欄の中のそのすべてを示します）、\n"
        "どの分類にも入らない用語、\n"
        "欄の数の誤り、見出し行の誤り、閉じていない引用符）があれば、そのすべてを\n"
        "「FILE.csv:行: 表の N 行目: 理由」の形で表示し、何も書き込まずに終了コード 1 で\n"
        "終わります。行はファイルの中の行番号、N は表計算ソフトで開いたときの行番号\n"
        "（見出し行が 1 行目）で、欄の中に改行があると二つは違ってきます。\n"
        "FILE が - のときは標準入力から読み、OUT.qmd が - のときは標準出力に書きます\n"
        "（端末には書きません）。OUT.qmd が FILE と同じファイルのときは\n"
        "何も書かずに終了コード 1 で終わります。\n"
        "\n"
        "オプション:\n"
        "  --format csv|tsv|json|tbx  読む形式\n"
        "  --encoding utf-8|cp932  CSV の文字コード（既定は utf-8。先頭の BOM "
        "は読み飛ばします）。\n"
        "                          cp932 では、Shift_JIS として正しくないバイトのある行も誤りです\n"
        "  --char-refs             Shift_JIS で表せない文字（ō、é、™ "
        "など）を、説明とスペルの欄では\n"
        "                          文字参照（&#333; の形）にして入れます。どちらのサイトでも元の\n"
        "                          文字として表示されます。用語名・読み・関連の欄では、これまで\n"
        "                          どおり誤りです（UTF-8 の CSV のとき）\n"
        "  --relate                読み込んだ後、関連用語を相互にリンクします\n"
        "  --guess-readings        全角の文字で始まる名前の空の読みに、読みの候補を入れます\n"
        "                          （quillmere-cli reading と同じ候補。CSV の中の読みのある用語を\n"
        "                          "
        "先に使います）。入れた読みは行番号とともに標準エラーに表示します。\n"
        "                          候補が一部しかない行や出せない行は、これまでどおり誤りです\n"
        "\n"
        "できる用語集のプロパティ（タイトルなど）は、指定しなければ新しい用語集と同じ既定の\n"
        "値です。set と同じオプションで指定できます:\n" +
        PropertyOptionsHelp() +
        "--summary の改行（LF）は用語集では CR LF に、--html-file の相対パスは絶対パスに\n"
        "します。Shift_JIS (CP932) で表せない文字があるときは、その文字を示し、CSV を\n"
        "読む前に終了コード 1 で終わります。\n";
    return help;
}

} // namespace

// A const at namespace scope has internal linkage by itself; extern makes the command visible to
// other translation units. Its help field calls ImportHelp during static initialisation, so
// PropertyOptionsHelp must not depend on globals of other translation units that are themselves
// initialised at run time.
extern const Command kImportCommand{
    .name = "import",
    .operands = "FILE OUT.qmd [--format csv|tsv|json|tbx] [--encoding utf-8|cp932] [--char-refs] "
                "[--relate] "
                "[--guess-readings] "
                "[--title T] [--html-file PATH] [--editor NAME] [--email ADDR] "
                "[--show-editor yes|no] [--summary TEXT] [--return-link yes|no] "
                "[--return-label T] [--return-url URL]",
    .summary = "CSV・TSV・JSON・TBX ファイルの用語から、新しい用語集ファイルを作ります。",
    .help = ImportHelp(),
    .run = RunImport,
};

} // namespace qm::cli
