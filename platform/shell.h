// Handing a file or an address to the desktop (xdg-open behind
// QDesktopServices), as the shell's open action did.
#pragma once

#include <QUrl>
#include <filesystem>
#include <string_view>

namespace qm {

// target is CP932: an address with a scheme ("https://…", "mailto:…") is
// used as an address, anything else as a path of a local file.
QUrl ShellTarget(std::string_view target);

// Opens target with the desktop's default application; true when the desktop
// took it. A target it cannot open leaves the user with what the desktop shows.
bool ShellOpen(std::string_view target);
// The same, for the web pages of the Help menu; reports nothing.
void ShellOpenHidden(std::string_view target);
// Opens a local file given by its native path, which CP932 need not hold.
bool ShellOpenFile(const std::filesystem::path& file);

} // namespace qm
