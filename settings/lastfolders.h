// The folder the modern site of each glossary was last published to, kept in
// a section of our own in the settings file, most recent first:
//
//   [Quillmere HTML5 Folders]
//   Glossary1="/home/me/words.qmd"
//   Folder1="/home/me/public_html/words"
//   Glossary2=…
//
// Paths are stored as the file system has them (UTF-8 bytes on Linux), in
// quotes so that blanks at either end survive; at most kMaxLastFolders
// glossaries are kept, the least recently published dropped first.
#pragma once

#include "settings/settingspath.h"

#include <filesystem>
#include <optional>

namespace qm {

class IniDocument;

inline constexpr int kMaxLastFolders = 20;
inline constexpr const char* kLastFoldersSection = "Quillmere HTML5 Folders";

// The folder remembered for a glossary file, or nullopt.
std::optional<std::filesystem::path> LastHtml5Folder(const std::filesystem::path& glossaryFile,
                                                     const IniDocument& ini);
std::optional<std::filesystem::path>
LastHtml5Folder(const std::filesystem::path& glossaryFile,
                const std::filesystem::path& settings = SettingsFileName());

// Remembers the folder for the glossary file, first in the list. A path that
// holds a line break cannot be kept in the file and is not remembered.
void RememberHtml5Folder(const std::filesystem::path& glossaryFile,
                         const std::filesystem::path& folder, IniDocument& ini);
// The same in the settings file, which is replaced atomically.
void RememberHtml5Folder(const std::filesystem::path& glossaryFile,
                         const std::filesystem::path& folder,
                         const std::filesystem::path& settings = SettingsFileName());

} // namespace qm
