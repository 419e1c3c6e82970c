/*
 * Checks the glossary as a whole: filing terms into bins by category, finding them by name,
 * removing them, and what Clear and Swap carry along. Add takes the term out of the caller's
 * unique_ptr only when it accepts it, so the tests keep raw pointers to recognise terms later.
 * Lookups compare names exactly and, among equal names, give the first one in bin order and then
 * in list order.
 */
#include "model/termlist.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::AddTerm;
using test::MakeTerm;
using test::S;

TEST(TermList, StartsWithDefaults) {
    TTermList list;
    EXPECT_EQ(list.BinCount(), 37);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Modified);
    EXPECT_EQ(list.HeaderWords, (std::array<int32_t, 3>{1, 1, 0}));
    EXPECT_EQ(list.Title, S("(無題)"));
    EXPECT_EQ(list.HtmlFile, "");
    EXPECT_TRUE(list.ShowEditor);
    EXPECT_TRUE(list.ReturnLink);
    EXPECT_EQ(list.Summary,
              S("（Quillmereの[ファイル(F) | "
                "プロパティ(P)]で用語集のタイトルや紹介文、編集者情報の設定が行えます。）"));
    for (int c = 0; c < 37; ++c)
        EXPECT_EQ(list.Bin(c).Category(), c);
}

TEST(TermList, AddRefusesTermsOfNoCategory) {
    TTermList list;
    // The name starts with a space and there is no reading, so no bin fits.
    auto term = MakeTerm(" space");
    EXPECT_FALSE(list.Add(term));
    ASSERT_NE(term, nullptr); // still the caller's
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Modified);

    auto good = MakeTerm("ABC");
    // Taken before Add, which leaves the unique_ptr null once the list owns the term.
    TTerm* raw = good.get();
    EXPECT_TRUE(list.Add(good));
    EXPECT_EQ(good, nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Modified);
    EXPECT_EQ(list.Bin(1).Head(), raw);
}

TEST(TermList, FindByNameLooksWhereTheNameClassifies) {
    TTermList list;
    TTerm* abc = AddTerm(list, "ABC");
    TTerm* kanji = AddTerm(list, "用語", "ようご");
    TTerm* byLetter = AddTerm(list, "漢字", "a"); // filed in bin 1 by its reading
    EXPECT_EQ(list.FindByName("ABC"), abc);
    EXPECT_EQ(list.FindByName("abc"), nullptr);
    EXPECT_EQ(list.FindByName(S("用語")), kanji);
    // The search by name does not reach the letter bin that the reading "a" chose; FindAnywhere
    // does.
    EXPECT_EQ(list.FindByName(S("漢字")), nullptr);
    EXPECT_EQ(list.FindAnywhere(S("漢字")), byLetter);
    EXPECT_EQ(list.FindAnywhere("nothing"), nullptr);
}

TEST(TermList, SharedNamesResolveToLowestCategoryThenListOrder) {
    TTermList list;
    AddTerm(list, "同名", "わ");                   // bin 36
    TTerm* second = AddTerm(list, "同名", "かき"); // bin 28, after the next one
    TTerm* first = AddTerm(list, "同名", "かあ");  // bin 28, sorts first
    EXPECT_EQ(list.FindByName(S("同名")), first);
    EXPECT_EQ(list.FindAnywhere(S("同名")), first);
    list.Remove(first);
    EXPECT_EQ(list.FindByName(S("同名")), second);
    // The reading z files this one in a letter bin, ahead of the kana bins. FindAnywhere now gives
    // it, while FindByName still answers from bin 28.
    TTerm* latin = AddTerm(list, "同名", "z");
    EXPECT_EQ(list.FindAnywhere(S("同名")), latin);
    EXPECT_EQ(list.FindByName(S("同名")), second);
}

TEST(TermList, ManySharedNamesResolveToTheFirstInListOrder) {
    // Enough terms that they spread over several blocks of the bin.
    TTermList list;
    // 1237 shares no factor with 3000, so the numbers 0 to 2999 come up once each but scattered:
    // 0, 1237, 2474, 711 and so on.
    std::vector<int> order(3000);
    for (int i = 0; i < 3000; ++i)
        order[static_cast<size_t>(i)] = (i * 1237) % 3000;
    for (int k : order) {
        char reading[16];
        // Padding to four digits makes text order equal number order, so 0000 is the head and 0001
        // follows it.
        std::snprintf(reading, sizeof reading, "%04d", k);
        auto term = std::make_unique<TTerm>(S("同名"), S("か") + reading);
        list.Add(term);
    }
    TTerm* first = list.FindByName(S("同名"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, list.Bin(28).Head());
    list.Remove(first);
    EXPECT_EQ(list.FindAnywhere(S("同名")), list.Bin(28).Head());
    EXPECT_EQ(list.FindAnywhere(S("同名"))->Reading, S("か") + "0001");
}

TEST(TermList, GetAllNamesRunsBinByBin) {
    TTermList list;
    AddTerm(list, "用語", "ようご");
    AddTerm(list, "Beta");
    AddTerm(list, "Alpha");
    // The old entry shows that GetAllNames replaces the contents instead of appending.
    TStringList names{"stale"};
    list.GetAllNames(names);
    EXPECT_EQ(names, (TStringList{"Alpha", "Beta", S("用語")}));
}

TEST(TermList, ClearKeepsPropertiesAndFlags) {
    TTermList list;
    list.Title = "T";
    list.HeaderWords = {2, 5, 7};
    AddTerm(list, "A1");
    // AddTerm has set the flag; resetting it shows that Clear leaves it alone.
    list.Modified = false;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Title, "T");
    EXPECT_EQ(list.HeaderWords, (std::array<int32_t, 3>{2, 5, 7}));
    EXPECT_FALSE(list.Modified);
    EXPECT_EQ(list.FindAnywhere("A1"), nullptr);
    // Clear empties the bins but keeps them; FreeBins drops the bins too, so the count falls from
    // 37 to 0.
    list.FreeBins();
    EXPECT_EQ(list.BinCount(), 0);
}

TEST(TermList, RemoveOnlyTakesHeldTerms) {
    TTermList list;
    TTerm* a = AddTerm(list, "A1");
    TTermList other;
    // Same name, other list: Remove must go by the term itself, not by its text.
    TTerm* b = AddTerm(other, "A1");
    list.Modified = false;
    EXPECT_FALSE(list.Remove(b));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Modified);
    EXPECT_EQ(list.FindByName("A1"), nullptr);
    EXPECT_EQ(other.FindByName("A1"), b);
}

TEST(TermList, SwapMovesEverything) {
    TTermList a, b;
    AddTerm(a, "Alpha");
    b.Title = "B";
    a.Swap(b);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(a.Title, "B");
    ASSERT_NE(b.FindByName("Alpha"), nullptr);
    // Holding and removing must work through the new owner, so the swap has to carry along
    // whatever ties a term to its list.
    EXPECT_TRUE(b.Holds(b.FindByName("Alpha")));
    EXPECT_TRUE(b.Remove(b.FindByName("Alpha")));
    EXPECT_EQ(b.Count(), 0);
}

} // namespace
} // namespace qm
