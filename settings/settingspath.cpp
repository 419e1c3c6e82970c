/*
 * Joins the user's configuration folder with the settings file's fixed relative path.
 */
#include "settings/settingspath.h"

#include "model/userfolders.h"

namespace qm {

std::filesystem::path SettingsFileName() {
    return XdgBaseFolder("XDG_CONFIG_HOME", ".config") / "quillmere" / "quillmere.ini";
}

} // namespace qm
