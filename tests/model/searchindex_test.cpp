/*
 * Checks the search index from two sides: a small handmade glossary with the exact hits and their
 * order written out, and random glossaries whose results must equal those of a plain scan. The
 * handmade part goes through Found, which turns each hit into a "name:field" string, so that one
 * list comparison covers term, field and order at once. The random part compares hits, counts per
 * rank and total with Reference under varying options. The remaining tests cover locating a match
 * in its field, stopping a build or a search, and building on one thread while another reads the
 * glossary.
 */
#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/searchindex.h"
#include "tests/model/searchreference.h"
#include "testutil.h"

#include <algorithm>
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

// A failing ASSERT leaves only this helper; the calling test goes on, though marked as failed.
void Add(TTermList& g, std::string_view name, std::string_view reading, std::string_view spell = {},
         std::string_view explanation = {}, std::string_view related = {}) {
    auto term = test::MakeTerm(name, reading, spell, explanation, related);
    ASSERT_TRUE(g.Add(term)) << name;
}

// "name:field" of each hit, best first.
std::vector<std::string> Found(const SearchIndex& index, std::string_view queryUtf8,
                               SearchOptions options = {}) {
    // Indexed by the number of the hit's field, so the order must follow SearchField.
    static const char* const kFields[] = {"name", "reading", "spell", "explanation", "related"};
    std::vector<std::string> out;
    // The query is dereferenced unchecked: pass only text that converts to CP932.
    for (const SearchHit& hit : index.Search(*SearchQuery::FromUtf8(queryUtf8), options).hits)
        out.push_back(Cp932ToUtf8(hit.term->Name) + ":" + kFields[static_cast<int>(hit.Field())]);
    return out;
}

// Eight terms that hold the same word in different fields, and ラウンジ, which the queries for that
// word must leave out. Adding a term here can change the expected lists and counts of several
// tests.
class SearchRanking : public ::testing::Test {
protected:
    void SetUp() override {
        // In glossary order: bin B, then か, さ, は, ら.
        Add(g_, "Browser", "ぶらうざ", "", "", "");
        Add(g_, "カーソル", "かーそる", "", "ブラウザーの中の矢印", "");
        // The word is in both the explanation and the related list. The term must still be one
        // hit, ranked by the explanation, and come up as related only when the other fields are
        // switched off.
        Add(g_, "サーバー", "さーばー", "server", "ブラウザが話しかける相手", "ブラウザ\r\n");
        Add(g_, "ブラウザー拡張", "ぶらうざーかくちょう", "", "", "");
        Add(g_, "ウェブブラウザー", "うぇぶぶらうざー", "web browser", "", "");
        Add(g_, "ブラウザ", "ぶらうざ", "browser", "", "");
        Add(g_, "閲覧ソフト", "ぶらうざ", "", "", "");
        Add(g_, "ラウンジ", "らうんじ", "lounge", "", "");
        // Built after the last Add, so that it covers all eight terms.
        index_ = SearchIndex(g_);
    }
    TTermList g_;
    SearchIndex index_;
};

// The query folds to ぶらうざ, so it equals the name ブラウザ although it was typed with the long mark.
TEST_F(SearchRanking, BestFirstThenGlossaryOrder) {
    EXPECT_EQ(Found(index_, "ブラウザー"),
              (std::vector<std::string>{
                  "ブラウザ:name",         // equals: the trailing ー is optional
                  "ブラウザー拡張:name",   // begins with
                  "Browser:reading",       // the reading begins with it, in bin B first
                  "閲覧ソフト:reading",    //   ... then in the は row
                  "ウェブブラウザー:name", // contains
                  "カーソル:explanation",  // explanations, in glossary order
                  "サーバー:explanation",
              }));
}

TEST_F(SearchRanking, LatinQueriesMatchRomanisedReadings) {
    EXPECT_EQ(Found(index_, "bura"),
              (std::vector<std::string>{"Browser:reading", "ブラウザ:reading", "閲覧ソフト:reading",
                                        "ブラウザー拡張:reading", // sorted by reading in は
                                        "ウェブブラウザー:reading"}));
    // The long mark is typed as a repeated vowel: さーば is saaba.
    EXPECT_EQ(Found(index_, "saaba"), (std::vector<std::string>{"サーバー:reading"}));
    // This one matches inside the reading: かくちょ out of ぶらうざーかくちょう, with tyo as a spelling of ちょ.
    EXPECT_EQ(Found(index_, "kakutyo"), (std::vector<std::string>{"ブラウザー拡張:reading"}));
    EXPECT_EQ(Found(index_, "SERVER"), (std::vector<std::string>{"サーバー:spell"}));
    // The name beats the spell field; the two spell hits then keep glossary order, う before ぶ,
    // though one has the word at its start and the other inside.
    EXPECT_EQ(
        Found(index_, "brow"),
        (std::vector<std::string>{"Browser:name", "ウェブブラウザー:spell", "ブラウザ:spell"}));
}

TEST_F(SearchRanking, FieldsLimitAndPrefixes) {
    SearchOptions related;
    related.fields = FieldBit(SearchField::Related);
    EXPECT_EQ(Found(index_, "ブラウザ", related), (std::vector<std::string>{"サーバー:related"}));

    SearchOptions prefixes;
    // Leaves the three best ranks, so ウェブブラウザー and the two explanations drop out.
    prefixes.prefixesOnly = true;
    EXPECT_EQ(Found(index_, "ぶらうざ", prefixes),
              (std::vector<std::string>{"ブラウザ:name", "ブラウザー拡張:name", "Browser:reading",
                                        "閲覧ソフト:reading"}));

    // The limit cuts the list of hits but not the counts: 1 equal name, 1 name prefix, 2 readings,
    // 1 name containing it and 2 explanations make 7.
    SearchOptions two;
    two.limit = 2;
    const SearchResult r = index_.Search(*SearchQuery::FromUtf8("ブラウザ"), two);
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.total, 7u); // サーバー once, for its explanation, not again for its related list
    EXPECT_EQ(r.perRank[static_cast<int>(SearchRank::NameEquals)], 1u);
    EXPECT_EQ(r.perRank[static_cast<int>(SearchRank::Explanation)], 2u);
    EXPECT_TRUE(r.complete);
}

// A query that can't be converted gives no SearchQuery at all, while an empty one is valid and
// finds nothing.
TEST_F(SearchRanking, NothingForAnEmptyOrImpossibleQuery) {
    EXPECT_TRUE(Found(index_, "").empty());
    EXPECT_FALSE(SearchQuery::FromUtf8("😀"));
    EXPECT_TRUE(Found(index_, "ぶらうぜ").empty());
    SearchOptions none;
    none.fields = 0;
    EXPECT_TRUE(Found(index_, "ぶらうざ", none).empty());
}

// The stop is requested before the search starts, so the outcome doesn't depend on timing. An
// empty result with complete unset must not be read as "no matches".
TEST_F(SearchRanking, StopsWhenAsked) {
    std::stop_source source;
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
    // A long mark belongs to the span when folding dropped it at a word's end, as in バー, or when
    // the romaji spells it, as in zaakaku. In ブラウザーの it stays in the folded text behind the match,
    // so the span ends before it.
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
        // The span holds begin and end as byte offsets into the CP932 field, not begin and length.
        const std::string& text = FieldText(*term, c.field);
        EXPECT_EQ(Cp932ToUtf8(text.substr(span->first, span->second - span->first)), c.shown)
            << c.query;
    }
}

TEST(SearchIndex, EmptyGlossary) {
    TTermList g;
    SearchIndex index(g);
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.TermAt(0), nullptr);
    EXPECT_TRUE(index.Search(SearchQuery::FromCp932("a")).hits.empty());
}

// Chunks range from one term each to 8192, more than the largest glossary has, so matches fall on
// both sides of chunk borders and also into a single chunk.
TEST(SearchIndex, AgreesWithAPlainScanOnRandomGlossaries) {
    Random rng(0x5EA4C4);
    const size_t sizes[] = {1, 2, 3, 7, 40, 300, 2500};
    const size_t chunkSizes[] = {1, 3, 64, 8192};
    size_t matched = 0;
    for (size_t terms : sizes) {
        const auto glossary = RandomGlossary(rng, terms);
        for (size_t chunk : chunkSizes) {
            const SearchIndex index(*glossary, {chunk < 64 ? 1u : 4u, chunk});
            ASSERT_EQ(index.Size(), terms);
            for (int round = 0; round < 12; ++round) {
                const SearchQuery q = RandomQuery(rng);
                SearchOptions o;
                o.threads = 1 + static_cast<unsigned>(rng.Below(4));
                // Two rounds in three search all fields; the others take any mask, 0 included,
                // which must find nothing.
                o.fields = rng.Below(3) ? kAllSearchFields
                                        : static_cast<unsigned>(rng.Below(kAllSearchFields + 1));
                o.prefixesOnly = rng.Below(4) == 0;
                // Half the limits are 0 to 9. Even with 0 the total and the counts per rank must
                // be right.
                o.limit = rng.Below(2) ? SIZE_MAX : rng.Below(10);
                const SearchResult got = index.Search(q, o);
                const SearchResult want = Reference(*glossary, q, o);
                ASSERT_EQ(got.hits, want.hits) << terms << " terms, chunks of " << chunk
                                               << ", query " << Cp932ToUtf8(q.folded);
                ASSERT_EQ(got.perRank, want.perRank);
                ASSERT_EQ(got.total, want.total);
                ASSERT_TRUE(got.complete);
                matched += got.total;
                // A hit's order is its term's position in the index, so it must lead back to the
                // same term.
                for (const SearchHit& hit : got.hits)
                    ASSERT_EQ(index.TermAt(hit.order), hit.term);
            }
        }
    }
    // Without this the comparison could pass on empty results alone.
    EXPECT_GT(matched, 10000u); // the queries did find things
}

// A build stopped beforehand must leave an index that can be searched and finds nothing, not one
// holding part of the terms.
TEST(SearchIndex, AStoppedBuildIsEmpty) {
    Random rng(7);
    const auto glossary = RandomGlossary(rng, 300);
    std::stop_source stop;
    stop.request_stop();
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
    std::jthread builder([&] { built = SearchIndex(*glossary, {2, 64}); });
    size_t seen = 0;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < glossary->BinCount(); ++c) {
            const TTermListBin& bin = glossary->Bin(c);
            for (int p = 0; p < bin.Count(); p += 7)
                seen += static_cast<size_t>(bin.IndexOf(bin.At(p)) == p);
        }
    }
    // The builder assigns to built, so it may be read only after the join.
    builder.join();
    EXPECT_EQ(built.Size(), 3000u);
    // Each pass visits at least 3000 / 7, so 429 positions, and three passes make 1287 or more if
    // every IndexOf is right.
    EXPECT_GT(seen, 1000u);
}

} // namespace
} // namespace qm
