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
#include "model/glossaryheader.h"
#include "model/parallel.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>

namespace qm::cli {

namespace {

// A property's value as a comparable text: a switch as "1" or "0".
std::string ValueOf(const TTermList& glossary, const GlossaryProperty& property) {
    if (property.kind == GlossaryProperty::Kind::Switch)
        return glossary.*property.flag ? "1" : "0";
    return glossary.*property.text;
}

// What a reader takes from the source, kept as it came, so that the parts
// that do not change can be copied byte for byte.
class KeepingSource final : public ByteSource {
public:
    explicit KeepingSource(ByteSource& source) : source_(source) {}
    size_t Read(char* buf, size_t n) override {
        const size_t got = source_.Read(buf, n);
        kept.append(buf, got);
        return got;
    }
    std::string kept;

private:
    ByteSource& source_;
};

// The glossary file from source (size bytes) to out: the version words, then
// the properties, each whose value differs from before encoded anew and the
// others copied, then the term count and the records copied.
void WriteEdited(ByteSource& source, uint64_t size, const TTermList& glossary,
                 const std::vector<std::string>& before, ByteSink& out) {
    KeepingSource keeping(source);
    BinaryReader reader(keeping, size);
    for (int k = 0; k < 3; ++k)
        reader.ReadInt32("バージョン番号");
    StringSink header;
    BinaryWriter writer(header);
    auto offset = [&] { return static_cast<size_t>(reader.Offset()); };
    writer.WriteRaw(std::string_view(keeping.kept).substr(0, offset()));
    size_t i = 0;
    for (const GlossaryProperty& property : kGlossaryProperties) {
        const size_t from = offset();
        if (property.kind == GlossaryProperty::Kind::Switch)
            reader.ReadBool(property.caption);
        else
            reader.ReadText(property.caption);
        if (ValueOf(glossary, property) == before[i++])
            writer.WriteRaw(std::string_view(keeping.kept).substr(from, offset() - from));
        else if (property.kind == GlossaryProperty::Kind::Switch)
            writer.WriteBool(glossary.*property.flag);
        else
            writer.WriteText(glossary.*property.text);
    }
    writer.Flush();
    out.Write(header.bytes.data(), header.bytes.size());
    // The rest: what the reader took ahead, then the source to its end.
    const std::string_view ahead = std::string_view(keeping.kept).substr(offset());
    out.Write(ahead.data(), ahead.size());
    std::string chunk(1 << 20, '\0');
    while (const size_t n = source.Read(chunk.data(), chunk.size()))
        out.Write(chunk.data(), n);
}

class StreamSink final : public ByteSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void Write(const char* data, size_t n) override {
        out_.write(data, static_cast<std::streamsize>(n));
    }

private:
    std::ostream& out_;
};

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp StampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// set on a regular file without loading its terms: the header read, the
// records checked as a load checks them (on threads, while they are copied)
// and copied as they are. False, with nothing written, where a load would
// refuse the file or it cannot be mapped: the caller then loads it, and the
// load says what is wrong as it always has.
bool SetMapped(const std::filesystem::path& file, const std::vector<PropertyEdit>& edits) {
    const FileStamp stamp = StampOf(file);
    const MappedFile map(file);
    if (!map.Mapped())
        return false;
    const std::string_view bytes = map.Bytes();
    TTermList glossary;
    MemorySource whole(bytes);
    const std::optional<GlossaryRecordsAt> at = ReadGlossaryHeader(whole, bytes.size(), glossary);
    if (!at)
        return false;
    const std::string_view records = bytes.substr(static_cast<size_t>(at->offset));
    BackgroundWork<bool> loadable([&] { return RecordsLoadWhole(records, at->count); });
    std::vector<std::string> before;
    for (const GlossaryProperty& property : kGlossaryProperties)
        before.push_back(ValueOf(glossary, property));
    bool changed = false;
    try {
        changed = ApplyPropertyEdits(edits, glossary);
    } catch (...) {
        if (!loadable.Get())
            return false; // the load's refusal comes first
        throw;
    }
    if (!changed)
        return loadable.Get();
    if (!(StampOf(file) == stamp)) {
        if (!loadable.Get())
            return false;
        throw std::runtime_error("ファイル " + PathText(file) +
                                 " は読み込んでいる間に変わったため、書き込みませんでした");
    }
    std::optional<AtomicFile> out;
    try {
        out.emplace(file);
        MemorySource head(bytes.substr(0, static_cast<size_t>(at->offset)));
        WriteEdited(head, at->offset, glossary, before, *out);
        // In pieces: one write of a whole large mapping took several times as long.
        constexpr size_t kPiece = size_t{1} << 20;
        for (size_t from = 0; from < records.size(); from += kPiece)
            out->Write(records.data() + from, std::min(kPiece, records.size() - from));
    } catch (...) {
        if (!loadable.Get())
            return false; // a file that cannot be written is refused as damaged first
        throw;
    }
    if (!loadable.Get())
        return false; // the new file is discarded
    out->Commit();
    return true;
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
    if (!filter && SetMapped(file, edits))
        return kExitOk;
    // Standard input is read once, and kept; a file is read again to be copied.
    const std::string input = filter ? ReadWholeFile(file) : std::string();
    const FileStamp stamp = filter ? FileStamp() : StampOf(file);
    TTermList& glossary = CommandGlossary();
    TStringList dropped;
    if (filter) {
        LoadGlossaryBytes(glossary, input, InputName(file), &dropped,
                          call.Step("用語集を読み込んでいます"));
        call.StepDone();
    } else {
        LoadGlossary(call, glossary, file, &dropped);
    }
    // The command promises to change nothing but properties, and a load
    // leaves these out.
    if (!dropped.empty()) {
        throw std::runtime_error(
            "用語集には索引のどの分類にも入らない用語が " + std::to_string(dropped.size()) +
            " 件あり、保存するとなくなるため、書き込みませんでした（resave で保存し直すと、"
            "それらを除いた用語集になります）");
    }
    std::vector<std::string> before;
    for (const GlossaryProperty& property : kGlossaryProperties)
        before.push_back(ValueOf(glossary, property));
    const bool changed = ApplyPropertyEdits(edits, glossary);
    if (filter) {
        MemorySource source(input);
        StreamSink out(call.out);
        WriteEdited(source, input.size(), glossary, before, out);
        return kExitOk;
    }
    if (!changed)
        return kExitOk;
    FileSource source(file);
    if (!(StampOf(file) == stamp))
        throw std::runtime_error("ファイル " + PathText(file) +
                                 " は読み込んでいる間に変わったため、書き込みませんでした");
    AtomicFile out(file);
    WriteEdited(source, source.Size(), glossary, before, out);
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
