// The pages of the modern site: UTF-8 HTML5, one page per index category
// (cut into numbered pages of at most Html5Tuning::PageTerms terms) and the
// index page, all sharing the head, the banner with the search box, the
// category navigation and the footer; and the stylesheet with the frame
// colour schemes as custom properties.
#pragma once

#include "html/publishdate.h"
#include "model/indexcategory.h"
#include "settings/envopt.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace qm {

class TTerm;
class TTermList;

// The file name of a category's page: "num", "a" … "z", "agyou" (the あ row,
// since "a" is the Latin A), "ka", "sa", "ta", "na", "ha", "ma", "ya", "ra",
// "wa"; the first page plain ("ka.html"), the next ones numbered ("ka-2.html").
std::string Html5PageName(int category, int number = 1);

// The stylesheet and the script files beside the pages.
inline constexpr std::string_view kHtml5Stylesheet = "quillmere.css";
inline constexpr std::string_view kHtml5SearchScript = "quillmere-search.js";
inline constexpr std::string_view kHtml5SearchIndex = "quillmere-index.js";
// The program's icon, the pages' favicon.
inline constexpr std::string_view kHtml5Favicon = "favicon.svg";
// The whole glossary on one page, for printing as one document.
inline constexpr std::string_view kHtml5AllPage = "all.html";

// What every page of one site shares.
struct Html5Site {
    const TTermList& glossary;
    const TEnvOpt& opt;
    std::string indexName;  // the index page's file name, UTF-8
    std::string titleHtml;  // the glossary's Title as written (UTF-8)
    std::string titlePlain; // its plain text, escaped for a <title>
    std::string date;       // "2000年01月02日(日)", empty without ShowLastModified
    std::string dateIso;    // "2000-01-02"
    std::array<int, CategoryCount> terms{}; // per category
    std::array<int, CategoryCount> pages{}; // per category, 0 when it has no terms
};

Html5Site MakeHtml5Site(const TTermList& glossary, const TEnvOpt& opt, std::string indexName,
                        const PublishClock& clock);

// A category's caption for a heading or a title: "数字・記号", "Ａ", "か行".
std::string Html5CategoryTitle(int category);

// Where a related name leads: a term's page and id, or nothing.
struct Html5Target {
    std::string_view page; // empty: none
    std::string_view id;
};
using Html5Resolve = std::function<Html5Target(std::string_view relatedName)>;

// One entry: <article id> with its heading (name, reading as ruby, spelling),
// explanation and related line. page: the file the entry is written into.
// Name, reading, spelling and related names are text (AppendWebTextEscaped);
// only the explanation is the author's markup. level: its heading's (h2, or
// h3 under a category's heading on the page of the whole glossary).
void AppendHtml5Entry(std::string& out, const Html5Site& site, const TTerm& term,
                      std::string_view id, std::string_view page, const Html5Resolve& resolve,
                      int level = 2);

// The page of the whole glossary: its start, a category's heading before the
// category's first entry, and its end.
void AppendHtml5AllStart(std::string& out, const Html5Site& site);
void AppendHtml5AllCategory(std::string& out, int category);
void AppendHtml5AllEnd(std::string& out, const Html5Site& site);

// A category page up to its first entry, and from its last one. `number` is
// 1-based; names() gives the names and ids of the page's terms for its list.
struct Html5PageTerms {
    std::function<size_t()> count;
    std::function<const TTerm&(size_t)> term;
    std::function<std::string_view(size_t)> id;
};
void AppendHtml5CategoryStart(std::string& out, const Html5Site& site, int category, int number,
                              const Html5PageTerms& terms);
void AppendHtml5CategoryEnd(std::string& out, const Html5Site& site, int category, int number);

// A page standing where an earlier publish had a page that is no more: it
// sends a reader of an old address on to the term through the search script.
void AppendHtml5MovedPage(std::string& out, const Html5Site& site, int category, int number);

// The index page.
void AppendHtml5IndexPage(std::string& out, const Html5Site& site);

// The stylesheet: the three frame colour schemes as custom properties, a dark
// scheme for readers who ask for one, then the layout.
std::string Html5Stylesheet(const TEnvOpt& opt);

// The ids the pages give their own elements; no term gets one of them.
inline constexpr std::string_view kHtml5OwnIds[] = {"qm-main", "qm-q", "qm-status", "qm-results",
                                                    "qm-index"};

// The generator mark every page carries; a page with it may be replaced as ours.
inline constexpr std::string_view kHtml5GeneratorMark =
    "<meta name=\"generator\" content=\"Quillmere";

} // namespace qm
