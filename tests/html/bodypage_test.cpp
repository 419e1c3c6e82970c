/*
 * Renders the body page, or a single section or entry of it, into a string and compares the markup
 * with exact text or searches it for fragments. Glossaries are built in memory term by term, and
 * options are varied to see which headings, reading lines and anchors result. Links between terms
 * get the closest look: the target of a link must equal the anchor written at the entry, whichever
 * way terms are numbered. For this the page's anchor table is held against the plain route through
 * FindByName and RelatedLinks.
 */
#include "html/bodypage.h"
#include "html/htmltext.h"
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

// The head is a short marker, so expected pages do not depend on the real one.
std::string BodyPage(const TTermList& g, const TEnvOpt& opt) {
    return Render([&](PageWriter& out) { WriteBodyPage(out, g, opt, "<HEAD/>\r\n"); });
}

// Renders one entry outside its page. The term must already be filed in g, as its bin supplies the
// anchor prefix. The number is taken as given and not worked out from the term's place, so 0 suits
// only the first entry of a bin. The anchor table is built anew on each call and so matches the
// glossary as it is then.
std::string Entry(const TTermList& g, const TTerm& term, const TEnvOpt& opt, int number = 0) {
    const AnchorTable anchors(g, opt);
    return Render([&](PageWriter& out) {
        WriteBodyEntry(out, term, g, opt, anchors, CategoryLabel(term.Bin()->Category(), 1),
                       number);
    });
}

// The raw pointer is taken before Add, which may empty the unique_ptr. It is returned only if the
// term was filed; the glossary then owns it, so it must not outlive g.
TTerm* Add(TTermList& g, std::string_view name, std::string_view reading = {},
           std::string_view spell = {}, std::string_view explanation = {},
           std::string_view related = {}) {
    auto term = test::MakeTerm(name, reading, spell, explanation, related);
    TTerm* raw = term.get();
    return g.Add(term) ? raw : nullptr;
}

TEST(BodyPage, FrameOfThePage) {
    TTermList g;
    TEnvOpt opt;
    // Without this an empty glossary would still get its category headings.
    opt.ShowNullLabel = false;
    opt.FrameColor[2].Link = 0x00FF00;
    EXPECT_EQ(Items(BodyPage(g, opt)),
              (std::vector<std::string>{"<HTML>", "<HEAD/>", "",
                                        "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" "
                                        "LINK=\"#00FF00\" VLINK=\"#000080\">",
                                        "</BODY>", "</HTML>"}));
}

TEST(BodyPage, EntryWithDefaultColours) {
    TTermList g;
    TTerm* apple = Add(g, "Apple", "", "", "line1\r\nline2");
    ASSERT_TRUE(apple);
    // Each explanation line ends in <BR>, and one more <BR> follows the last. The empty line
    // before </BLOCKQUOTE> is the place of the related links and stays when there are none.
    EXPECT_EQ(Entry(g, *apple, TEnvOpt()),
              "<FONT COLOR=\"#FF0000\" SIZE=\"+1\"><B><A NAME=\"A_LABEL0\">Apple</A></B></FONT>\r\n"
              "<BLOCKQUOTE>\r\n"
              "line1<BR>\r\nline2<BR>\r\n<BR>\r\n"
              "\r\n"
              "</BLOCKQUOTE>\r\n\r\n");
}

TEST(BodyPage, SectionHeadingThenAnEmptyLine) {
    TTermList g;
    ASSERT_TRUE(Add(g, "Apple"));
    TEnvOpt opt;
    // The lowest byte of a colour is red, so 0x563412 comes out as #123456.
    opt.FrameColor[2].Strong = 0x563412;
    const AnchorTable anchors(g, opt);
    EXPECT_EQ(
        Render([&](PageWriter& out) { WriteBodySection(out, g.Bin(1), g, opt, anchors); }),
        test::Lines(
            {"<HR>", "<FONT SIZE=\"+1\"><B><A NAME=\"A_LABEL\">[Ａ]</A></B></FONT>", "<P>", "",
             "<FONT COLOR=\"#123456\" SIZE=\"+1\"><B><A NAME=\"A_LABEL0\">Apple</A></B></FONT>",
             "<BLOCKQUOTE>", "", "</BLOCKQUOTE>", ""}));
}

// The spell comes before the reading, separated by a full-width colon that appears only when both
// are shown. If both are empty or switched off, the whole line goes, not just its contents.
TEST(BodyPage, ReadingLine) {
    const struct {
        const char* reading;
        const char* spell;
        bool notReading, notSpell;
        const char* line; // nullptr: none
    } cases[] = {
        {"あっぷる", "apple", false, false, "(apple：あっぷる)<BR>"},
        {"あっぷる", "apple", true, false, "(apple)<BR>"},
        {"あっぷる", "apple", false, true, "(あっぷる)<BR>"},
        {"あっぷる", "apple", true, true, nullptr},
        {"", "apple", false, false, "(apple)<BR>"},
        {"あっぷる", "", false, false, "(あっぷる)<BR>"},
        {"", "", false, false, nullptr},
    };
    for (const auto& c : cases) {
        TTermList g;
        TTerm* t = Add(g, "Apple", c.reading, c.spell);
        ASSERT_TRUE(t);
        TEnvOpt opt;
        opt.NotShowReading = c.notReading;
        opt.NotShowSpell = c.notSpell;
        // Item 0 is the entry's heading. The reading line, if there is one, is item 1; otherwise
        // <BLOCKQUOTE> moves up into its place.
        auto items = Items(Entry(g, *t, opt));
        if (c.line) {
            ASSERT_GE(items.size(), 2u);
            EXPECT_EQ(items[1], c.line);
        } else {
            EXPECT_EQ(items[1], "<BLOCKQUOTE>") << c.reading << c.spell;
        }
    }
}

// With empty categories shown, the 37 headings are one for numbers, 26 letters and 10 kana rows.
// AtoZ merges the first 27 into one, giving 1 + 10 = 11; AtoN merges the kana rows, giving 27 + 1
// = 28; both together give 2. A merged heading is written even when empty categories are hidden.
TEST(BodyPage, EmptyGlossaryHeadings) {
    TTermList g;
    const struct {
        bool showNull, atoZ, atoN;
        size_t headings;
        const char* present;
    } cases[] = {
        {true, false, false, 37, "<A NAME=\"NUM_LABEL\">[数]</A>"},
        {false, false, false, 0, nullptr},
        {false, true, false, 1, "<A NAME=\"NUM_LABEL\">[A-Z]</A>"},
        {false, false, true, 1, "<A NAME=\"AGYOU_LABEL\">[あ-ん]</A>"},
        {true, true, false, 11, "<A NAME=\"WAGYOU_LABEL\">[わ]</A>"},
        {true, false, true, 28, "<A NAME=\"Z_LABEL\">[Ｚ]</A>"},
        {true, true, true, 2, "[あ-ん]"},
    };
    for (const auto& c : cases) {
        TEnvOpt opt;
        opt.ShowNullLabel = c.showNull;
        opt.AtoZ = c.atoZ;
        opt.AtoN = c.atoN;
        std::string page = BodyPage(g, opt);
        EXPECT_EQ(CountOf(page, "<HR>"), c.headings) << c.showNull << c.atoZ << c.atoN;
        if (c.present) {
            EXPECT_TRUE(Contains(page, c.present)) << c.present;
        }
    }
}

// Merging changes only the headings. Anchors keep the prefix of their own bin and numbering starts
// again in each, so Apple is A_LABEL0 although two entries precede it.
TEST(BodyPage, GroupedLatinEntriesRunOnUnderOneHeading) {
    TTermList g;
    ASSERT_TRUE(Add(g, "1st"));
    ASSERT_TRUE(Add(g, "2nd"));
    ASSERT_TRUE(Add(g, "Apple"));
    TEnvOpt opt;
    opt.AtoZ = true;
    opt.ShowNullLabel = false;
    std::string page = BodyPage(g, opt);
    size_t heading = page.find("[A-Z]");
    size_t n0 = page.find("NAME=\"NUM_LABEL0\">1st");
    size_t n1 = page.find("NAME=\"NUM_LABEL1\">2nd");
    size_t a0 = page.find("NAME=\"A_LABEL0\">Apple");
    // Checking the last position is enough: npos is the largest size_t, so an earlier fragment
    // that is missing fails its own comparison below.
    ASSERT_NE(a0, std::string::npos);
    EXPECT_LT(heading, n0);
    EXPECT_LT(n0, n1);
    EXPECT_LT(n1, a0);
    EXPECT_EQ(CountOf(page, "<HR>"), 1u);
}

// Fruit names two registered terms and one, Banana, that the glossary lacks. Cherry shares its bin
// with two other terms, so its link depends on correct numbering.
TEST(BodyPage, RelatedLinksExampleMatchesGolden) {
    TTermList g;
    TTerm* apple = Add(g, "Apple");
    ASSERT_TRUE(Add(g, "Cat"));
    ASSERT_TRUE(Add(g, "Ceres"));
    ASSERT_TRUE(Add(g, "Cherry"));
    TTerm* fruit = Add(g, "Fruit", "", "", "", "Apple\r\nBanana\r\nCherry\r\n");
    ASSERT_TRUE(apple && fruit);
    TEnvOpt opt;
    EXPECT_EQ(RelatedLinks(*fruit, g, opt), test::Golden("related_links.txt"));
    // The page writer's own table gives the same line, as the item before "</BLOCKQUOTE>".
    EXPECT_TRUE(BodyPage(g, opt).find(test::Golden("related_links.txt") + "\r\n</BLOCKQUOTE>") !=
                std::string::npos);
}

// A name counts only when CR LF ends it. For "X\r\nrest" the separator after X is still written
// because text follows, but the unfinished name itself is dropped.
TEST(BodyPage, RelatedLinksEdgeCases) {
    TTermList g;
    ASSERT_TRUE(Add(g, "Apple"));
    const struct {
        const char* related;
        const char* line;
    } cases[] = {
        {"", ""},
        {"Apple", ""}, // no CR LF: no name
        {"X\r\nY\r\n", "→X、\r\nY"},
        {"Apple\r\n", "→<A HREF=\"#A_LABEL0\">Apple</A>"},
        {"apple\r\n", "→apple"}, // names are looked up byte for byte
        {"X\r\nrest", "→X、\r\n"},
    };
    for (const auto& c : cases) {
        // The term is never filed: RelatedLinks needs only its list of names and looks those up in
        // g.
        TTerm t("T", "", "", "", S(c.related));
        EXPECT_EQ(RelatedLinks(t, g, TEnvOpt()), S(c.line)) << c.related;
    }
}

// With SpellNameLabel on, a term with a spell is anchored by that spell and takes no number, so Qb
// is 0 and Qd is 1. Characters such as & and the space become underscores in the anchor. With the
// option off all four are counted and Qd becomes 3.
TEST(BodyPage, SpellNameLabelNumbersOnlyTermsWithoutSpell) {
    TTermList g;
    TTerm* a = Add(g, "Qa", "", "Q&A Guide");
    TTerm* b = Add(g, "Qb");
    TTerm* c = Add(g, "Qc", "", "Quiz");
    TTerm* d = Add(g, "Qd");
    TTerm* from = Add(g, "Z", "", "", "", "Qa\r\nQb\r\nQc\r\nQd\r\n");
    ASSERT_TRUE(a && b && c && d && from);
    TEnvOpt opt;
    opt.SpellNameLabel = true;
    std::string page = BodyPage(g, opt);
    for (const char* anchor : {"<A NAME=\"Q_A_Guide\">Qa", "<A NAME=\"Q_LABEL0\">Qb",
                               "<A NAME=\"Quiz\">Qc", "<A NAME=\"Q_LABEL1\">Qd"})
        EXPECT_TRUE(Contains(page, anchor)) << anchor;
    const std::string line =
        "→<A HREF=\"#Q_A_Guide\">Qa</A>、\r\n<A HREF=\"#Q_LABEL0\">Qb</A>、\r\n"
        "<A HREF=\"#Quiz\">Qc</A>、\r\n<A HREF=\"#Q_LABEL1\">Qd</A>";
    EXPECT_EQ(RelatedLinks(*from, g, opt), S(line));
    EXPECT_TRUE(Contains(page, line + "\r\n</BLOCKQUOTE>"));

    opt.SpellNameLabel = false;
    page = BodyPage(g, opt);
    EXPECT_TRUE(Contains(page, "<A NAME=\"Q_LABEL0\">Qa"));
    EXPECT_TRUE(Contains(page, "(Q&A Guide)<BR>"));
    EXPECT_TRUE(Contains(page, "<A HREF=\"#Q_LABEL3\">Qd</A>\r\n</BLOCKQUOTE>"));
}

// Compares the table with FindByName on the awkward names: duplicates within a bin and across
// bins, a kanji name filed under a letter, a full-width letter, and names that differ in case or
// are absent. Where several terms share a name, both must settle on the same one.
TEST(BodyPage, AnchorTableFindsWhatFindByNameFinds) {
    TTermList g;
    const char* spells[] = {"", "s-1", "", "", "s 2", "", "s3", ""};
    int i = 0;
    for (const char* spell : spells)
        ASSERT_TRUE(Add(g, "K" + std::to_string(i++), "", spell));
    ASSERT_TRUE(Add(g, "K2", "", "a(g)ain")); // a second K2: the first one counts
    ASSERT_TRUE(Add(g, "かき", "かき"));
    ASSERT_TRUE(Add(g, "柿", "かき"));
    ASSERT_TRUE(Add(g, "柿", "かき", "k.a-ki")); // same name, same bin
    ASSERT_TRUE(Add(g, "柿", "はし"));           // same name, a later kana bin
    ASSERT_TRUE(Add(g, "漢字", "a"));            // filed under Ａ, which FindByName never searches
    ASSERT_TRUE(Add(g, "Ａ組", "あぐみ"));       // a full-width letter: found in the kana bins
    const std::vector<std::string> names = {"K0",   "K1",   "K2", "K7", "かき", "柿",
                                            "漢字", "Ａ組", "K9", "k0", "",     "かきく"};
    for (bool spellLabel : {false, true}) {
        TEnvOpt opt;
        opt.SpellNameLabel = spellLabel;
        const AnchorTable anchors(g, opt);
        for (const auto& utf8 : names) {
            const std::string name = S(utf8);
            const TTerm* expected = g.FindByName(name);
            const auto found = anchors.Find(name);
            // An assertion and not an expectation, because found is dereferenced below whenever a
            // term was expected.
            ASSERT_EQ(found.has_value(), expected != nullptr) << utf8;
            if (!expected)
                continue;
            const TTermListBin& bin = *expected->Bin();
            EXPECT_EQ(found->category, bin.Category()) << utf8;
            // AnchorIndex passes over terms with a spell and gives -1 for them, while IndexOf
            // counts every term. With spell labels on, K0, K2 and K3 are thus 0, 1 and 2, and K1
            // is -1.
            EXPECT_EQ(found->number, spellLabel ? bin.AnchorIndex(expected) : bin.IndexOf(expected))
                << utf8;
            EXPECT_EQ(found->spellAnchor,
                      found->number == -1 ? MakeAnchorName(expected->Spell) : std::string())
                << utf8;
        }
    }
}

TEST(BodyPage, ManyRelatedLinksAgreeWithTheLiteralLookUps) {
    // Enough entries, with enough related names each, for the look-ahead to wrap around.
    TTermList g;
    for (int i = 0; i < 60; ++i) {
        std::string related;
        // The remainder by 70 reaches past the 60 terms, so some names have no entry. T0, for
        // example, lists T65 and T60, which must come out as plain text among the links.
        for (int k = 0; k < 11; ++k)
            related += "T" + std::to_string((i * 7 + k * 13) % 70) + "\r\n";
        ASSERT_TRUE(Add(g, "T" + std::to_string(i), "", i % 3 ? "" : "sp" + std::to_string(i), "",
                        related));
    }
    for (bool spellLabel : {false, true}) {
        TEnvOpt opt;
        opt.SpellNameLabel = spellLabel;
        const std::string page = BodyPage(g, opt);
        size_t at = 0;
        // Bin 1 is Ａ, so bin 20 is Ｔ, which holds all the terms here.
        for (TTerm* p = g.Bin(20).Head(); p; p = p->Next()) {
            const std::string line = RelatedLinks(*p, g, opt) + "\r\n</BLOCKQUOTE>";
            // The search resumes at the previous match, so a line that occurs only further up the
            // page fails.
            at = page.find(line, at);
            ASSERT_NE(at, std::string::npos) << p->Name;
        }
    }
}

// Names and explanations may carry HTML of their own, so the writer must not escape them. A name
// starting with < is filed with the numbers and symbols, hence NUM_LABEL0.
TEST(BodyPage, MarkupReachesThePageAsTyped) {
    TTermList g;
    TTerm* t = Add(g, "<i>x</i>", "", "", "a & <b>b</b>");
    ASSERT_TRUE(t);
    std::string page = BodyPage(g, TEnvOpt());
    EXPECT_TRUE(Contains(page, "<A NAME=\"NUM_LABEL0\"><i>x</i></A>"));
    EXPECT_TRUE(Contains(page, "a & <b>b</b><BR>\r\n<BR>\r\n"));
}

} // namespace
} // namespace qm
