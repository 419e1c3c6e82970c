/*
 * Renders the glossary's header page into memory and compares it with expected text, from the
 * whole default page down to single lines. Tests fill a TTermList and a TEnvOpt and hand them to
 * Header, which fixes the clock and the list page's path so that the output depends on those two
 * alone. IndexRow cuts the links out of that page. Pages hold CP932 bytes and expectations are
 * UTF-8 literals, so Contains, CountOf and Items convert one side.
 */
#include "html/headerpage.h"
#include "html/sitewriter.h"
#include "htmltest.h"
#include "model/termlist.h"

namespace qm {
namespace {

using test::AddTerm;
using test::Contains;
using test::CountOf;
using test::Items;
using test::Render;
using test::S;

// The weekday callback ignores its argument, so the date line ends in (日) whatever day number is
// passed.
PublishClock FixedClock() {
    PublishClock clock;
    clock.Today = [] { return PublishDate{2000, 1, 2, 0}; };
    clock.WeekdayName = [](int) { return S("日"); };
    return clock;
}

std::string Header(const TTermList& g, const TEnvOpt& opt) {
    return Render([&](PageWriter& out) {
        WriteHeaderPage(out, g, opt, HtmlHead(g), "/site/glossary_list.html", FixedClock());
    });
}

// The items between "</TABLE>" and the summary or "</BODY>": the index row.
std::vector<std::string> IndexRow(const std::string& page) {
    auto items = Items(page);
    std::vector<std::string> row;
    bool in = false;
    for (const auto& item : items) {
        // The closing tag itself stays out of the row; a page without one gives an empty row.
        if (item == "</TABLE>") {
            in = true;
            continue;
        }
        if (item == "<BLOCKQUOTE>" || item == "</BODY>")
            break;
        if (in)
            row.push_back(item);
    }
    return row;
}

TEST(HeaderPage, NewGlossaryWithDefaultsMatchesGolden) {
    // Golden reads a missing file as an empty string, so that too shows up as a mismatch.
    TTermList g;
    EXPECT_EQ(Header(g, TEnvOpt()), test::Golden("header_new.html"));
}

TEST(HeaderPage, IndexRowFollowsTheOptions) {
    TTermList g;
    ASSERT_TRUE(AddTerm(g, "Banana"));
    const std::string b = "<A HREF=\"glossary_list.html#B_LABEL\" TARGET=\"_list\">Ｂ</A>";
    const std::string az = "<A HREF=\"glossary_list.html#NUM_LABEL\" TARGET=\"_list\">[A-Z]</A>";
    const std::string an =
        "<A HREF=\"glossary_list.html#AGYOU_LABEL\" TARGET=\"_list\">[あ-ん]</A>";
    // With ShowNullLabel off, Banana leaves B as the lone letter link. AtoZ swaps the letter links
    // for one that points at NUM_LABEL; AtoN adds its link even though no kana term exists. With
    // both on, ShowNullLabel no longer changes the row.
    const struct {
        bool showNull, atoZ, atoN, teleType;
        std::vector<std::string> row;
    } cases[] = {
        {false, false, false, false, {b}},    {false, true, false, false, {az}},
        {false, false, true, false, {b, an}}, {false, true, true, true, {"<TT>", az, an, "</TT>"}},
        {true, true, true, false, {az, an}},  {false, false, false, true, {"<TT>", b, "</TT>"}},
    };
    for (const auto& c : cases) {
        TEnvOpt opt;
        opt.ShowNullLabel = c.showNull;
        opt.AtoZ = c.atoZ;
        opt.AtoN = c.atoN;
        opt.TeleTypeIndex = c.teleType;
        EXPECT_EQ(IndexRow(Header(g, opt)), c.row) << c.showNull << c.atoZ << c.atoN << c.teleType;
    }
    TEnvOpt all;
    // By default empty categories are linked too: one for numbers, 26 letters and 10 kana rows
    // make 37.
    EXPECT_EQ(IndexRow(Header(g, all)).size(), 37u);
}

TEST(HeaderPage, EmptyIndexRowInTeleType) {
    TTermList g;
    TEnvOpt opt;
    opt.ShowNullLabel = false;
    opt.TeleTypeIndex = true;
    EXPECT_EQ(IndexRow(Header(g, opt)), (std::vector<std::string>{"<TT>", "</TT>"}));
}

// The editor appears when ShowEditor is set and Editor is not empty. An address turns the name
// into a link but cannot stand in for a missing name.
TEST(HeaderPage, EditorItem) {
    const struct {
        bool show;
        const char* editor;
        const char* email;
        const char* item; // nullptr: none
    } cases[] = {
        {true, "山田", "", "    編集者：山田"},
        {true, "山田", "y@example.jp", "    編集者：<A HREF=\"MAILTO:y@example.jp\">山田</A>"},
        {true, "", "y@example.jp", nullptr},
        {false, "山田", "y@example.jp", nullptr},
    };
    for (const auto& c : cases) {
        TTermList g;
        g.ShowEditor = c.show;
        g.Editor = S(c.editor);
        g.EMail = S(c.email);
        std::string page = Header(g, TEnvOpt());
        EXPECT_EQ(CountOf(page, "編集者："), c.item ? 1u : 0u) << c.editor << c.email;
        if (c.item) {
            EXPECT_TRUE(Contains(page, std::string(c.item) + "\r\n  </TD>")) << c.item;
        }
        // The address stands in the HEAD block whatever ShowEditor says.
        EXPECT_TRUE(
            Contains(page, std::string("<META NAME=\"Author\" CONTENT=\"") + c.email + "\">"));
    }
}

TEST(HeaderPage, TitleSummaryReturnLinkAndDate) {
    TTermList g;
    g.Title = S("用語集");
    g.Summary = "a\r\nb";
    g.ReturnLink = true;
    g.ReturnLabel = S("戻る");
    g.ReturnURL = "http://example.jp/";
    TEnvOpt opt;
    // Colours keep red in the lowest byte: 0x563412 reads 12, 34, 56 from the bottom up, hence
    // #123456.
    opt.FrameColor[0].Strong = 0x563412;
    opt.FrameColor[2].Strong = 0x00FF00; // only the header frame's colour counts here
    std::string page = Header(g, opt);
    EXPECT_TRUE(
        Contains(page, "    <FONT COLOR=\"#123456\" SIZE=\"+3\"><B>用語集</B></FONT><P>\r\n"));
    EXPECT_TRUE(Contains(page, "<BLOCKQUOTE>\r\na<BR>\r\nb\r\n</BLOCKQUOTE>\r\n</BODY>"));
    EXPECT_TRUE(Contains(page, "    <A HREF=\"http://example.jp/\" TARGET=\"_top\">戻る</A>\r\n"));
    EXPECT_TRUE(
        Contains(page, "    <FONT SIZE=\"-1\">最終更新日：2000年01月02日(日)</FONT><BR>\r\n"));

    // Without its optional parts the page keeps the title line, with an empty B element, and both
    // table cells; summary, link and date vanish.
    g.Title.clear();
    g.Summary.clear();
    g.ReturnLink = false;
    opt.ShowLastModified = false;
    page = Header(g, opt);
    EXPECT_TRUE(Contains(page, "    <FONT COLOR=\"#123456\" SIZE=\"+3\"><B></B></FONT><P>\r\n"));
    EXPECT_FALSE(Contains(page, "BLOCKQUOTE"));
    EXPECT_FALSE(Contains(page, "_top"));
    EXPECT_FALSE(Contains(page, "最終更新日"));
    EXPECT_TRUE(
        Contains(page, "<TR>\r\n  <TD>\r\n  </TD>\r\n  <TD ALIGN=\"right\">\r\n  </TD>\r\n</TR>"));
}

TEST(HeaderPage, BodyTagOfTheHeaderFrameThenAnEmptyLine) {
    TTermList g;
    TEnvOpt opt;
    // Frame 1 gets a different colour so that a mix-up of the two frames would show in BGCOLOR.
    opt.FrameColor[0].Bgcolor = 0x0000FF;
    opt.FrameColor[1].Bgcolor = 0x00FF00;
    std::string page = Header(g, opt);
    EXPECT_TRUE(Contains(page, "</HEAD>\r\n\r\n<BODY BGCOLOR=\"#FF0000\" TEXT=\"#000000\" "
                               "LINK=\"#0000FF\" VLINK=\"#000080\">\r\n\r\n<TABLE"));
}

} // namespace
} // namespace qm
