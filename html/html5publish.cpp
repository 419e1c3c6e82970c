/*
 * Picks a start folder for publishing, publishes the site into a folder and records that folder
 * for the glossary file. What one publish records is what the next start folder is read from, so
 * both calls need the same settings path.
 */
#include "html/html5publish.h"

#include "html/html5site.h"
#include "model/sjis.h"
#include "model/termlist.h"
#include "settings/lastfolders.h"

namespace qm {

namespace fs = std::filesystem;

fs::path Html5StartFolder(const TTermList& glossary, const fs::path& glossaryFile,
                          const fs::path& settings) {
    std::error_code ec;
    // With ec passed, a folder that cannot be examined counts as absent and the next choice is
    // tried, instead of an exception being thrown.
    if (!glossaryFile.empty())
        if (auto last = LastHtml5Folder(glossaryFile, settings);
            last && fs::is_directory(*last, ec))
            return *last;
    if (!glossary.HtmlFile.empty()) {
        const fs::path frameset(Cp932ToUtf8(glossary.HtmlFile));
        if (frameset.has_parent_path() && fs::is_directory(frameset.parent_path(), ec))
            return frameset.parent_path();
    }
    return {};
}

fs::path Html5IndexPath(const fs::path& folder) {
    return folder / "index.html";
}

std::vector<fs::path> PublishHtml5ToFolder(const TTermList& glossary, const TEnvOpt& opt,
                                           const fs::path& folder, const fs::path& glossaryFile,
                                           const fs::path& settings, const PublishClock& clock) {
    std::vector<fs::path> written = SaveAsHtml5(glossary, opt, Html5IndexPath(folder), clock);
    // Stored as an absolute path, so it still leads to the same place from another working
    // directory.
    if (!glossaryFile.empty())
        RememberHtml5Folder(glossaryFile, fs::absolute(folder), settings);
    return written;
}

} // namespace qm
