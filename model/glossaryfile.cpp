/*
 * Moves a glossary between memory and its file form. Both loaders wrap their input in a byte
 * source and hand it to one helper, which reads it through a BinaryReader. Saving writes through
 * an AtomicFile and puts two of the glossary's fields back if any step throws.
 */
#include "model/glossaryfile.h"

#include "model/atomicfile.h"
#include "model/binaryio.h"
#include "model/termlist.h"

namespace qm {

namespace {

void Load(TTermList& glossary, ByteSource& source, uint64_t size, std::string_view name,
          TStringList* dropped, const Progress& progress) {
    BinaryReader reader(source, size);
    try {
        glossary.LoadFromStream(reader, dropped, {}, progress);
    } catch (const FormatError& e) {
        // Rethrown as the same type, so a handler for FormatError still matches; other exceptions
        // pass through unchanged.
        throw FormatError("用語集ファイル " + std::string(name) + " は壊れています: " + e.what());
    }
}

} // namespace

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
    // Both copies must be taken before SaveToStream, which gets the glossary non-const.
    const bool wasModified = glossary.Modified;
    const auto words = glossary.HeaderWords;
    try {
        AtomicFile file(path);
        BinaryWriter writer(file);
        glossary.SaveToStream(writer, {}, progress);
        // Inside the try, so that a failed commit restores the fields too.
        file.Commit();
    } catch (...) {
        glossary.Modified = wasModified;
        glossary.HeaderWords = words;
        throw;
    }
}

} // namespace qm
