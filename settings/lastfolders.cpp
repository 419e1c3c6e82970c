/*
 * Keeps a short list of glossary files and their publishing folders as numbered key pairs in an
 * INI document. Looking up and remembering both normalise the glossary path first, so entries are
 * compared as plain strings. Remembering reads the whole list, moves the glossary to the front and
 * writes the list back. The overloads that take a settings path wrap this in reading and, for
 * remembering, writing the file.
 */
#include "settings/lastfolders.h"

#include "settings/inifile.h"

#include <string>
#include <utility>
#include <vector>

namespace qm {

namespace {

namespace fs = std::filesystem;

using Entry = std::pair<std::string, std::string>; // glossary, folder

// The same file named the same way however it was reached ("a/../b.qmd", a relative path).
std::string Key(const fs::path& glossaryFile) {
    // With the error code, a failure does not throw and the path is used as given. Normalising is
    // purely textual: the file need not exist and symbolic links are not resolved.
    std::error_code ec;
    fs::path absolute = fs::absolute(glossaryFile, ec);
    return (ec ? glossaryFile : absolute).lexically_normal().string();
}

std::string KeyName(const char* what, size_t n) {
    return what + std::to_string(n);
}

std::vector<Entry> ReadEntries(const IniDocument& ini) {
    std::vector<Entry> entries;
    for (size_t n = 1; n <= kMaxLastFolders; ++n) {
        auto glossary = ini.ReadValue(kLastFoldersSection, KeyName("Glossary", n));
        auto folder = ini.ReadValue(kLastFoldersSection, KeyName("Folder", n));
        // The list ends at the first incomplete pair, so with Folder2 missing, pairs 3 and up are
        // not read.
        if (!glossary || !folder)
            break;
        entries.emplace_back(std::move(*glossary), std::move(*folder));
    }
    return entries;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

std::optional<fs::path> LastHtml5Folder(const fs::path& glossaryFile, const IniDocument& ini) {
    const std::string key = Key(glossaryFile);
    for (const auto& [glossary, folder] : ReadEntries(ini))
        if (glossary == key && !folder.empty())
            return fs::path(folder);
    return std::nullopt;
}

std::optional<fs::path> LastHtml5Folder(const fs::path& glossaryFile, const fs::path& settings) {
    return LastHtml5Folder(glossaryFile, ReadIniFile(settings));
}

void RememberHtml5Folder(const fs::path& glossaryFile, const fs::path& folder, IniDocument& ini) {
    const std::string key = Key(glossaryFile);
    const std::string value = folder.string();
    // Returning here leaves any folder remembered earlier for this glossary in place.
    if (HasLineBreak(key) || HasLineBreak(value) || value.empty())
        return;
    std::vector<Entry> entries = ReadEntries(ini);
    // Removing the old entry first makes this a move rather than a duplicate: remembering C in A,
    // B, C gives C, A, B.
    std::erase_if(entries, [&](const Entry& e) { return e.first == key; });
    entries.insert(entries.begin(), {key, value});
    // With 20 other glossaries stored, the insertion makes 21 and the last one drops out.
    if (entries.size() > kMaxLastFolders)
        entries.resize(kMaxLastFolders);
    // The list only ever grows up to its limit, so every key written replaces
    // or extends the old list and no old entry outlives it.
    for (size_t n = 0; n < entries.size(); ++n) {
        ini.WriteString(kLastFoldersSection, KeyName("Glossary", n + 1),
                        "\"" + entries[n].first + "\"");
        ini.WriteString(kLastFoldersSection, KeyName("Folder", n + 1),
                        "\"" + entries[n].second + "\"");
    }
}

void RememberHtml5Folder(const fs::path& glossaryFile, const fs::path& folder,
                         const fs::path& settings) {
    IniDocument ini = ReadIniFile(settings);
    RememberHtml5Folder(glossaryFile, folder, ini);
    WriteIniFile(ini, settings);
}

} // namespace qm
