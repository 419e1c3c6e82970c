/*
 * Folds a glossary's terms into per-chunk columns, then answers a query by ranking the terms of
 * each chunk apart and merging the results. Chunks are cut by glossary position, so a term's order
 * is its chunk's `first` plus its index there, and the per-term lists of a chunk share that index.
 * A search first gives each term its best rank as a byte, smaller being better, then keeps the
 * best hits of each rank in a heap and merges these rank by rank. Parallel jobs write only to
 * slots of their own and read data finished before they start. The terms are pointed to, not
 * copied: explanations, and the texts for the ー check, are read from them during the search.
 */
#include "model/searchindex.h"

#include "model/hash.h"
#include "model/parallel.h"
#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace qm {

namespace {

// Texts of one field, one after another, with where each ends.
struct Column {
    // Item i runs from ends[i - 1] to ends[i]; equal ends mean an empty item. The ends are 32-bit,
    // so one column must stay below 4 GiB.
    std::string bytes;
    std::vector<uint32_t> ends;

    // The view points into `bytes`, so it holds only until the column grows or is shrunk.
    std::string_view At(size_t i) const {
        const size_t begin = i ? ends[i - 1] : 0;
        return {bytes.data() + begin, ends[i] - begin};
    }
    // Closes the item whose text was just appended to `bytes`. It must be called once per term,
    // even for an empty text, or the later items would belong to the wrong terms.
    void EndItem() { ends.push_back(static_cast<uint32_t>(bytes.size())); }
    void Fit() {
        bytes.shrink_to_fit();
        ends.shrink_to_fit();
    }
    size_t Memory() const { return bytes.capacity() + ends.capacity() * sizeof(uint32_t); }
};

// Terms handled between two looks at the stop token: a stop is noticed within 256 terms, and the
// token's shared state is not read for each one.
constexpr size_t kStopCheckTerms = 256;
// One past the last rank, so an unmatched term compares as worse than any real rank and `best >
// rank` needs no special case for it.
constexpr int kNoRank = kSearchRankCount;

// Below this many chunks a search or a build stays on the calling thread.
constexpr size_t kChunksForThreads = 2;

// A count asked for is taken as it is, even for a single chunk; only 0 leaves the choice to the
// number of chunks.
unsigned SearchThreads(unsigned asked, size_t chunks) {
    if (asked)
        return asked;
    return chunks < kChunksForThreads ? 1 : MachineThreads();
}

bool Has(unsigned fields, SearchField f) {
    return (fields & FieldBit(f)) != 0;
}

// Whether a text holds a ー (full- or half-width), so that its folding may
// have dropped one; now and then a pair of bytes that only looks like one.
bool MayHoldLongVowel(std::string_view text) {
    return text.find('\xB0') != std::string_view::npos ||
           text.find("\x81\x5B") != std::string_view::npos;
}

// The first term and bin of each run of `perChunk` terms in glossary order,
// found by position; threads then walk the lists from them.
struct ChunkStart {
    const TTerm* term;
    int bin;
};
// Needs perChunk above 0, or the position would never advance. With bins of 3, 0 and 5 terms and
// perChunk 4, position 0 gives the first term of bin 0; for position 4 the loop passes bins 0 and
// 1, binFirst becomes 3, and the start is term 1 of bin 2.
std::vector<ChunkStart> ChunkStarts(const TTermList& glossary, size_t perChunk) {
    std::vector<ChunkStart> starts;
    const auto size = static_cast<size_t>(glossary.Count());
    size_t binFirst = 0; // glossary position of the current bin's first term
    int bin = 0;
    for (size_t pos = 0; pos < size; pos += perChunk) {
        // Also passes over empty bins. Positions only grow, so bin and binFirst carry on from the
        // chunk before and the bins are walked once in all.
        while (pos >= binFirst + static_cast<size_t>(glossary.Bin(bin).Count()))
            binFirst += static_cast<size_t>(glossary.Bin(bin++).Count());
        starts.push_back({glossary.Bin(bin).At(static_cast<int>(pos - binFirst)), bin});
    }
    return starts;
}

// Calls fn(term) for `count` terms in glossary order from a chunk's start;
// false when stopped.
template <typename Fn>
bool WalkChunk(const TTermList& glossary, ChunkStart start, size_t count,
               const std::stop_token& stop, Fn&& fn) {
    // The start is passed by value, and the walk keeps its own place, so the same starts can serve
    // several passes.
    const TTerm* term = start.term;
    int at = start.bin;
    for (size_t i = 0; i < count && term; ++i) {
        if (i % kStopCheckTerms == 0 && stop.stop_requested())
            return false;
        fn(*term);
        term = term->Next();
        // At the end of a bin's list, goes on to the head of the next bin that has one. After the
        // last bin the term stays null, which ends the walk.
        while (!term && ++at < glossary.BinCount())
            term = glossary.Bin(at).Head();
    }
    return true;
}

constexpr size_t kCountChunk = 8192;
constexpr int kHashBucketBits = 6;

} // namespace

// Works in three parallel passes: hash the names and the listed names chunk by chunk, gather and
// sort the listed hashes by bucket, then look each name up. Terms of the same name get the same
// count, since only the hash of the name is compared.
std::vector<uint32_t> RelatedCounts(const TTermList& glossary, unsigned threads) {
    const auto size = static_cast<size_t>(glossary.Count());
    const std::vector<ChunkStart> starts = ChunkStarts(glossary, kCountChunk);
    const size_t chunks = starts.size();
    constexpr size_t kBuckets = size_t{1} << kHashBucketBits;
    // The top 6 bits choose one of 64 buckets. Equal hashes share a bucket, so each bucket can be
    // sorted and searched by itself, and the sorting is spread over the threads.
    auto bucketOf = [](uint64_t hash) {
        return static_cast<size_t>(hash >> (64 - kHashBucketBits));
    };
    // Per chunk: its names' hashes, and the hashes of the names its related
    // lists give (each list's names once, its own name left out), by bucket.
    std::vector<std::vector<uint64_t>> names(chunks);
    std::vector<std::array<std::vector<uint64_t>, kBuckets>> listed(chunks);
    const unsigned workers = SearchThreads(threads, chunks);
    RunInParallel(chunks, workers, [&](size_t k) {
        const size_t count = std::min(kCountChunk, size - k * kCountChunk);
        names[k].reserve(count);
        std::vector<uint64_t> list;
        WalkChunk(glossary, starts[k], count, {}, [&](const TTerm& term) {
            const uint64_t own = HashName(term.Name);
            names[k].push_back(own);
            list.clear();
            const std::string_view related = term.Related;
            // Names are split at CR LF and empty lines are passed over. A last name without a line
            // end runs to the end of the text; `from` then lands beyond it, which ends the loop.
            for (size_t from = 0; from < related.size();) {
                size_t end = related.find("\r\n", from);
                if (end == std::string_view::npos)
                    end = related.size();
                if (end > from) {
                    const uint64_t h = HashName(related.substr(from, end - from));
                    if (h != own)
                        list.push_back(h);
                }
                from = end + 2;
            }
            // A name given twice in one list must count once, as the count is of terms that list
            // it, not of mentions.
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            for (uint64_t h : list)
                listed[k][bucketOf(h)].push_back(h);
        });
    });
    std::array<std::vector<uint64_t>, kBuckets> all;
    RunInParallel(kBuckets, workers, [&](size_t b) {
        size_t total = 0;
        for (const auto& chunk : listed)
            total += chunk[b].size();
        all[b].reserve(total);
        for (auto& chunk : listed) {
            all[b].insert(all[b].end(), chunk[b].begin(), chunk[b].end());
            // Swapping with an empty vector gives the memory back at once, which clear() would
            // not. Job b touches only bucket b of each chunk, so the jobs do not meet.
            std::vector<uint64_t>().swap(chunk[b]);
        }
        std::sort(all[b].begin(), all[b].end());
    });
    std::vector<uint32_t> counts(size);
    RunInParallel(chunks, workers, [&](size_t k) {
        for (size_t i = 0; i < names[k].size(); ++i) {
            const auto& bucket = all[bucketOf(names[k][i])];
            // The number of equal hashes is the number of lists that name the term: in a bucket of
            // 5, 9, 9, 12 the name hashed to 9 gets 2, and one hashed to 7 gets 0.
            const auto [first, last] = std::equal_range(bucket.begin(), bucket.end(), names[k][i]);
            // names[k] was filled in walking order, so its index i is glossary position k * 8192 +
            // i, and each job writes a range of its own.
            counts[k * kCountChunk + i] = static_cast<uint32_t>(last - first);
        }
    });
    return counts;
}

// The fields are named case by case, since the ranks are not in field order: ReadingEquals, for
// one, lies between two name ranks.
SearchField FieldOfRank(SearchRank rank) {
    switch (rank) {
    case SearchRank::NameEquals:
    case SearchRank::NameBegins:
    case SearchRank::NameContains:
        return SearchField::Name;
    case SearchRank::ReadingEquals:
    case SearchRank::ReadingBegins:
    case SearchRank::ReadingContains:
        return SearchField::Reading;
    case SearchRank::Spell:
        return SearchField::Spell;
    case SearchRank::ExplanationWord:
    case SearchRank::ExplanationInside:
        return SearchField::Explanation;
    case SearchRank::Related:
        break;
    }
    return SearchField::Related;
}

// Returns a reference into the term, so it must not outlive the term or a change to that field.
const std::string& FieldText(const TTerm& term, SearchField field) {
    switch (field) {
    case SearchField::Name:
        return term.Name;
    case SearchField::Reading:
        return term.Reading;
    case SearchField::Spell:
        return term.Spell;
    case SearchField::Explanation:
        return term.Explanation;
    case SearchField::Related:
        break;
    }
    return term.Related;
}

SearchQuery SearchQuery::FromCp932(std::string_view text) {
    SearchQuery q;
    // `folded` finds matches; `kept` serves only to tell afterwards whether a match relied on a
    // dropped ー. Both the romaji test and the filter are made from the folded form, so that must
    // come first.
    q.folded = SearchFold(text);
    SearchFoldAppend(text, q.kept, true);
    q.romaji = IsRomajiQuery(q.folded);
    q.unfolded = FoldedNeedleFilter(q.folded);
    return q;
}

std::optional<SearchQuery> SearchQuery::FromUtf8(std::string_view utf8) {
    // The glossary's texts are compared as CP932 bytes, so the query must be brought to that form
    // before it is folded.
    const std::optional<std::string> cp932 = SearchQueryFromUtf8(utf8);
    if (!cp932)
        return std::nullopt;
    return FromCp932(*cp932);
}

// One run of consecutive terms with what is searched for them. Index i means the same term in
// every list and column, so Add must append to all of them; relatedBy is filled separately, once
// the terms are in.
struct SearchIndex::Chunk {
    uint32_t first = 0; // order of terms[0]
    std::vector<const TTerm*> terms;
    Column name, reading, units, spell, related;
    std::vector<uint32_t> letters;   // RomajiLetters of each reading's units
    std::vector<uint8_t> longVowels; // FieldBit()s of the fields that may hold a ー
    std::vector<uint32_t> relatedBy; // how many other terms list each as related

    // `kept` is a scratch buffer owned by the caller, reused from term to term to save
    // allocations.
    void Add(const TTerm& term, std::string& kept) {
        terms.push_back(&term);
        unsigned mayHold = 0;
        for (SearchField f :
             {SearchField::Name, SearchField::Reading, SearchField::Spell, SearchField::Related})
            if (MayHoldLongVowel(FieldText(term, f)))
                mayHold |= FieldBit(f);
        // Explanations are left out here and looked at when a hit needs it. The highest bit set is
        // that of Related, 16, so the mask fits a byte.
        longVowels.push_back(static_cast<uint8_t>(mayHold));
        SearchFoldAppend(term.Name, name.bytes);
        name.EndItem();
        kept.clear();
        SearchFoldAppend(term.Reading, kept, true);
        SearchFoldAppend(kept, reading.bytes); // folding twice changes nothing but the ー
        reading.EndItem();
        // The units come from the reading with its ー kept, not from the folded column, so that a
        // romanised match can later be tried again with each ー spelt.
        AppendRomajiUnits(kept, units.bytes);
        units.EndItem();
        // Reads back the item just closed, so it must follow units.EndItem().
        letters.push_back(RomajiLetters(units.At(units.ends.size() - 1)));
        SearchFoldAppend(term.Spell, spell.bytes);
        spell.EndItem();
        SearchFoldAppend(term.Related, related.bytes);
        related.EndItem();
    }
    // Growth leaves spare capacity in the lists and columns, and the index is not added to once
    // built, so it is given back here.
    void Fit() {
        terms.shrink_to_fit();
        letters.shrink_to_fit();
        longVowels.shrink_to_fit();
        for (Column* c : {&name, &reading, &units, &spell, &related})
            c->Fit();
    }
    size_t Memory() const {
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the list holds pointers, one each
        size_t bytes = sizeof(*this) + terms.capacity() * sizeof(const TTerm*) +
                       letters.capacity() * sizeof(uint32_t) + longVowels.capacity() +
                       relatedBy.capacity() * sizeof(uint32_t);
        for (const Column* c : {&name, &reading, &units, &spell, &related})
            bytes += c->Memory();
        return bytes;
    }

    // The best rank of every term of the chunk into best (kNoRank for none);
    // false when stopped. Prefixes term by term; "contains" by searching a
    // whole column at once, then the term that holds each hit.
    bool Rank(const SearchQuery& q, const SearchOptions& o, const std::stop_token& stop,
              std::vector<uint8_t>& best) const;
    // Rank's steps, each false when stopped: the ranks of a name or reading
    // that begins with the query; the romanised readings that hold it inside;
    // the explanations that hold it.
    bool RankPrefixes(const SearchQuery& q, unsigned fields, uint32_t queryLetters,
                      const std::stop_token& stop, std::vector<uint8_t>& best) const;
    bool RankRomajiInside(const SearchQuery& q, uint32_t queryLetters, const std::stop_token& stop,
                          std::vector<uint8_t>& best) const;
    bool RankExplanations(const SearchQuery& q, const std::stop_token& stop,
                          std::vector<uint8_t>& best) const;
    // Whether the romanisation of reading i may hold the query: its letters first.
    bool RomajiMatches(size_t i, const SearchQuery& q, uint32_t queryLetters,
                       RomajiSpan span) const {
        // The letter test is a cheap rejection: with query letters 0101 and reading letters 0110,
        // 0001 is left over, a letter the reading lacks, and the units are not compared. Passing
        // it proves nothing, as it ignores order and number.
        return q.romaji && (queryLetters & ~letters[i]) == 0 &&
               MatchRomajiSpan(units.At(i), q.folded, span);
    }

    // Whether term i's match at `rank` needed an optional ー: whether it
    // fails with every ー kept and spelt. Asked only of the hits that may
    // be shown.
    bool NeededLongVowel(size_t i, SearchRank rank, const SearchQuery& q,
                         std::string& scratch) const;
};

namespace {

// Lowers to `rank` the best rank of every item of the column that holds the
// needle, as FindFolded finds it in the item alone.
void MarkColumn(const Column& column, std::string_view needle, uint8_t rank,
                std::vector<uint8_t>& best) {
    // Needs a non-empty needle. One memmem over the whole column is quicker than a search per
    // item, but a hit may run from one item into the next, or begin in the middle of a two-byte
    // character, so the item is checked again by itself.
    const char* const data = column.bytes.data();
    const size_t size = column.bytes.size();
    size_t item = 0, from = 0;
    while (from + needle.size() <= size) {
        const void* hit = memmem(data + from, size - from, needle.data(), needle.size());
        if (!hit)
            return;
        const auto pos = static_cast<size_t>(static_cast<const char*>(hit) - data);
        // With ends 3, 3, 8 a hit at byte 3 passes item 0 and the empty item 1 and stops at item
        // 2. The last end equals the column's size and pos lies below it, so the loop stays in
        // range.
        while (column.ends[item] <= pos)
            ++item;
        if (best[item] > rank && FindFolded(column.At(item), needle) != std::string_view::npos)
            best[item] = rank;
        // FindFolded has looked through the whole item, so the search goes on at the next one; an
        // item with many hits is checked once.
        from = column.ends[item];
    }
}

constexpr auto Rank8(SearchRank r) {
    return static_cast<uint8_t>(r);
}

bool Stopped(size_t i, const std::stop_token& stop) {
    return i % kStopCheckTerms == 0 && stop.stop_requested();
}

} // namespace

bool SearchIndex::Chunk::Rank(const SearchQuery& q, const SearchOptions& o,
                              const std::stop_token& stop, std::vector<uint8_t>& best) const {
    const std::string_view needle = q.folded;
    // Every term starts unmatched. RankPrefixes then writes ranks without comparing, so it has to
    // run first; the steps after it only ever lower a rank.
    best.assign(terms.size(), static_cast<uint8_t>(kNoRank));
    const uint32_t queryLetters = q.romaji ? RomajiLettersOfQuery(needle) : 0;
    if (!RankPrefixes(q, o.fields, queryLetters, stop, best))
        return false;
    if (o.prefixesOnly)
        return true;
    if (Has(o.fields, SearchField::Name))
        MarkColumn(name, needle, Rank8(SearchRank::NameContains), best);
    if (Has(o.fields, SearchField::Reading)) {
        // The plain search comes before the romanised one, which then passes over the readings
        // already found.
        MarkColumn(reading, needle, Rank8(SearchRank::ReadingContains), best);
        if (!RankRomajiInside(q, queryLetters, stop, best))
            return false;
    }
    if (Has(o.fields, SearchField::Spell))
        MarkColumn(spell, needle, Rank8(SearchRank::Spell), best);
    // Done before the explanations although it ranks below them: a term marked Related here is
    // still looked at there and moves up if its explanation matches.
    if (Has(o.fields, SearchField::Related))
        MarkColumn(related, needle, Rank8(SearchRank::Related), best);
    if (Has(o.fields, SearchField::Explanation) && !RankExplanations(q, stop, best))
        return false;
    // MarkColumn does not look at the stop token, so a stop that came during the columns is caught
    // here.
    return !stop.stop_requested();
}

bool SearchIndex::Chunk::RankPrefixes(const SearchQuery& q, unsigned fields, uint32_t queryLetters,
                                      const std::stop_token& stop,
                                      std::vector<uint8_t>& best) const {
    const std::string_view needle = q.folded;
    const bool inName = Has(fields, SearchField::Name);
    const bool inReading = Has(fields, SearchField::Reading);
    for (size_t i = 0; i < terms.size(); ++i) {
        if (Stopped(i, stop))
            return false;
        const bool nameBegins = inName && StartsFolded(name.At(i), needle);
        // Beginning with the needle and having its length means being equal. No rank is better, so
        // the reading need not be looked at.
        if (nameBegins && name.At(i).size() == needle.size()) {
            best[i] = Rank8(SearchRank::NameEquals);
            continue;
        }
        // Only a reading that begins with the query can equal it.
        const bool readingBegins =
            inReading && (StartsFolded(reading.At(i), needle) ||
                          RomajiMatches(i, q, queryLetters, RomajiSpan::Prefix));
        // The order of the tests is the order of the ranks: a term whose name only begins with the
        // query but whose reading equals it must get ReadingEquals, not NameBegins.
        if (readingBegins &&
            (reading.At(i) == needle || RomajiMatches(i, q, queryLetters, RomajiSpan::Whole)))
            best[i] = Rank8(SearchRank::ReadingEquals);
        else if (nameBegins)
            best[i] = Rank8(SearchRank::NameBegins);
        else if (readingBegins)
            best[i] = Rank8(SearchRank::ReadingBegins);
    }
    return true;
}

bool SearchIndex::Chunk::RankRomajiInside(const SearchQuery& q, uint32_t queryLetters,
                                          const std::stop_token& stop,
                                          std::vector<uint8_t>& best) const {
    // Without a romaji query the loop does not run at all. Terms that already have ReadingContains
    // or better are passed over, since this step could not improve them.
    for (size_t i = 0; q.romaji && i < terms.size(); ++i) {
        if (Stopped(i, stop))
            return false;
        if (best[i] > Rank8(SearchRank::ReadingContains) &&
            RomajiMatches(i, q, queryLetters, RomajiSpan::Anywhere))
            best[i] = Rank8(SearchRank::ReadingContains);
    }
    return true;
}

bool SearchIndex::Chunk::RankExplanations(const SearchQuery& q, const std::stop_token& stop,
                                          std::vector<uint8_t>& best) const {
    const std::string_view needle = q.folded;
    std::string scratch;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (Stopped(i, stop))
            return false;
        const std::string& text = terms[i]->Explanation;
        // Folding at most doubles a text; most explanations lack a
        // character. A query of one character is looked for and placed
        // without folding the text.
        const bool exact = q.unfolded.Exact();
        // Goes on to the next term when its rank is already better than any explanation rank, when
        // the text is too short (4 bytes fold to at most 8, so they cannot hold a needle of 10),
        // or when the filter rules the text out.
        if (best[i] < Rank8(SearchRank::ExplanationWord) || 2 * text.size() < needle.size() ||
            (!exact && !q.unfolded.MayOccurIn(text)))
            continue;
        FoldedWordMatch found;
        if (exact) {
            found = q.unfolded.ExactWordMatch(text);
        } else {
            scratch.clear();
            SearchFoldAppend(text, scratch);
            found = FindFoldedWord(scratch, needle);
        }
        if (found == FoldedWordMatch::None)
            continue;
        // Writes without comparing: the terms that get this far are unmatched or Related, and both
        // explanation ranks are better than either.
        best[i] = Rank8(found == FoldedWordMatch::Whole ? SearchRank::ExplanationWord
                                                        : SearchRank::ExplanationInside);
    }
    return true;
}

// Tries the match again at the same rank with the ー kept on both sides; if it no longer holds, the
// optional ー was needed. It folds the text anew, which is why Search asks it of as few hits as it
// can.
bool SearchIndex::Chunk::NeededLongVowel(size_t i, SearchRank rank, const SearchQuery& q,
                                         std::string& scratch) const {
    const SearchField field = FieldOfRank(rank);
    // Folding dropped a ー from the query itself, so the match may rest on that even where the
    // term's text holds none.
    const bool queryDropped = q.kept != q.folded;
    if (field == SearchField::Explanation) {
        const std::string& text = terms[i]->Explanation;
        const bool whole = rank == SearchRank::ExplanationWord;
        // With every ー kept, one character occurs where it did; only a whole
        // word may be lost, where a ー after it was left out.
        if (q.unfolded.Exact() && !queryDropped)
            return whole && MayHoldLongVowel(text) &&
                   q.unfolded.ExactWordMatch(text, true) != FoldedWordMatch::Whole;
        // With no ー dropped from either side the kept forms are the folded forms, so the match
        // stands as it was.
        if (!queryDropped && !MayHoldLongVowel(text))
            return false;
        scratch.clear();
        SearchFoldAppend(text, scratch, true);
        const FoldedWordMatch kept = FindFoldedWord(scratch, q.kept);
        // A whole-word hit that is now found only inside a word counts as having needed the ー,
        // since it would not have earned its rank without it.
        return whole ? kept != FoldedWordMatch::Whole : kept == FoldedWordMatch::None;
    }
    if ((longVowels[i] & FieldBit(field)) == 0 && !queryDropped)
        return false;
    scratch.clear();
    SearchFoldAppend(FieldText(*terms[i], field), scratch, true);
    // The second way for a reading to match: even if the kept texts differ, the match needed no
    // optional ー when the romanisation fits with each one spelt.
    auto spelt = [&](RomajiSpan span) {
        return q.romaji && MatchRomajiSpan(units.At(i), q.folded, span, true);
    };
    // The test mirrors the one that gave the rank: equality, beginning or holding. The default
    // covers NameContains, Spell and Related, which are all plain searches.
    switch (rank) {
    case SearchRank::NameEquals:
        return scratch != q.kept;
    case SearchRank::ReadingEquals:
        return scratch != q.kept && !spelt(RomajiSpan::Whole);
    case SearchRank::NameBegins:
        return !StartsFolded(scratch, q.kept);
    case SearchRank::ReadingBegins:
        return !StartsFolded(scratch, q.kept) && !spelt(RomajiSpan::Prefix);
    case SearchRank::ReadingContains:
        return FindFolded(scratch, q.kept) == std::string_view::npos &&
               !spelt(RomajiSpan::Anywhere);
    default:
        return FindFolded(scratch, q.kept) == std::string_view::npos;
    }
}

namespace {

// A hit's place within its rank, smaller first: whether it needed an optional
// ー, the explanation's length (explanation ranks only), how many terms do
// not list it as related; then its place in glossary order.
struct RankedHit {
    // The order of the hits is packed into one number by HitKey, so comparing two hits is mostly a
    // single integer comparison.
    uint64_t key;
    uint32_t order;
    bool operator<(const RankedHit& other) const {
        return key != other.key ? key < other.key : order < other.order;
    }
};

// The top bit outweighs the length and the count together, so any hit that needed the ー sorts
// after all hits of its rank that did not.
constexpr uint64_t kLongVowelBit = uint64_t{1} << 63;

uint64_t HitKey(bool longVowel, size_t explanationLength, uint32_t relatedBy) {
    // The length is cut to 31 bits so that it fills bits 32 to 62 and cannot reach the ー bit.
    const uint64_t length = std::min<uint64_t>(explanationLength, (uint64_t{1} << 31) - 1);
    // The count is stored as its complement, so more listings give a smaller key: 3 gives
    // 4294967292 and 0 gives 4294967295. With equal lengths the term listed by three others comes
    // first.
    return (longVowel ? kLongVowelBit : 0) | length << 32 | (UINT32_MAX - relatedBy);
}

bool IsExplanationRank(size_t rank) {
    return rank == static_cast<size_t>(SearchRank::ExplanationWord) ||
           rank == static_cast<size_t>(SearchRank::ExplanationInside);
}

// What one chunk hands to the merge. A rank's overall best `limit` hits are all among the chunks'
// own best `limit`, so keeping more per chunk would change nothing.
struct ChunkHits {
    std::array<std::vector<RankedHit>, kSearchRankCount> hits; // the best `limit`, sorted
    std::array<size_t, kSearchRankCount> counts{};
};

} // namespace

// Defaulted here and not in the header, because the unique_ptr members need the complete Chunk to
// destroy it, and the header only declares that type.
SearchIndex::SearchIndex() = default;
SearchIndex::~SearchIndex() = default;
SearchIndex::SearchIndex(SearchIndex&&) noexcept = default;
SearchIndex& SearchIndex::operator=(SearchIndex&&) noexcept = default;

SearchIndex::SearchIndex(const TTermList& glossary, const SearchIndexTuning& tuning,
                         std::stop_token stop) {
    size_ = static_cast<size_t>(glossary.Count());
    // A chunk size of 0 would keep ChunkStarts from ever advancing, so at least 1 is used.
    const size_t perChunk = std::max<size_t>(tuning.chunkTerms, 1);
    const std::vector<ChunkStart> starts = ChunkStarts(glossary, perChunk);
    const std::vector<uint32_t> relatedBy = RelatedCounts(glossary, tuning.threads);
    // The slots exist before the threads start, so each job can store its chunk without moving the
    // others.
    chunks_.resize(starts.size());
    RunInParallel(starts.size(), SearchThreads(tuning.threads, starts.size()), [&](size_t k) {
        if (stop.stop_requested())
            return;
        auto chunk = std::make_unique<Chunk>();
        chunk->first = static_cast<uint32_t>(k * perChunk);
        const size_t count = std::min(perChunk, size_ - k * perChunk);
        chunk->terms.reserve(count);
        chunk->letters.reserve(count);
        chunk->longVowels.reserve(count);
        for (Column* c :
             {&chunk->name, &chunk->reading, &chunk->units, &chunk->spell, &chunk->related})
            c->ends.reserve(count);
        std::string kept;
        if (!WalkChunk(glossary, starts[k], count, stop,
                       [&](const TTerm& term) { chunk->Add(term, kept); }))
            return;
        // The counts were made for the whole glossary, since any term may list any other; each
        // chunk takes the slice that matches its own terms.
        chunk->relatedBy.assign(relatedBy.begin() + static_cast<ptrdiff_t>(chunk->first),
                                relatedBy.begin() + static_cast<ptrdiff_t>(chunk->first + count));
        chunk->Fit();
        // Stored only when complete. A job that gave up leaves a null slot, but then a stop was
        // requested, and the clearing below removes all slots.
        chunks_[k] = std::move(chunk);
    });
    if (stop.stop_requested()) {
        chunks_.clear();
        size_ = 0;
    }
}

const TTerm* SearchIndex::TermAt(uint32_t order) const {
    // The second test also covers a moved-from index, whose size_ is left as it was while its
    // chunks are gone.
    if (order >= size_ || chunks_.empty())
        return nullptr;
    // Every chunk but the last is full, so the first one tells the chunk size. With 20000 terms in
    // chunks of 8192, order 10000 lies in chunk 1 at index 10000 - 8192 = 1808.
    const size_t perChunk = chunks_[0]->terms.size();
    const Chunk& chunk = *chunks_[order / perChunk];
    return chunk.terms[order - chunk.first];
}

size_t SearchIndex::MemoryBytes() const {
    // sizeof does not evaluate its operand, so this is fine for an empty index. It counts the
    // pointers; each chunk's Memory() adds the chunk object itself.
    size_t bytes = chunks_.capacity() * sizeof(chunks_[0]);
    for (const auto& chunk : chunks_)
        bytes += chunk->Memory();
    return bytes;
}

SearchResult SearchIndex::Search(const SearchQuery& query, const SearchOptions& options,
                                 std::stop_token stop) const {
    SearchResult result;
    // These cases return no hits with `complete` true, as nothing was cut short. Later steps rely
    // on the query not being empty: MarkColumn could run past its items otherwise.
    if (query.Empty() || (options.fields & kAllSearchFields) == 0 || chunks_.empty())
        return result;
    std::vector<ChunkHits> found(chunks_.size());
    std::atomic<bool> stopped{false};
    RunInParallel(chunks_.size(), SearchThreads(options.threads, chunks_.size()), [&](size_t k) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        const Chunk& chunk = *chunks_[k];
        ChunkHits& mine = found[k];
        std::vector<uint8_t> best;
        if (!chunk.Rank(query, options, stop, best)) {
            // Tells the jobs not yet begun to do nothing. This chunk adds neither hits nor counts,
            // so the totals cover only the chunks that were ranked to the end.
            stopped = true;
            return;
        }
        // The best `limit` of each rank, a max-heap while they come: a hit
        // that cannot beat the worst kept even without a ー needed is only
        // counted, so the ー is asked about for few of the hits.
        std::string scratch;
        for (size_t i = 0; i < best.size(); ++i) {
            if (best[i] == kNoRank)
                continue;
            const size_t rank = best[i];
            ++mine.counts[rank];
            auto& kept = mine.hits[rank];
            const bool explanation = IsExplanationRank(rank);
            const size_t length = explanation ? chunk.terms[i]->Explanation.size() : 0;
            // Built as if no ー had been needed, which is the smallest key this hit can have.
            RankedHit hit{HitKey(false, length, chunk.relatedBy[i]),
                          chunk.first + static_cast<uint32_t>(i)};
            // With a limit of 0 the heap stays empty, so that case is settled before front() is
            // read.
            if (kept.size() >= options.limit && (options.limit == 0 || !(hit < kept.front())))
                continue;
            if (chunk.NeededLongVowel(i, static_cast<SearchRank>(rank), query, scratch))
                hit.key |= kLongVowelBit;
            // The key may have grown by the ー bit since the first test, so with a full heap the
            // hit must be compared with the worst one again.
            if (kept.size() < options.limit) {
                kept.push_back(hit);
                std::push_heap(kept.begin(), kept.end());
            } else if (hit < kept.front()) {
                std::pop_heap(kept.begin(), kept.end());
                kept.back() = hit;
                std::push_heap(kept.begin(), kept.end());
            }
        }
        // Turns each heap into ascending order, best hit first.
        for (auto& kept : mine.hits)
            std::sort_heap(kept.begin(), kept.end());
    });
    result.complete = !stopped;
    std::vector<RankedHit> merged;
    for (size_t r = 0; r < kSearchRankCount; ++r) {
        merged.clear();
        for (size_t k = 0; k < chunks_.size(); ++k) {
            result.perRank[r] += found[k].counts[r];
            // Once earlier ranks have filled the limit no more hits are gathered, but the loop
            // goes on so that the counts cover every rank.
            if (result.hits.size() < options.limit)
                merged.insert(merged.end(), found[k].hits[r].begin(), found[k].hits[r].end());
        }
        result.total += result.perRank[r];
        // With a limit of 50 and 30 hits from better ranks, 20 places are left. If this rank
        // brings 45 hits, nth_element moves the best 20 to the front, and only those are sorted.
        const size_t room = options.limit - std::min(options.limit, result.hits.size());
        if (merged.size() > room) {
            std::nth_element(merged.begin(), merged.begin() + static_cast<ptrdiff_t>(room),
                             merged.end());
            merged.resize(room);
        }
        std::sort(merged.begin(), merged.end());
        // Appending rank by rank keeps the hits best first overall. The low 32 bits of the key are
        // the complemented count, so subtracting them from UINT32_MAX gives the count back.
        for (const RankedHit& hit : merged)
            result.hits.push_back(SearchHit{
                TermAt(hit.order), hit.order, static_cast<SearchRank>(r),
                (hit.key & kLongVowelBit) != 0, UINT32_MAX - static_cast<uint32_t>(hit.key)});
    }
    return result;
}

std::optional<std::pair<size_t, size_t>> LocateMatch(const TTerm& term, SearchField field,
                                                     const SearchQuery& query) {
    if (query.Empty())
        return std::nullopt;
    const std::string& text = FieldText(term, field);
    const FoldedText folded = SearchFoldWithOrigins(text);
    // The position found is one in the folded text; SourceSpan takes it back to bytes of the
    // original, which may differ in length.
    if (size_t pos = FindFolded(folded.text, query.folded); pos != std::string_view::npos)
        return folded.SourceSpan(pos, query.folded.size());
    // Only readings are romanised, so for any other field a failed plain search is final.
    if (field != SearchField::Reading || !query.romaji)
        return std::nullopt;
    // The syllables of the reading that the romanised query covers.
    const FoldedText kept = SearchFoldWithOrigins(text, true);
    std::string units;
    std::vector<uint32_t> starts;
    // starts[u] is where unit u begins in the kept text, which links a span of units back to the
    // reading.
    AppendRomajiUnits(kept.text, units, &starts);
    const auto span = LocateRomaji(units, query.folded);
    if (!span)
        return std::nullopt;
    // The span's end is exclusive and may lie past the last unit. With starts 0, 2, 4 in a kept
    // text of 6 bytes, units 1 to 3 give bytes 2 to 6; both are then mapped to source bytes
    // through `origin`, which is also read at the text's end.
    const size_t last = span->second < starts.size() ? starts[span->second] : kept.text.size();
    return std::pair<size_t, size_t>{kept.origin[starts[span->first]], kept.origin[last]};
}

} // namespace qm
