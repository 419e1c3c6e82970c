/*
 * Keeps recently used paths and the last folder in two sections of an INI document. Update reads
 * the file, fills a memory from it, hands that to the caller's change and writes only if the
 * result differs; Load does the reading alone. NoteUsed turns away what Storable refuses, since a
 * value has to fit on one line.
 */
#include "settings/windowmemory.h"

#include "settings/inifile.h"

#include <algorithm>
#include <string>

namespace qm {
namespace {

constexpr const char* kSection = "Quillmere";
constexpr const char* kRecentSection = "Quillmere Recent";

std::string RecentKey(size_t i) {
    return "File" + std::to_string(i + 1);
}

std::string Quoted(const std::filesystem::path& path) {
    return '"' + path.native() + '"';
}

} // namespace

bool TWindowMemory::Storable(const std::filesystem::path& path) {
    // The length 3 keeps the NUL in the set; without it the string would end before the NUL.
    return !path.empty() &&
           path.native().find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void TWindowMemory::NoteUsed(const std::filesystem::path& path) {
    if (!Storable(path))
        return;
    Forget(path);
    Recent.insert(Recent.begin(), path);
    if (Recent.size() > MaxRecent)
        Recent.resize(MaxRecent);
    // A bare file name has an empty parent, so LastFolder then stays as it was.
    if (Storable(path.parent_path()))
        LastFolder = path.parent_path();
}

void TWindowMemory::Forget(const std::filesystem::path& path) {
    std::erase(Recent, path);
}

void TWindowMemory::LoadFrom(const IniDocument& ini) {
    Recent.clear();
    for (size_t i = 0; i < MaxRecent; ++i) {
        const std::string value = ini.ReadString(kRecentSection, RecentKey(i), "");
        // Gaps and repeats are skipped and later entries move up: a, a, b loads as a, b.
        if (!value.empty() && std::find(Recent.begin(), Recent.end(), value) == Recent.end())
            Recent.emplace_back(value);
    }
    LastFolder = ini.ReadString(kSection, "LastFolder", "");
}

void TWindowMemory::SaveTo(IniDocument& ini) const {
    if (!LastFolder.empty())
        ini.WriteString(kSection, "LastFolder", Quoted(LastFolder));
    // Goes through all MaxRecent slots, so keys left over from a longer list are deleted.
    for (size_t i = 0; i < MaxRecent; ++i) {
        if (i < Recent.size())
            ini.WriteString(kRecentSection, RecentKey(i), Quoted(Recent[i]));
        else
            ini.DeleteKey(kRecentSection, RecentKey(i));
    }
}

TWindowMemory TWindowMemory::Load(const std::filesystem::path& file) {
    TWindowMemory memory;
    memory.LoadFrom(ReadIniFile(file));
    return memory;
}

TWindowMemory TWindowMemory::Update(const std::filesystem::path& file,
                                    const std::function<void(TWindowMemory&)>& change) {
    IniDocument ini = ReadIniFile(file);
    TWindowMemory memory;
    memory.LoadFrom(ini);
    const TWindowMemory before = memory;
    change(memory);
    if (memory != before) {
        memory.SaveTo(ini);
        WriteIniFile(ini, file);
    }
    return memory;
}

} // namespace qm
