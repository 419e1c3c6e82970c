// The glossary file (.qmd), little-endian, from offset 0:
//   int32 ×3          version words (1, 1, 0 when written)
//   text              Title            text  HtmlFile      bool  ShowEditor
//   text              Editor           text  EMail         text  Summary
//   bool              ReturnLink       text  ReturnLabel   text  ReturnURL
//   int32             N, the number of term records
//   N × record        text Name, Reading, Spell, Explanation, Related
// text = int32 byte length L, then L bytes of CP932; bool = one byte (0 false).
// No magic number, no checksum; records run bin 0 to 36, each in list order.
// What tells a glossary from another file is its version words: three small
// numbers (every writer's 1, 1, 0, older ones' 1, 0, 2), where text of any
// kind has no zero bytes to make them of.
#pragma once

#include "model/binaryio.h"
#include "model/progress.h"
#include "model/stringlist.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

class TTermList;

// The largest value a version word of a glossary takes.
inline constexpr int32_t kMaxVersionWord = 0xFFFF;

// A file whose first bytes are not a glossary's: shorter than the version
// words, or with a word outside 0..kMaxVersionWord. what() is
// "<name> は Quillmere の用語集ではありません".
class NotAGlossaryError : public FormatError {
public:
    using FormatError::FormatError;
};

// Whether the first bytes of a file (the whole file when shorter) can be
// those of a glossary: at least the 12 bytes of the version words, each in range.
bool StartsLikeGlossary(std::string_view firstBytes);

// Reads the file into the glossary, which is left untouched when the file
// cannot be opened, is no glossary (NotAGlossaryError) or is corrupt
// (std::runtime_error naming the file).
// progress counts the records read.
void LoadGlossaryFile(TTermList& glossary, const std::filesystem::path& path,
                      TStringList* dropped = nullptr, const Progress& progress = {});

// The same for a file's bytes read already (from standard input); name is
// what messages call it.
void LoadGlossaryBytes(TTermList& glossary, std::string_view bytes, std::string_view name,
                       TStringList* dropped = nullptr, const Progress& progress = {});

// Replaces the file atomically. On failure the old file is whole, the
// glossary keeps its Modified flag and version words, and the error names the file.
// progress counts the records written.
void SaveGlossaryFile(TTermList& glossary, const std::filesystem::path& path,
                      const Progress& progress = {});

// The bytes a save would write, the glossary left as it is.
std::string GlossaryFileBytes(const TTermList& glossary);

} // namespace qm
