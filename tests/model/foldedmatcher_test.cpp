// The many-name matcher against FindFolded, one name at a time, on random
// names and texts over a small alphabet that makes names overlap, share
// prefixes and fall on the second byte of double-byte characters.
#include "model/foldedmatcher.h"
#include "model/searchfold.h"
#include "model/sjis.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <tuple>

namespace qm {
namespace {

using Match = std::tuple<uint32_t, size_t, size_t>; // name, begin byte, end byte

std::set<Match> Plain(const std::vector<std::string>& names, std::string_view text) {
    std::set<Match> found;
    for (uint32_t id = 0; id < names.size(); ++id) {
        if (names[id].empty())
            continue;
        for (size_t at = FindFolded(text, names[id]); at != std::string_view::npos;) {
            found.insert({id, at, at + names[id].size()});
            // The next character boundary after at.
            const size_t next = at + (IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1);
            at = next <= text.size() ? FindFolded(text, names[id], next) : std::string_view::npos;
        }
    }
    return found;
}

std::set<Match> Fast(const FoldedNameMatcher& m, std::string_view text) {
    std::set<Match> found;
    FoldedNameMatcher::Scratch scratch;
    m.Scan(text, scratch, [&](uint32_t name, size_t first, size_t end) {
        EXPECT_TRUE(found.insert({name, scratch.offsets[first], scratch.offsets[end]}).second)
            << "each occurrence once";
    });
    return found;
}

// Folded characters: ASCII letters, a byte that is also a second byte
// ("A" in ア 83 41, "a" in 82 61 …), kana, a kanji, a lone lead byte.
const std::vector<std::string>& Alphabet() {
    static const std::vector<std::string> chars = [] {
        std::vector<std::string> v = {"a", "b", "A", "@", "1", " "};
        for (const char* s : {"あ", "い", "ア", "ぁ", "ー", "漢", "字", "ソ", "表"})
            v.push_back(Sjis(s));
        return v;
    }();
    return chars;
}

std::string RandomText(std::mt19937& rng, size_t chars, bool loneLeadAtEnd) {
    const auto& alphabet = Alphabet();
    std::string s;
    for (size_t i = 0; i < chars; ++i)
        s += alphabet[rng() % alphabet.size()];
    if (loneLeadAtEnd)
        s += '\x83';
    return s;
}

TEST(FoldedNameMatcher, FindsWhatFindFoldedFinds) {
    std::mt19937 rng(20240615);
    for (size_t nameCount : {0u, 1u, 2u, 5u, 30u, 200u, 1500u}) {
        for (int round = 0; round < 6; ++round) {
            std::set<std::string> distinct;
            for (size_t i = 0; i < nameCount; ++i)
                distinct.insert(RandomText(rng, 1 + rng() % (round < 3 ? 3 : 7), rng() % 20 == 0));
            if (round == 5)
                distinct.insert(""); // never found
            const std::vector<std::string> names(distinct.begin(), distinct.end());
            std::vector<std::string_view> views(names.begin(), names.end());
            const FoldedNameMatcher matcher(views, 1 + static_cast<unsigned>(round % 3));
            for (int t = 0; t < 40; ++t) {
                const std::string text = RandomText(rng, rng() % 60, rng() % 10 == 0);
                const std::set<Match> plain = Plain(names, text);
                ASSERT_EQ(Fast(matcher, text), plain)
                    << nameCount << " names, round " << round << ", text " << t;
                // Only the occurrences that begin where a walk may start.
                FoldedNameMatcher::Scratch scratch;
                matcher.Decode(text, scratch);
                std::set<Match> masked, expected;
                matcher.ScanDecoded(
                    scratch,
                    [&](uint32_t name, size_t first, size_t end) {
                        masked.insert({name, scratch.offsets[first], scratch.offsets[end]});
                    },
                    [](size_t c) { return c % 3 != 1; });
                for (const Match& m : plain) {
                    const size_t c = static_cast<size_t>(
                        std::find(scratch.offsets.begin(), scratch.offsets.end(), std::get<1>(m)) -
                        scratch.offsets.begin());
                    if (c % 3 != 1)
                        expected.insert(m);
                }
                ASSERT_EQ(masked, expected) << nameCount << " names, round " << round;
            }
        }
    }
}

TEST(FoldedNameMatcher, ManyCharactersAndLongNames) {
    // More characters than the square of common pairs holds, so pairs of
    // rare characters go through the hash table; and names of many levels.
    std::mt19937 rng(7);
    std::vector<std::string> kanji;
    for (unsigned code = 0x889F; kanji.size() < 600; ++code)
        if ((code & 0xFF) >= 0x40 && (code & 0xFF) <= 0xFC && (code & 0xFF) != 0x7F)
            kanji.push_back({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
    auto word = [&](size_t chars) {
        std::string s;
        for (size_t i = 0; i < chars; ++i)
            s += kanji[rng() % (i % 3 == 0 ? kanji.size() : 20)];
        return s;
    };
    std::set<std::string> distinct;
    for (int i = 0; i < 3000; ++i)
        distinct.insert(word(2 + rng() % 4));
    const std::string longName = word(400);
    distinct.insert(longName);
    const std::vector<std::string> names(distinct.begin(), distinct.end());
    const std::vector<std::string_view> views(names.begin(), names.end());
    const FoldedNameMatcher matcher(views, 2);
    for (int t = 0; t < 200; ++t) {
        std::string text = word(rng() % 80);
        if (t % 10 == 0)
            text += longName + word(3);
        ASSERT_EQ(Fast(matcher, text), Plain(names, text)) << "text " << t;
    }
}

TEST(FoldedNameMatcher, ManyPairsOfCommonCharacters) {
    // Enough pairs that the common characters' pairs go into the square, and
    // rarer characters beside them that do not.
    std::mt19937 rng(11);
    std::vector<std::string> chars;
    for (unsigned code = 0x8940; chars.size() < 320; ++code)
        if ((code & 0xFF) != 0x7F && (code & 0xFF) <= 0xFC)
            chars.push_back({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
    auto word = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += chars[rng() % 4 == 0 ? rng() % chars.size() : rng() % 100];
        return s;
    };
    std::set<std::string> distinct;
    while (distinct.size() < 9000)
        distinct.insert(word(2 + rng() % 3));
    const std::vector<std::string> names(distinct.begin(), distinct.end());
    const std::vector<std::string_view> views(names.begin(), names.end());
    const FoldedNameMatcher matcher(views);
    ASSERT_GT(matcher.MemoryBytes(), 256u * 256u * 4u) << "the square is there";
    for (int t = 0; t < 60; ++t) {
        const std::string text = word(rng() % 120);
        ASSERT_EQ(Fast(matcher, text), Plain(names, text)) << "text " << t;
    }
}

TEST(FoldedNameMatcher, BuiltOnThreadsAsOnOne) {
    // Enough names that the trie is built in runs side by side; names are
    // told by ids of their own, and some names are prefixes of others. Half
    // of them of rarer characters, for more pairs of depth 2 than one share
    // of the threads' work holds.
    std::mt19937 rng(29);
    std::vector<std::string> kanji;
    for (unsigned code = 0x889F; kanji.size() < 700; ++code)
        if ((code & 0xFF) >= 0x40 && (code & 0xFF) <= 0xFC && (code & 0xFF) != 0x7F)
            kanji.push_back({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
    std::set<std::string> distinct;
    while (distinct.size() < 80000)
        distinct.insert(RandomText(rng, 1 + rng() % 8, rng() % 50 == 0));
    while (distinct.size() < 160000) {
        std::string name;
        for (size_t k = 0, n = 2 + rng() % 3; k < n; ++k)
            name += kanji[rng() % kanji.size()];
        distinct.insert(name);
    }
    const std::vector<std::string> names(distinct.begin(), distinct.end());
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<uint32_t> ids(names.size());
    for (size_t k = 0; k < ids.size(); ++k)
        ids[k] = static_cast<uint32_t>(ids.size() - 1 - k);
    const FoldedNameMatcher one(views, 1, ids), many(views, 6, ids);
    EXPECT_EQ(many.MemoryBytes(), one.MemoryBytes());
    for (int t = 0; t < 40; ++t) {
        std::string text = RandomText(rng, rng() % 80, rng() % 10 == 0);
        for (int k = 0; k < t % 4; ++k)
            text += names[rng() % names.size()] + kanji[rng() % kanji.size()];
        const std::set<Match> found = Fast(many, text);
        ASSERT_EQ(found, Fast(one, text)) << "text " << t;
        if (t < 3) {
            std::set<Match> plain;
            for (const auto& [name, begin, end] : Plain(names, text))
                plain.insert({ids[name], begin, end});
            ASSERT_EQ(found, plain) << "text " << t;
        }
    }
}

} // namespace
TEST(FoldedNameMatcher, StoppedWhileBuiltFindsNothing) {
    std::mt19937 rng(11);
    std::vector<std::string> names;
    for (int i = 0; i < 70000; ++i) // more than one step between looks at the flag
        names.push_back(RandomText(rng, 2 + rng() % 5, false));
    const std::vector<std::string_view> views(names.begin(), names.end());
    const std::atomic<bool> stop{true};
    const FoldedNameMatcher stopped(views, 2, {}, &stop);
    EXPECT_EQ(stopped.NameCount(), 0u);
    EXPECT_TRUE(Fast(stopped, names[0]).empty());
    const std::atomic<bool> go{false};
    const FoldedNameMatcher built(views, 2, {}, &go);
    EXPECT_EQ(built.NameCount(), names.size());
    EXPECT_FALSE(Fast(built, names[0]).empty());
}

} // namespace qm
