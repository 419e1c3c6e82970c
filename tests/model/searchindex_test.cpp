#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/searchindex.h"
#include "testutil.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stop_token>

namespace qm {
namespace {

using test::S;

void Add(TTermList& g, std::string_view name, std::string_view reading, std::string_view spell = {},
         std::string_view explanation = {}, std::string_view related = {}) {
    auto term = test::MakeTerm(name, reading, spell, explanation, related);
    ASSERT_TRUE(g.Add(term)) << name;
}

// "name:field" of each hit, best first.
std::vector<std::string> Found(const SearchIndex& index, std::string_view queryUtf8,
                               SearchOptions options = {}) {
    static const char* const kFields[] = {"name", "reading", "spell", "explanation", "related"};
    std::vector<std::string> out;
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
        Add(g_, "サーバー", "さーばー", "server", "ブラウザが話しかける相手", "ブラウザ\r\n");
        Add(g_, "ブラウザー拡張", "ぶらうざーかくちょう", "", "", "");
        Add(g_, "ウェブブラウザー", "うぇぶぶらうざー", "web browser", "", "");
        Add(g_, "ブラウザ", "ぶらうざ", "browser", "", "");
        Add(g_, "閲覧ソフト", "ぶらうざ", "", "", "");
        Add(g_, "ラウンジ", "らうんじ", "lounge", "", "");
        index_ = SearchIndex(g_);
    }
    TTermList g_;
    SearchIndex index_;
};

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
    EXPECT_EQ(Found(index_, "saaba"), (std::vector<std::string>{"サーバー:reading"}));
    EXPECT_EQ(Found(index_, "kakutyo"), (std::vector<std::string>{"ブラウザー拡張:reading"}));
    EXPECT_EQ(Found(index_, "SERVER"), (std::vector<std::string>{"サーバー:spell"}));
    EXPECT_EQ(
        Found(index_, "brow"),
        (std::vector<std::string>{"Browser:name", "ウェブブラウザー:spell", "ブラウザ:spell"}));
}

TEST_F(SearchRanking, FieldsLimitAndPrefixes) {
    SearchOptions related;
    related.fields = FieldBit(SearchField::Related);
    EXPECT_EQ(Found(index_, "ブラウザ", related), (std::vector<std::string>{"サーバー:related"}));

    SearchOptions prefixes;
    prefixes.prefixesOnly = true;
    EXPECT_EQ(Found(index_, "ぶらうざ", prefixes),
              (std::vector<std::string>{"ブラウザ:name", "ブラウザー拡張:name", "Browser:reading",
                                        "閲覧ソフト:reading"}));

    SearchOptions two;
    two.limit = 2;
    const SearchResult r = index_.Search(*SearchQuery::FromUtf8("ブラウザ"), two);
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.total, 7u); // サーバー once, for its explanation, not again for its related list
    EXPECT_EQ(r.perRank[static_cast<int>(SearchRank::NameEquals)], 1u);
    EXPECT_EQ(r.perRank[static_cast<int>(SearchRank::Explanation)], 2u);
    EXPECT_TRUE(r.complete);
}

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

// The plain reference: every field of every term folded on the spot, in
// glossary order, the best rank taken, then sorted by rank.
int ReferenceRank(const TTerm& t, const SearchQuery& q, unsigned fields, bool prefixesOnly) {
    const std::string& needle = q.folded;
    auto has = [&](SearchField f) { return (fields & FieldBit(f)) != 0; };
    auto contains = [&](const std::string& text) {
        return FindFolded(SearchFold(text), needle) != std::string::npos;
    };
    const std::string name = SearchFold(t.Name), reading = SearchFold(t.Reading);
    const std::string units = RomajiUnitsOf(t.Reading);
    const bool conditions[kSearchRankCount] = {
        has(SearchField::Name) && name == needle,
        has(SearchField::Name) && StartsFolded(name, needle),
        has(SearchField::Reading) &&
            (StartsFolded(reading, needle) || (q.romaji && MatchRomaji(units, needle, true))),
        has(SearchField::Name) && contains(t.Name),
        has(SearchField::Reading) &&
            (contains(t.Reading) || (q.romaji && MatchRomaji(units, needle, false))),
        has(SearchField::Spell) && contains(t.Spell),
        has(SearchField::Explanation) && contains(t.Explanation),
        has(SearchField::Related) && contains(t.Related),
    };
    const int ranks = prefixesOnly ? 3 : kSearchRankCount;
    for (int r = 0; r < ranks; ++r)
        if (conditions[r])
            return r;
    return -1;
}

SearchResult Reference(const TTermList& g, const SearchQuery& q, const SearchOptions& o) {
    SearchResult result;
    if (q.Empty())
        return result;
    std::vector<SearchHit> all;
    uint32_t order = 0;
    for (int c = 0; c < g.BinCount(); ++c) {
        for (const TTerm* t = g.Bin(c).Head(); t; t = t->Next(), ++order) {
            const int rank = ReferenceRank(*t, q, o.fields, o.prefixesOnly);
            if (rank >= 0) {
                all.push_back({t, order, static_cast<SearchRank>(rank)});
                ++result.perRank[static_cast<size_t>(rank)];
            }
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const SearchHit& a, const SearchHit& b) { return a.rank < b.rank; });
    result.total = all.size();
    all.resize(std::min(all.size(), o.limit));
    result.hits = std::move(all);
    return result;
}

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    size_t Below(size_t n) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>((state_ >> 33) % n);
    }
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }

private:
    uint64_t state_;
};

// Few pieces, so that queries made of them match often and across every rule.
// 餌 and 叡 end in the bytes of a and b, which must not match the letters.
const char* const kNamePieces[] = {"ブラウザ", "ｶﾞ", "カ", "か", "が", "ー", "サ",
                                   "さ",       "Ａ", "a",  "B",  "字", "ん", "っ",
                                   "きゃ",     "ば", "ﾊﾟ", "餌", "叡"};
const char* const kReadingPieces[] = {"か", "が", "さ", "ー", "ん", "っ", "ちょ", "し",
                                      "ば", "ぱ", "ブ", "ら", "う", "ざ", "お",   "ｶ"};
const char* const kTextPieces[] = {"ブラウザー", "の", "Ａ", "b",  "ｶﾞ", "字",   "さ", " ",
                                   "\r\n",       "ー", "か", "ア", "A",  "ちょ", "餌"};
const char* const kRomaji[] = {"ka", "ga", "sa", "chi", "cho", "tyo", "shi", "si", "ba", "pa",
                               "bu", "ra", "za", "n",   "-",   "kk",  "o",   "u",  "h"};

std::string Pieces(Random& rng, const char* const* pieces, size_t count, size_t most) {
    std::string s;
    for (size_t k = 0, n = rng.Below(most + 1); k < n; ++k)
        s += S(pieces[rng.Below(count)]);
    return s;
}

std::unique_ptr<TTermList> RandomGlossary(Random& rng, size_t terms) {
    auto g = std::make_unique<TTermList>();
    while (static_cast<size_t>(g->Count()) < terms) {
        std::string name = Pieces(rng, kNamePieces, std::size(kNamePieces), 3);
        std::string reading = Pieces(rng, kReadingPieces, std::size(kReadingPieces), 4);
        if (name.empty())
            name = "a";
        if (reading.size() < 2)
            reading = S("あ");
        auto term = std::make_unique<TTerm>(
            name, reading, rng.Below(3) ? "" : Pieces(rng, kTextPieces, std::size(kTextPieces), 2),
            Pieces(rng, kTextPieces, std::size(kTextPieces), 8),
            rng.Below(2) ? "" : Pieces(rng, kNamePieces, std::size(kNamePieces), 2) + "\r\n");
        g->Add(term); // a term of no category stays here and goes
    }
    return g;
}

SearchQuery RandomQuery(Random& rng) {
    switch (rng.Below(4)) {
    case 0:
        return SearchQuery::FromCp932(Pieces(rng, kNamePieces, std::size(kNamePieces), 2));
    case 1:
        return SearchQuery::FromCp932(Pieces(rng, kReadingPieces, std::size(kReadingPieces), 3));
    case 2:
        return SearchQuery::FromCp932(Pieces(rng, kTextPieces, std::size(kTextPieces), 2));
    default: {
        std::string q;
        for (size_t k = 0, n = 1 + rng.Below(3); k < n; ++k)
            q += rng.Pick(kRomaji);
        return SearchQuery::FromCp932(q);
    }
    }
}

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
                o.fields = rng.Below(3) ? kAllSearchFields
                                        : static_cast<unsigned>(rng.Below(kAllSearchFields + 1));
                o.prefixesOnly = rng.Below(4) == 0;
                o.limit = rng.Below(2) ? SIZE_MAX : rng.Below(10);
                const SearchResult got = index.Search(q, o);
                const SearchResult want = Reference(*glossary, q, o);
                ASSERT_EQ(got.hits, want.hits) << terms << " terms, chunks of " << chunk
                                               << ", query " << Cp932ToUtf8(q.folded);
                ASSERT_EQ(got.perRank, want.perRank);
                ASSERT_EQ(got.total, want.total);
                ASSERT_TRUE(got.complete);
                matched += got.total;
                for (const SearchHit& hit : got.hits)
                    ASSERT_EQ(index.TermAt(hit.order), hit.term);
            }
        }
    }
    EXPECT_GT(matched, 10000u); // the queries did find things
}

} // namespace
} // namespace qm
