/*
 * Guards and drives a publish into a folder the user chose. PublishHtml5ToFolder runs two checks
 * before SaveAsHtml5, so a refusal leaves the folder untouched, and it records the folder only
 * after the write has returned. The input check compares files by identity instead of by path, so
 * different spellings and links of one file still match. The recorded folder is what
 * Html5StartFolder looks up first the next time. Refusals reach the caller as
 * Html5DestinationError.
 */
#include "html/html5publish.h"

#include "html/html5pages.h"
#include "html/html5site.h"
#include "model/atomicfile.h"
#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/termlist.h"
#include "settings/lastfolders.h"

#include <algorithm>
#include <optional>
#include <sys/stat.h>

namespace qm {

namespace fs = std::filesystem;

namespace {

// Whether the site with this index page writes a file of this name.
bool IsSiteFileName(const std::string& name, const std::string& indexName) {
    if (name == indexName || name == kHtml5Stylesheet || name == kHtml5SearchScript ||
        name == kHtml5SearchIndex || name == kHtml5Favicon)
        return true;
    if (!name.ends_with(".html"))
        return false;
    // For ka-12.html the stem is ka-12, cut to ka below and then compared as ka.html.
    std::string stem = name.substr(0, name.size() - 5);
    // A numbered page: the stem, "-" and digits.
    if (const size_t dash = stem.rfind('-');
        dash != std::string::npos && dash + 1 < stem.size() &&
        stem.find_first_not_of("0123456789", dash + 1) == std::string::npos)
        stem.resize(dash);
    for (int c = 0; c < CategoryCount; ++c)
        if (Html5PageName(c) == stem + ".html")
            return true;
    return false;
}

// An inode number is unique within one device, so both parts are needed to tell two files apart.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// stat follows symbolic links, so a link yields the identity of the file it leads to. Any failure
// gives no id.
std::optional<FileId> IdOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Compares whole path components, so /a/site2 is not within /a/site, while a folder is within
// itself. The test is purely lexical: both paths must already be canonical.
bool IsWithin(const fs::path& path, const fs::path& folder) {
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

} // namespace

void CheckHtml5Inputs(const fs::path& indexPath, const std::vector<Html5Input>& inputs) {
    std::vector<std::pair<FileId, std::string>> inputIds;
    for (const auto& input : inputs)
        if (!input.path.empty())
            if (auto id = IdOf(input.path))
                inputIds.emplace_back(*id, input.shown);
    const fs::path folder = indexPath.has_parent_path() ? indexPath.parent_path() : fs::path(".");
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec)
        return; // a folder that is not there is CheckHtml5Destination's to report
    const std::string indexName = indexPath.filename().string();
    // How many numbered pages the publish will make is not known here, so the entries already
    // present are picked by name pattern.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsSiteFileName(name, indexName))
            continue;
        const fs::path page = folder / name;
        if (entry.is_symlink(ec)) {
            // Followed link by link: a link that leads nowhere yet would be created.
            const fs::path leads = fs::weakly_canonical(ResolveOutput(page).path, ec);
            if (ec || !IsWithin(leads, real))
                throw Html5DestinationError(
                    "出力先のページ " + page.string() + " はシンボリックリンクで、フォルダー " +
                    folder.string() + " の外を指しています。リンクを除くか、別のフォルダーに" +
                    "出力してください。");
        }
        // An empty id equals no input's id, so a link whose target does not exist passes here.
        const auto id = IdOf(page);
        for (const auto& [inputId, input] : inputIds)
            if (id == inputId)
                throw Html5DestinationError("出力先のページ " + page.string() + " は入力の " +
                                            input +
                                            " と同じファイルです。別のフォルダーに出力して"
                                            "ください。");
    }
}

fs::path Html5StartFolder(const TTermList& glossary, const fs::path& glossaryFile,
                          const fs::path& settings) {
    std::error_code ec;
    // The error code overload makes an unreadable folder count as missing instead of throwing, and
    // the next choice is tried.
    if (!glossaryFile.empty())
        if (auto last = LastHtml5Folder(glossaryFile, settings);
            last && fs::is_directory(*last, ec))
            return *last;
    // HtmlFile holds CP932 bytes and is converted before it serves as a path. A bare file name has
    // no parent folder and falls through to the empty result.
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
    // This check goes first because CheckHtml5Inputs returns silently when the folder cannot be
    // resolved.
    CheckHtml5Destination(Html5IndexPath(folder));
    CheckHtml5Inputs(Html5IndexPath(folder),
                     {{glossaryFile, glossaryFile.string()}, {settings, settings.string()}});
    std::vector<fs::path> written = SaveAsHtml5(glossary, opt, Html5IndexPath(folder), clock);
    // Stored as an absolute path, since a relative one would change its meaning with the working
    // directory of a later run.
    if (!glossaryFile.empty())
        RememberHtml5Folder(glossaryFile, fs::absolute(folder), settings);
    return written;
}

} // namespace qm
