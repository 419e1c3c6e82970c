// Where the settings live, and the path helper the program's file names
// are made with.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

// The path with its file name's extension (from the last dot after the last
// "/", dot included) replaced by "." + extension; a file name without a dot
// gets it appended. extension is given without its dot ("ini", "hlp").
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// $XDG_CONFIG_HOME/quillmere/quillmere.ini, or ~/.config/quillmere/quillmere.ini
// when XDG_CONFIG_HOME is unset, empty or not absolute.
std::filesystem::path SettingsFileName();

} // namespace qm
