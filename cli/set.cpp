// quillmere-cli set FILE.qmd [--title T] ...: changes the properties given
// and nothing else, and saves the file atomically. Only the bytes of a
// changed property are written anew; the version words, the other
// properties' bytes (a switch's byte of 2 too) and the records are copied.
#include "cli/command.h"
#include "cli/fileio.h"
#include "cli/propertyoptions.h"
#include "model/atomicfile.h"
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <ostream>
#include <stdexcept>

namespace qm::cli {

namespace {

// A property's value as a comparable text: a switch as "1" or "0".
std::string ValueOf(const TTermList& glossary, const GlossaryProperty& property) {
    if (property.kind == GlossaryProperty::Kind::Switch)
        return glossary.*property.flag ? "1" : "0";
    return glossary.*property.text;
}

// The file's bytes up to its term count, with the properties whose value
// differs from before encoded anew and the others copied. Returns where the
// term count starts in bytes.
size_t EditedHeader(std::string_view bytes, const TTermList& glossary,
                    const std::vector<std::string>& before, std::string& header) {
    MemorySource source(bytes);
    BinaryReader reader(source, bytes.size());
    for (int k = 0; k < 3; ++k)
        reader.ReadInt32("バージョン番号");
    header.assign(bytes.substr(0, static_cast<size_t>(reader.Offset())));
    StringSink sink;
    BinaryWriter writer(sink);
    size_t i = 0;
    for (const GlossaryProperty& property : GlossaryProperties()) {
        const auto from = static_cast<size_t>(reader.Offset());
        if (property.kind == GlossaryProperty::Kind::Switch)
            reader.ReadBool(property.caption);
        else
            reader.ReadText(property.caption);
        const auto to = static_cast<size_t>(reader.Offset());
        if (ValueOf(glossary, property) == before[i++]) {
            writer.WriteRaw(bytes.substr(from, to - from));
        } else if (property.kind == GlossaryProperty::Kind::Switch) {
            writer.WriteBool(glossary.*property.flag);
        } else {
            writer.WriteText(glossary.*property.text);
        }
    }
    writer.Flush();
    header += sink.bytes;
    return static_cast<size_t>(reader.Offset());
}

int RunSet(Invocation& call) {
    Arguments args = ParseArguments(call.args, PropertyOptions(), {"FILE.qmd"});
    const std::vector<PropertyEdit> edits = ReadPropertyOptions(args);
    if (edits.empty())
        throw UsageError("変更するプロパティが指定されていません");
    const std::filesystem::path file = args.operands[0];
    // "-": a filter from standard input to standard output, which gets the
    // glossary whether or not anything changed.
    const bool filter = IsStandardStream(file);
    if (filter) {
        RefuseTerminalOutput();
        CheckOutput({file}, file); // standard output that is the file read from
    }
    const std::string bytes = ReadWholeFile(file);
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    LoadGlossaryBytes(glossary, bytes, InputName(file), &dropped,
                      call.Step("用語集を読み込んでいます"));
    call.StepDone();
    // The command promises to change nothing but properties, and a load
    // leaves these out.
    if (!dropped.empty()) {
        throw std::runtime_error(
            "用語集には索引のどの分類にも入らない用語が " + std::to_string(dropped.size()) +
            " 件あり、保存するとなくなるため、書き込みませんでした（resave で保存し直すと、"
            "それらを除いた用語集になります）");
    }
    std::vector<std::string> before;
    for (const GlossaryProperty& property : GlossaryProperties())
        before.push_back(ValueOf(glossary, property));
    const bool changed = ApplyPropertyEdits(edits, glossary);
    if (!changed && !filter)
        return kExitOk;
    std::string header;
    const size_t records = EditedHeader(bytes, glossary, before, header);
    const std::string_view rest = std::string_view(bytes).substr(records);
    if (filter) {
        call.out.write(header.data(), static_cast<std::streamsize>(header.size()));
        call.out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
        return kExitOk;
    }
    AtomicFile out(file);
    out.Write(header.data(), header.size());
    out.Write(rest.data(), rest.size());
    out.Commit();
    return kExitOk;
}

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
        "保存は書き終えてから置き換えます。失敗しても元のファイルはそのまま残ります。\n"
        "変えたプロパティのほかは、バージョン番号も用語のレコードもそのまま写します。\n"
        "FILE.qmd が - なら、標準入力の用語集を変えて標準出力に書きます（値が今と同じでも\n"
        "書きます。標準出力が端末のときは書きません）。\n";
    return help;
}

} // namespace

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
