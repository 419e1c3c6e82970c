/*
 * Checks one bin of the glossary, a sorted list that owns its terms and can be walked by links or
 * reached by position. Insert places a term by a folded sort key and puts it after those with an
 * equal key. Positions, links and keys must agree after inserts and removals, which
 * ExpectConsistent verifies on large random data. The last test reads from several threads at
 * once, with no changes running meanwhile.
 */
#include "model/binaryio.h"
#include "model/parallel.h"
#include "model/term.h"
#include "model/termlistbin.h"
#include "testutil.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace qm {
namespace {

using test::MakeTerm;
using test::Names;
using test::S;

// Walks the links both ways and checks them against At and IndexOf.
void ExpectConsistent(const TTermListBin& bin) {
    int n = 0;
    TTerm* prev = nullptr;
    for (TTerm* p = bin.Head(); p; p = p->Next()) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(p->Prev(), prev);
        ASSERT_EQ(bin.At(n), p);
        ASSERT_EQ(bin.IndexOf(p), n);
        if (prev) {
            // Equal neighbours are allowed, since keys may repeat.
            ASSERT_LE(bin.SortKey(*prev), bin.SortKey(*p));
        }
        prev = p;
        ++n;
    }
    // In an empty bin prev is still null, and Tail must be null as well.
    ASSERT_EQ(bin.Tail(), prev);
    ASSERT_EQ(n, bin.Count());
}

TEST(TermListBin, InsertKeepsOrderStableForEqualKeys) {
    TTermListBin bin(1);
    bin.Insert(MakeTerm("apple"));
    bin.Insert(MakeTerm("APPLE"));
    // Both names fold to the same key, so the order of insertion decides.
    EXPECT_EQ(Names(bin), "apple,APPLE");
    bin.Insert(MakeTerm("Apricot"));
    EXPECT_EQ(Names(bin), "apple,APPLE,Apricot");
    bin.Insert(MakeTerm("Aa"));
    bin.Insert(MakeTerm("A"));
    EXPECT_EQ(Names(bin), "A,Aa,apple,APPLE,Apricot");
    ExpectConsistent(bin);
}

TEST(TermListBin, KanaBinsSortByFoldedReading) {
    TTermListBin bin(28);
    bin.Insert(MakeTerm("甲", "かい"));
    bin.Insert(MakeTerm("乙", "がい"));
    bin.Insert(MakeTerm("丙", "カイ"));
    // Katakana folds to hiragana, so カイ ties with かい and comes after it as the later insert. The
    // voiced がい sorts behind both.
    EXPECT_EQ(Names(bin), "甲,丙,乙");

    TTermListBin a(27);
    a.Insert(MakeTerm("一", "あい"));
    a.Insert(MakeTerm("二", "あ"));
    a.Insert(MakeTerm("三", "ヴ"));
    a.Insert(MakeTerm("四", "ぁ"));
    // The small ぁ comes before あ, あ before the longer あい, and ヴ last.
    EXPECT_EQ(Names(a), "四,二,一,三");

    TTermListBin k(28);
    k.Insert(MakeTerm("長", "かあ"));
    k.Insert(MakeTerm("短", "かー"));
    // The long vowel mark sorts before あ.
    EXPECT_EQ(Names(k), "短,長");
}

TEST(TermListBin, LatinKeysFoldFullWidthLetters) {
    TTermListBin bin(16);
    bin.Insert(MakeTerm("Pz"));
    bin.Insert(MakeTerm("PＡ")); // full-width Ａ folds to ａ, which sorts after ASCII
    bin.Insert(MakeTerm("pa"));
    EXPECT_EQ(Names(bin), "pa,Pz,PＡ");
}

TEST(TermListBin, PositionsAndMissingTerms) {
    TTermListBin bin(1);
    EXPECT_EQ(bin.At(0), nullptr);
    EXPECT_EQ(bin.Head(), nullptr);
    TStringList names{"stale"};
    bin.GetNames(names);
    EXPECT_TRUE(names.empty());
    bin.Insert(MakeTerm("a1"));
    bin.Insert(MakeTerm("a2"));
    EXPECT_EQ(bin.At(bin.Count()), nullptr);
    EXPECT_EQ(bin.At(-1), nullptr);

    TTermListBin other(1);
    other.Insert(MakeTerm("a3"));
    // A term that is not held gives Count, one past the last position, and not -1.
    EXPECT_EQ(bin.IndexOf(other.Head()), bin.Count());
    EXPECT_EQ(bin.IndexOf(nullptr), bin.Count());
    EXPECT_EQ(bin.FindByName("a2"), bin.At(1));
    EXPECT_EQ(bin.FindByName("A2"), nullptr);
}

TEST(TermListBin, RemoveTakesOnlyItsOwnTerms) {
    TTermListBin bin(1);
    bin.Insert(MakeTerm("a1"));
    bin.Insert(MakeTerm("a2"));
    bin.Insert(MakeTerm("a3"));
    auto stranger = MakeTerm("a2"); // equal texts, but not held
    EXPECT_FALSE(bin.Remove(stranger.get()));
    EXPECT_EQ(bin.Count(), 3);
    EXPECT_TRUE(bin.Remove(bin.At(1)));
    EXPECT_EQ(Names(bin), "a1,a3");
    // With a1 gone, a3 is head and tail at once, so the next call empties the bin.
    EXPECT_TRUE(bin.Remove(bin.Head()));
    EXPECT_TRUE(bin.Remove(bin.Tail()));
    EXPECT_EQ(bin.Count(), 0);
    EXPECT_EQ(bin.Head(), nullptr);
    EXPECT_EQ(bin.Tail(), nullptr);
}

TEST(TermListBin, AnchorIndexCountsTermsWithoutSpell) {
    TTermListBin bin(1);
    bin.Insert(MakeTerm("a1", "", "spell"));
    bin.Insert(MakeTerm("a2"));
    bin.Insert(MakeTerm("a3"));
    bin.Insert(MakeTerm("a4", "", "s4"));
    // A term with a spell has no anchor and gives -1. The others are numbered among themselves, so
    // a2 at position 1 gets 0 and a3 gets 1.
    EXPECT_EQ(bin.AnchorIndex(bin.At(0)), -1);
    EXPECT_EQ(bin.AnchorIndex(bin.At(1)), 0);
    EXPECT_EQ(bin.AnchorIndex(bin.At(2)), 1);
    auto stranger = MakeTerm("zz");
    EXPECT_EQ(bin.AnchorIndex(stranger.get()), -1);
}

TEST(TermListBin, NamesReferringAppends) {
    TTermListBin bin(1);
    bin.Insert(MakeTerm("a1", "", "", "", "X\r\n"));
    bin.Insert(MakeTerm("a2", "", "", "", "y\r\n"));
    bin.Insert(MakeTerm("a3", "", "", "", "x\r\nY\r\n"));
    TStringList names{"kept"};
    // The entry matches whatever its letter case, so X and x both count, and the names go behind
    // those already there.
    bin.NamesReferring("X", names);
    EXPECT_EQ(names, (TStringList{"kept", "a1", "a3"}));
}

TEST(TermListBin, ManyInsertsInRandomOrderStayConsistent) {
    TTermListBin bin(1);
    std::mt19937 rng(7);
    std::vector<int> keys(5000);
    // The keys 0 to 1599 occur three times and 1600 to 1699 twice.
    for (int i = 0; i < 5000; ++i)
        keys[static_cast<size_t>(i)] = i % 1700; // duplicates on purpose
    std::shuffle(keys.begin(), keys.end(), rng);
    int serial = 0;
    for (int k : keys) {
        char name[32];
        std::snprintf(name, sizeof name, "a%05d", k);
        // The serial number in the explanation records the order of insertion, which the check for
        // equal keys reads back.
        auto t = MakeTerm(name, "", "", std::to_string(serial++));
        bin.Insert(std::move(t));
    }
    ExpectConsistent(bin);
    // Equal keys keep the order of insertion.
    for (TTerm* p = bin.Head(); p && p->Next(); p = p->Next()) {
        if (p->Name == p->Next()->Name) {
            ASSERT_LT(std::stoi(p->Explanation), std::stoi(p->Next()->Explanation));
        }
    }
    // Remove every third term and check again.
    int i = 0;
    for (TTerm* p = bin.Head(); p;) {
        // Read before Remove, because p is no longer in the list afterwards.
        TTerm* next = p->Next();
        // Takes positions 0, 3, 6 and so on: 1667 of the 5000 terms, the head among them.
        if (i++ % 3 == 0)
            bin.Remove(p);
        p = next;
    }
    ExpectConsistent(bin);
    // The file gets the records in list order.
    StringSink written, expected;
    BinaryWriter toWritten(written), toExpected(expected);
    bin.WriteTo(toWritten);
    for (TTerm* p = bin.Head(); p; p = p->Next())
        p->WriteTo(toExpected);
    // Both writers are flushed before the sinks are compared, so no bytes are still waiting in a
    // writer.
    toWritten.Flush();
    toExpected.Flush();
    EXPECT_EQ(written.bytes, expected.bytes);
    bin.Clear();
    EXPECT_EQ(bin.Count(), 0);
    EXPECT_EQ(bin.Head(), nullptr);
}

TEST(TermListBin, PositionsReadOnSeveralThreadsRightAfterChanges) {
    // The const members only read, so readers need no priming (ThreadSanitizer
    // checks this in the tsan preset).
    TTermListBin bin(1);
    // 7919 shares no factor with 3000, so the names are all different. Without padding they sort
    // as text: a10 comes before a2.
    for (int i = 0; i < 3000; ++i)
        bin.Insert(MakeTerm("a" + std::to_string(i * 7919 % 3000)));
    bin.Remove(bin.At(1234));
    std::vector<const TTerm*> terms;
    for (const TTerm* p = bin.Head(); p; p = p->Next())
        terms.push_back(p);
    RunShares(4, [&](size_t k) {
        // Share k takes positions k, k + 4, k + 8 and so on, so neighbouring terms are read by
        // different shares and their reads overlap.
        for (size_t i = k; i < terms.size(); i += 4) {
            const int position = static_cast<int>(i);
            ASSERT_EQ(bin.At(position), terms[i]);
            ASSERT_EQ(bin.IndexOf(terms[i]), position);
            ASSERT_TRUE(i == 0 || bin.Precedes(terms[i - 1], terms[i]));
        }
    });
}

} // namespace
} // namespace qm
