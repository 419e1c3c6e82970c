// Publishing a glossary as a framed site of four Shift_JIS pages in one
// folder: the frameset page, and beside it the header, list and body pages
// named with "_header", "_list" and "_body" before the extension. Pages refer
// to each other by file name alone, so the folder can be moved as a whole.
#pragma once

#include "html/pagewriter.h"
#include "html/publishdate.h"
#include "model/progress.h"
#include "settings/envopt.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class TTermList;

enum class PageKind { Header = 0, List = 1, Body = 2 };

// The path of the header (0), list (1) or body (2) page for a frameset path:
// the suffix goes before the file name's extension. Any other kind gives the
// path unchanged.
std::string HtmlPageFileName(std::string_view framesetPath, int kind);
inline std::string HtmlPageFileName(std::string_view framesetPath, PageKind kind) {
    return HtmlPageFileName(framesetPath, static_cast<int>(kind));
}

// Everything after the last "/".
std::string_view FileNamePart(std::string_view path);

// The HEAD block all four pages share, six lines each ending in CR LF.
std::string HtmlHead(const TTermList& glossary);

// The frameset page for a frameset path (CP932; only the page names are used).
void WriteFramesetPage(PageWriter& out, const TTermList& glossary, const TEnvOpt& opt,
                       std::string_view head, std::string_view framesetPath);

// The four files of a site, in the order they are written.
struct SiteFiles {
    std::filesystem::path Header;
    std::filesystem::path List;
    std::filesystem::path Body;
    std::filesystem::path Frameset;
};
SiteFiles SitePaths(const std::filesystem::path& frameset);

// A body page above this many bytes is slow to open (one of 53.8 MB took a
// browser 50 s): publishing says so and points to the modern site.
inline constexpr std::uintmax_t kLargeBodyPageBytes = 10'000'000;

// The size of the body page written beside framesetPath when it passes
// kLargeBodyPageBytes; nothing when it does not, or cannot be read.
std::optional<std::uintmax_t> LargeBodyPageSize(const std::filesystem::path& framesetPath);

// The warning about such a page (UTF-8, Japanese); modernSite: how to
// publish the modern site where it is shown (a menu item, a command).
std::string LargeBodyPageWarning(std::uintmax_t bytes, std::string_view modernSite);

// Publishes to the glossary's HtmlFile. False, with nothing written, when the
// folder of that path (up to its last "/") does not exist; an empty HtmlFile
// or one without a folder gives false too. A frameset path that exists and
// is not a regular file (a device, a FIFO) throws, with nothing written, and
// so does a device or FIFO at another page's name. Each page replaces its
// file atomically, in the order header, list, body, frameset; a page that cannot be written throws
// the file's error, leaving the pages before it written and the frameset page unwritten. Neither
// the glossary nor the options change. progress counts the terms of the body page written.
bool SaveAsHtml(const TTermList& glossary, const TEnvOpt& opt, const PublishClock& clock = {},
                const Progress& progress = {});

// The same to an explicit frameset path; the pages are named after it.
// A file name that CP932 cannot hold throws ConversionError before anything is written.
bool SaveAsHtml(const TTermList& glossary, const TEnvOpt& opt,
                const std::filesystem::path& framesetPath, const PublishClock& clock = {},
                const Progress& progress = {});

} // namespace qm
