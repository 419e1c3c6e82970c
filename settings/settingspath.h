// Where the settings live.
#pragma once

#include <filesystem>

namespace qm {

// $XDG_CONFIG_HOME/quillmere/quillmere.ini, or ~/.config/quillmere/quillmere.ini
// when XDG_CONFIG_HOME is unset, empty or not absolute.
std::filesystem::path SettingsFileName();

} // namespace qm
