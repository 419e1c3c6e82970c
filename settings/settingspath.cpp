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
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        return pw.pw_dir;
    return "/";
}

} // namespace

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
    size_t nameStart = path.rfind('/');
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    size_t dot = path.rfind('.');
    std::string_view stem =
        (dot != std::string_view::npos && dot >= nameStart) ? path.substr(0, dot) : path;
    std::string out(stem);
    out += '.';
    out += extension;
    return out;
}

std::filesystem::path SettingsFileName() {
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/')
        config = xdg;
    else
        config = HomeFolder() / ".config";
    return config / "quillmere" / "quillmere.ini";
}

} // namespace qm
