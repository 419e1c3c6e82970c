/*
 * Writes the HTML of the modern site by appending to a string, together with its stylesheet.
 * MakeHtml5Site gathers what the pages share, and the page functions read the term and page counts
 * from it for navigation, pagers and totals. A category page is made by AppendHtml5CategoryStart,
 * then AppendHtml5Entry for its terms, then AppendHtml5CategoryEnd; the page of the whole glossary
 * has a start and an end in the same way. The start functions leave elements open that the
 * matching end closes, so the calls must be paired and kept in order.
 */
#include "html/html5pages.h"

#include "html/html5assets.h"
#include "html/htmltext.h"
#include "html/webtext.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <cstdio>

namespace qm {

namespace {

// The place in the table is the category number: 0 for num, 1 to 26 for the Latin letters, and the
// ten kana rows from 27. The names become file names and so part of the addresses readers keep;
// changing one breaks links to those pages.
constexpr std::string_view kPageBases[CategoryCount] = {
    "num", "a",     "b",  "c",  "d",  "e",  "f",  "g",  "h",  "i",  "j",  "k", "l",
    "m",   "n",     "o",  "p",  "q",  "r",  "s",  "t",  "u",  "v",  "w",  "x", "y",
    "z",   "agyou", "ka", "sa", "ta", "na", "ha", "ma", "ya", "ra", "wa",
};

std::string Caption(int category) {
    return WebText(CategoryLabel(category, LabelKind::Caption));
}

// A category as the navigation shows it: the short caption ("か") on
// screen, the whole title ("か行") for screen readers; a hidden part apart
// from the visible one would be read with a break between them.
std::string NavCaptionOf(int category) {
    // For a Latin letter the title is the caption itself, so the plain text is enough. A kana row
    // gets the two spans.
    std::string caption = Caption(category);
    const std::string title = Html5CategoryTitle(category);
    if (caption == title)
        return caption;
    return "<span aria-hidden=\"true\">" + caption + "</span><span class=\"vh\">" + title +
           "</span>";
}

// "1,234"
std::string Grouped(long long n) {
    // A comma goes before a digit when the number of digits from there to the end is a multiple of
    // three. For 1234, three digits are left at i = 1, which gives "1,234". The test for i > 0
    // keeps 123 from starting with a comma.
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Writes from the doctype to the end of the head. pageTitle goes in as it is, so the caller must
// pass text already escaped for HTML. The editor and the summary are reduced to plain text here,
// because markup has no place in an attribute.
void AppendHead(std::string& out, const Html5Site& site, std::string_view pageTitle,
                bool noIndex = false) {
    const auto& v = site.glossary.HeaderWords;
    out += "<!doctype html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // The mark is the beginning of a meta tag with its content attribute still open. The version
    // and the closing quote on the next line complete it.
    out += kHtml5GeneratorMark;
    out += " " + VersionToStr(v[0], v[1], v[2]) + "\">\n";
    if (site.glossary.ShowEditor && !site.glossary.Editor.empty()) {
        out += "<meta name=\"author\" content=\"";
        AppendAttribute(out, PlainText(WebText(site.glossary.Editor)));
        out += "\">\n";
    }
    if (!site.glossary.Summary.empty()) {
        // The summary is markup on the index page; here only what it reads, on one line.
        std::string summary = PlainText(WebText(site.glossary.Summary));
        std::replace_if(
            summary.begin(), summary.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        out += "<meta name=\"description\" content=\"";
        // The value stands between double quotes, so a quote in the summary would end it early.
        // Quotes are therefore turned into references here, and the other characters go through
        // AppendEscaped.
        for (const char c : summary) {
            if (c == '"')
                out += "&quot;";
            else
                AppendEscaped(out, std::string_view(&c, 1));
        }
        out += "\">\n";
    }
    if (noIndex)
        out += "<meta name=\"robots\" content=\"noindex\">\n";
    out += "<title>";
    out += pageTitle;
    out += "</title>\n<link rel=\"icon\" href=\"";
    out += kHtml5Favicon;
    out += "\" type=\"image/svg+xml\">\n<link rel=\"stylesheet\" href=\"";
    out += kHtml5Stylesheet;
    out += "\">\n<script src=\"";
    out += kHtml5SearchScript;
    out += "\" defer></script>\n</head>\n";
}

void AppendIndexHref(std::string& out, const Html5Site& site) {
    AppendAttribute(out, site.indexName);
}

// Opens the body, which AppendFooter closes. On the index page the title is plain text, since a
// link there would lead to the page itself. The search form's action is the index page, so a
// submitted query arrives there as the parameter q from whichever page it was typed on.
void AppendBanner(std::string& out, const Html5Site& site, bool onIndex) {
    out += "<body>\n<a class=\"skip\" href=\"#qm-main\">本文へ移動</a>\n"
           "<header class=\"banner\">\n<div class=\"banner-inner\">\n";
    if (onIndex) {
        out += "<p class=\"site-title\">";
        out += site.titleHtml;
        out += "</p>\n";
    } else {
        out += "<p class=\"site-title\"><a href=\"";
        AppendIndexHref(out, site);
        out += "\">";
        out += site.titleHtml;
        out += "</a></p>\n";
    }
    out += "<form class=\"search\" role=\"search\" action=\"";
    AppendIndexHref(out, site);
    out += "\">\n<label for=\"qm-q\">用語を検索</label>\n"
           "<input type=\"search\" id=\"qm-q\" name=\"q\" autocomplete=\"off\" "
           "spellcheck=\"false\" placeholder=\"用語名・読み・スペル\" "
           "aria-describedby=\"qm-status\" aria-controls=\"qm-results\">\n"
           "<p id=\"qm-status\" class=\"search-status\" role=\"status\"></p>\n"
           "<noscript><p class=\"search-status\">検索には JavaScript が必要です。</p></noscript>\n"
           "<ol id=\"qm-results\" class=\"results\" hidden></ol>\n"
           "</form>\n</div>\n</header>\n";
}

// current is the category of the page being written, or -1 for a page that belongs to none, so
// that no link is marked as current. A category counts as filled by site.terms, which must be set
// before any page is written.
void AppendCategoryNav(std::string& out, const Html5Site& site, int current) {
    out += "<nav class=\"categories";
    if (site.opt.TeleTypeIndex)
        out += " teletype";
    out += "\" aria-label=\"索引\">\n";
    // Both ends of the range are included. A category without terms is left out, or with
    // ShowNullLabel shown as text without a link, because it has no page to lead to.
    auto group = [&](int first, int last, std::string_view label) {
        out += "<ul aria-label=\"";
        out += label;
        out += "\">\n";
        for (int c = first; c <= last; ++c) {
            const bool has = site.terms[static_cast<size_t>(c)] > 0;
            if (!has && !site.opt.ShowNullLabel)
                continue;
            if (has) {
                out += "<li><a href=\"" + Html5PageName(c) + "\"";
                if (c == current)
                    out += " aria-current=\"page\"";
                out += ">" + NavCaptionOf(c) + "</a></li>\n";
            } else {
                out += "<li><span class=\"empty\" title=\"用語なし\"><span aria-hidden=\"true\">" +
                       Caption(c) + "</span><span class=\"vh\">" + Html5CategoryTitle(c) +
                       "（用語なし）</span></span></li>\n";
            }
        }
        out += "</ul>\n";
    };
    group(0, FirstKanaCategory - 1, "英数字");
    group(FirstKanaCategory, CategoryCount - 1, "かな");
    out += "</nav>\n";
}

// Closes the body and the document, so nothing may be appended after it. The date line is left out
// when the site has no date.
void AppendFooter(std::string& out, const Html5Site& site) {
    out += "<footer class=\"site-footer\">\n";
    if (!site.date.empty()) {
        out += "<p>最終更新日：<time datetime=\"" + site.dateIso + "\">";
        out += site.date;
        out += "</time></p>\n";
    }
    out += "<p><a href=\"";
    AppendIndexHref(out, site);
    out += "\">索引のページへ</a></p>\n</footer>\n</body>\n</html>\n";
}

// The result is ready for a <title>: titlePlain is already escaped. The second of three pages of
// the か row gives "か行（2/3）", then " - " and the glossary's title if it has one.
void AppendPageTitle(std::string& out, const Html5Site& site, int category, int number) {
    out += Html5CategoryTitle(category);
    const int pages = site.pages[static_cast<size_t>(category)];
    if (pages > 1)
        out += "（" + std::to_string(number) + "/" + std::to_string(pages) + "）";
    if (!site.titlePlain.empty())
        out += " - " + site.titlePlain;
}

// A category on a single page gets no pager. The label tells the upper pager from the lower one
// for screen readers, as both stand on the same page. The first page has no link back and the last
// none forward.
void AppendPager(std::string& out, const Html5Site& site, int category, int number,
                 std::string_view label) {
    const int pages = site.pages[static_cast<size_t>(category)];
    if (pages <= 1)
        return;
    out += "<nav class=\"pager\" aria-label=\"";
    out += label;
    out += "\">\n<ul>\n";
    if (number > 1)
        out += "<li><a href=\"" + Html5PageName(category, number - 1) +
               "\" rel=\"prev\">前のページ</a></li>\n";
    for (int p = 1; p <= pages; ++p) {
        out += "<li><a href=\"" + Html5PageName(category, p) + "\"";
        if (p == number)
            out += " aria-current=\"page\"";
        out += ">" + std::to_string(p) + "</a></li>\n";
    }
    if (number < pages)
        out += "<li><a href=\"" + Html5PageName(category, number + 1) +
               "\" rel=\"next\">次のページ</a></li>\n";
    out += "</ul>\n</nav>\n";
}

// Leaves the layout's div and main open; kLayoutEnd closes them in reverse order. The id of main
// is the target of the banner's skip link, and the tabindex of -1 lets it take the focus without
// being a tab stop.
void AppendLayoutStart(std::string& out, const Html5Site& site, int current) {
    out += "<div class=\"layout\">\n";
    AppendCategoryNav(out, site, current);
    out += "<main id=\"qm-main\" tabindex=\"-1\">\n";
}

constexpr std::string_view kLayoutEnd = "</main>\n</div>\n";

// The reading goes over the name as ruby, unless it would only repeat it.
bool ShowsReading(const TTerm& term, const TEnvOpt& opt) {
    return !opt.NotShowReading && !term.Reading.empty() && term.Reading != term.Name;
}

std::string ColorValue(int32_t color) {
    return "#" + ColorToHtmlHex(color);
}

} // namespace

// A category out of range gives an empty name instead of reading past the table. Numbers up to 1
// give the plain name: category 28 is "ka.html" as page 1 and "ka-2.html" as page 2.
std::string Html5PageName(int category, int number) {
    if (category < 0 || category >= CategoryCount)
        return {};
    std::string name(kPageBases[category]);
    if (number > 1)
        name += "-" + std::to_string(number);
    return name + ".html";
}

// Category 0 has a fixed title and the kana rows get 行 after the caption. The Latin letters keep
// the caption alone.
std::string Html5CategoryTitle(int category) {
    if (category == 0)
        return "数字・記号";
    if (category >= FirstKanaCategory)
        return Caption(category) + "行";
    return Caption(category);
}

// The site holds references to glossary and opt, so both must outlive it. terms and pages start as
// zeros, and the caller has to fill them before writing pages; otherwise the navigation would show
// each category as empty.
Html5Site MakeHtml5Site(const TTermList& glossary, const TEnvOpt& opt, std::string indexName,
                        const PublishClock& clock) {
    Html5Site site{glossary, opt, std::move(indexName), WebText(glossary.Title), {}, {}, {},
                   {},       {}};
    std::string plain = PlainText(site.titleHtml);
    AppendEscaped(site.titlePlain, plain);
    if (opt.ShowLastModified) {
        // The clock is asked once, so the shown date and the machine-readable one cannot differ
        // when midnight falls between them.
        const PublishDate date = clock.Today();
        // Not the locale's weekday, unlike the framed site's header page.
        site.date = WebText(FormatPublishDate(date, JapaneseWeekdayName(date.Weekday)));
        // The remainders limit each field's width, so the text fits the buffer: "2000-01-02" takes
        // 10 characters and the ending zero.
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", date.Year % 10000, date.Month % 100,
                      date.Day % 100);
        site.dateIso = iso;
    }
    return site;
}

// Writes one article. The name, reading and spelling are escaped as text, while the explanation
// goes through AppendWebLines as markup. resolve is asked once for each related name, and page is
// compared with its answer to decide how the link is written.
void AppendHtml5Entry(std::string& out, const Html5Site& site, const TTerm& term,
                      std::string_view id, std::string_view page, const Html5Resolve& resolve,
                      int level) {
    // The level becomes a single digit, 2 giving "h2", so it must lie within the heading levels 1
    // to 6. The same digit closes the heading.
    const char heading = static_cast<char>('0' + level);
    out += "<article class=\"term\" id=\"";
    AppendAttribute(out, id);
    out += "\">\n<h";
    out += heading;
    out += '>';
    if (ShowsReading(term, site.opt)) {
        out += "<ruby>";
        AppendWebTextEscaped(out, term.Name);
        out += "<rp>（</rp><rt>";
        AppendWebTextEscaped(out, term.Reading);
        out += "</rt><rp>）</rp></ruby>";
    } else {
        AppendWebTextEscaped(out, term.Name);
    }
    if (!site.opt.NotShowSpell && !term.Spell.empty()) {
        out += " <span class=\"spell\">";
        AppendWebTextEscaped(out, term.Spell);
        out += "</span>";
    }
    out += "</h";
    out += heading;
    out += ">\n";
    if (!term.Explanation.empty()) {
        out += "<div class=\"text\">";
        AppendWebLines(out, term.Explanation);
        out += "</div>\n";
    }
    // rest shrinks by one name and its line break at a time, and the loop ends when no CR LF is
    // left. "A\r\nB\r\n" gives A and B. The paragraph is opened together with the first name, so a
    // term without related names gets no empty paragraph.
    std::string_view rest = term.Related;
    bool first = true;
    // Only names followed by CR LF count, as in the framed site.
    for (size_t cut = rest.find("\r\n"); cut != std::string_view::npos; cut = rest.find("\r\n")) {
        const std::string_view name = rest.substr(0, cut);
        rest.remove_prefix(cut + 2);
        out += first ? "<p class=\"related\"><span class=\"label\">関連用語：</span>" : "、";
        first = false;
        const Html5Target target = resolve(name);
        // A name that leads to no term is still listed, but as text without a link.
        if (target.page.empty()) {
            AppendWebTextEscaped(out, name);
            continue;
        }
        out += "<a href=\"";
        // A target on the same page needs only "#" and its id. For another page the file name goes
        // before that, as in "ka.html#id".
        if (target.page != page)
            AppendAttribute(out, target.page);
        out += '#';
        AppendFragment(out, target.id);
        out += "\">";
        AppendWebTextEscaped(out, name);
        out += "</a>";
    }
    // first is still true when no name was written, and then no paragraph is open.
    if (!first)
        out += "</p>\n";
    out += "</article>\n";
}

// Writes the page down to its list of terms and leaves main open for the entries. The ids that
// terms gives must be the ones later passed to AppendHtml5Entry, or the links of the list lead
// nowhere.
void AppendHtml5CategoryStart(std::string& out, const Html5Site& site, int category, int number,
                              const Html5PageTerms& terms) {
    std::string title;
    AppendPageTitle(title, site, category, number);
    AppendHead(out, site, title);
    AppendBanner(out, site, false);
    AppendLayoutStart(out, site, category);
    out += "<h1>" + Html5CategoryTitle(category);
    const int pages = site.pages[static_cast<size_t>(category)];
    if (pages > 1)
        out += " <span class=\"page-number\">" + std::to_string(number) + "/" +
               std::to_string(pages) + "ページ</span>";
    out += "</h1>\n";
    AppendPager(out, site, category, number, "ページ（上）");
    // The list covers the terms of this page, not of the whole category, so the number shown here
    // can be smaller than the one on the index page.
    const size_t n = terms.count();
    out += "<details class=\"toc\">\n<summary>このページの用語（" +
           Grouped(static_cast<long long>(n)) + "語）</summary>\n<ul>\n";
    for (size_t i = 0; i < n; ++i) {
        out += "<li><a href=\"#";
        AppendFragment(out, terms.id(i));
        out += "\">";
        AppendWebTextEscaped(out, terms.term(i).Name);
        out += "</a></li>\n";
    }
    out += "</ul>\n</details>\n";
}

void AppendHtml5CategoryEnd(std::string& out, const Html5Site& site, int category, int number) {
    AppendPager(out, site, category, number, "ページ（下）");
    out += kLayoutEnd;
    AppendFooter(out, site);
}

// Uses the usual layout with no category marked as current, and asks search engines by noindex not
// to list the page. category must be a valid one, as it is used as an index into site.terms.
void AppendHtml5MovedPage(std::string& out, const Html5Site& site, int category, int number) {
    std::string title = Html5CategoryTitle(category);
    if (number > 1)
        title += "（" + std::to_string(number) + "）";
    title += "：移動しました";
    AppendHead(out, site, title, true);
    AppendBanner(out, site, false);
    AppendLayoutStart(out, site, -1);
    out += "<h1>このページはなくなりました</h1>\n<p class=\"moved\" data-qm-moved>";
    // While the category still has terms its first page exists and can be linked. Without terms
    // there is no such page, so the text has no link.
    if (site.terms[static_cast<size_t>(category)] > 0)
        out += "用語が増減して、ここにあった用語は<a href=\"" + Html5PageName(category) + "\">" +
               Html5CategoryTitle(category) + "</a>の別のページに移りました。";
    else
        out += "ここにあった用語は見つかりません。";
    out += "上の検索か索引からお探しください。</p>\n";
    out += kLayoutEnd;
    AppendFooter(out, site);
}

// A whole page in one call, from doctype to footer. The title for the head falls back to 用語集 when
// the glossary's title has no plain text. The editor, the summary and the return link each appear
// only when the glossary has them.
void AppendHtml5IndexPage(std::string& out, const Html5Site& site) {
    const TTermList& g = site.glossary;
    AppendHead(out, site, site.titlePlain.empty() ? "用語集" : site.titlePlain);
    AppendBanner(out, site, true);
    AppendLayoutStart(out, site, -1);
    out += "<h1 class=\"title\">";
    out += site.titleHtml;
    out += "</h1>\n";
    if (g.ShowEditor && !g.Editor.empty()) {
        out += "<p class=\"editor\">編集者：";
        if (g.EMail.empty()) {
            AppendWebText(out, g.Editor);
        } else {
            out += "<a href=\"mailto:";
            AppendAttribute(out, WebText(g.EMail));
            out += "\">";
            AppendWebText(out, g.Editor);
            out += "</a>";
        }
        out += "</p>\n";
    }
    if (!g.Summary.empty()) {
        out += "<div class=\"summary\">";
        AppendWebLines(out, g.Summary);
        out += "</div>\n";
    }
    // A link needs a text to be followed by anyone: without a label the address stands for it.
    if (g.ReturnLink && !(g.ReturnURL.empty() && g.ReturnLabel.empty())) {
        out += "<p class=\"return\"><a href=\"";
        AppendAttribute(out, WebText(g.ReturnURL));
        out += "\">";
        AppendWebText(out, g.ReturnLabel.empty() ? g.ReturnURL : g.ReturnLabel);
        out += "</a></p>\n";
    }
    // The total is the sum over the categories, so it agrees with the counts shown beside them.
    long long total = 0;
    for (int n : site.terms)
        total += n;
    out += "<section class=\"index\" aria-labelledby=\"qm-index\">\n"
           "<h2 id=\"qm-index\">索引 <span class=\"total\">全" +
           Grouped(total) + "語</span></h2>\n";
    // Follows the same rule as the navigation for categories without terms, but shows the number
    // of terms beside each caption, so an empty one reads 0語.
    auto group = [&](int first, int last, std::string_view label) {
        out += "<h3>";
        out += label;
        out += "</h3>\n<ul class=\"category-index\">\n";
        for (int c = first; c <= last; ++c) {
            const int n = site.terms[static_cast<size_t>(c)];
            if (n == 0 && !site.opt.ShowNullLabel)
                continue;
            const std::string inner = "<span class=\"caption\">" + NavCaptionOf(c) +
                                      "</span> <span class=\"count\">" + Grouped(n) + "語</span>";
            if (n > 0)
                out += "<li><a href=\"" + Html5PageName(c) + "\">" + inner + "</a></li>\n";
            else
                out += "<li><span class=\"empty\">" + inner + "</span></li>\n";
        }
        out += "</ul>\n";
    };
    group(0, FirstKanaCategory - 1, "英数字");
    group(FirstKanaCategory, CategoryCount - 1, "かな");
    out += "<p class=\"all-link\"><a href=\"";
    out += kHtml5AllPage;
    out += "\">すべての用語を 1 ページで見る（印刷用）</a></p>\n";
    out += "</section>\n";
    out += kLayoutEnd;
    AppendFooter(out, site);
}

// Leaves main open for the category headings and entries that follow; AppendHtml5AllEnd closes it.
// The banner's title is a link here, since this is not the index page.
void AppendHtml5AllStart(std::string& out, const Html5Site& site) {
    AppendHead(out, site, (site.titlePlain.empty() ? "用語集" : site.titlePlain) + "（全用語）");
    AppendBanner(out, site, false);
    AppendLayoutStart(out, site, -1);
    out += "<h1 class=\"title\">";
    out += site.titleHtml;
    out += "</h1>\n";
}

// As this heading is an h2, the entries under it should be written with level 3.
void AppendHtml5AllCategory(std::string& out, int category) {
    out += "<h2 class=\"all-category\">" + Html5CategoryTitle(category) + "</h2>\n";
}

void AppendHtml5AllEnd(std::string& out, const Html5Site& site) {
    out += kLayoutEnd;
    AppendFooter(out, site);
}

// The options' colours are written first and the dark scheme after them. Both set the same
// properties on :root, and the later rule wins when its media query matches, so swapping the two
// blocks would make the dark scheme ineffective.
std::string Html5Stylesheet(const TEnvOpt& opt) {
    std::string css = "/* Quillmere: the frame colour schemes of the options */\n:root {\n";
    // The order matches the indexes of opt.FrameColor: 0 is the header, 1 the navigation and 2 the
    // body. The names become part of the properties, such as --qm-nav-link, so the layout's rules
    // have to use the same ones.
    static constexpr std::string_view kFrames[3] = {"header", "nav", "body"};
    for (size_t f = 0; f < 3; ++f) {
        const THtmlBody& c = opt.FrameColor[f];
        const std::string prefix = "  --qm-" + std::string(kFrames[f]) + "-";
        css += prefix + "bg: " + ColorValue(c.Bgcolor) + ";\n";
        css += prefix + "text: " + ColorValue(c.Text) + ";\n";
        css += prefix + "link: " + ColorValue(c.Link) + ";\n";
        css += prefix + "visited: " + ColorValue(c.Vlink) + ";\n";
        css += prefix + "strong: " + ColorValue(c.Strong) + ";\n";
    }
    css += "}\n";
    // The author's colours are for a light page; a reader who asks for a dark
    // one on screen gets this scheme in their place, print keeps them.
    css += "@media screen and (prefers-color-scheme: dark) {\n  :root {\n    color-scheme: dark;\n";
    // One background per frame, in the order of kFrames. The other four colours are shared by the
    // three frames. Each property set from the options is replaced here too; one left out would
    // keep its light value on a dark page.
    static constexpr std::string_view kDark[3] = {"#1d2026", "#22262d", "#181a1f"};
    for (size_t f = 0; f < 3; ++f) {
        const std::string prefix = "    --qm-" + std::string(kFrames[f]) + "-";
        css += prefix + "bg: " + std::string(kDark[f]) + ";\n";
        css += prefix + "text: #e4e6eb;\n";
        css += prefix + "link: #8cb8ff;\n";
        css += prefix + "visited: #c9a6ff;\n";
        css += prefix + "strong: #ffb3a7;\n";
    }
    css += "  }\n}\n";
    css += kAssetStylesheet;
    return css;
}

} // namespace qm
