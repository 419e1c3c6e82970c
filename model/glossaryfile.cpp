/*
 * Loads a glossary from a path or from bytes in memory, and writes one to a file or a string. Both
 * loads meet in Load, where CheckedSource vets the version words before the parser runs and then
 * replays them to it. Both writes go through the glossary's WriteTo and differ only in the sink.
 */
#include "model/glossaryfile.h"

#include "model/atomicfile.h"
#include "model/binaryio.h"
#include "model/termlist.h"

#include <algorithm>
#include <utility>

namespace qm {

namespace {

constexpr size_t kVersionBytes = 12;

// Little-endian on any host; the unsigned char cast keeps bytes from 0x80 up from sign-extending
// into the higher ones. The caller ensures that at + 4 bytes exist.
int32_t WordAt(std::string_view bytes, size_t at) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return static_cast<int32_t>(word);
}

// The source with the version words read off first and handed out again.
class CheckedSource final : public ByteSource {
public:
    CheckedSource(ByteSource& source, uint64_t size, std::string_view name) : source_(source) {
        // Loops because one Read may return fewer bytes than asked; a source that ends early
        // leaves head_ short, which the check below refuses.
        while (size > 0 && head_.size() < kVersionBytes) {
            char buf[kVersionBytes];
            const size_t n = source_.Read(buf, kVersionBytes - head_.size());
            if (n == 0)
                break;
            head_.append(buf, n);
        }
        if (!StartsLikeGlossary(head_))
            throw NotAGlossaryError(std::string(name) + " は Quillmere の用語集ではありません");
    }
    size_t Read(char* buf, size_t n) override {
        // A read never spans the head and the rest: asking for 16 bytes first yields 12, and the
        // next call goes to source_.
        if (served_ < head_.size()) {
            const size_t k = std::min(n, head_.size() - served_);
            std::copy_n(head_.data() + served_, k, buf);
            served_ += k;
            return k;
        }
        return source_.Read(buf, n);
    }

private:
    ByteSource& source_;
    std::string head_;
    size_t served_ = 0;
};

void Load(TTermList& glossary, ByteSource& rawSource, uint64_t size, std::string_view name,
          TStringList* dropped, const Progress& progress) {
    // Built outside the try, so that NotAGlossaryError, itself a FormatError, is not reworded as
    // corruption.
    CheckedSource source(rawSource, size, name);
    BinaryReader reader(source, size);
    try {
        glossary.LoadFromStream(reader, dropped, {}, progress);
    } catch (const FormatError& e) {
        throw FormatError("用語集ファイル " + std::string(name) + " は壊れています: " + e.what());
    }
}

} // namespace

bool StartsLikeGlossary(std::string_view firstBytes) {
    if (firstBytes.size() < kVersionBytes)
        return false;
    for (size_t at = 0; at < kVersionBytes; at += 4) {
        const int32_t word = WordAt(firstBytes, at);
        // Text fails here: "Name" reads as 0x656D614E, far above the limit.
        if (word < 0 || word > kMaxVersionWord)
            return false;
    }
    return true;
}

void LoadGlossaryFile(TTermList& glossary, const std::filesystem::path& path, TStringList* dropped,
                      const Progress& progress) {
    FileSource source(path);
    Load(glossary, source, source.Size(), path.string(), dropped, progress);
}

void LoadGlossaryBytes(TTermList& glossary, std::string_view bytes, std::string_view name,
                       TStringList* dropped, const Progress& progress) {
    MemorySource source(bytes);
    Load(glossary, source, bytes.size(), name, dropped, progress);
}

void SaveGlossaryFile(TTermList& glossary, const std::filesystem::path& path,
                      const Progress& progress) {
    AtomicFile file(path);
    BinaryWriter writer(file);
    glossary.WriteTo(writer, {}, progress);
    file.Commit();
    // Only after Commit, so that a save that throws leaves the glossary still marked as unsaved.
    glossary.NoteSaved();
}

std::string GlossaryFileBytes(const TTermList& glossary) {
    StringSink sink;
    BinaryWriter writer(sink);
    glossary.WriteTo(writer);
    // A member is not moved implicitly on return; without the move the bytes would be copied.
    return std::move(sink.bytes);
}

} // namespace qm
