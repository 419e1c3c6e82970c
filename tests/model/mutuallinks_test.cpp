#include "model/currentglossary.h"
#include "model/termlist.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::AddTerm;

class MutualLinks : public ::testing::Test {
protected:
    TTermList list;
    CurrentGlossaryScope scope{list};
};

TEST_F(MutualLinks, CollectReferrers) {
    TTerm lonely("Lonely", "");
    lonely.CollectReferrers();
    EXPECT_EQ(lonely.Related, "");

    AddTerm(list, "B1", "", "New\r\n");
    AddTerm(list, "用語", "ようご", "new\r\n");
    AddTerm(list, "A1", "", "NEW\r\n");
    TTerm fresh("New", "");
    fresh.Related = "B1";
    fresh.CollectReferrers();
    // Referrers come bin by bin; B1 is held already, so it is not added again.
    EXPECT_EQ(fresh.Related, "B1\r\nA1\r\n" + test::S("用語") + "\r\n");
}

TEST_F(MutualLinks, UpdateMutualLinksSkipsUnknownAndCaseVariants) {
    TTerm* b = AddTerm(list, "B1");
    TTerm* a = AddTerm(list, "A1", "", "b1\r\nGhost\r\nB1\r\n");
    a->UpdateMutualLinks("", "");
    EXPECT_EQ(b->Related, "A1\r\n");
    b->Related.clear();
    a->Related = "b1\r\n";
    a->UpdateMutualLinks("", "");
    EXPECT_EQ(b->Related, "");
}

TEST_F(MutualLinks, RenameMovesLinks) {
    TTerm* b = AddTerm(list, "B1", "", "A1\r\n");
    TTerm* c = AddTerm(list, "C1");
    TTerm* a2 = AddTerm(list, "A2", "", "C1\r\n");
    a2->UpdateMutualLinks("A1", "B1\r\n");
    EXPECT_EQ(b->Related, "");
    EXPECT_EQ(c->Related, "A2\r\n");
}

TEST_F(MutualLinks, UnlinkFromRelated) {
    TTerm* a = AddTerm(list, "A1", "", "B1\r\n");
    TTerm* b = AddTerm(list, "B1", "", "A1\r\nC1\r\n");
    a->UnlinkFromRelated();
    EXPECT_EQ(b->Related, "C1\r\n");
}

TEST_F(MutualLinks, RelateAllOnlyAdds) {
    TTerm* a = AddTerm(list, "A1", "", "B1\r\nX\r\n");
    TTerm* b = AddTerm(list, "B1");
    TTerm* c = AddTerm(list, "C1", "", "Nobody\r\n");
    list.Modified = false;
    list.RelateAll();
    EXPECT_EQ(b->Related, "A1\r\n");
    EXPECT_EQ(a->Related, "B1\r\nX\r\n");
    EXPECT_EQ(c->Related, "Nobody\r\n");
    EXPECT_TRUE(list.Modified);

    TTermList empty;
    empty.RelateAll();
    EXPECT_TRUE(empty.Modified);
}

TEST_F(MutualLinks, RelateAllWithTermsListingThemselves) {
    TTerm* a = AddTerm(list, "A1", "", "A1\nB1");
    TTerm* b = AddTerm(list, "B1", "", "B1\r\n");
    list.RelateAll();
    EXPECT_EQ(a->Related, "A1\nB1"); // holds its own name already: untouched, form and all
    EXPECT_EQ(b->Related, "B1\r\nA1\r\n");
}

TEST(CurrentGlossary, IsRequiredForTheShortForms) {
    SetCurrentGlossary(nullptr);
    TTerm t("A", "");
    EXPECT_THROW(t.CollectReferrers(), std::logic_error);
}

} // namespace
} // namespace qm
