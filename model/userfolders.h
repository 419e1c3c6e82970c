// The user's own folders, as the XDG base directories have them.
#pragma once

#include <filesystem>

namespace qm {

// The home folder: $HOME, else the password database's, else "/".
std::filesystem::path HomeFolder();

// The base folder that an XDG variable names (XDG_CONFIG_HOME, XDG_STATE_HOME
// …) when it is set to an absolute path, else underHome below the home folder.
std::filesystem::path XdgBaseFolder(const char* variable, const std::filesystem::path& underHome);

} // namespace qm
