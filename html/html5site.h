// Publishing a glossary as the modern site: UTF-8 HTML5 pages in one folder,
// beside the framed Shift_JIS site and independent of it.
//
//   INDEX.html          the name given: title, editor, summary, return link,
//                       date, the categories with their counts, the search box
//   num.html, a.html … z.html, agyou.html (あ行), ka.html … wa.html
//                       one page per category that has terms; above
//                       Html5Tuning::PageTerms terms continued in ka-2.html …
//   quillmere.css       the stylesheet, the frame colours as custom properties
//   quillmere-search.js the search box, and the forwarding of old addresses
//   quillmere-index.js  the search index (a script, so that it loads from file: too)
//   favicon.svg         the program's icon
//
// A term is the element whose id is its name (see html5ids.h), so page#id
// addresses outlive other terms' coming and going. A term that moves to the
// next numbered page as terms are added before it is still reached from its
// old address: the search script looks the id up in the index and forwards.
// A numbered page that an earlier publish wrote and this one has no use for is
// replaced by a short page that does the same, so no old address ends blank.
#pragma once

#include "html/publishdate.h"
#include "model/progress.h"
#include "settings/envopt.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace qm {

class TTermList;

struct Html5Tuning {
    unsigned Threads = 0;    // as for PageTuning: 0 for the machine's share
    size_t PageTerms = 2000; // terms per page at most
};

// A destination that cannot take the site; what() says why, in Japanese.
class Html5DestinationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws Html5DestinationError unless indexPath can be the site's index page:
// a file name ending in .html or .htm (any case) that is none of the site's
// other files, in a folder that exists, and not something other than a
// regular file (a folder, a device).
void CheckHtml5Destination(const std::filesystem::path& indexPath);

// Publishes the site with its index page at indexPath (checked as above).
// A file it would write that is there and no regular file (a folder, a FIFO)
// throws Html5DestinationError naming it, before anything is written.
// Each file replaces its target atomically; the index page is written last,
// so a failure (an exception naming the file) leaves the last complete site's
// index in place. Returns the files written, the index page last. Neither the
// glossary nor the options change. progress counts the terms of the category
// pages written.
std::vector<std::filesystem::path> SaveAsHtml5(const TTermList& glossary, const TEnvOpt& opt,
                                               const std::filesystem::path& indexPath,
                                               const PublishClock& clock = {},
                                               const Html5Tuning& tuning = {},
                                               const Progress& progress = {});

} // namespace qm
