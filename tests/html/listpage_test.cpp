/*
 * Renders the list page, whose entries link into the body page, and checks its lines. ListPage
 * writes the whole page and Section a single category; both use a body path whose folder must not
 * appear in the links. A heading's NAME is the anchor that the header page's index row points at,
 * and its HREF leads to the same label in the body. Entry anchors are either a label with a number
 * or the term's spelling.
 */
#include "html/listpage.h"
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

// A stub stands in for the head block, so the expected pages need not repeat it.
std::string ListPage(const TTermList& g, const TEnvOpt& opt,
                     std::string_view body = "/site/glossary_body.html") {
    return Render([&](PageWriter& out) { WriteListPage(out, g, opt, "<HEAD/>\r\n", body); });
}

std::string Section(const TTermList& g, int category, const TEnvOpt& opt) {
    return Render([&](PageWriter& out) {
        WriteListSection(out, g.Bin(category), opt, "/site/glossary_body.html");
    });
}

TEST(ListPage, FrameOfThePage) {
    TTermList g;
    TEnvOpt opt;
    opt.ShowNullLabel = false;
    // Frame 1 supplies this page's colours; 0x0000FF has red in its low byte and is written
    // #FF0000.
    opt.FrameColor[1].Text = 0x0000FF;
    EXPECT_EQ(Items(ListPage(g, opt)),
              (std::vector<std::string>{"<HTML>", "<HEAD/>", "",
                                        "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#FF0000\" "
                                        "LINK=\"#0000FF\" VLINK=\"#000080\">",
                                        "<NOBR>", "</NOBR>", "</BODY>", "</HTML>"}));
}

TEST(ListPage, SectionHeadingAndEntries) {
    TTermList g;
    ASSERT_TRUE(AddTerm(g, "Apple"));
    ASSERT_TRUE(AddTerm(g, "Avocado"));
    // Category 1 is A. Entry numbers start at 0 within the section and are added straight to the
    // label.
    EXPECT_EQ(Section(g, 1, TEnvOpt()),
              test::Lines(
                  {"<HR>",
                   "<FONT SIZE=\"+1\"><B><A NAME=\"A_LABEL\" "
                   "HREF=\"glossary_body.html#A_LABEL\" TARGET=\"_body\">[Ａ]</A></B></FONT>",
                   "<P>", "<A HREF=\"glossary_body.html#A_LABEL0\" TARGET=\"_body\">Apple</A><BR>",
                   "<A HREF=\"glossary_body.html#A_LABEL1\" TARGET=\"_body\">Avocado</A><BR>"}));
}

TEST(ListPage, EmptyBins) {
    TTermList g;
    TEnvOpt opt;
    // Category 28 is the か row; an empty section is still a rule, a heading and a paragraph mark.
    EXPECT_EQ(Items(Section(g, 28, opt)).size(), 3u);
    std::string page = ListPage(g, opt);
    // One rule per category: numbers, 26 letters and 10 kana rows.
    EXPECT_EQ(CountOf(page, "<HR>"), 37u);
    EXPECT_TRUE(Contains(page, "[あ]</A></B></FONT>\r\n<P>\r\n<HR>\r\n"));
    opt.ShowNullLabel = false;
    EXPECT_EQ(Section(g, 28, opt), "");
    EXPECT_EQ(CountOf(ListPage(g, opt), "<HR>"), 0u);
}

TEST(ListPage, GroupHeadings) {
    TTermList g;
    // Terms go in out of order, but the page follows the category order.
    ASSERT_TRUE(AddTerm(g, "Banana"));
    ASSERT_TRUE(AddTerm(g, "3D"));
    ASSERT_TRUE(AddTerm(g, "Apple"));
    ASSERT_TRUE(AddTerm(g, "用語", "ようご"));
    TEnvOpt opt;
    opt.ShowNullLabel = false;
    // Grouping merges headings, not anchors. Numbers and letters share one heading under
    // NUM_LABEL, yet Apple still links to A_LABEL0, because the numbering starts again in each
    // category.
    opt.AtoZ = true;
    opt.AtoN = true;
    EXPECT_EQ(
        Items(ListPage(g, opt)),
        (std::vector<std::string>{
            "<HTML>", "<HEAD/>", "",
            "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#000080\">",
            "<NOBR>", "<HR>",
            "<FONT SIZE=\"+1\"><B><A NAME=\"NUM_LABEL\" HREF=\"glossary_body.html#NUM_LABEL\" "
            "TARGET=\"_body\">[A-Z]</A></B></FONT>",
            "<P>", "<A HREF=\"glossary_body.html#NUM_LABEL0\" TARGET=\"_body\">3D</A><BR>",
            "<A HREF=\"glossary_body.html#A_LABEL0\" TARGET=\"_body\">Apple</A><BR>",
            "<A HREF=\"glossary_body.html#B_LABEL0\" TARGET=\"_body\">Banana</A><BR>", "<HR>",
            "<FONT SIZE=\"+1\"><B><A NAME=\"AGYOU_LABEL\" HREF=\"glossary_body.html#AGYOU_LABEL\" "
            "TARGET=\"_body\">[あ-ん]</A></B></FONT>",
            "<P>", "<A HREF=\"glossary_body.html#YAGYOU_LABEL0\" TARGET=\"_body\">用語</A><BR>",
            "</NOBR>", "</BODY>", "</HTML>"}));
}

TEST(ListPage, SpellNameLabelAnchors) {
    TTermList g;
    ASSERT_TRUE(AddTerm(g, "Qa", "", "", "Q&A Guide"));
    ASSERT_TRUE(AddTerm(g, "Qb"));
    ASSERT_TRUE(AddTerm(g, "Qc", "", "", "Quiz"));
    ASSERT_TRUE(AddTerm(g, "Qd"));
    TEnvOpt opt;
    // Terms with a spelling use it as their anchor and do not advance the counter, so Qb is 0 and
    // Qd is 1. With the option off all four are counted and Qd becomes 3.
    opt.SpellNameLabel = true;
    auto items = Items(Section(g, 17, opt));
    // Three heading lines and four entries; the assertion stops the test before a short list is
    // indexed out of range.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[3], "<A HREF=\"glossary_body.html#Q_A_Guide\" TARGET=\"_body\">Qa</A><BR>");
    EXPECT_EQ(items[4], "<A HREF=\"glossary_body.html#Q_LABEL0\" TARGET=\"_body\">Qb</A><BR>");
    EXPECT_EQ(items[5], "<A HREF=\"glossary_body.html#Quiz\" TARGET=\"_body\">Qc</A><BR>");
    EXPECT_EQ(items[6], "<A HREF=\"glossary_body.html#Q_LABEL1\" TARGET=\"_body\">Qd</A><BR>");
    opt.SpellNameLabel = false;
    items = Items(Section(g, 17, opt));
    EXPECT_EQ(items[3], "<A HREF=\"glossary_body.html#Q_LABEL0\" TARGET=\"_body\">Qa</A><BR>");
    EXPECT_EQ(items[6], "<A HREF=\"glossary_body.html#Q_LABEL3\" TARGET=\"_body\">Qd</A><BR>");
}

TEST(ListPage, BodyPageWithoutExtensionAndNamesAsStored) {
    TTermList g;
    // A name that starts with a symbol falls into the number category, and its characters reach
    // the page unchanged. The body path has no extension here, and none is added to the links.
    ASSERT_TRUE(AddTerm(g, "<b>&"));
    TEnvOpt opt;
    opt.ShowNullLabel = false;
    std::string page = ListPage(g, opt, "/site/glossary_body");
    EXPECT_TRUE(
        Contains(page, "<A HREF=\"glossary_body#NUM_LABEL0\" TARGET=\"_body\"><b>&</A><BR>\r\n"));
    EXPECT_TRUE(Contains(page, "HREF=\"glossary_body#NUM_LABEL\""));
}

TEST(ListPage, EntryWriter) {
    auto term = test::MakeTerm("Apple", "", "x.y");
    EXPECT_EQ(Render([&](PageWriter& out) {
                  // An index of 0 or more is appended to the label; -1 drops the label and uses
                  // the spelling, with x.y cleaned to x_y.
                  WriteListEntry(out, *term, "g_body.html", "A_LABEL", 12);
                  WriteListEntry(out, *term, "g_body.html", "A_LABEL", -1);
              }),
              "<A HREF=\"g_body.html#A_LABEL12\" TARGET=\"_body\">Apple</A><BR>\r\n"
              "<A HREF=\"g_body.html#x_y\" TARGET=\"_body\">Apple</A><BR>\r\n");
}

} // namespace
} // namespace qm
