/*
 * Keeps recently used files, the last folder and the places of two tool windows in the settings
 * file. Update is the path for changes: it reads the file, lets the caller alter the memory and
 * writes back only if something differs. LoadFrom and SaveTo touch just their own two sections, so
 * the rest of the document passes through.
 */
#include "settings/windowmemory.h"

#include "settings/inifile.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace qm {
namespace {

constexpr const char* kSection = "Quillmere";
constexpr const char* kRecentSection = "Quillmere Recent";

std::string RecentKey(size_t i) {
    return "File" + std::to_string(i + 1);
}

// The quotes keep blanks at either end of a path, which reading would otherwise trim; ReadValue
// removes this one pair again.
std::string Quoted(const std::filesystem::path& path) {
    return '"' + path.native() + '"';
}

// Accepts exactly four integers, as in "10,20,300,400". A missing key reads as empty text, has no
// comma and gives nullopt.
std::optional<TToolWindowPlace> ReadPlace(const IniDocument& ini, const char* key) {
    const std::string value = ini.ReadString(kSection, key, "");
    TToolWindowPlace place;
    int* const fields[] = {&place.Left, &place.Top, &place.Width, &place.Height};
    size_t start = 0;
    for (size_t i = 0; i < 4; ++i) {
        const size_t end = i < 3 ? value.find(',', start) : value.size();
        if (end == std::string::npos)
            return std::nullopt;
        const char* first = value.data() + start;
        const char* last = value.data() + end;
        int number = 0;
        const auto [stop, error] = std::from_chars(first, last, number);
        // The whole field must be a number: "10, 20" fails on the blank, and a fifth number fails
        // because the last field runs to the end of the value.
        if (first == last || error != std::errc() || stop != last || number < -100000 ||
            number > 100000)
            return std::nullopt;
        *fields[i] = number;
        start = end + 1;
    }
    if (place.Width <= 0 || place.Height <= 0)
        return std::nullopt;
    return place;
}

void WritePlace(IniDocument& ini, const char* key, const std::optional<TToolWindowPlace>& place) {
    if (!place)
        return;
    ini.WriteString(kSection, key,
                    std::to_string(place->Left) + ',' + std::to_string(place->Top) + ',' +
                        std::to_string(place->Width) + ',' + std::to_string(place->Height));
}

} // namespace

bool TWindowMemory::Storable(const std::filesystem::path& path) {
    // The length 3 is needed to include the NUL, at which the literal would otherwise end.
    return !path.empty() &&
           path.native().find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void TWindowMemory::NoteUsed(const std::filesystem::path& path) {
    if (!Storable(path))
        return;
    // Removed first so that a file used again moves to the front instead of appearing twice.
    Forget(path);
    Recent.insert(Recent.begin(), path);
    if (Recent.size() > MaxRecent)
        Recent.resize(MaxRecent);
    if (Storable(path.parent_path()))
        LastFolder = path.parent_path();
}

void TWindowMemory::Forget(const std::filesystem::path& path) {
    // Compares the paths as written, without looking at the disk, so two spellings of one file are
    // separate entries.
    std::erase(Recent, path);
}

void TWindowMemory::LoadFrom(const IniDocument& ini) {
    Recent.clear();
    for (size_t i = 0; i < MaxRecent; ++i) {
        const std::string value = ini.ReadString(kRecentSection, RecentKey(i), "");
        // Gaps and repeats are skipped: File1=a, File2 missing and File3=b load as a, b.
        if (!value.empty() && std::find(Recent.begin(), Recent.end(), value) == Recent.end())
            Recent.emplace_back(value);
    }
    LastFolder = ini.ReadString(kSection, "LastFolder", "");
    SearchWindow = ReadPlace(ini, "SearchWindow");
    LinkWindow = ReadPlace(ini, "LinkWindow");
}

void TWindowMemory::SaveTo(IniDocument& ini) const {
    // An empty folder, like an absent window place, is not written, so a key already in the file
    // stays.
    if (!LastFolder.empty())
        ini.WriteString(kSection, "LastFolder", Quoted(LastFolder));
    WritePlace(ini, "SearchWindow", SearchWindow);
    WritePlace(ini, "LinkWindow", LinkWindow);
    // Numbers beyond the list are deleted, otherwise a shortened list would bring old files back
    // on the next load.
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
