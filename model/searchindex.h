// The search: every term whose name, reading, spelling, explanation or
// related list holds the query after folding both (searchfold.h), and whose
// reading's romanisation holds a query of Latin letters (romaji.h), best first.
//
// Ranks, best first: the name equals the query; the reading (or its
// romanisation) equals it; the name begins with it; the reading begins with
// it; the name contains it; the reading contains it; the spelling; the
// explanation as a whole word (FindFoldedWord); the explanation inside a
// word; the related list. A term counts once, at its best rank. Within a
// rank: a match that needed no optional ー (one folded away, or one the
// romanisation left out: "sakura" in さーくら) first; in the explanation
// ranks the shorter explanation first; then the term that more other terms
// list as related; then the glossary's order (category, then list order).
//
// SearchIndex keeps beside the glossary the folded names, readings,
// spellings and related lists, the readings' romanisation and how many terms
// list each one as related, in chunks of terms in glossary order;
// explanations are folded as they are scanned. Chunks are searched on
// several threads. It refers to the glossary's terms, so it must be built
// anew after any change to the glossary.
#pragma once

#include "model/searchfold.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;
class TTermList;

enum class SearchField : uint8_t { Name, Reading, Spell, Explanation, Related };
constexpr int kSearchFieldCount = 5;
constexpr unsigned FieldBit(SearchField f) {
    return 1u << static_cast<unsigned>(f);
}
constexpr unsigned kAllSearchFields = (1u << kSearchFieldCount) - 1;

enum class SearchRank : uint8_t {
    NameEquals,
    ReadingEquals,
    NameBegins,
    ReadingBegins,
    NameContains,
    ReadingContains,
    Spell,
    ExplanationWord,
    ExplanationInside,
    Related,
};
constexpr int kSearchRankCount = 10;
constexpr int kSearchPrefixRanks = 4; // the ranks of SearchOptions::prefixesOnly
SearchField FieldOfRank(SearchRank rank);

// A query as the search compares it: folded, and whether romanisation applies.
struct SearchQuery {
    std::string folded;
    std::string kept; // folded with its word-end ー kept
    bool romaji = false;
    FoldedNeedleFilter unfolded; // passes over explanations that cannot hold it unfolded

    static SearchQuery FromCp932(std::string_view text);
    // nullopt when the text holds a character no glossary text can hold
    // (it can match nothing); throws ConversionError for text that is not UTF-8.
    static std::optional<SearchQuery> FromUtf8(std::string_view utf8);
    // An empty query matches nothing.
    bool Empty() const { return folded.empty(); }
};

struct SearchOptions {
    unsigned fields = kAllSearchFields; // FieldBit()s of the fields to look in
    size_t limit = SIZE_MAX;            // hits kept, best first; the counts count all
    bool prefixesOnly = false;          // only the kSearchPrefixRanks: quick, for a first answer
    unsigned threads = 0;               // 0: the machine's share, at most 8
};

struct SearchHit {
    const TTerm* term = nullptr;
    uint32_t order = 0; // place in glossary order
    SearchRank rank = SearchRank::NameEquals;
    bool longVowel = false; // the match needed an optional ー
    uint32_t relatedBy = 0; // how many other terms list it as related
    SearchField Field() const { return FieldOfRank(rank); }
    bool operator==(const SearchHit&) const = default;
};

struct SearchResult {
    std::vector<SearchHit> hits; // the first `limit`, best first
    size_t total = 0;            // every match (of the terms looked at, when stopped)
    std::array<size_t, kSearchRankCount> perRank{};
    bool complete = true; // false when the stop token stopped it
};

struct SearchIndexTuning {
    unsigned threads = 0;     // building: 0 for the machine's share, at most 8
    size_t chunkTerms = 8192; // terms per chunk, the unit of work of the threads
};

class SearchIndex {
public:
    SearchIndex();
    // Once stop is requested the build ends early (checked every few hundred
    // terms) and leaves the index empty: whoever asked for the stop drops it.
    explicit SearchIndex(const TTermList& glossary, const SearchIndexTuning& tuning = {},
                         std::stop_token stop = {});
    ~SearchIndex();
    SearchIndex(SearchIndex&&) noexcept;
    SearchIndex& operator=(SearchIndex&&) noexcept;

    size_t Size() const { return size_; }
    const TTerm* TermAt(uint32_t order) const;
    // The bytes it keeps beside the glossary.
    size_t MemoryBytes() const;

    // Stops early, with complete false, once stop is requested (checked every
    // few hundred terms), so that a newer query need not wait for it.
    SearchResult Search(const SearchQuery& query, const SearchOptions& options = {},
                        std::stop_token stop = {}) const;

private:
    struct Chunk;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    size_t size_ = 0;
};

// How many other terms list each term as related (by its exact name, as
// 64-bit hashes of the names compare it), in glossary order.
std::vector<uint32_t> RelatedCounts(const TTermList& glossary, unsigned threads = 0);

// Where the query matched in a field of a term, as source bytes [first, last)
// of that field's text (for a romanised match, the reading's syllables), for
// showing the match; nullopt when it does not match there.
std::optional<std::pair<size_t, size_t>> LocateMatch(const TTerm& term, SearchField field,
                                                     const SearchQuery& query);

// The text of a field of a term.
const std::string& FieldText(const TTerm& term, SearchField field);

} // namespace qm
