// quillmere-cli salvage DAMAGED.qmd OUT.qmd: every whole record a damaged
// glossary file still holds, written as a new glossary.
#include "model/salvage.h"

#include "cli/command.h"
#include "cli/fileio.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"

#include <filesystem>

namespace qm::cli {

namespace {

// Limits only the ranges listed one by one; the count and the byte total cover all of them.
constexpr size_t kRangesShown = 20;

// Ranges are half-open: to is the first byte after the gap. A range from 100 to 150 is 50 bytes
// and is shown as 100–149. The subtraction and the "to - 1" rely on no range being empty or
// reversed, as the values are unsigned in the total.
void ReportSkipped(const Invocation& call, const SalvageReport& report) {
    if (report.skipped.empty()) {
        call.Report("読み飛ばした範囲: なし");
        return;
    }
    uint64_t total = 0;
    for (const auto& range : report.skipped)
        total += range.to - range.from;
    call.Report("読み飛ばした範囲: " + std::to_string(report.skipped.size()) + " か所、計 " +
                std::to_string(total) + " バイト");
    for (size_t i = 0; i < report.skipped.size() && i < kRangesShown; ++i) {
        const auto& range = report.skipped[i];
        call.err << "  " << range.from << " バイト目から " << range.to - range.from << " バイト（"
                 << range.from << "–" << range.to - 1 << "）\n";
    }
    // With 25 ranges, 20 are listed and this line says 5 more.
    if (report.skipped.size() > kRangesShown)
        call.err << "  ほか " << report.skipped.size() - kRangesShown << " か所\n";
}

// Checks the paths, reads all the input, collects the terms into the glossary, reports, and saves
// last. An exception at any step before the save leaves the output unwritten.
int RunSalvage(Invocation& call) {
    Arguments args = ParseArguments(call.args, {}, {"DAMAGED.qmd", "OUT.qmd"});
    const std::filesystem::path input = args.operands[0];
    const std::filesystem::path output = args.operands[1];
    CheckOutput({input}, output); // what is left of the input stays as it is
    if (IsStandardStream(output))
        RefuseTerminalOutput(); // before the work, not after it
    const std::string bytes = ReadWholeFile(input);
    TTermList& glossary = CommandGlossary();
    const SalvageReport report = SalvageGlossary(
        bytes, glossary, call.Step("読める用語を探しています", ProgressUnit::Bytes));
    call.StepDone();
    // Either a term or whole properties is enough to go on: an intact header with no terms is
    // saved as an empty glossary, and one term found behind a broken header is saved with what
    // properties could be read.
    if (report.found == 0 && !report.headerWhole)
        throw std::runtime_error(InputName(input) +
                                 " には、読み出せる用語も用語集のプロパティもありません。" +
                                 OutputName(output) + " は書き込みませんでした");

    call.Report(InputName(input) +
                (report.Damaged() ? " は壊れています" : " に損傷は見つかりません"));
    // declared has no value when the damage comes before the term count, so it must be tested
    // before it is dereferenced.
    call.Report("宣言された用語数: " +
                (report.declared ? std::to_string(*report.declared)
                                 : std::string("不明（用語数の前でファイルが壊れています）")));
    std::string kept = "取り出した用語: " + std::to_string(report.Kept());
    // These terms are already part of Kept(), not an addition to it: 12 kept with 2 beyond the
    // declared number means 10 others.
    if (report.beyondDeclared > 0)
        kept += "（宣言された数より後ろにあった " + std::to_string(report.beyondDeclared) +
                " 件を含む）";
    call.Report(kept);
    if (!report.headerWhole)
        call.Report("用語集のプロパティは途中までしか読めませんでした。読めなかったものは既定の"
                    "値です");
    // What was skipped and dropped is told before the save, so it is on record even if the save
    // throws. The line with the saved count comes after it and appears only once SaveGlossary has
    // returned.
    ReportSkipped(call, report);
    WarnDropped(call, report.dropped);
    SaveGlossary(call, glossary, output);
    call.Report(OutputName(output) + " に " + std::to_string(glossary.Count()) +
                " 件の用語を保存しました");
    // Damage, skipped bytes and dropped terms do not change the exit code; a script has to read
    // the report to learn of them.
    return kExitOk;
}

} // namespace

// A const object at namespace scope is local to its source file by default; extern lets others
// refer to this one. Designated initializers must follow the order in which Command declares its
// members.
extern const Command kSalvageCommand{
    .name = "salvage",
    .operands = "DAMAGED.qmd OUT.qmd",
    .summary = "壊れた用語集ファイルから読める用語をすべて取り出し、新しい用語集に保存します。",
    .help = "途中で切れたファイル、途中に壊れた部分があるファイル、用語数より後ろにも用語が\n"
            "続いているファイルから、欠けていない用語をすべて読み出し、OUT.qmd に保存します。\n"
            "壊れた部分は読み飛ばし、その先で用語が続いていればそこからまた読みます。\n"
            "用語集のプロパティ（タイトルなど）は読めたところまでを使い、残りは既定の値です。\n"
            "\n"
            "標準エラー出力に、ファイルが宣言する用語数、取り出した用語の数、読み飛ばした\n"
            "バイトの範囲（0 から数えたバイト位置）を表示します。\n"
            "DAMAGED.qmd が - なら標準入力から読み、OUT.qmd が - なら標準出力に書きます。\n"
            "DAMAGED.qmd は変更しません。OUT.qmd が DAMAGED.qmd と同じファイル（リンクを\n"
            "通して同じものを含む）なら何もせずに終了コード 1 で終わります。\n"
            "OUT.qmd は書き終えてから置き換えます。\n",
    .run = RunSalvage,
};

} // namespace qm::cli
