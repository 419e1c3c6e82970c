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
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qm::test {

// The plain reference: every field of every term folded on the spot, in
// glossary order, the best rank taken, then sorted by rank and the order
// within a rank.

// A folded text as characters (a lead byte and its trail, or one byte).
inline std::vector<std::string> Characters(const std::string& folded) {
    std::vector<std::string> out;
    for (size_t i = 0; i < folded.size();) {
        // A lead byte that ends the text counts as a character of one byte, so a text cut short
        // still splits to its end.
        const size_t n = IsLeadByte(folded[i]) && i + 1 < folded.size() ? 2 : 1;
        out.push_back(folded.substr(i, n));
        i += n;
    }
    return out;
}

// 0: the needle is not in the text; 1: only inside words; 2: as a whole word.
inline int ReferenceWordMatch(const std::string& text, const std::string& needle) {
    const std::vector<std::string> t = Characters(text), n = Characters(needle);
    // An empty needle would match at every position, and front() and back() below need at least
    // one character.
    if (n.empty())
        return 0;
    // Only lower-case ASCII letters and digits make words here, so both texts must already be
    // folded. Kana and kanji are never word characters.
    auto word = [](const std::string& c) {
        return c.size() == 1 && ((c[0] >= 'a' && c[0] <= 'z') || (c[0] >= '0' && c[0] <= '9'));
    };
    auto blank = [](const std::string& c) { return c == " " || c == "\t"; };
    // The one-byte codes A1 and A4 are the half-width 。 and 、, and 8141 and 8142 are the
    // full-width 、 and 。.
    auto separator = [](const std::string& c) {
        return c == ";" || c == "," || c == "/" || c == "\r" || c == "\n" || c == "\xA1" ||
               c == "\xA4" || c == "\x81\x41" || c == "\x81\x42";
    };
    int found = 0;
    // Adding to p, rather than subtracting the sizes, keeps the unsigned bound right when the
    // needle is longer than the text. Comparing whole characters keeps a trail byte from matching
    // a letter.
    for (size_t p = 0; p + n.size() <= t.size(); ++p) {
        if (!std::equal(n.begin(), n.end(), t.begin() + static_cast<ptrdiff_t>(p)))
            continue;
        found = 1;
        // A match starts an entry if only blanks lie between it and a separator or the start of
        // the text. A needle that begins with a letter or digit needs only a non-word character
        // just before it: "cat" starts a word in "the cat", but 字 in "の 字" does not, as の is no
        // separator.
        size_t before = p;
        while (before > 0 && blank(t[before - 1]))
            --before;
        const bool start = before == 0 || separator(t[before - 1]) ||
                           (word(n.front()) && (p == 0 || !word(t[p - 1])));
        size_t after = p + n.size();
        // Settled before the blanks are skipped, because the character directly after the match
        // decides where a word ends.
        const bool wordEnd = word(n.back()) && (after == t.size() || !word(t[after]));
        while (after < t.size() && blank(t[after]))
            ++after;
        // An inside match does not end the search, since a whole word may follow: in "cats cat"
        // the needle "cat" sets found to 1 at position 0 and returns 2 at position 5.
        if (start && (wordEnd || after == t.size() || separator(t[after])))
            return 2;
    }
    return found;
}

// How many other terms list each term as related, by its exact name.
inline std::map<const TTerm*, uint32_t> ReferenceRelatedCounts(const TTermList& g) {
    std::map<std::string, uint32_t> byName;
    for (int c = 0; c < g.BinCount(); ++c) {
        for (const TTerm* t = g.Bin(c).Head(); t; t = t->Next()) {
            // The set makes a term that lists the same name twice count once.
            std::set<std::string> names;
            for (size_t from = 0; from < t->Related.size();) {
                size_t end = t->Related.find("\r\n", from);
                // The last line may lack its line end. It then runs to the end of the text, and
                // end + 2 stops the loop.
                if (end == std::string::npos)
                    end = t->Related.size();
                const std::string name = t->Related.substr(from, end - from);
                // A term naming itself adds nothing, nor does it count towards another term of the
                // same name.
                if (!name.empty() && name != t->Name)
                    names.insert(name);
                from = end + 2;
            }
            for (const std::string& name : names)
                ++byName[name];
        }
    }
    // A second pass, because a term may be listed by one that comes after it. Terms that share a
    // name get the same count.
    std::map<const TTerm*, uint32_t> counts;
    for (int c = 0; c < g.BinCount(); ++c)
        for (const TTerm* t = g.Bin(c).Head(); t; t = t->Next())
            counts[t] = byName.count(t->Name) ? byName[t->Name] : 0;
    return counts;
}

struct ReferenceMatch {
    // An index into the conditions of ReferenceRank, lower being better; -1 means no match.
    int rank = -1;
    // True when the match at that rank is lost once every ー is kept.
    bool longVowel = false;
};

inline ReferenceMatch ReferenceRank(const TTerm& t, const SearchQuery& q, unsigned fields,
                                    bool prefixesOnly) {
    auto has = [&](SearchField f) { return (fields & FieldBit(f)) != 0; };
    const std::string units = RomajiUnitsOf(t.Reading);
    // The conditions of the ranks, on the texts folded as the search folds
    // them, or with every ー kept (and spelt, in the romanisation).
    auto conditions = [&](bool kept) {
        // Needle and texts must be folded the same way, or equal words would differ by their ー
        // alone.
        const std::string& needle = kept ? q.kept : q.folded;
        auto fold = [&](const std::string& text) {
            std::string out;
            SearchFoldAppend(text, out, kept);
            return out;
        };
        auto contains = [&](const std::string& text) {
            return FindFolded(fold(text), needle) != std::string::npos;
        };
        auto romaji = [&](RomajiSpan span) {
            return q.romaji && MatchRomajiSpan(units, q.folded, span, kept);
        };
        const std::string name = fold(t.Name), reading = fold(t.Reading);
        const int word =
            has(SearchField::Explanation) ? ReferenceWordMatch(fold(t.Explanation), needle) : 0;
        // The position in this array is the rank, and Reference casts it to SearchRank, so the two
        // orders must agree. The conditions overlap: a name equal to the needle also starts with
        // it and contains it, which is why the first true one is taken.
        return std::array<bool, kSearchRankCount>{
            has(SearchField::Name) && name == needle,
            has(SearchField::Reading) && (reading == needle || romaji(RomajiSpan::Whole)),
            has(SearchField::Name) && StartsFolded(name, needle),
            has(SearchField::Reading) &&
                (StartsFolded(reading, needle) || romaji(RomajiSpan::Prefix)),
            has(SearchField::Name) && contains(t.Name),
            has(SearchField::Reading) && (contains(t.Reading) || romaji(RomajiSpan::Anywhere)),
            has(SearchField::Spell) && contains(t.Spell),
            word == 2,
            word >= 1,
            has(SearchField::Related) && contains(t.Related),
        };
    };
    const auto folded = conditions(false);
    const int ranks = prefixesOnly ? kSearchPrefixRanks : kSearchRankCount;
    // The kept form is tested at the rank just found, not at its own best: a name that is equal
    // when folded but only starts with the needle when ー is kept gives {0, true}.
    for (int r = 0; r < ranks; ++r)
        if (folded[static_cast<size_t>(r)])
            return {r, !conditions(true)[static_cast<size_t>(r)]};
    return {};
}

inline SearchResult Reference(const TTermList& g, const SearchQuery& q, const SearchOptions& o) {
    SearchResult result;
    if (q.Empty())
        return result;
    const auto related = ReferenceRelatedCounts(g);
    std::vector<SearchHit> all;
    uint32_t order = 0;
    for (int c = 0; c < g.BinCount(); ++c) {
        // The order advances for terms that do not match too, so it is the place in the whole
        // glossary across the bins.
        for (const TTerm* t = g.Bin(c).Head(); t; t = t->Next(), ++order) {
            const ReferenceMatch m = ReferenceRank(*t, q, o.fields, o.prefixesOnly);
            if (m.rank >= 0) {
                all.push_back(
                    {t, order, static_cast<SearchRank>(m.rank), m.longVowel, related.at(t)});
                ++result.perRank[static_cast<size_t>(m.rank)];
            }
        }
    }
    auto within = [](const SearchHit& h) {
        const bool explanation =
            h.rank == SearchRank::ExplanationWord || h.rank == SearchRank::ExplanationInside;
        // Smaller tuples come first: false before true, then shorter explanations, in bytes, for
        // the two explanation ranks only. The count is negated to put the most listed first, and
        // widened beforehand because negating an unsigned value would wrap.
        return std::tuple(h.rank, h.longVowel, explanation ? h.term->Explanation.size() : 0,
                          -static_cast<int64_t>(h.relatedBy));
    };
    // Hits were gathered in glossary order, and the stable sort keeps that order for ties.
    std::stable_sort(all.begin(), all.end(),
                     [&](const SearchHit& a, const SearchHit& b) { return within(a) < within(b); });
    // Taken before the cut, so total and perRank count every match whatever the limit.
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
        // The high bits are used because the low bits of such a generator repeat after short
        // periods. n must not be 0.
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
inline const char* const kReadingPieces[] = {"か", "が", "さ", "ー", "ん", "っ", "ちょ", "し",
                                             "ば", "ぱ", "ブ", "ら", "う", "ざ", "お",   "ｶ"};
inline const char* const kTextPieces[] = {"ブラウザー", "の", "Ａ", "b",  "ｶﾞ", "字",   "さ", " ",
                                          "\r\n",       "ー", "か", "ア", "A",  "ちょ", "餌", "、",
                                          "。",         ";",  "/",  "ab", "ｰ",  "1"};
// Some sounds come in two spellings, such as "shi" and "si", and "kk" and "h" are incomplete
// alone, so joined pieces also give unfinished syllables.
inline const char* const kRomaji[] = {"ka", "ga", "sa", "chi", "cho", "tyo", "shi",
                                      "si", "ba", "pa", "bu",  "ra",  "za",  "n",
                                      "-",  "kk", "o",  "u",   "h"};

inline std::string Pieces(Random& rng, const char* const* pieces, size_t count, size_t most) {
    std::string s;
    // Draws 0 to most pieces, so the result may be empty.
    for (size_t k = 0, n = rng.Below(most + 1); k < n; ++k)
        s += Sjis(pieces[rng.Below(count)]);
    return s;
}

// One to three names made as the names are, so that terms list each other.
inline std::string RandomRelated(Random& rng) {
    std::string related;
    // A drawn name may be empty; the blank line it leaves is skipped by ReferenceRelatedCounts.
    for (size_t k = 0, n = 1 + rng.Below(3); k < n; ++k)
        related += Pieces(rng, kNamePieces, std::size(kNamePieces), 2) + "\r\n";
    return related;
}

inline std::unique_ptr<TTermList> RandomGlossary(Random& rng, size_t terms) {
    auto g = std::make_unique<TTermList>();
    // Counts what the glossary holds, not the attempts, so a term that was not taken in is
    // replaced by a new draw.
    while (static_cast<size_t>(g->Count()) < terms) {
        std::string name = Pieces(rng, kNamePieces, std::size(kNamePieces), 3);
        std::string reading = Pieces(rng, kReadingPieces, std::size(kReadingPieces), 4);
        if (name.empty())
            name = "a";
        // The size is in bytes: this replaces an empty reading and also a lone half-width ｶ, which
        // is one byte in CP932.
        if (reading.size() < 2)
            reading = Sjis("あ");
        auto term = std::make_unique<TTerm>(
            name, reading, rng.Below(3) ? "" : Pieces(rng, kTextPieces, std::size(kTextPieces), 2),
            Pieces(rng, kTextPieces, std::size(kTextPieces), 8),
            rng.Below(2) ? "" : RandomRelated(rng));
        g->Add(term); // a term of no category stays here and goes
    }
    return g;
}

inline SearchQuery RandomQuery(Random& rng) {
    switch (rng.Below(4)) {
    case 0:
        // Queries use fewer pieces at most than the texts they are drawn like, here 2 against 3,
        // so partial matches turn up as well as exact ones.
        return SearchQuery::FromCp932(Pieces(rng, kNamePieces, std::size(kNamePieces), 2));
    case 1:
        return SearchQuery::FromCp932(Pieces(rng, kReadingPieces, std::size(kReadingPieces), 3));
    case 2:
        return SearchQuery::FromCp932(Pieces(rng, kTextPieces, std::size(kTextPieces), 2));
    default: {
        std::string q;
        // At least one piece, unlike the other cases. ASCII is the same in CP932, so no conversion
        // is needed.
        for (size_t k = 0, n = 1 + rng.Below(3); k < n; ++k)
            q += rng.Pick(kRomaji);
        return SearchQuery::FromCp932(q);
    }
    }
}

} // namespace qm::test
