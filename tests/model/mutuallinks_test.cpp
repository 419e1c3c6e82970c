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

namespace qm {
namespace {

// The reference: every bin in turn, every term in list order, as one would
// write it without regard to speed.
void RelateAllTermByTerm(TTermList& list) {
    for (int c = 0; c < list.BinCount(); ++c)
        list.Bin(c).RelateAll(list);
    list.Modified = true;
}

// Glossaries with every kind of trouble: shared names, names differing only
// in case, terms listing themselves, names no term bears, and double-byte
// names filed under a letter by a one-byte reading (which the name look-up
// cannot reach). With `most` above a dozen or so, lists grow long enough to be
// hashed, and some of them are not in the written form (a lone LF, a lone CR,
// no break after the last name) or name a term whose own name holds a break.
void Fill(TTermList& list, uint32_t seed, int terms, int pool, int most = 5) {
    uint32_t x = seed;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const bool breaks = most > 5 && seed % 3 == 0; // a name with a break: the one-by-one walk
    auto nameOf = [&](uint32_t k) {
        switch (k % 4) {
        case 0:
            return "N" + std::to_string(k % static_cast<uint32_t>(pool));
        case 1:
            return "n" + std::to_string(k % static_cast<uint32_t>(pool));
        case 2:
            return test::S("語") + std::to_string(k % static_cast<uint32_t>(pool));
        case 3:
            if (breaks && k % 64 == 3)
                return "Br\r\neak" + std::to_string(k % 3);
            [[fallthrough]];
        default:
            return "Ghost" + std::to_string(k % 7);
        }
    };
    for (int i = 0; i < terms; ++i) {
        uint32_t k = next();
        std::string name = nameOf(k / 4 * 4 + (breaks && k % 64 == 3 ? 3 : k % 3)); // no "Ghost"
        auto term =
            std::make_unique<TTerm>(name, k % 5 == 0 ? "a" : test::S("か") + std::to_string(k % 9));
        int related = static_cast<int>(next() % static_cast<uint32_t>(most));
        const char* ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
        const bool odd = most > 5 && next() % 7 == 0;
        for (int r = 0; r < related; ++r)
            term->Related += nameOf(next()) + ends[odd ? next() % 5 : 0];
        if (next() % 10 == 0)
            term->Related += name + "\r\n";
        if (next() % 13 == 0)
            term->Related += "loose"; // not in the written form
        list.Add(term);
    }
}

TEST(RelateAll, GivesWhatTheTermByTermWalkGives) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        TTermList fast, slow;
        int terms = 5 + static_cast<int>(seed % 60);
        Fill(fast, seed, terms, 1 + static_cast<int>(seed % 17));
        Fill(slow, seed, terms, 1 + static_cast<int>(seed % 17));
        // One thread, or up to four on however few terms.
        ThreadTuning tuning;
        tuning.Threads = seed % 5;
        tuning.RelateTermsPerThread = 1;
        fast.RelateAll(tuning);
        RelateAllTermByTerm(slow);
        for (int c = 0; c < 37; ++c) {
            for (TTerm *p = fast.Bin(c).Head(), *q = slow.Bin(c).Head(); p || q;
                 p = p->Next(), q = q->Next()) {
                ASSERT_TRUE(p && q);
                ASSERT_EQ(p->Name, q->Name);
                ASSERT_EQ(p->Related, q->Related) << "seed " << seed << ", " << p->Name;
            }
        }
    }
}

// Long lists, which are hashed: terms listing most of the others, and
// glossaries where everyone lists everyone.
TEST(RelateAll, LongListsGiveWhatTheTermByTermWalkGives) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        TTermList fast, slow;
        int terms = 5 + static_cast<int>(seed * 7 % 200);
        int pool = 1 + static_cast<int>(seed % 90);
        int most = 20 + static_cast<int>(seed % 4) * 60;
        Fill(fast, seed, terms, pool, most);
        Fill(slow, seed, terms, pool, most);
        ThreadTuning tuning;
        tuning.Threads = seed % 4;
        tuning.RelateTermsPerThread = 1;
        fast.RelateAll(tuning);
        RelateAllTermByTerm(slow);
        for (int c = 0; c < 37; ++c) {
            for (TTerm *p = fast.Bin(c).Head(), *q = slow.Bin(c).Head(); p || q;
                 p = p->Next(), q = q->Next()) {
                ASSERT_TRUE(p && q);
                ASSERT_EQ(p->Related, q->Related) << "seed " << seed << ", " << p->Name;
            }
        }
    }
}

TEST(RelateAll, EveryoneListingEveryoneGivesTheSame) {
    for (int terms : {2, 30, 150}) {
        TTermList fast, slow;
        for (TTermList* list : {&fast, &slow}) {
            std::string all;
            for (int i = 0; i < terms; ++i) // every third in capitals: found without regard to case
                all += (i % 3 == 0 ? "TERM" : "term") + std::to_string(i) + "\r\n";
            for (int i = 0; i < terms; ++i) {
                auto term = std::make_unique<TTerm>("term" + std::to_string(i), "", "", "",
                                                    i % 2 ? all : std::string());
                list->Add(term);
            }
        }
        fast.RelateAll();
        RelateAllTermByTerm(slow);
        for (int c = 0; c < 37; ++c)
            for (TTerm *p = fast.Bin(c).Head(), *q = slow.Bin(c).Head(); p && q;
                 p = p->Next(), q = q->Next())
                ASSERT_EQ(p->Related, q->Related) << terms << " " << p->Name;
        EXPECT_EQ(fast.Count(), terms);
    }
}

TEST(RelateAll, TellsItsProgressFromNoneToAll) {
    TTermList list;
    Fill(list, 5, 9000, 3000);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    list.RelateAll({}, [&](uint64_t done, uint64_t total) { calls.emplace_back(done, total); });
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(uint64_t{0}, uint64_t{9000}));
    EXPECT_EQ(calls.back(), std::make_pair(uint64_t{9000}, uint64_t{9000}));
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_LE(calls[i - 1].first, calls[i].first);
}

TEST(RelateAll, AWorkersFailureReachesTheCaller) {
    TTermList list;
    Fill(list, 7, 50, 10);
    test::WorkerFaultScope fault;
    EXPECT_THROW(list.RelateAll(test::TinyPieces(3)), std::bad_alloc);
}

TEST(RelateAll, LargeGlossaryOnSeveralThreadsGivesTheSame) {
    TTermList fast, slow;
    Fill(fast, 99, 160000, 40000);
    Fill(slow, 99, 160000, 40000);
    fast.RelateAll();
    RelateAllTermByTerm(slow);
    for (int c = 0; c < 37; ++c)
        for (TTerm *p = fast.Bin(c).Head(), *q = slow.Bin(c).Head(); p && q;
             p = p->Next(), q = q->Next())
            ASSERT_EQ(p->Related, q->Related) << p->Name;
}

} // namespace
} // namespace qm
