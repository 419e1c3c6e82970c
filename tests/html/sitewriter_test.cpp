/*
 * Checks the writer of the older frameset site, which publishes a glossary as four CP932 pages:
 * header, list, body and, last, the frameset that holds them together. The first tests call the
 * naming, head and frameset functions directly; the later ones run SaveAsHtml into a temporary
 * folder and look at what is there afterwards. Failures come in two forms: an unusable folder
 * makes SaveAsHtml return false, while a page that cannot be written, a failing worker or a name
 * outside CP932 throws.
 */
#include "html/sitewriter.h"
#include "htmltest.h"
#include "model/termlist.h"

#include <sys/stat.h>

namespace qm {
namespace {

using test::AddTerm;
using test::Contains;
using test::FileBytes;
using test::Render;
using test::S;
using test::TempDir;
namespace fs = std::filesystem;

// Fixes the date and the weekday, so that publishing the same glossary twice can be expected to
// give identical files.
PublishClock FixedClock() {
    PublishClock clock;
    clock.Today = [] { return PublishDate{2000, 1, 2, 0}; };
    clock.WeekdayName = [](int) { return S("日"); };
    return clock;
}

// Directory iteration has no defined order, so the names are sorted before they are compared.
// Folders are listed too, which lets an empty result stand for an untouched folder.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SiteWriter, HtmlPageFileNameTable) {
    // Kinds 0, 1 and 2 insert _header, _list and _body before the extension; other kinds return
    // the path as it is. The extension starts at the last dot of the file name, so a.b.html
    // becomes a.b_body.html, and the dot in the folder /site.html is not mistaken for one.
    const struct {
        const char* path;
        int kind;
        const char* result;
    } cases[] = {
        {"/site/glossary.html", 0, "/site/glossary_header.html"},
        {"/site/words.htm", 1, "/site/words_list.htm"},
        {"/site/glossary", 2, "/site/glossary_body"},
        {"/site.html/index.html", 0, "/site.html/index_header.html"},
        {"/site.html/index", 1, "/site.html/index_list"},
        {"/site/a.b.html", 2, "/site/a.b_body.html"},
        {"glossary.html", 1, "glossary_list.html"},
        {"/site/glossary.html", 3, "/site/glossary.html"},
        {"/site/glossary.html", -1, "/site/glossary.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPageFileName(c.path, c.kind), c.result) << c.path;
}

TEST(SiteWriter, HtmlHeadCarriesVersionAddressAndTitle) {
    TTermList g;
    // The three numbers become the version in the GENERATOR line: {1, 0, 2} is written as
    // Version1.0.2.
    g.HeaderWords = {1, 0, 2};
    g.EMail = "y@example.jp";
    g.Title = S("用語集");
    // Hiding the editor does not remove the address from the head; the Author line is still
    // expected.
    g.ShowEditor = false;
    EXPECT_EQ(HtmlHead(g),
              test::Lines(
                  {"<HEAD>",
                   "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=Shift_JIS\">",
                   "  <META NAME=\"GENERATOR\" CONTENT=\"Quillmere - Version1.0.2\">",
                   "  <META NAME=\"Author\" CONTENT=\"y@example.jp\">", "  <TITLE>用語集</TITLE>",
                   "</HEAD>"}));
}

TEST(SiteWriter, FramesetPageMatchesGolden) {
    TTermList g;
    g.Title = S("用語集");
    std::string page = Render([&](PageWriter& out) {
        WriteFramesetPage(out, g, TEnvOpt(), HtmlHead(g), "/site/glossary.html");
    });
    EXPECT_EQ(page, test::Golden("frameset.html"));
}

TEST(SiteWriter, FramesetSizesAsHeldAndNamesWithoutExtension) {
    TTermList g;
    TEnvOpt opt;
    // Neither value is brought into a sensible range: 0 and 500 appear as 0% and 500%. The frame
    // sources are bare file names without /site/, so they resolve relative to the frameset.
    opt.HeaderHeight = 0;
    opt.TermlistWidth = 500;
    std::string page = Render(
        [&](PageWriter& out) { WriteFramesetPage(out, g, opt, HtmlHead(g), "/site/glossary"); });
    EXPECT_TRUE(Contains(page, "<FRAMESET ROWS=\"0%,*\">\r\n"));
    EXPECT_TRUE(Contains(page, "  <FRAMESET COLS=\"500%,*\">\r\n"));
    EXPECT_TRUE(Contains(page, "  <FRAME NAME=\"_header\" SRC=\"glossary_header\">\r\n"));
    EXPECT_TRUE(Contains(page, "    <FRAME NAME=\"_body\" SRC=\"glossary_body\">\r\n"));
}

TEST(SiteWriter, SaveAsHtmlWritesFourPagesAndChangesNothing) {
    TempDir dir;
    TTermList g;
    g.Title = S("用語集");
    g.HtmlFile = (dir / "glossary.html").string();
    g.HeaderWords = {1, 0, 2};
    g.EMail = "y@example.jp";
    ASSERT_TRUE(AddTerm(g, "Apple"));
    // Cleared after the term is added, so that the flag could be set again only by saving, which
    // must leave the glossary and the options alone.
    g.Modified = false;
    TEnvOpt opt;
    const TEnvOpt before = opt;
    ASSERT_TRUE(SaveAsHtml(g, opt, FixedClock()));
    EXPECT_EQ(FilesIn(dir.path()),
              (std::vector<std::string>{"glossary.html", "glossary_body.html",
                                        "glossary_header.html", "glossary_list.html"}));
    EXPECT_FALSE(g.Modified);
    EXPECT_EQ(g.HeaderWords, (std::array<int32_t, 3>{1, 0, 2}));
    EXPECT_EQ(opt, before);
    std::vector<std::string> pages;
    for (const char* name :
         {"glossary.html", "glossary_header.html", "glossary_list.html", "glossary_body.html"}) {
        pages.push_back(FileBytes(dir / name));
        EXPECT_TRUE(Contains(pages.back(), "Version1.0.2\">\r\n  <META NAME=\"Author\" "
                                           "CONTENT=\"y@example.jp\">"))
            << name;
        // The closing tag has seven characters and CR LF two, so nine bytes are compared. A page
        // cut short would not end this way.
        EXPECT_EQ(pages.back().substr(pages.back().size() - 9), "</HTML>\r\n") << name;
    }
    // The pages chain together: links in the header lead to labels in the list, and links in the
    // list lead to labels in the body.
    EXPECT_TRUE(Contains(pages[1], "HREF=\"glossary_list.html#A_LABEL\""));
    EXPECT_TRUE(Contains(pages[2], "HREF=\"glossary_body.html#A_LABEL0\""));
    // Publishing again gives the same files.
    ASSERT_TRUE(SaveAsHtml(g, opt, FixedClock()));
    EXPECT_EQ(FileBytes(dir / "glossary_body.html"), pages[3]);
    EXPECT_EQ(FileBytes(dir / "glossary_header.html"), pages[1]);
}

TEST(SiteWriter, MissingFolderWritesNothing) {
    TempDir dir;
    TTermList g;
    TEnvOpt opt;
    // A missing folder, an empty path and a bare file name are all reported by returning false.
    // The last is refused instead of being written to the working directory, which the check for
    // glossary_header.html confirms.
    for (const std::string& path :
         {(dir / "missing/glossary.html").string(), std::string(), std::string("glossary.html")}) {
        g.HtmlFile = path;
        EXPECT_FALSE(SaveAsHtml(g, opt, FixedClock())) << path;
    }
    EXPECT_FALSE(SaveAsHtml(g, opt, dir / "missing/other.html", FixedClock()));
    EXPECT_TRUE(FilesIn(dir.path()).empty());
    EXPECT_FALSE(fs::exists("glossary_header.html"));
}

TEST(SiteWriter, PagesAreWrittenInOrderAndAFailureStopsThere) {
    // The page that cannot be written is a folder of its name; the pages
    // before it are written, the ones after it (the frameset last) are not.
    // A frameset path that is a folder is refused before any page.
    const char* order[] = {"g_header.html", "g_list.html", "g_body.html", "g.html"};
    for (int failing = 0; failing < 4; ++failing) {
        TempDir dir;
        fs::create_directory(dir / order[failing]);
        TTermList g;
        g.HtmlFile = (dir / "g.html").string();
        try {
            SaveAsHtml(g, TEnvOpt(), FixedClock());
            ADD_FAILURE() << "no error for " << order[failing];
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string(e.what()).find(order[failing]) != std::string::npos)
                << e.what();
        }
        // The number of pages expected on disk. If the body (2) fails, header and list have been
        // written; if the frameset (3) is a folder, the check up front stops the run and the
        // number is 0.
        const int written = failing == 3 ? 0 : failing;
        for (int i = 0; i < 4; ++i) {
            if (i == failing)
                continue;
            EXPECT_EQ(fs::is_regular_file(dir / order[i]), i < written)
                << order[i] << " with " << order[failing] << " failing";
        }
        EXPECT_TRUE(fs::is_directory(dir / order[failing]));
        // The folder in the way counts as one entry, so a failing body page leaves 2 + 1 = 3. A
        // temporary file would raise the number.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  written + 1)
            << "no temporary file left behind";
    }
}

TEST(SiteWriter, AWorkersFailureReachesTheCallerAndLeavesNoFrameset) {
    TempDir dir;
    TTermList g;
    AddTerm(g, "Alpha");
    g.HtmlFile = (dir / "g.html").string();
    {
        // The fault lasts as long as this object. The inner block ends it before the second save,
        // which must succeed and so shows that the failure left nothing behind that blocks later
        // runs.
        test::WorkerFaultScope fault;
        EXPECT_THROW(SaveAsHtml(g, TEnvOpt(), FixedClock()), std::bad_alloc);
    }
    EXPECT_FALSE(fs::exists(dir / "g.html"));
    EXPECT_TRUE(SaveAsHtml(g, TEnvOpt(), FixedClock()));
}

TEST(SiteWriter, ExplicitFramesetPathNamesThePages) {
    TempDir dir;
    fs::create_directory(dir / "サイト");
    TTermList g;
    // The path passed to SaveAsHtml takes precedence over this one, so no file of this name may
    // appear.
    g.HtmlFile = (dir / "elsewhere.html").string();
    ASSERT_TRUE(SaveAsHtml(g, TEnvOpt(), dir / "サイト/用語.htm", FixedClock()));
    // The frameset sorts first because a dot comes before an underscore.
    EXPECT_EQ(FilesIn(dir / "サイト"),
              (std::vector<std::string>{"用語.htm", "用語_body.htm", "用語_header.htm",
                                        "用語_list.htm"}));
    EXPECT_TRUE(Contains(FileBytes(dir / "サイト/用語.htm"),
                         "  <FRAME NAME=\"_header\" SRC=\"用語_header.htm\">\r\n"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere.html"));
    const SiteFiles files = SitePaths(dir / "サイト/用語.htm");
    EXPECT_EQ(files.Header, dir / "サイト/用語_header.htm");
    EXPECT_EQ(files.Frameset, dir / "サイト/用語.htm");
}

TEST(SiteWriter, HtmlFileInCp932IsConvertedForTheFileSystem) {
    TempDir dir;
    fs::create_directory(dir / "辞書");
    TTermList g;
    // The glossary holds its path in CP932, but the folder was created under a UTF-8 name. Without
    // conversion back, the pages would miss that folder.
    g.HtmlFile = S((dir / "辞書/用語.html").string());
    ASSERT_TRUE(SaveAsHtml(g, TEnvOpt(), FixedClock()));
    EXPECT_TRUE(fs::is_regular_file(dir / "辞書/用語_list.html"));
    EXPECT_TRUE(Contains(FileBytes(dir / "辞書/用語_header.html"),
                         "<A HREF=\"用語_list.html#NUM_LABEL\" TARGET=\"_list\">数</A>"));
}

TEST(SiteWriter, FileNameThatCp932CannotHoldIsRefusedBeforeWriting) {
    TempDir dir;
    TTermList g;
    // The name is one four-byte UTF-8 character that CP932 has no code for. The pages link to each
    // other by file name in CP932, so such a site could not be written correctly, and the error
    // comes before the first file.
    EXPECT_THROW(SaveAsHtml(g, TEnvOpt(), dir / "\xF0\x9F\x98\x80.html", FixedClock()),
                 ConversionError);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

// Only a body page past 10 MB is reported; the file's size is what counts.
TEST(SiteWriter, ALargeBodyPageIsToldBySize) {
    TempDir dir;
    const auto frameset = dir / "g.html";
    EXPECT_EQ(LargeBodyPageSize(frameset), std::nullopt) << "no body page";
    // resize_file needs an existing file, so one byte is written first.
    std::ofstream(dir / "g_body.html").put('x');
    // The limit itself is still accepted and one byte more is reported, with the exact size as the
    // result. A small page gives no value, just like a missing one.
    for (std::uintmax_t bytes : {std::uintmax_t{1}, kLargeBodyPageBytes, kLargeBodyPageBytes + 1,
                                 std::uintmax_t{53'800'000}}) {
        std::filesystem::resize_file(dir / "g_body.html", bytes); // sparse: no time to write
        EXPECT_EQ(LargeBodyPageSize(frameset),
                  bytes > kLargeBodyPageBytes ? std::optional(bytes) : std::nullopt)
            << bytes;
    }
    // Sizes are shown in millions of bytes, so 53,800,000 reads as 53.8 MB. The second argument is
    // the menu's name, which the text puts in brackets after the HTML5 site it recommends.
    const std::string warning = LargeBodyPageWarning(53'800'000, "メニュー");
    EXPECT_TRUE(warning.starts_with("本文のページが 53.8 MB になりました。10 MB を超える"))
        << warning;
    EXPECT_NE(warning.find("HTML5 形式のサイト（メニュー）"), std::string::npos) << warning;
}

} // namespace
} // namespace qm
