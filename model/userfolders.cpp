/*
 * Resolves the user's folders from the environment, with the password database and then a fixed
 * path behind it.
 */
#include "model/userfolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qm {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // getpwuid_r keeps the characters of pw_dir in this buffer, so the returned path must copy
    // them.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return "/";
}

std::filesystem::path XdgBaseFolder(const char* variable, const std::filesystem::path& underHome) {
    if (const char* xdg = std::getenv(variable); xdg && *xdg && xdg[0] == '/')
        return xdg;
    return HomeFolder() / underHome;
}

} // namespace qm
