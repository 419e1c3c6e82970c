#include "model/glossaryfile.h"

#include "model/atomicfile.h"
#include "model/binaryio.h"
#include "model/termlist.h"

namespace qm {

void LoadGlossaryFile(TTermList& glossary, const std::filesystem::path& path,
                      TStringList* dropped) {
    FileSource source(path);
    BinaryReader reader(source, source.Size());
    try {
        glossary.LoadFromStream(reader, dropped);
    } catch (const FormatError& e) {
        throw FormatError("用語集ファイル " + path.string() + " は壊れています: " + e.what());
    }
}

void SaveGlossaryFile(TTermList& glossary, const std::filesystem::path& path) {
    const bool wasModified = glossary.Modified;
    const auto words = glossary.HeaderWords;
    try {
        AtomicFile file(path);
        BinaryWriter writer(file);
        glossary.SaveToStream(writer);
        file.Commit();
    } catch (...) {
        glossary.Modified = wasModified;
        glossary.HeaderWords = words;
        throw;
    }
}

} // namespace qm
