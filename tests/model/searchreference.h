// The search's plain reference and random glossaries, for the tests that hold
// a faster search against it (the engine's, and the search window's).
#pragma once

#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/searchindex.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// The plain reference: every field of every term folded on the spot, in
// glossary order, the best rank taken, then sorted by rank.
inline int ReferenceRank(const TTerm& t, const SearchQuery& q, unsigned fields, bool prefixesOnly) {
    // Already folded; only the term's fields are folded here.
    const std::string& needle = q.folded;
    auto has = [&](SearchField f) { return (fields & FieldBit(f)) != 0; };
    auto contains = [&](const std::string& text) {
        return FindFolded(SearchFold(text), needle) != std::string::npos;
    };
    const std::string name = SearchFold(t.Name), reading = SearchFold(t.Reading);
    const std::string units = RomajiUnitsOf(t.Reading);
    // A condition's place in the array is its rank, so the order must follow SearchRank. Several
    // can hold at once: an equal name also begins with and contains the needle, and the loop below
    // takes the first.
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
    // The first three ranks are equal name, name prefix and reading prefix; the rest match
    // anywhere in a field.
    const int ranks = prefixesOnly ? 3 : kSearchRankCount;
    for (int r = 0; r < ranks; ++r)
        if (conditions[r])
            return r;
    return -1;
}

inline SearchResult Reference(const TTermList& g, const SearchQuery& q, const SearchOptions& o) {
    SearchResult result;
    // An empty needle would be found in every text, so it has to be turned away before the scan.
    if (q.Empty())
        return result;
    std::vector<SearchHit> all;
    uint32_t order = 0;
    for (int c = 0; c < g.BinCount(); ++c) {
        // order counts every term, matching or not, and runs on from bin to bin, so it is the
        // term's position in the whole glossary.
        for (const TTerm* t = g.Bin(c).Head(); t; t = t->Next(), ++order) {
            const int rank = ReferenceRank(*t, q, o.fields, o.prefixesOnly);
            if (rank >= 0) {
                all.push_back({t, order, static_cast<SearchRank>(rank)});
                ++result.perRank[static_cast<size_t>(rank)];
            }
        }
    }
    // The sort must be stable: terms of equal rank stay in glossary order.
    std::stable_sort(all.begin(), all.end(),
                     [](const SearchHit& a, const SearchHit& b) { return a.rank < b.rank; });
    // Taken before the cut, so total counts the matches beyond the limit too.
    result.total = all.size();
    all.resize(std::min(all.size(), o.limit));
    result.hits = std::move(all);
    return result;
}

// A small generator that gives the same sequence for the same seed on every platform, so a failing
// round can be repeated. Adding or removing a draw changes everything drawn after it.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // Returns 0 to n - 1; n must not be 0.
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
inline const char* const kNamePieces[] = {"ブラウザ", "ｶﾞ", "カ", "か", "が", "ー", "サ",
                                          "さ",       "Ａ", "a",  "B",  "字", "ん", "っ",
                                          "きゃ",     "ば", "ﾊﾟ", "餌", "叡"};
// The katakana ブ and half-width ｶ make sure that readings are folded as well, not compared as they
// stand.
inline const char* const kReadingPieces[] = {"か", "が", "さ", "ー", "ん", "っ", "ちょ", "し",
                                             "ば", "ぱ", "ブ", "ら", "う", "ざ", "お",   "ｶ"};
inline const char* const kTextPieces[] = {"ブラウザー", "の", "Ａ", "b",  "ｶﾞ", "字",   "さ", " ",
                                          "\r\n",       "ー", "か", "ア", "A",  "ちょ", "餌"};
// Holds rival spellings such as cho and tyo or shi and si, a doubled consonant, and h, which is
// only the beginning of a syllable.
inline const char* const kRomaji[] = {"ka", "ga", "sa", "chi", "cho", "tyo", "shi",
                                      "si", "ba", "pa", "bu",  "ra",  "za",  "n",
                                      "-",  "kk", "o",  "u",   "h"};

// Joins 0 to most pieces, so the result can be empty.
inline std::string Pieces(Random& rng, const char* const* pieces, size_t count, size_t most) {
    std::string s;
    for (size_t k = 0, n = rng.Below(most + 1); k < n; ++k)
        s += Sjis(pieces[rng.Below(count)]);
    return s;
}

inline std::unique_ptr<TTermList> RandomGlossary(Random& rng, size_t terms) {
    auto g = std::make_unique<TTermList>();
    // Counts the terms actually filed instead of the attempts, so a term that Add doesn't take is
    // simply drawn again.
    while (static_cast<size_t>(g->Count()) < terms) {
        std::string name = Pieces(rng, kNamePieces, std::size(kNamePieces), 3);
        std::string reading = Pieces(rng, kReadingPieces, std::size(kReadingPieces), 4);
        if (name.empty())
            name = "a";
        // A kana takes two bytes in CP932 but a half-width one only one, so this replaces a lone ｶ
        // as well as an empty reading.
        if (reading.size() < 2)
            reading = Sjis("あ");
        // One term in three draws a spell field, and one in two a related list. That list ends in
        // a line break even when no piece was drawn for it.
        auto term = std::make_unique<TTerm>(
            name, reading, rng.Below(3) ? "" : Pieces(rng, kTextPieces, std::size(kTextPieces), 2),
            Pieces(rng, kTextPieces, std::size(kTextPieces), 8),
            rng.Below(2) ? "" : Pieces(rng, kNamePieces, std::size(kNamePieces), 2) + "\r\n");
        g->Add(term); // a term of no category stays here and goes
    }
    return g;
}

// Draws from the glossary's own pieces or from romaji, each of the four kinds equally often. The
// first three can come out empty, which tests the empty query too; the romaji kind has at least
// one syllable.
inline SearchQuery RandomQuery(Random& rng) {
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

} // namespace qm::test
