// The repairs of the link report, on the bytes of the saved glossary: the
// one entry changes, every other byte stays, line ends other than CR LF too.
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/linkrepair.h"
#include "model/relatededit.h"
#include "model/term.h"
#include "model/termlist.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::S;

// Builds small glossaries in memory, repairs one finding of a link report and compares the saved
// bytes with those of a glossary that had the expected text from the start. Glossary turns rows of
// Term into a TTermList with Modified cleared, so a later true value comes from the repair, and
// Named gets the held terms back as pointers. Findings point at terms of the glossary they were
// made from, so that glossary has to live as long as its report. The last test edits plain strings
// line by line, with no glossary.
struct Term {
    const char* name;
    const char* reading;
    const char* explanation;
    const char* related;
};

std::unique_ptr<TTermList> Glossary(const std::vector<Term>& terms) {
    auto g = std::make_unique<TTermList>();
    for (const Term& t : terms) {
        // The third argument, the spelling, stays empty in each row.
        auto term =
            std::make_unique<TTerm>(S(t.name), S(t.reading), "", S(t.explanation), S(t.related));
        // A function that returns a value can't use ASSERT_TRUE, so a refused row is reported and
        // the rest are still added.
        EXPECT_TRUE(g->Add(term));
    }
    // Cleared last, so that the tests can read Modified as the work of the repair alone.
    g->Modified = false;
    return g;
}

TTerm* Named(const TTermList& g, const char* name) {
    return g.FindAnywhere(S(name));
}

// Names are unique here, since the expected glossary is made by replacing the list of the row with
// a given name. Other tests lean on these exact lists too: Beta must list Gamma, and Gamma must
// list Beta in another case.
const std::vector<Term> kTerms = {
    {"Alpha", "", "", "Beta\nGhost\rSelf"},     // one-way to Beta, a dangling name
    {"Beta", "", "", "Gamma\nDelta"},           // lone LF, no line end at the last
    {"Gamma", "", "Beta and HTML", "beta\r\n"}, // mentions HTML
    {"Delta", "", "", "Delta\r\nbeta\n"},       // lists itself
    {"HTML", "", "", "ｻｰﾊﾞｰ\nGamma"},           // a near miss
    {"サーバー", "さーばー", "", ""},           {"JavaScript", "", "", ""},
    {"Web", "", "", "Javscript\r\nHTML"}, // a slip: a letter left out
};

TEST(LinkRepair, EachChangesOneEntryOfTheSavedFile) {
    struct Case {
        LinkFindingKind kind;
        const char* term;     // where the finding is
        const char* repaired; // whose list changes
        const char* after;    // that list afterwards
    } cases[] = {
        {LinkFindingKind::OneWay, "Alpha", "Beta", "Gamma\nDelta\r\nAlpha\r\n"},
        {LinkFindingKind::Dangling, "Alpha", "Alpha", "Beta\nSelf"},
        {LinkFindingKind::NearMiss, "HTML", "HTML", "サーバー\nGamma"},
        {LinkFindingKind::NearMiss, "Web", "Web", "JavaScript\r\nHTML"},
        {LinkFindingKind::Self, "Delta", "Delta", "beta\n"},
        {LinkFindingKind::UnlinkedMention, "Gamma", "Gamma", "beta\r\nHTML\r\n"},
    };
    // Each case starts from a fresh glossary, so no repair sees the result of an earlier one.
    for (const Case& c : cases) {
        auto g = Glossary(kTerms);
        const LinkReport report = MakeLinkReport(*g);
        const LinkFinding* finding = nullptr;
        // The first match counts: Alpha has two dangling names, Ghost as entry 1 and Self as entry
        // 2, and the expected list has lost Ghost only.
        for (const LinkFinding& f : report.findings)
            if (f.kind == c.kind && f.term == Named(*g, c.term) && !finding)
                finding = &f;
        ASSERT_TRUE(finding) << c.term;
        TTerm* repaired = Named(*g, c.repaired);
        // A copy, since the repair changes Related in place.
        const std::string before = repaired->Related;

        const auto change = RepairFinding(*g, *finding);
        ASSERT_TRUE(change) << c.term;
        EXPECT_EQ(change->term, repaired);
        EXPECT_EQ(change->before, before);
        EXPECT_EQ(change->after, S(c.after));
        EXPECT_TRUE(g->Modified);

        // The whole file is compared, so a change to any other term or line end fails too. For the
        // one-way link Beta's list ends without a line end, so it gains CR LF after Delta before
        // Alpha is added.
        std::vector<Term> expected = kTerms;
        for (Term& t : expected)
            if (std::string_view(t.name) == c.repaired)
                t.related = c.after;
        EXPECT_EQ(GlossaryFileBytes(*g), GlossaryFileBytes(*Glossary(expected))) << c.term;
    }
}

TEST(LinkRepair, NothingToDoChangesNothing) {
    auto g = Glossary(kTerms);
    const std::string bytes = GlossaryFileBytes(*g);
    TTerm* gamma = Named(*g, "Gamma");
    TTerm* beta = Named(*g, "Beta");
    EXPECT_FALSE(AddRelatedName(*g, *gamma, S("BETA"))); // held, in another case
    EXPECT_FALSE(AddRelatedName(*g, *gamma, "Two\r\nLines"));
    EXPECT_FALSE(AddReverseLink(*g, *gamma, *beta)); // Beta lists Gamma already
    // Entry 0 exists, but it holds another name, and no other entry is called Nowhere, so nothing
    // may be removed.
    EXPECT_FALSE(RemoveRelatedName(*g, *gamma, 0, "Nowhere"));
    // This term was never added to g, so its list isn't the glossary's to change.
    TTerm outside("Outside", "");
    EXPECT_FALSE(AddRelatedName(*g, outside, "Alpha"));
    EXPECT_FALSE(g->Modified);
    EXPECT_EQ(GlossaryFileBytes(*g), bytes);
}

TEST(LinkRepair, FindsTheEntryByItsNameWhenTheListMoved) {
    auto g = Glossary({{"Alpha", "", "", "Ghost\r\n"}});
    const LinkReport report = MakeLinkReport(*g);
    ASSERT_EQ(report.findings[0].kind, LinkFindingKind::Dangling);
    // Taken before the list changes. The finding carries entry number 0, which after the change is
    // the line New, while Ghost has moved to entry 1; only the name leads the repair to the right
    // line.
    const std::string told = FindingRelatedName(report.findings[0]);
    TTerm* alpha = Named(*g, "Alpha");
    alpha->Related = "New\r\nGhost\r\n"; // changed since the report
    ASSERT_TRUE(RepairFinding(*g, report.findings[0], told));
    EXPECT_EQ(alpha->Related, "New\r\n");
    EXPECT_FALSE(RepairFinding(*g, report.findings[0], told)); // gone now
}

TEST(LinkRepair, NearMissAlreadyListedIsRemoved) {
    // Putting the right name in place of ALPHA2 would list Alpha2 twice, so the wrong line goes
    // and the right one stays.
    auto g = Glossary({{"Alpha", "", "", "ALPHA2\r\nAlpha2\r\n"}, {"Alpha2", "", "", "Alpha\r\n"}});
    const LinkReport report = MakeLinkReport(*g);
    ASSERT_EQ(report.findings[0].kind, LinkFindingKind::NearMiss);
    ASSERT_TRUE(RepairFinding(*g, report.findings[0]));
    EXPECT_EQ(Named(*g, "Alpha")->Related, "Alpha2\r\n");
}

TEST(LinkRepair, HeldTermIsTheGlossarysOwn) {
    // Terms are told apart by address, not by name: three different terms called Alpha occur here,
    // and only the one in g is held by g.
    auto g = Glossary(kTerms);
    auto other = Glossary({{"Alpha", "", "", ""}});
    const TTerm unfiled(S("Alpha"), "", "", "", "");
    for (const TTerm* t : {Named(*g, "Alpha"), Named(*g, "サーバー"), Named(*g, "Web")})
        EXPECT_EQ(HeldTerm(*g, t), t) << t->Name;
    EXPECT_EQ(HeldTerm(*g, nullptr), nullptr);
    EXPECT_EQ(HeldTerm(*g, Named(*other, "Alpha")), nullptr);
    EXPECT_EQ(HeldTerm(*g, &unfiled), nullptr);
}

// A finding whose term the glossary no longer holds repairs nothing but a
// link made mutual, which only reads the lister's name.
TEST(LinkRepair, ATermOfAnotherGlossaryIsNotRepaired) {
    auto g = Glossary(kTerms);
    auto other = Glossary({{"Alpha", "", "", "Ghost"}});
    LinkFinding f;
    f.term = Named(*other, "Alpha");
    f.entry = 0;
    f.kind = LinkFindingKind::Dangling;
    EXPECT_FALSE(RepairFinding(*g, f));
    f.kind = LinkFindingKind::UnlinkedMention;
    f.target = Named(*g, "Web");
    EXPECT_FALSE(RepairFinding(*g, f));
    EXPECT_EQ(Named(*other, "Alpha")->Related, "Ghost");
    // The target is still Web from the step before. This repair appends the name of f.term to the
    // target's list, and the target does belong to g.
    f.kind = LinkFindingKind::OneWay;
    const auto change = RepairFinding(*g, f);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->term, Named(*g, "Web"));
    EXPECT_EQ(change->after, "Javscript\r\nHTML\r\nAlpha\r\n");
}

TEST(RelatedEdit, LineEndsKept) {
    struct Case {
        const char* text;
        char op; // a append, r replace, x remove
        size_t index;
        const char* result;
    } cases[] = {
        {"", 'a', 0, "N\r\n"},
        {"A", 'a', 0, "A\r\nN\r\n"},
        {"A\n", 'a', 0, "A\nN\r\n"},
        {"A\r", 'a', 0, "A\rN\r\n"},
        {"A\nB\rC", 'r', 1, "A\nN\rC"},
        {"A\nB\rC", 'r', 2, "A\nB\rN"},
        {"A\r\nB\nC", 'x', 0, "B\nC"},
        {"A\r\nB\nC", 'x', 2, "A\r\nB\n"},
        {"A\rB\n\n", 'x', 1, "A\n\n"}, // the empty entry after B stays an entry
        {"A\r\n\r\nB", 'x', 1, "A\r\nB"},
    };
    // An added line ends in CR LF and first closes an open last line. A replaced line keeps its
    // own end, or its lack of one, and a removed line takes its end with it, so the last line
    // removed from A, B, C leaves B with its LF.
    for (const Case& c : cases) {
        std::string result = c.op == 'a'   ? WithLineAppended(c.text, "N")
                             : c.op == 'r' ? WithLineReplaced(c.text, c.index, "N")
                                           : WithLineRemoved(c.text, c.index);
        EXPECT_EQ(result, c.result) << c.text << " " << c.op << c.index;
    }
    // CR LF counts as one line end, and a line end at the close of the text opens no further
    // entry.
    EXPECT_EQ(LineSpans("A\r\nB\nC\rD").size(), 4u);
    EXPECT_EQ(LineSpans("\r\n\r\n").size(), 2u);
}

} // namespace
} // namespace qm
