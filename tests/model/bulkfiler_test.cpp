#include "model/bulkfiler.h"
#include "model/termlist.h"
#include "testutil.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qm {
namespace {

using test::S;

// Terms whose keys collide all the time: Latin names that differ only in
// case, kana readings in hiragana and katakana, shared names, and now and
// then one of no category. Each carries its number in Explanation, so that
// terms of equal keys can be told apart.
std::vector<std::unique_ptr<TTerm>> CollidingTerms(uint32_t seed, int count, int from = 0) {
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char* latin[] = {"a", "A", "ab", "AB", "aB", "b", "B", "a b", "1", "~"};
    static const char* kana[] = {"か", "カ", "かー", "カー", "が", "かあ", "あ", "ア", "ヴ", "わ"};
    std::vector<std::unique_ptr<TTerm>> terms;
    for (int i = 0; i < count; ++i) {
        const uint32_t k = next();
        std::string name, reading;
        switch (k % 5) {
        case 0:
        case 1:
            name = latin[k / 5 % 10];
            break;
        case 2:
        case 3:
            name = S(k / 5 % 3 ? "語" : "同名");
            reading = S(kana[k / 15 % 10]);
            break;
        default:
            name = k / 5 % 4 ? S("字") : " no category";
            reading = k / 5 % 2 ? S("さ") : "s";
        }
        terms.push_back(std::make_unique<TTerm>(name, reading, "", std::to_string(from + i)));
    }
    return terms;
}

std::string Describe(const TTermListBin& bin) {
    std::string out;
    for (const TTerm* p = bin.Head(); p; p = p->Next())
        out += p->Explanation + ",";
    return out;
}

// Same terms in the same order everywhere, and the positions and name
// look-ups of both agree.
void ExpectSameGlossary(const TTermList& filed, const TTermList& added) {
    ASSERT_EQ(filed.Count(), added.Count());
    EXPECT_EQ(filed.Modified, added.Modified);
    for (int c = 0; c < CategoryCount; ++c) {
        const TTermListBin& a = filed.Bin(c);
        const TTermListBin& b = added.Bin(c);
        ASSERT_EQ(Describe(a), Describe(b)) << "bin " << c;
        ASSERT_EQ(a.Count(), b.Count());
        int i = 0;
        const TTerm* prev = nullptr;
        for (const TTerm* p = a.Head(); p; p = p->Next(), ++i) {
            ASSERT_EQ(p->Prev(), prev);
            ASSERT_EQ(a.At(i), p);
            ASSERT_EQ(a.IndexOf(p), i);
            ASSERT_EQ(p->Bin(), &a);
            const TTerm* byName = filed.FindByName(p->Name);
            const TTerm* expected = added.FindByName(p->Name);
            ASSERT_EQ(byName == nullptr, expected == nullptr);
            if (byName) {
                ASSERT_EQ(byName->Explanation, expected->Explanation);
            }
            ASSERT_EQ(filed.FindAnywhere(p->Name)->Explanation,
                      added.FindAnywhere(p->Name)->Explanation);
            prev = p;
        }
        ASSERT_EQ(a.Tail(), prev);
    }
}

// Files the terms by Add into one glossary and by the filer into the other.
void FileBothWays(TTermList& byFiler, TTermList& byAdd, uint32_t seed, int count, int from,
                  const ThreadTuning& tuning) {
    auto one = CollidingTerms(seed, count, from);
    auto two = CollidingTerms(seed, count, from);
    TBulkFiler filer(byFiler, tuning);
    for (size_t i = 0; i < one.size(); ++i) {
        const bool took = filer.Add(one[i]);
        ASSERT_EQ(took, byAdd.Add(two[i])) << i;
        ASSERT_EQ(took, one[i] == nullptr); // a refused term stays with the caller
    }
    filer.Finish();
    EXPECT_EQ(filer.Pending(), 0u);
}

TEST(BulkFiler, FilesExactlyAsAddOneByOne) {
    std::vector<int> sizes;
    for (int n = 0; n <= 120; ++n)
        sizes.push_back(n);
    for (int n : {255, 511, 512, 513, 1024, 1537, 4000})
        sizes.push_back(n);
    for (int n : sizes) {
        SCOPED_TRACE("terms " + std::to_string(n));
        const auto seed = static_cast<uint32_t>(n + 1);
        TTermList byFiler, byAdd;
        FileBothWays(byFiler, byAdd, seed, n, 0, test::TinyPieces(n % 4));
        ExpectSameGlossary(byFiler, byAdd);
    }
}

TEST(BulkFiler, AddsAfterTheTermsAlreadyHeld) {
    for (int held : {1, 7, 100, 600}) {
        SCOPED_TRACE("held " + std::to_string(held));
        TTermList byFiler, byAdd;
        for (auto& term : CollidingTerms(99, held))
            byAdd.Add(term);
        for (auto& term : CollidingTerms(99, held))
            byFiler.Add(term);
        FileBothWays(byFiler, byAdd, 5, 700, held, ThreadTuning{});
        ExpectSameGlossary(byFiler, byAdd);
        // The bins stay whole for the usual changes afterwards.
        for (int c : {1, 28, 30}) {
            TTerm* a = byFiler.Bin(c).At(byFiler.Bin(c).Count() / 2);
            TTerm* b = byAdd.Bin(c).At(byAdd.Bin(c).Count() / 2);
            if (a && b) {
                ASSERT_EQ(a->Explanation, b->Explanation);
                byFiler.Remove(a);
                byAdd.Remove(b);
            }
        }
        for (auto& term : CollidingTerms(7, 600, 10000))
            byFiler.Add(term);
        for (auto& term : CollidingTerms(7, 600, 10000))
            byAdd.Add(term);
        ExpectSameGlossary(byFiler, byAdd);
    }
}

TEST(BulkFiler, NothingFiledLeavesTheGlossaryAsItWas) {
    TTermList list;
    {
        TBulkFiler filer(list);
        filer.Finish();
        auto term = test::MakeTerm("Dropped before Finish");
        EXPECT_TRUE(filer.Add(term));
    } // the filer destroys what it was not asked to file
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Modified);
}

TEST(BulkFiler, AFailedSortChangesNothing) {
    TTermList list;
    test::AddTerm(list, "Kept");
    list.Modified = false;
    TBulkFiler filer(list, test::TinyPieces(4));
    for (auto& term : CollidingTerms(3, 200))
        filer.Add(term);
    {
        test::WorkerFaultScope fault;
        EXPECT_THROW(filer.Finish(), std::bad_alloc);
    }
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.Modified);
    EXPECT_NE(list.FindByName("Kept"), nullptr);
    filer.Finish(); // the terms are still the filer's, and file now
    EXPECT_GT(list.Count(), 100);
}

} // namespace
} // namespace qm
