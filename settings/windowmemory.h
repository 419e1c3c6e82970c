// TWindowMemory: what the window remembers from one run to the next beside the
// options, in sections of its own of the settings file, so that the seven
// sections of the options stay as they are:
//   [Quillmere]          LastFolder   the folder of the last glossary opened or saved
//                        SearchWindow, LinkWindow  the tool windows' places,
//                        "left,top,width,height" (the frame's top-left, the
//                        inner size)
//   [Quillmere Recent]   File1..File8 the last glossaries opened or saved, newest first
// Paths are the file system's bytes, each value in quotes so that blanks at its
// ends survive; a path holding a line break or a NUL is not remembered.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace qm {

class IniDocument;

// A tool window's place: the frame's top-left and the size inside the frame.
struct TToolWindowPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TToolWindowPlace&) const = default;
};

class TWindowMemory {
public:
    static constexpr size_t MaxRecent = 8;

    std::vector<std::filesystem::path> Recent;    // newest first, at most MaxRecent
    std::filesystem::path LastFolder;             // empty: none yet
    std::optional<TToolWindowPlace> SearchWindow; // none: placed beside the main window
    std::optional<TToolWindowPlace> LinkWindow;

    // Puts path first (once), drops the oldest beyond MaxRecent, and makes its
    // folder the last one.
    void NoteUsed(const std::filesystem::path& path);
    void Forget(const std::filesystem::path& path);

    void LoadFrom(const IniDocument& ini);
    void SaveTo(IniDocument& ini) const;

    // Reads the list and the folder from the settings file, lets change act
    // on them and writes them back, so that another window's list is kept and
    // the file's other lines too. Returns what was written.
    static TWindowMemory Update(const std::filesystem::path& file,
                                const std::function<void(TWindowMemory&)>& change);
    static TWindowMemory Load(const std::filesystem::path& file);

    // Whether the file can hold the path (no line break, no NUL).
    static bool Storable(const std::filesystem::path& path);

    bool operator==(const TWindowMemory&) const = default;
};

} // namespace qm
