/*
 * Checks the search's ranking in two ways: small glossaries with the expected order written out,
 * and random ones whose results must equal those of a plain scan. The small ones are filled
 * through Add, indexed once complete, and read through Found, which reduces hits to short strings
 * that show the order at a glance. Further tests take single parts by themselves, such as
 * whole-word matching, romanised spans and the place of a match in its field. The rest cover
 * stopping a search or a build, and building on a second thread.
 */
#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/searchindex.h"
#include "tests/model/searchreference.h"
#include "testutil.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <stop_token>
#include <thread>

namespace qm {
namespace {

using test::Random;
using test::RandomGlossary;
using test::RandomQuery;
using test::Reference;
using test::S;

// Where a term lands depends on how the glossary files it, not on the order of the calls. The
// related list holds one name per line, each ended by \r\n.
void Add(TTermList& g, std::string_view name, std::string_view reading, std::string_view spell = {},
         std::string_view explanation = {}, std::string_view related = {}) {
    auto term = test::MakeTerm(name, reading, spell, explanation, related);
    // An ASSERT in a helper leaves only the helper: a refused term marks the test as failed, but
    // the test goes on without it.
    ASSERT_TRUE(g.Add(term)) << name;
}

// "name:field" of each hit, best first.
std::vector<std::string> Found(const SearchIndex& index, std::string_view queryUtf8,
                               SearchOptions options = {}) {
    // Indexed by the value of SearchField, so the names must stand in the order of that enum.
    static const char* const kFields[] = {"name", "reading", "spell", "explanation", "related"};
    std::vector<std::string> out;
    // The query is dereferenced unchecked, so callers pass only text that converts. Binding the
    // loop to the hits member keeps the whole temporary result alive until the loop ends.
    for (const SearchHit& hit : index.Search(*SearchQuery::FromUtf8(queryUtf8), options).hits)
        out.push_back(Cp932ToUtf8(hit.term->Name) + ":" + kFields[static_cast<int>(hit.Field())]);
    return out;
}

class SearchRanking : public ::testing::Test {
protected:
    void SetUp() override {
        // In glossary order: bin B, then か, さ, は, ら.
        Add(g_, "Browser", "ぶらうざ", "", "", "");
        Add(g_, "カーソル", "かーそる", "", "ブラウザーの中の矢印", "");
        // Matches ブラウザ in two fields, explanation and related list, which shows that a term is
        // reported once, under its better field. Its related list also gives ブラウザ a count of one.
        Add(g_, "サーバー", "さーばー", "server", "ブラウザが話しかける相手", "ブラウザ\r\n");
        Add(g_, "ブラウザー拡張", "ぶらうざーかくちょう", "", "", "");
        Add(g_, "ウェブブラウザー", "うぇぶぶらうざー", "web browser", "", "");
        Add(g_, "ブラウザ", "ぶらうざ", "browser", "", "");
        Add(g_, "閲覧ソフト", "ぶらうざ", "", "", "");
        Add(g_, "ラウンジ", "らうんじ", "lounge", "", "");
        index_ = SearchIndex(g_);
    }
    // Declared before the index, so it is destroyed after it.
    TTermList g_;
    SearchIndex index_;
};

// ラウンジ is the one term that must not turn up. ブラウザ matches by its reading as well but is listed
// only for its name, the better rank.
TEST_F(SearchRanking, BestFirstThenGlossaryOrder) {
    EXPECT_EQ(Found(index_, "ブラウザー"),
              (std::vector<std::string>{
                  "ブラウザ:name",         // equals: the trailing ー is optional
                  "Browser:reading",       // the reading equals it, in bin B first
                  "閲覧ソフト:reading",    //   ... then in the は row
                  "ブラウザー拡張:name",   // begins with
                  "ウェブブラウザー:name", // contains
                  "カーソル:explanation",  // inside a word: ブラウザーの holds the ー
                  "サーバー:explanation",  //   ... ブラウザが only without it
              }));
}

// All three terms read ぶらうざ begin with "bura", so the related count decides first and puts ブラウザ
// ahead of Browser, although Browser comes earlier in the glossary.
TEST_F(SearchRanking, LatinQueriesMatchRomanisedReadings) {
    EXPECT_EQ(Found(index_, "bura"),
              (std::vector<std::string>{"ブラウザ:reading", // listed as related by サーバー
                                        "Browser:reading", "閲覧ソフト:reading",
                                        "ブラウザー拡張:reading", // sorted by reading in は
                                        "ウェブブラウザー:reading"}));
    // The first ー is spelled by repeating the vowel and the last is left out: さー is "saa", ばー is
    // "ba".
    EXPECT_EQ(Found(index_, "saaba"), (std::vector<std::string>{"サーバー:reading"}));
    // "tyo" is another spelling of ちょ, and the long う after it may go unwritten.
    EXPECT_EQ(Found(index_, "kakutyo"), (std::vector<std::string>{"ブラウザー拡張:reading"}));
    EXPECT_EQ(Found(index_, "SERVER"), (std::vector<std::string>{"サーバー:spell"}));
    // A name that begins with the query comes before a spelling that does, and "web browser",
    // which only contains it, comes last.
    EXPECT_EQ(Found(index_, "brow"), (std::vector<std::string>{"Browser:name", "ブラウザ:spell",
                                                               "ウェブブラウザー:spell"}));
}

// What a reader means first: the reading that is the query, a match that
// left no ー out, a whole word in the shortest explanation, the term that
// others refer to.
TEST(SearchRank, WhatTheReaderMeantFirst) {
    TTermList g;
    Add(g, "トウキョウトガリネズミ", "とうきょうとがりねずみ");
    Add(g, "東京", "とうきょう", "Tokyo", "東京、日本の首都");
    Add(g, "東京都", "とうきょうと", "", "", "東京\r\n");
    Add(g, "サークライン", "さーくらいん");
    Add(g, "桜", "さくら");
    Add(g, "さくらんぼ", "さくらんぼ");
    Add(g, "マイクロコンピューター", "まいくろこんぴゅーたー", "", "A microcomputer.");
    Add(g, "パソコン", "ぱそこん", "", "A personal computer; a computer for one person.");
    Add(g, "コンピューター", "こんぴゅーたー", "", "computer");
    Add(g, "電算機", "でんさんき", "", "Computer");
    Add(g, "大阪", "おおさか", "", "東京の次", "トウキョウトガリネズミ\r\n");
    const SearchIndex index(g);
    // An equal reading beats a name that merely begins with the query, that name beats a reading
    // that begins with it, and a match in a related list comes last.
    EXPECT_EQ(Found(index, "とうきょう"),
              (std::vector<std::string>{"東京:reading", "トウキョウトガリネズミ:name",
                                        "東京都:reading", "大阪:related"}));
    EXPECT_EQ(Found(index, "sakura"),
              (std::vector<std::string>{"桜:reading", "さくらんぼ:reading",
                                        "サークライン:reading"})); // its ー left out
    // The first two explanations are the word alone, the third holds it as a whole word in a
    // longer text, and "microcomputer" holds it only inside another word.
    EXPECT_EQ(Found(index, "Computer"),
              (std::vector<std::string>{"コンピューター:explanation", // as short: glossary order
                                        "電算機:explanation", "パソコン:explanation",
                                        "マイクロコンピューター:explanation"}));
    // In 東京's explanation the word is closed off by 、 and so is whole; in 大阪's it runs on into の
    // and counts as inside.
    EXPECT_EQ(Found(index, "東京", {.fields = FieldBit(SearchField::Explanation)}),
              (std::vector<std::string>{"東京:explanation", "大阪:explanation"}));
    // Listed as related by one term each, 東京都 by none: all begin with とう.
    EXPECT_EQ(Found(index, "とう", {.fields = FieldBit(SearchField::Reading)}),
              (std::vector<std::string>{"東京:reading", "トウキョウトガリネズミ:reading",
                                        "東京都:reading"}));
    const SearchResult r = index.Search(*SearchQuery::FromUtf8("sakura"));
    ASSERT_EQ(r.hits.size(), 3u);
    EXPECT_EQ(r.hits[0].rank, SearchRank::ReadingEquals);
    EXPECT_TRUE(r.hits[2].longVowel);
    EXPECT_FALSE(r.hits[1].longVowel);
    // The one reference comes from the related list of 東京都.
    EXPECT_EQ(index.Search(*SearchQuery::FromUtf8("東京")).hits[0].relatedBy, 1u);
}

TEST(SearchRank, WholeWords) {
    struct Case {
        const char* text;   // UTF-8, folded as the search folds it
        const char* needle; // the same
        FoldedWordMatch want;
    };
    // Punctuation, spaces and line ends close a word, while a kana or kanji next to a Japanese
    // needle does not. The two rows with 餌 show that the sides are not alike: "a" after a kanji is
    // whole, but a kanji after "a" is inside.
    const Case cases[] = {
        {"a computer.", "computer", FoldedWordMatch::Whole},
        {"microcomputer", "computer", FoldedWordMatch::Inside},
        {"computers", "computer", FoldedWordMatch::Inside},
        {"computers, computer", "computer", FoldedWordMatch::Whole}, // the second
        {"Ｃｏｍｐｕｔｅｒ（計算機）", "computer", FoldedWordMatch::Whole},
        {"x86-64", "x86", FoldedWordMatch::Whole},
        {"東京、日本の首都", "東京", FoldedWordMatch::Whole},
        {"首都 ; 東京 \r\n", "東京", FoldedWordMatch::Whole},
        {"東京都", "東京", FoldedWordMatch::Inside},
        {"日本の東京", "東京", FoldedWordMatch::Inside},
        {"東京/大阪", "大阪", FoldedWordMatch::Whole},
        {"C言語とは", "c言語", FoldedWordMatch::Inside},
        {"餌a", "a", FoldedWordMatch::Whole},   // 餌 ends in the byte of a: no letter
        {"a餌", "餌", FoldedWordMatch::Inside}, // ... nor does the needle
        {"abc", "xyz", FoldedWordMatch::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFoldedWord(SearchFold(S(c.text)), SearchFold(S(c.needle))), c.want)
            << c.text << " / " << c.needle;
}

// A query of one character is placed in an explanation without folding it:
// held against folding, on random texts, with the ー dropped and kept.
TEST(SearchRank, OneCharacterWordsWithoutFolding) {
    Random rng(0x0E1);
    // Each needle must fold to a single character, which the Exact assertion checks: ｶﾞ is two
    // half-width codes but folds to が alone.
    const char* const needles[] = {"a", "b", "1", "か", "ア", "字", "の", "、", ";", "ｶﾞ", "餌"};
    size_t whole = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string text =
            test::Pieces(rng, test::kTextPieces, std::size(test::kTextPieces), 8);
        const std::string needle = SearchFold(S(rng.Pick(needles)));
        const FoldedNeedleFilter filter(needle);
        ASSERT_TRUE(filter.Exact()) << needle;
        for (bool keep : {false, true}) {
            std::string folded;
            SearchFoldAppend(text, folded, keep);
            const FoldedWordMatch want = FindFoldedWord(folded, needle);
            // The filter gets the unfolded text and must itself allow for width, voicing marks and
            // ー, where the expected value comes from text folded beforehand.
            ASSERT_EQ(filter.ExactWordMatch(text, keep), want)
                << Cp932ToUtf8(text) << " / " << Cp932ToUtf8(needle) << (keep ? " kept" : "");
            whole += want == FoldedWordMatch::Whole;
        }
    }
    // Guards against a run in which both ways agree merely because hardly anything matched. The
    // 4000 rounds make 8000 comparisons.
    EXPECT_GT(whole, 200u);
}

TEST(SearchRank, RomanisationSpans) {
    struct Case {
        const char* reading;
        const char* query;
        RomajiSpan span;
        // When true, long vowels must be written out: さーくらいん then refuses "sakura" but takes
        // "sa-kura". When false they may be left out, so とうきょう takes "tokyo".
        bool spellLongVowels;
        bool want;
    };
    // For さーばー, "saaba" leaves the last ー unwritten, so it is whole only in the lenient mode;
    // "saabaa" spells both. "mat" stops partway through まっちゃ and so is not whole. ん may be written
    // m before b, as in "shimbun".
    const Case cases[] = {
        {"とうきょう", "tokyo", RomajiSpan::Whole, false, true},
        {"とうきょう", "toukyou", RomajiSpan::Whole, true, true},
        {"とうきょう", "toky", RomajiSpan::Whole, false, false},
        {"とうきょう", "toky", RomajiSpan::Prefix, false, true},
        {"とうきょうと", "tokyo", RomajiSpan::Whole, false, false},
        {"さーくらいん", "sakura", RomajiSpan::Prefix, false, true},
        {"さーくらいん", "sakura", RomajiSpan::Prefix, true, false},
        {"さーくらいん", "sa-kura", RomajiSpan::Prefix, true, true},
        {"さーばー", "saaba", RomajiSpan::Whole, false, true},
        {"さーばー", "saaba", RomajiSpan::Whole, true, false},
        {"さーばー", "saabaa", RomajiSpan::Whole, true, true},
        {"まっちゃ", "matcha", RomajiSpan::Whole, false, true},
        {"まっちゃ", "mat", RomajiSpan::Whole, false, false},
        {"しんぶん", "shimbun", RomajiSpan::Whole, false, true},
        {"くうき", "uki", RomajiSpan::Anywhere, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchRomajiSpan(RomajiUnitsOf(S(c.reading)), c.query, c.span, c.spellLongVowels),
                  c.want)
            << c.reading << " / " << c.query;
}

TEST_F(SearchRanking, FieldsLimitAndPrefixes) {
    SearchOptions related;
    related.fields = FieldBit(SearchField::Related);
    EXPECT_EQ(Found(index_, "ブラウザ", related), (std::vector<std::string>{"サーバー:related"}));

    // Drops ウェブブラウザー, whose name only contains the query, along with the explanation and related
    // matches.
    SearchOptions prefixes;
    prefixes.prefixesOnly = true;
    EXPECT_EQ(Found(index_, "ぶらうざ", prefixes),
              (std::vector<std::string>{"ブラウザ:name", "Browser:reading", "閲覧ソフト:reading",
                                        "ブラウザー拡張:name"}));

    // The limit cuts the list of hits alone; the total and the counts per rank still cover every
    // match. Here two hits are returned out of seven, all the terms but ラウンジ.
    SearchOptions two;
    two.limit = 2;
    const SearchResult r = index_.Search(*SearchQuery::FromUtf8("ブラウザ"), two);
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.total, 7u); // サーバー once, for its explanation, not again for its related list
    EXPECT_EQ(r.perRank[static_cast<int>(SearchRank::NameEquals)], 1u);
    // カーソル and サーバー: in both, the word runs on into more kana.
    EXPECT_EQ(r.perRank[static_cast<int>(SearchRank::ExplanationInside)], 2u);
    EXPECT_TRUE(r.complete);
}

// An empty query or an empty set of fields finds nothing, rather than everything. The emoji fails
// earlier, at conversion, and ぶらうぜ is one kana away from a reading that exists.
TEST_F(SearchRanking, NothingForAnEmptyOrImpossibleQuery) {
    EXPECT_TRUE(Found(index_, "").empty());
    EXPECT_FALSE(SearchQuery::FromUtf8("😀"));
    EXPECT_TRUE(Found(index_, "ぶらうぜ").empty());
    SearchOptions none;
    none.fields = 0;
    EXPECT_TRUE(Found(index_, "ぶらうざ", none).empty());
}

TEST_F(SearchRanking, StopsWhenAsked) {
    std::stop_source source;
    // Asked before the search starts, so the outcome does not depend on timing. The complete flag
    // is what tells a stopped search from one that found nothing.
    source.request_stop();
    const SearchResult r =
        index_.Search(*SearchQuery::FromUtf8("ぶらうざ"), {}, source.get_token());
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.hits.empty());
}

TEST_F(SearchRanking, LocatesTheMatchInTheField) {
    struct Case {
        const char* name;
        SearchField field;
        const char* query;
        const char* shown; // the source bytes the match covers, or nullptr
    };
    // The span covers source bytes, not folded ones. The query ブラウザー loses its last ー in folding
    // and so marks only ブラウザ, while "zaakaku" spells the ー inside the reading and the span
    // includes it.
    const Case cases[] = {
        {"カーソル", SearchField::Explanation, "ぶらうざ", "ブラウザ"}, // ブラウザーの: ー inside
        {"サーバー", SearchField::Explanation, "ブラウザー", "ブラウザ"},
        {"ブラウザー拡張", SearchField::Reading, "kakuchou", "かくちょう"},
        {"ブラウザー拡張", SearchField::Reading, "zaakaku", "ざーかく"},
        {"サーバー", SearchField::Spell, "RV", "rv"},
        {"サーバー", SearchField::Name, "ばー", "バー"},
        {"サーバー", SearchField::Name, "xyz", nullptr},
    };
    for (const auto& c : cases) {
        const TTerm* term = g_.FindAnywhere(S(c.name));
        ASSERT_TRUE(term) << c.name;
        const auto span = LocateMatch(*term, c.field, *SearchQuery::FromUtf8(c.query));
        if (!c.shown) {
            EXPECT_FALSE(span) << c.query;
            continue;
        }
        ASSERT_TRUE(span) << c.query;
        const std::string& text = FieldText(*term, c.field);
        // Offsets count CP932 bytes, so the piece is cut out first and converted afterwards.
        EXPECT_EQ(Cp932ToUtf8(text.substr(span->first, span->second - span->first)), c.shown)
            << c.query;
    }
}

TEST(SearchIndex, EmptyGlossary) {
    TTermList g;
    SearchIndex index(g);
    EXPECT_EQ(index.Size(), 0u);
    // A position past the last term gives null; in an empty index that is already position 0.
    EXPECT_EQ(index.TermAt(0), nullptr);
    EXPECT_TRUE(index.Search(SearchQuery::FromCp932("a")).hits.empty());
}

TEST(SearchIndex, AgreesWithAPlainScanOnRandomGlossaries) {
    Random rng(0x5EA4C4);
    const size_t sizes[] = {1, 2, 3, 7, 40, 300, 2500};
    // From one term per chunk up to a chunk larger than the biggest glossary of 2500 terms, so
    // results are compared both with many chunk borders and with none.
    const size_t chunkSizes[] = {1, 3, 64, 8192};
    size_t matched = 0, longVowels = 0, listedOften = 0;
    std::array<size_t, kSearchRankCount> seen{};
    for (size_t terms : sizes) {
        const auto glossary = RandomGlossary(rng, terms);
        for (size_t chunk : chunkSizes) {
            const SearchIndex index(*glossary, {chunk < 64 ? 1u : 4u, chunk});
            ASSERT_EQ(index.Size(), terms);
            // Seven sizes, four chunk sizes and twelve rounds make 336 queries.
            for (int round = 0; round < 12; ++round) {
                const SearchQuery q = RandomQuery(rng);
                SearchOptions o;
                o.threads = 1 + static_cast<unsigned>(rng.Below(4));
                // Two times in three all fields are searched. Otherwise the mask is random, and
                // the + 1 lets it reach the full set as well as 0, no field at all.
                o.fields = rng.Below(3) ? kAllSearchFields
                                        : static_cast<unsigned>(rng.Below(kAllSearchFields + 1));
                o.prefixesOnly = rng.Below(4) == 0;
                // Half the searches are unlimited, and the others keep 0 to 9 hits, so a limit of
                // 0 is tried too.
                o.limit = rng.Below(2) ? SIZE_MAX : rng.Below(10);
                const SearchResult got = index.Search(q, o);
                const SearchResult want = Reference(*glossary, q, o);
                // Compares the lists in order, so a tie settled differently fails even if the same
                // terms were found.
                ASSERT_EQ(got.hits, want.hits) << terms << " terms, chunks of " << chunk
                                               << ", query " << Cp932ToUtf8(q.folded);
                ASSERT_EQ(got.perRank, want.perRank);
                ASSERT_EQ(got.total, want.total);
                ASSERT_TRUE(got.complete);
                matched += got.total;
                for (const SearchHit& hit : got.hits) {
                    // The order number of a hit must lead back to the same term, as callers may
                    // store the number instead of the pointer.
                    ASSERT_EQ(index.TermAt(hit.order), hit.term);
                    ++seen[static_cast<size_t>(hit.rank)];
                    longVowels += hit.longVowel;
                    listedOften += hit.relatedBy > 1;
                }
            }
        }
    }
    // The queries did find things, at every rank and tie-break. The stream of
    // random choices differs between compilers (argument order), hence the margin.
    EXPECT_GT(matched, 5000u);
    // Without a minimum for each rank, a rank that the random queries never reach would go
    // untested unnoticed.
    for (size_t r = 0; r < kSearchRankCount; ++r)
        EXPECT_GT(seen[r], 20u) << "rank " << r;
    EXPECT_GT(longVowels, 100u);
    EXPECT_GT(listedOften, 100u);
}

TEST(SearchIndex, AStoppedBuildIsEmpty) {
    Random rng(7);
    const auto glossary = RandomGlossary(rng, 300);
    std::stop_source stop;
    stop.request_stop();
    // A stopped build must leave no half-filled index: with chunks of 16 the 300 terms span many
    // chunks, yet the size has to be 0.
    const SearchIndex index(*glossary, {1, 16}, stop.get_token());
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Search(SearchQuery::FromCp932("a")).total, 0u);
}

// A window builds the index on another thread while it goes on showing the
// glossary (filed out of order here, so its bins had positions to move).
TEST(SearchIndex, BuiltOnAnotherThreadWhileTheGlossaryIsRead) {
    Random rng(11);
    const auto glossary = RandomGlossary(rng, 3000);
    SearchIndex built;
    // The thread writes to built, so this thread must leave it alone until the join. built is
    // declared first and so outlives the thread, which also joins when it is destroyed.
    std::jthread builder([&] { built = SearchIndex(*glossary, {2, 64}); });
    size_t seen = 0;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < glossary->BinCount(); ++c) {
            const TTermListBin& bin = glossary->Bin(c);
            for (int p = 0; p < bin.Count(); p += 7)
                seen += static_cast<size_t>(bin.IndexOf(bin.At(p)) == p);
        }
    }
    builder.join();
    EXPECT_EQ(built.Size(), 3000u);
    EXPECT_GT(seen, 1000u);
}

} // namespace
} // namespace qm
