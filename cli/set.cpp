// quillmere-cli set FILE.qmd [--title T] ...: changes the properties given
// and nothing else, and saves the file atomically.
#include "cli/command.h"
#include "cli/propertyoptions.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <stdexcept>

namespace qm::cli {

namespace {

int RunSet(Invocation& call) {
    Arguments args = ParseArguments(call.args, PropertyOptions(), {"FILE.qmd"});
    // Values are converted and checked before the file is opened, so a bad one ends the command
    // without loading anything.
    const std::vector<PropertyEdit> edits = ReadPropertyOptions(args);
    if (edits.empty())
        throw UsageError("変更するプロパティが指定されていません");
    const std::string& file = args.operands[0];
    TTermList glossary;
    TStringList dropped;
    LoadGlossary(call, glossary, file, &dropped);
    // Saving would lose them, and this command promises to change nothing but properties.
    if (!dropped.empty()) {
        throw std::runtime_error(
            "用語集には索引のどの分類にも入らない用語が " + std::to_string(dropped.size()) +
            " 件あり、保存するとなくなるため、書き込みませんでした（resave で保存し直すと、"
            "それらを除いた用語集になります）");
    }
    // When every given value equals the one held, the file is not written at all and the command
    // still succeeds.
    if (ApplyPropertyEdits(edits, glossary))
        SaveGlossary(call, glossary, file);
    return kExitOk;
}

// The string is static because the returned view points into it and must outlive the call. It is
// built on the first call, during start-up, which works because the property table it reads is a
// compile-time constant.
std::string_view SetHelp() {
    static const std::string help =
        "変えたいプロパティだけをオプションで指定します。指定しなかったプロパティは、\n"
        "用語集ファイルにあるとおりのバイト列のまま残ります。今の値は info で表示します。\n"
        "\n"
        "プロパティ:\n" +
        PropertyOptionsHelp() +
        "\n"
        "--summary の改行（LF）は、用語集では CR LF になります。--html-file の相対パスは、\n"
        "今のフォルダーからのパスとして絶対パスにします。値 \"\" はその項目を空にします。\n"
        "Shift_JIS (CP932) で表せない文字があるときは、その文字を示し、何も書き込まずに\n"
        "終了コード 1 で終わります。値が今と同じなら、ファイルは書き込みません。\n"
        "保存は書き終えてから置き換えます。失敗しても元のファイルはそのまま残ります。\n";
    return help;
}

} // namespace

// The operands line lists the options by hand. A new row in the property table shows up in the
// help by itself, but has to be added here.
extern const Command kSetCommand{
    .name = "set",
    .operands = "FILE.qmd [--title T] [--html-file PATH] [--editor NAME] [--email ADDR] "
                "[--show-editor yes|no] [--summary TEXT] [--return-link yes|no] "
                "[--return-label T] [--return-url URL]",
    .summary = "用語集のプロパティを変えて保存します（指定したものだけを変えます）。",
    .help = SetHelp(),
    .run = RunSet,
};

} // namespace qm::cli
