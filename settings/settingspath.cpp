/*
 * Works out where the settings file lives from the environment and the user database, without
 * checking that the file exists.
 */
#include "settings/settingspath.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qm {

namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A zero return alone does not mean a user was found; found stays null when there is no entry.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return "/";
}

} // namespace

std::filesystem::path SettingsFileName() {
    std::filesystem::path config;
    // A relative path is ignored, so the result does not depend on the current folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        config = xdg;
    else
        config = HomeFolder() / ".config";
    return config / "quillmere" / "quillmere.ini";
}

} // namespace qm
