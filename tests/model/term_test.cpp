/*
 * Checks a term on its own: the empty state it starts in, the edits of its Related text and the
 * exact comparison of two terms. Related is one string holding an entry per line. Lookups in it
 * fold letter case, while an edit that changes something rewrites the whole string with CR LF
 * after its entries.
 */
#include "model/term.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Term, NewTermIsEmptyAndUnlinked) {
    TTerm t;
    EXPECT_TRUE(t.Name.empty() && t.Reading.empty() && t.Spell.empty() && t.Explanation.empty() &&
                t.Related.empty());
    EXPECT_EQ(t.Prev(), nullptr);
    EXPECT_EQ(t.Next(), nullptr);
    EXPECT_EQ(t.Bin(), nullptr);
}

TEST(Term, RelatedListIgnoresLetterCase) {
    TTerm t("x", "");
    t.Related = "ABC\r\n";
    EXPECT_TRUE(t.HasRelated("abc"));
    t.AddRelated("abc");
    // The entry ABC already matches abc, so nothing is added and the first spelling stays.
    EXPECT_EQ(t.Related, "ABC\r\n");
    t.RemoveRelated("abc");
    EXPECT_EQ(t.Related, "");
    EXPECT_FALSE(t.HasRelated(""));
}

TEST(Term, RelatedEditsRewriteTheWrittenForm) {
    TTerm t("x", "");
    t.Related = "X";
    t.AddRelated("Y");
    EXPECT_EQ(t.Related, "X\r\nY\r\n");

    // Only the first match goes: of A, B, A the second A is left.
    t.Related = "A\r\nB\r\nA\r\n";
    t.RemoveRelated("a");
    EXPECT_EQ(t.Related, "B\r\nA\r\n");

    t.Related = "A\nB";
    t.RemoveRelated("Z"); // no such entry: nothing changes, not even the form
    EXPECT_EQ(t.Related, "A\nB");
    t.RemoveRelated("B");
    EXPECT_EQ(t.Related, "A\r\n");

    // Full-width capitals fold like ASCII ones.
    t.Related = test::S("ＡＢＣ") + "\r\n";
    EXPECT_TRUE(t.HasRelated(test::S("ａｂｃ")));
}

TEST(Term, AddRelatedGivesTheWrittenFormWhateverTheLineEnds) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Lone CR and lone LF count as line ends and blank entries are kept. "A\r\r\n" is A ended by
    // CR, then a blank line ended by CR LF, so N becomes the third entry.
    const Case cases[] = {
        {"", "N\r\n"},
        {"A\r\n", "A\r\nN\r\n"},
        {"A\r\n\r\n", "A\r\n\r\nN\r\n"},
        {"\r\n", "\r\nN\r\n"},
        {"A", "A\r\nN\r\n"},
        {"A\r", "A\r\nN\r\n"},
        {"A\n", "A\r\nN\r\n"},
        {"A\nB\r\n", "A\r\nB\r\nN\r\n"},
        {"A\rB\r\n", "A\r\nB\r\nN\r\n"},
        {"A\r\n\n", "A\r\n\r\nN\r\n"},
        {"A\r\r\n", "A\r\n\r\nN\r\n"},
    };
    for (const Case& c : cases) {
        TTerm t("x", "");
        t.Related = c.before;
        t.AddRelated("N");
        EXPECT_EQ(t.Related, c.after)
            << "before: " << testing::PrintToString(std::string(c.before));
    }
}

TEST(Term, EqualsComparesAllFiveTextsExactly) {
    TTerm a("n", "r", "s", "Explanation", "rel\r\n");
    TTerm b("n", "r", "s", "Explanation", "rel\r\n");
    TTerm c("n", "r", "s", "explanation", "rel\r\n");
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(&c));
    EXPECT_FALSE(a.Equals(nullptr));
}

} // namespace
} // namespace qm
