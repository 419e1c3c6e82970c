/*
 * Publishes small glossaries with SaveAsHtml5 into temporary folders and checks the bytes that
 * land on disk, from single entries and page names up to whole sites. A fixed clock keeps the date
 * out of the comparisons, and Entries and Names reduce pages and paths to values that compare
 * easily. Several tests publish twice into the same folder, because what a second run does to the
 * files of the first is part of the contract: ids stay, outdated pages forward, and a failed run
 * keeps the old index. The last test goes through PublishHtml5ToFolder, which also remembers the
 * chosen folder in a settings file. Glossary text is CP932, made with S(), while the pages are
 * UTF-8 and are compared with plain literals.
 */
#include "html/html5pages.h"
#include "html/html5publish.h"
#include "html/html5site.h"
#include "htmltest.h"
#include "model/termlist.h"
#include "settings/lastfolders.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace qm {
namespace {

using test::AddTerm;
using test::FileBytes;
using test::S;
using test::TempDir;
namespace fs = std::filesystem;

// Pins the date to 2000-01-02 and gives the same weekday name whatever number is asked for, so two
// runs can be compared byte for byte. The index then shows 2000年01月02日(日).
PublishClock FixedClock() {
    PublishClock clock;
    clock.Today = [] { return PublishDate{2000, 1, 2, 0}; };
    clock.WeekdayName = [](int) { return S("日"); };
    return clock;
}

// Drops the folders but keeps the order, so a test can check the sequence in which the files were
// written as well as their names.
std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths)
        names.push_back(p.filename().string());
    return names;
}

// The entries of a page: id → heading text.
std::map<std::string, std::string> Entries(const std::string& page) {
    // A map keeps one heading per id, so two entries that shared an id would show up as a smaller
    // size.
    std::map<std::string, std::string> out;
    // The pattern needs the h2 to follow the article tag directly and the heading to stay on one
    // line, since the dot does not match a newline. Entries of all.html use h3 and are not found
    // by it. The regex is static because the iterators keep a pointer to it, and so that it is
    // compiled once.
    static const std::regex entry("<article class=\"term\" id=\"([^\"]*)\">\n<h2>(.*?)</h2>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), entry);
         it != std::sregex_iterator(); ++it)
        out[(*it)[1]] = (*it)[2];
    return out;
}

TEST(Html5Site, PageNamesAreDistinctAndNumbered) {
    // Two categories with the same file name would overwrite each other's page; in a set they
    // would collapse and make the size fall short of CategoryCount.
    std::set<std::string> names;
    for (int c = 0; c < CategoryCount; ++c)
        names.insert(Html5PageName(c));
    EXPECT_EQ(names.size(), static_cast<size_t>(CategoryCount));
    EXPECT_EQ(Html5PageName(0), "num.html");
    EXPECT_EQ(Html5PageName(1), "a.html");
    EXPECT_EQ(Html5PageName(26), "z.html");
    EXPECT_EQ(Html5PageName(27), "agyou.html"); // the あ row, apart from the Latin A
    EXPECT_EQ(Html5PageName(28), "ka.html");
    EXPECT_EQ(Html5PageName(36), "wa.html");
    // The first page of a category carries the bare name, the same as when no page number is
    // given; numbers appear in the name from the second page on.
    EXPECT_EQ(Html5PageName(28, 1), "ka.html");
    EXPECT_EQ(Html5PageName(28, 2), "ka-2.html");
    // An index past the wa row yields an empty name, not an error.
    EXPECT_EQ(Html5PageName(37), "");
}

TEST(Html5Site, AnEntryAsTheAuthorWroteIt) {
    TTermList g;
    AddTerm(g, "索引", "さくいん");
    // The three related names cover the three outcomes: a term on another page, a name the
    // resolver does not know, and the term itself. The list ends in CR LF, which must not produce
    // an empty fourth item.
    auto term = test::MakeTerm("用語集", "ようごしゅう", "Glossary",
                               "言葉の<b>集まり</b>。\r\n二行目", "索引\r\n未登録\r\n用語集\r\n");
    const TTerm& t = *term;
    ASSERT_TRUE(g.Add(term));
    TEnvOpt opt;
    const Html5Site site = MakeHtml5Site(g, opt, "index.html", FixedClock());
    // Takes the place of the site's own term lookup. Names arrive as CP932, hence the comparison
    // with S(), while the page and id handed back are UTF-8. An empty target means there is no
    // such term, and the name is then written without a link.
    const Html5Resolve resolve = [](std::string_view name) -> Html5Target {
        if (name == S("索引"))
            return {"sa.html", "索引"};
        if (name == S("用語集"))
            return {"ya.html", "用語集"};
        return {};
    };
    std::string out;
    AppendHtml5Entry(out, site, t, "用語集", "ya.html", resolve);
    // The entry is written for ya.html, so the link to 索引 keeps its file name (sa.html#索引) while
    // the one to 用語集, which is on the same page, shrinks to #用語集. The CR LF inside the explanation
    // becomes a br followed by a line feed.
    EXPECT_EQ(out, "<article class=\"term\" id=\"用語集\">\n"
                   "<h2><ruby>用語集<rp>（</rp><rt>ようごしゅう</rt><rp>）</rp></ruby>"
                   " <span class=\"spell\">Glossary</span></h2>\n"
                   "<div class=\"text\">言葉の<b>集まり</b>。<br>\n二行目</div>\n"
                   "<p class=\"related\"><span class=\"label\">関連用語：</span>"
                   "<a href=\"sa.html#索引\">索引</a>、未登録、<a href=\"#用語集\">用語集</a></p>\n"
                   "</article>\n");

    opt.NotShowReading = true;
    opt.NotShowSpell = true;
    const Html5Site bare = MakeHtml5Site(g, opt, "index.html", FixedClock());
    // This term has a spelling but no reading, explanation or related names. With both options set
    // the spelling is left out, and the empty parts leave no ruby, div or paragraph behind. It was
    // never added to the glossary; an entry can be written without that.
    TTerm plain(S("Apple"), "", S("apple"));
    out.clear();
    AppendHtml5Entry(out, bare, plain, "Apple", "a.html", resolve);
    EXPECT_EQ(out, "<article class=\"term\" id=\"Apple\">\n<h2>Apple</h2>\n</article>\n");
}

TEST(Html5Site, DescriptionIsTheSummaryAsText) {
    // The cases pin down how markup becomes an attribute value: tags go, a bare & turns into
    // &amp;, a reference such as &lt; is not escaped a second time, and CR and LF each become a
    // space, which is why 一行目 and 二行目 are two spaces apart.
    const struct {
        const char* summary;
        const char* content;
    } cases[] = {
        {"技術用語の<b>解説</b>", "技術用語の解説"},
        {"\"引用\" & &lt;script&gt;", "&quot;引用&quot; &amp; &lt;script&gt;"},
        {"一行目\r\n二行目", "一行目  二行目"},
        {"", nullptr}, // no summary, no description
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so a description found in a page cannot come from the
        // case before.
        TempDir dir;
        TTermList g;
        g.Summary = S(c.summary);
        AddTerm(g, "Apple");
        SaveAsHtml5(g, TEnvOpt{}, dir / "index.html", FixedClock());
        for (const char* page : {"index.html", "a.html"}) {
            const std::string text = FileBytes(dir / page);
            if (c.content)
                EXPECT_NE(text.find(std::string("<meta name=\"description\" content=\"") +
                                    c.content + "\">\n"),
                          std::string::npos)
                    << c.summary << " " << page;
            else
                EXPECT_EQ(text.find("<meta name=\"description\""), std::string::npos) << page;
        }
    }
}

TEST(Html5Site, WritesTheFilesIndexLast) {
    TempDir dir;
    TTermList g;
    g.Title = S("テスト<em>用語集</em>");
    AddTerm(g, "Apple");
    AddTerm(g, "用語", "ようご", "Apple\r\n");
    // Added last yet written first: pages follow the order of the categories, not the order in
    // which terms were added.
    AddTerm(g, "3D");
    TEnvOpt opt;
    const auto written = SaveAsHtml5(g, opt, dir / "index.html", FixedClock());
    // The index comes last because it leads to the other files: if one of those fails, the index
    // already in the folder has not been touched.
    EXPECT_EQ(Names(written),
              (std::vector<std::string>{"num.html", "a.html", "ya.html", "quillmere.css",
                                        "quillmere-search.js", "favicon.svg", "quillmere-index.js",
                                        "all.html", "index.html"}));
    const std::string index = FileBytes(dir / "index.html");
    EXPECT_TRUE(index.starts_with(
        "<!doctype html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"));
    // The title loses its tags in the title element, where they would show as text, but keeps them
    // in the heading.
    EXPECT_NE(index.find("<title>テスト用語集</title>"), std::string::npos);
    EXPECT_NE(index.find("<h1 class=\"title\">テスト<em>用語集</em></h1>"), std::string::npos);
    EXPECT_NE(index.find("<time datetime=\"2000-01-02\">2000年01月02日(日)</time>"),
              std::string::npos);
    EXPECT_NE(index.find("<a href=\"a.html\"><span class=\"caption\">Ａ</span> <span "
                         "class=\"count\">1語</span></a>"),
              std::string::npos);
    EXPECT_NE(FileBytes(dir / "ya.html").find("<a href=\"a.html#Apple\">Apple</a>"),
              std::string::npos);
    // The program's icon is the favicon of every page; the search box says it needs a script.
    EXPECT_TRUE(FileBytes(dir / "favicon.svg").starts_with("<svg "));
    for (const char* page : {"index.html", "a.html", "all.html"}) {
        const std::string text = FileBytes(dir / page);
        EXPECT_NE(text.find("<link rel=\"icon\" href=\"favicon.svg\" type=\"image/svg+xml\">"),
                  std::string::npos)
            << page;
        EXPECT_NE(text.find("<noscript><p class=\"search-status\">検索には JavaScript "
                            "が必要です。</p></noscript>"),
                  std::string::npos)
            << page;
    }
    // A dark scheme for the screen stands beside the frame colours, before the layout.
    const std::string css = FileBytes(dir / "quillmere.css");
    // The same variable is set twice: the light value must come before this block and the dark one
    // inside it. Had the light value been missing, find would return npos, the largest size_t, and
    // the comparison below would fail.
    const size_t dark = css.find("@media screen and (prefers-color-scheme: dark) {\n  :root {");
    ASSERT_NE(dark, std::string::npos);
    EXPECT_LT(css.find("--qm-body-bg: #"), dark);
    EXPECT_NE(css.find("    --qm-body-bg: #", dark), std::string::npos);
    EXPECT_LT(dark, css.find("/* Quillmere: the layout"));
    // The default Strong red is kept as the headings' colour, made large enough to read.
    EXPECT_NE(FileBytes(dir / "quillmere.css").find("--qm-body-strong: #FF0000;"),
              std::string::npos);

    // With empty categories hidden, b.html must not be mentioned on the index, as no term starts
    // with B. The second run uses the same folder, so a.html is written anew and now leads to
    // other.html.
    opt.ShowNullLabel = false;
    opt.ShowLastModified = false;
    SaveAsHtml5(g, opt, dir / "other.html", FixedClock());
    const std::string other = FileBytes(dir / "other.html");
    EXPECT_EQ(other.find("b.html"), std::string::npos);
    EXPECT_EQ(other.find("最終更新日"), std::string::npos);
    EXPECT_NE(FileBytes(dir / "a.html").find("href=\"other.html\""), std::string::npos)
        << "pages lead back to the index by its name";
}

// A glossary of one long Latin category, for the page splitting.
void FillA(TTermList& g, int from, int to) {
    // Zero padding makes the sorted order equal to the numeric one, so a test can work out which
    // page a term falls on.
    for (int i = from; i <= to; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "a%03d", i);
        // The last term names the first as related, which gives a link from the final page of the
        // category back to its first one.
        AddTerm(g, name, "", i == to ? "a001\r\n" : "");
    }
}

TEST(Html5Site, LongCategoriesGoOnOnNumberedPages) {
    TempDir dir;
    TTermList g;
    FillA(g, 1, 7);
    AddTerm(g, "Zeta", "", "a007\r\n");
    // The second number is how many terms a page takes. Seven terms at three to a page give a.html
    // with a001 to a003, a-2.html with a004 to a006 and a-3.html with a007 alone.
    const Html5Tuning tuning{0, 3};
    const auto written = SaveAsHtml5(g, TEnvOpt(), dir / "index.html", FixedClock(), tuning);
    EXPECT_EQ(Names(written)[0], "a.html");
    EXPECT_EQ(Names(written)[1], "a-2.html");
    EXPECT_EQ(Names(written)[2], "a-3.html");
    EXPECT_EQ(Entries(FileBytes(dir / "a-3.html")).count("a007"), 1u);
    EXPECT_NE(FileBytes(dir / "z.html").find("<a href=\"a-3.html#a007\">a007</a>"),
              std::string::npos);
    EXPECT_NE(FileBytes(dir / "a-3.html").find("<a href=\"a.html#a001\">a001</a>"),
              std::string::npos);
    EXPECT_NE(FileBytes(dir / "a-2.html").find("<a href=\"a-2.html\" aria-current=\"page\">2</a>"),
              std::string::npos)
        << "each page lists the category's pages";

    // Fewer terms later: the page no longer needed forwards to the term instead of going stale.
    TTermList fewer;
    // Four terms need two pages, so a-3.html is left over, and so is z.html now that Zeta is gone.
    // Both are rewritten as forwarding pages, and a-3.html is checked to be among the returned
    // paths.
    FillA(fewer, 1, 4);
    const auto again = SaveAsHtml5(fewer, TEnvOpt(), dir / "index.html", FixedClock(), tuning);
    EXPECT_NE(std::find(again.begin(), again.end(), dir / "a-3.html"), again.end());
    const std::string moved = FileBytes(dir / "a-3.html");
    EXPECT_NE(moved.find("data-qm-moved"), std::string::npos);
    EXPECT_EQ(moved.find("<article"), std::string::npos);
    EXPECT_NE(FileBytes(dir / "z.html").find("data-qm-moved"), std::string::npos);

    // A file of the same name that is not ours stays as it is.
    test::TempDir other;
    // With four terms to a page everything fits on a.html, so a-2.html is a leftover name here
    // too. This file was not written by the site writer, and its content must survive.
    std::ofstream(other / "a-2.html") << "mine";
    SaveAsHtml5(fewer, TEnvOpt(), other / "index.html", FixedClock(), Html5Tuning{0, 4});
    EXPECT_EQ(FileBytes(other / "a-2.html"), "mine");
}

TEST(Html5Site, IdsStayWhenTermsComeBeforeThem) {
    TempDir dir;
    TTermList g;
    AddTerm(g, "Beta");
    AddTerm(g, "Gamma ray");
    AddTerm(g, "Beta"); // the same name again
    SaveAsHtml5(g, TEnvOpt(), dir / "index.html", FixedClock());
    const auto before = Entries(FileBytes(dir / "b.html"));
    // Gamma ray goes to g.html, so the two entries here are the two Betas. The repeated name gets
    // a numbered id, as ids must be unique within a page.
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(before.count("Beta-2"), 1u);
    EXPECT_EQ(before.count("Beta"), 1u);
    // Both new terms sort before Beta, and Ba lands on the same page. Ids built from positions
    // would shift now and break links from outside; ids built from names do not.
    AddTerm(g, "Alpha");
    AddTerm(g, "Ba");
    SaveAsHtml5(g, TEnvOpt(), dir / "index.html", FixedClock());
    auto after = Entries(FileBytes(dir / "b.html"));
    // The lookup with [] adds an empty heading for an id that has vanished, so a lost id fails the
    // comparison as well.
    for (const auto& [id, heading] : before)
        EXPECT_EQ(after[id], heading) << id;
    // A space in a name becomes an underscore in its id.
    EXPECT_EQ(Entries(FileBytes(dir / "g.html")).count("Gamma_ray"), 1u);

    // A name that is one of the page's own ids is told apart from it.
    AddTerm(g, "qm-main");
    SaveAsHtml5(g, TEnvOpt(), dir / "index.html", FixedClock());
    const std::string q = FileBytes(dir / "q.html");
    // The page already uses qm-main for an element of its own, so the term takes the next free
    // form, qm-main-2, and the page's own id still occurs once.
    EXPECT_EQ(Entries(q).count("qm-main-2"), 1u);
    EXPECT_EQ(test::CountOf(q, "id=\"qm-main\""), 1u);
}

// Names, readings, spellings and related names are text on this site: markup
// in them neither hides the entries after them nor runs, and a reference the
// author wrote keeps its meaning. The explanation stays markup.
TEST(Html5Site, TheFieldsAroundTheExplanationAreText) {
    const char* hostile[] = {
        "<BR>",
        "<!--",
        "<plaintext>",
        "<script>",
        "\"'><svg onload=alert(1)>",
        "</script>",
        "<TABLE>",
        "&amp;&lt;i&gt;",
        "<img src=x onerror=alert(2)>",
    };
    TempDir dir;
    TTermList g;
    const size_t n = std::size(hostile);
    // Rotating the list puts each string once into each of the four fields. The related name,
    // three places on, is itself a term, so it is written as a link and tests the link text too.
    for (size_t i = 0; i < n; ++i) {
        auto term = test::MakeTerm(hostile[i], hostile[(i + 1) % n], hostile[(i + 2) % n],
                                   "<b>説明</b>", std::string(hostile[(i + 3) % n]) + "\r\n");
        ASSERT_TRUE(g.Add(term));
    }
    TEnvOpt opt;
    SaveAsHtml5(g, opt, dir / "index.html", FixedClock());
    const std::string page = FileBytes(dir / "num.html");
    // Ids keep their rule: attribute values, which markup cannot leave.
    const std::string outside = std::regex_replace(page, std::regex("\"[^\"]*\""), "\"\"");
    auto count = [&](std::string_view needle) {
        size_t k = 0;
        for (size_t i = outside.find(needle); i != std::string::npos;
             i = outside.find(needle, i + 1))
            ++k;
        return k;
    };
    // A comment or plaintext tag left open in one entry would swallow the rest of the page in a
    // browser, so the counts check that each entry is opened and closed and that none of the
    // strings survives as a tag.
    EXPECT_EQ(count("<article"), n);
    EXPECT_EQ(count("</article>"), n);
    EXPECT_EQ(count("<div class=\"\"><b>説明</b></div>"), n);
    for (const char* markup : {"<BR>", "<!--", "<plaintext", "<svg", "<img", "<TABLE", "<i>"})
        EXPECT_EQ(count(markup), 0u) << markup;
    EXPECT_EQ(count("<script"), 1u) << "only the page's own search script";
    EXPECT_EQ(count("</script>"), 1u);
    // The id holds the raw characters, so the link to it must percent-encode them: <BR> becomes
    // #%3CBR%3E.
    EXPECT_NE(page.find("<li><a href=\"#%3CBR%3E\">&lt;BR&gt;</a></li>"), std::string::npos)
        << "the table of contents";
    EXPECT_NE(page.find("<h2><ruby>&amp;&lt;i&gt;<rp>（</rp><rt>&lt;img src=x "
                        "onerror=alert(2)&gt;</rt><rp>）</rp></ruby> <span "
                        "class=\"spell\">&lt;BR&gt;</span></h2>"),
              std::string::npos)
        << "the author's references kept";
    EXPECT_NE(page.find("関連用語：</span><a href=\"#%3CTABLE%3E\">&lt;TABLE&gt;</a></p>"),
              std::string::npos);
    // The search lists each as the page shows it.
    const std::string index = FileBytes(dir / "quillmere-index.js");
    // In the raw string, \n stands for the two characters that the script file contains. Names are
    // separated by it, and the slash of a closing script tag is escaped as <\/script>.
    EXPECT_NE(index.find(R"("names":"\"'><svg onload=alert(1)>\n&<i>\n<!--\n<\/script>\n<BR>\n)"
                         R"(<img src=x onerror=alert(2)>\n<plaintext>\n<script>\n<TABLE>\n")"),
              std::string::npos);
    EXPECT_NE(
        index.find(R"("keys":"\"'><svg onload=alert(1)>\u001f<\/script>\u001f<table>\n&<i>\u001f)"),
        std::string::npos)
        << "a reference is found by the character it stands for";
}

TEST(Html5Site, TheAllPageHoldsEveryTermInOrderWithItsLinksOnIt) {
    TempDir dir;
    TTermList g;
    FillA(g, 1, 7);
    // One related name exists and the other does not; on the page of all terms the first becomes a
    // link without a file name, since its target is on the same page.
    AddTerm(g, "Zeta", "", "a007\r\nnone\r\n");
    // Splitting the category into three pages must not show on all.html, which still lists the
    // seven terms in one run under one heading.
    SaveAsHtml5(g, TEnvOpt(), dir / "index.html", FixedClock(), Html5Tuning{0, 3});
    const std::string all = FileBytes(dir / "all.html");
    std::vector<std::string> ids;
    static const std::regex entry("<article class=\"term\" id=\"([^\"]*)\">\n<h3>");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), entry);
         it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    EXPECT_EQ(ids, (std::vector<std::string>{"a001", "a002", "a003", "a004", "a005", "a006", "a007",
                                             "Zeta"}));
    EXPECT_NE(all.find("<a href=\"#a007\">a007</a>、none"), std::string::npos) << all;
    // A second heading for the same category would make the first and the last position differ.
    EXPECT_EQ(all.find("<h2 class=\"all-category\">Ａ</h2>"),
              all.rfind("<h2 class=\"all-category\">Ａ</h2>"))
        << "one heading for a category of several pages";
    EXPECT_NE(FileBytes(dir / "index.html").find("<a href=\"all.html\">"), std::string::npos);
    // The index may not take the name all.html, because the run writes a page of that name itself.
    EXPECT_THROW(SaveAsHtml5(g, TEnvOpt(), dir / "all.html", FixedClock()), std::runtime_error);
}

TEST(Html5Site, ThreadsWriteTheSameBytes) {
    TempDir one, many;
    TTermList g;
    FillA(g, 1, 300);
    // These terms share one reading and link to a150, which at seven to a page is on a-22.html, so
    // each of their pages depends on where terms of another category ended up.
    for (int i = 0; i < 200; ++i)
        AddTerm(g, "語" + std::to_string(i), "かい", "a150\r\n");
    SaveAsHtml5(g, TEnvOpt(), one / "index.html", FixedClock(), Html5Tuning{1, 7});
    const auto written =
        SaveAsHtml5(g, TEnvOpt(), many / "index.html", FixedClock(), Html5Tuning{6, 7});
    // 300 terms make 43 pages and 200 make 29, or 72 category pages. The check makes sure there
    // was enough work to spread over six threads.
    EXPECT_GT(written.size(), 70u);
    for (const auto& path : written)
        EXPECT_EQ(FileBytes(path), FileBytes(one / path.filename())) << path;
}

TEST(Html5Site, RefusesABadDestinationBeforeWriting) {
    TempDir dir;
    fs::create_directories(dir / "sub");
    // The names are compared without regard to case, so A.html counts as a.html. A numbered name
    // such as ka-3.html is refused even though this glossary has no such page, because a later one
    // might.
    const struct {
        fs::path path;
        const char* says;
    } cases[] = {
        {"", "にファイル名がありません"},
        {dir / "sub/", "にファイル名がありません"},
        {dir / "index.txt", "HTML ファイルの名前ではありません"},
        {dir / "A.html", "分類のページと同じ名前"},
        {dir / "ka-3.html", "分類のページと同じ名前"},
        {dir / "agyou.HTML", "分類のページと同じ名前"},
        {dir / "missing/index.html", "がありません"},
        {dir / "sub.html", "通常のファイルではない"},
    };
    // The table above holds paths only, so the folder that stands in the way of sub.html can be
    // made after it.
    fs::create_directories(dir / "sub.html");
    TTermList g;
    AddTerm(g, "Apple");
    for (const auto& c : cases) {
        try {
            SaveAsHtml5(g, TEnvOpt(), c.path, FixedClock());
            ADD_FAILURE() << c.path << " was taken";
        } catch (const Html5DestinationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Apple would have produced a.html, so its absence shows that the refusals came before the
    // first page was written.
    EXPECT_FALSE(fs::exists(dir / "a.html"));
    // Close to the refused names but allowed: ka-x has no page number after the hyphen, and .HTM
    // is an accepted extension in either case.
    EXPECT_NO_THROW(CheckHtml5Destination(dir / "ka-x.html"));
    EXPECT_NO_THROW(CheckHtml5Destination(dir / "Index.HTM"));
}

TEST(Html5Site, AFailedPageLeavesTheOldIndex) {
    TempDir dir;
    TTermList g;
    AddTerm(g, "Apple");
    SaveAsHtml5(g, TEnvOpt(), dir / "index.html", FixedClock());
    const std::string old = FileBytes(dir / "index.html");
    AddTerm(g, "Banana");
    fs::create_directories(dir / "b.html/in-the-way"); // a page that cannot be replaced
    try {
        SaveAsHtml5(g, TEnvOpt(), dir / "index.html", FixedClock());
        ADD_FAILURE() << "published over a folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("b.html"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FileBytes(dir / "index.html"), old);
    // Seven files come from the first run (a.html, the style sheet, two scripts, the icon,
    // all.html and index.html), and the b.html folder is the eighth entry. A leftover temporary
    // file would make nine.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 8)
        << "no temporary file left behind";
}

TEST(Html5Publish, TheWindowsFolderIsRememberedPerGlossary) {
    TempDir dir;
    // The config folder does not exist yet; publishing has to create it before the settings can be
    // stored.
    const fs::path ini = dir / "config/quillmere.ini";
    fs::create_directories(dir / "frames");
    fs::create_directories(dir / "modern");
    TTermList g;
    AddTerm(g, "Apple");
    EXPECT_EQ(Html5StartFolder(g, dir / "g.qmd", ini), fs::path()) << "nothing to start from";
    // HtmlFile is held as CP932, so the path is converted before it is stored in the glossary.
    g.HtmlFile = S((dir / "frames/glossary.html").string());
    EXPECT_EQ(Html5StartFolder(g, dir / "g.qmd", ini), dir / "frames") << "beside HtmlFile";

    const auto written =
        PublishHtml5ToFolder(g, TEnvOpt(), dir / "modern", dir / "g.qmd", ini, FixedClock());
    EXPECT_EQ(written.back(), dir / "modern/index.html");
    EXPECT_EQ(Html5IndexPath(dir / "modern"), dir / "modern/index.html");
    EXPECT_EQ(Html5StartFolder(g, dir / "g.qmd", ini), dir / "modern");
    // The folder is stored under the path of the glossary file. Another glossary finds no entry
    // and falls back to the folder of HtmlFile.
    EXPECT_EQ(Html5StartFolder(g, dir / "other.qmd", ini), dir / "frames");
    EXPECT_NE(FileBytes(ini).find("[Quillmere HTML5 Folders]\r\n"), std::string::npos);

    // A folder that is gone is passed over; an unsaved glossary remembers nothing.
    fs::remove_all(dir / "modern");
    EXPECT_EQ(Html5StartFolder(g, dir / "g.qmd", ini), dir / "frames");
    fs::create_directories(dir / "third");
    // An empty glossary path stands for a glossary not yet saved, which gives no key to remember
    // the folder under.
    PublishHtml5ToFolder(g, TEnvOpt(), dir / "third", "", ini, FixedClock());
    EXPECT_EQ(FileBytes(ini).find("third"), std::string::npos);
    // A failure remembers nothing either.
    EXPECT_THROW(PublishHtml5ToFolder(g, TEnvOpt(), dir / "none", dir / "g.qmd", ini, FixedClock()),
                 Html5DestinationError);
    EXPECT_EQ(FileBytes(ini).find("none"), std::string::npos);
    // The window's inputs, the glossary file and the settings file, are no pages of the site.
    fs::create_directories(dir / "fourth");
    std::ofstream(dir / "g.qmd", std::ios::binary) << "glossary";
    for (const auto& [page, input] :
         {std::pair{"index.html", dir / "g.qmd"}, std::pair{"quillmere.css", ini}}) {
        // A hard link is the same file under another path, so comparing names would not notice it.
        // The refusal has to look at the identity of the file, or publishing could replace the
        // user's glossary or settings.
        fs::create_hard_link(input, dir / "fourth" / page);
        EXPECT_THROW(
            PublishHtml5ToFolder(g, TEnvOpt(), dir / "fourth", dir / "g.qmd", ini, FixedClock()),
            Html5DestinationError)
            << page;
        fs::remove(dir / "fourth" / page);
        // With the link removed nothing remains, so no page was written before the refusal.
        EXPECT_TRUE(fs::is_empty(dir / "fourth"));
    }
    EXPECT_EQ(FileBytes(dir / "g.qmd"), "glossary");
}

} // namespace
} // namespace qm
