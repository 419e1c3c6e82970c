/*
 * Folds a glossary's texts into chunks of columns and ranks its terms against a query. The
 * SearchIndex constructor finds where each chunk starts, then parallel tasks fill the chunks
 * through Chunk::Add. Search runs Chunk::Rank on the chunks in parallel, which gives each term its
 * best rank as one byte, and merges the results by rank and then by chunk. Each task writes to its
 * own slot of a vector sized beforehand, so no lock is needed. LocateMatch works apart from the
 * index, on a single term.
 */
#include "model/searchindex.h"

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
    // At returns views into these bytes, so a view must not be kept across an append.
    std::string bytes;
    // Exclusive ends: the items "ab", "" and "c" give 2, 2, 3, so an empty item repeats the end
    // before it.
    std::vector<uint32_t> ends;

    std::string_view At(size_t i) const {
        const size_t begin = i ? ends[i - 1] : 0;
        return {bytes.data() + begin, ends[i] - begin};
    }
    // Call it once per item, even for an empty text, or later items shift against the terms. The
    // ends have 32 bits, so a column must stay below 4 GiB.
    void EndItem() { ends.push_back(static_cast<uint32_t>(bytes.size())); }
    void Fit() {
        bytes.shrink_to_fit();
        ends.shrink_to_fit();
    }
    size_t Memory() const { return bytes.capacity() + ends.capacity() * sizeof(uint32_t); }
};

constexpr size_t kStopCheckTerms = 256;
// One past the worst rank, so an unmatched term compares as worse than any match.
constexpr int kNoRank = kSearchRankCount;

// Below this many chunks a search or a build stays on the calling thread.
constexpr size_t kChunksForThreads = 2;

// A nonzero request is taken as it is, even for a single chunk.
unsigned SearchThreads(unsigned asked, size_t chunks) {
    if (asked)
        return asked;
    return chunks < kChunksForThreads ? 1 : MachineThreads();
}

bool Has(unsigned fields, SearchField f) {
    return (fields & FieldBit(f)) != 0;
}

} // namespace

SearchField FieldOfRank(SearchRank rank) {
    switch (rank) {
    case SearchRank::NameEquals:
    case SearchRank::NameBegins:
    case SearchRank::NameContains:
        return SearchField::Name;
    case SearchRank::ReadingBegins:
    case SearchRank::ReadingContains:
        return SearchField::Reading;
    case SearchRank::Spell:
        return SearchField::Spell;
    case SearchRank::Explanation:
        return SearchField::Explanation;
    case SearchRank::Related:
        break;
    }
    return SearchField::Related;
}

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

// The order matters: the romaji flag and the filter are both derived from the folded text.
SearchQuery SearchQuery::FromCp932(std::string_view text) {
    SearchQuery q;
    q.folded = SearchFold(text);
    q.romaji = IsRomajiQuery(q.folded);
    q.unfolded = FoldedNeedleFilter(q.folded);
    return q;
}

std::optional<SearchQuery> SearchQuery::FromUtf8(std::string_view utf8) {
    const std::optional<std::string> cp932 = SearchQueryFromUtf8(utf8);
    if (!cp932)
        return std::nullopt;
    return FromCp932(*cp932);
}

struct SearchIndex::Chunk {
    uint32_t first = 0; // order of terms[0]
    // Position i means the same term here, in the five columns and in letters.
    std::vector<const TTerm*> terms;
    Column name, reading, units, spell, related;
    std::vector<uint32_t> letters; // RomajiLetters of each reading's units

    // Appends one term to every column. The caller lends kept as a scratch buffer, reused from
    // term to term; it holds the reading folded with its ー, which the romaji units are made from.
    void Add(const TTerm& term, std::string& kept) {
        terms.push_back(&term);
        SearchFoldAppend(term.Name, name.bytes);
        name.EndItem();
        kept.clear();
        SearchFoldAppend(term.Reading, kept, true);
        SearchFoldAppend(kept, reading.bytes); // folding twice changes nothing but the ー
        reading.EndItem();
        AppendRomajiUnits(kept, units.bytes);
        units.EndItem();
        // Reads the units back through At, so it must follow units.EndItem().
        letters.push_back(RomajiLetters(units.At(units.ends.size() - 1)));
        SearchFoldAppend(term.Spell, spell.bytes);
        spell.EndItem();
        SearchFoldAppend(term.Related, related.bytes);
        related.EndItem();
    }
    void Fit() {
        terms.shrink_to_fit();
        letters.shrink_to_fit();
        for (Column* c : {&name, &reading, &units, &spell, &related})
            c->Fit();
    }
    size_t Memory() const {
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the list holds pointers, one each
        size_t bytes = sizeof(*this) + terms.capacity() * sizeof(const TTerm*) +
                       letters.capacity() * sizeof(uint32_t);
        for (const Column* c : {&name, &reading, &units, &spell, &related})
            bytes += c->Memory();
        return bytes;
    }

    // The best rank of every term of the chunk into best (kNoRank for none);
    // false when stopped. Prefixes term by term; "contains" by searching a
    // whole column at once, then the term that holds each hit.
    bool Rank(const SearchQuery& q, const SearchOptions& o, const std::stop_token& stop,
              std::vector<uint8_t>& best) const;
};

namespace {

// Lowers to `rank` the best rank of every item of the column that holds the
// needle, as FindFolded finds it in the item alone.
void MarkColumn(const Column& column, std::string_view needle, uint8_t rank,
                std::vector<uint8_t>& best) {
    // The needle must not be empty; Search turns an empty query away. A hit then lies before the
    // end of the bytes, so the walk over ends stops at the last item at the latest.
    const char* const data = column.bytes.data();
    const size_t size = column.bytes.size();
    size_t item = 0, from = 0;
    while (from + needle.size() <= size) {
        // memmem knows no item borders: in "ab" followed by "cd" the needle "bc" hits at 1.
        // FindFolded then fails in "ab" alone, and the search goes on at 2.
        const void* hit = memmem(data + from, size - from, needle.data(), needle.size());
        if (!hit)
            return;
        const auto pos = static_cast<size_t>(static_cast<const char*>(hit) - data);
        // Hits come in rising order, so item only moves forward; empty items end at or before pos
        // and are passed over.
        while (column.ends[item] <= pos)
            ++item;
        if (best[item] > rank && FindFolded(column.At(item), needle) != std::string_view::npos)
            best[item] = rank;
        // The rest of the item can be skipped: FindFolded has searched it whole, or its rank was
        // already as good.
        from = column.ends[item];
    }
}

constexpr auto Rank8(SearchRank r) {
    return static_cast<uint8_t>(r);
}

} // namespace

bool SearchIndex::Chunk::Rank(const SearchQuery& q, const SearchOptions& o,
                              const std::stop_token& stop, std::vector<uint8_t>& best) const {
    const std::string_view needle = q.folded;
    const size_t count = terms.size();
    best.assign(count, static_cast<uint8_t>(kNoRank));
    const bool inName = Has(o.fields, SearchField::Name);
    const bool inReading = Has(o.fields, SearchField::Reading);
    const uint32_t queryLetters = q.romaji ? RomajiLettersOfQuery(needle) : 0;
    // Whether the romanisation of reading i may hold the query: its letters first.
    auto romaji = [&](size_t i, bool atStart) {
        // A query letter missing from the reading leaves a bit set: query 0110 against reading
        // 0100 leaves 0010, and the dearer MatchRomaji is not called.
        return q.romaji && (queryLetters & ~letters[i]) == 0 &&
               MatchRomaji(units.At(i), needle, atStart);
    };
    auto stopped = [&](size_t i) { return i % kStopCheckTerms == 0 && stop.stop_requested(); };
    // Name before reading follows the order of the ranks. A rank set here is better than those the
    // later passes offer, so they leave it alone.
    for (size_t i = 0; i < count; ++i) {
        if (stopped(i))
            return false;
        if (inName && StartsFolded(name.At(i), needle)) {
            // The name begins with the needle, so equal sizes mean equal texts.
            best[i] = Rank8(name.At(i).size() == needle.size() ? SearchRank::NameEquals
                                                               : SearchRank::NameBegins);
        } else if (inReading && (StartsFolded(reading.At(i), needle) || romaji(i, true))) {
            best[i] = Rank8(SearchRank::ReadingBegins);
        }
    }
    if (o.prefixesOnly)
        return true;
    // Each pass from here on only lowers a rank, so the result does not depend on the order of the
    // passes.
    if (inName)
        MarkColumn(name, needle, Rank8(SearchRank::NameContains), best);
    if (inReading) {
        MarkColumn(reading, needle, Rank8(SearchRank::ReadingContains), best);
        for (size_t i = 0; q.romaji && i < count; ++i) {
            if (stopped(i))
                return false;
            if (best[i] > Rank8(SearchRank::ReadingContains) && romaji(i, false))
                best[i] = Rank8(SearchRank::ReadingContains);
        }
    }
    if (Has(o.fields, SearchField::Spell))
        MarkColumn(spell, needle, Rank8(SearchRank::Spell), best);
    // Runs before the explanations though it ranks below them: a term marked 7 here still falls to
    // 6 if its explanation holds the query.
    if (Has(o.fields, SearchField::Related))
        MarkColumn(related, needle, Rank8(SearchRank::Related), best);
    if (Has(o.fields, SearchField::Explanation)) {
        std::string scratch;
        for (size_t i = 0; i < count; ++i) {
            if (stopped(i))
                return false;
            // The tests that need no folding come first: a text of 4 bytes folds to 8 at most, so
            // a needle of 10 cannot fit.
            const std::string& text = terms[i]->Explanation;
            // Folding at most doubles a text; most explanations lack a character.
            if (best[i] <= Rank8(SearchRank::Explanation) || 2 * text.size() < needle.size() ||
                !q.unfolded.MayOccurIn(text))
                continue;
            // With an exact filter, a yes from MayOccurIn already is the match, and folding is
            // spared.
            if (q.unfolded.Exact()) {
                best[i] = Rank8(SearchRank::Explanation);
                continue;
            }
            scratch.clear();
            SearchFoldAppend(text, scratch);
            if (FindFolded(scratch, needle) != std::string_view::npos)
                best[i] = Rank8(SearchRank::Explanation);
        }
    }
    // MarkColumn does not ask the stop token, so a stop during the last column is noticed here.
    return !stop.stop_requested();
}

namespace {

// The result of one chunk, by rank. The counts go on past the limit, the positions do not.
struct ChunkHits {
    std::array<std::vector<uint32_t>, kSearchRankCount> hits; // positions in the chunk
    std::array<size_t, kSearchRankCount> counts{};
};

} // namespace

// Defined here because destroying the chunks needs the full Chunk type, which the header only
// declares.
SearchIndex::SearchIndex() = default;
SearchIndex::~SearchIndex() = default;
SearchIndex::SearchIndex(SearchIndex&&) noexcept = default;
SearchIndex& SearchIndex::operator=(SearchIndex&&) noexcept = default;

SearchIndex::SearchIndex(const TTermList& glossary, const SearchIndexTuning& tuning,
                         std::stop_token stop) {
    size_ = static_cast<size_t>(glossary.Count());
    // At least 1, since a step of 0 would keep the loop over pos from advancing.
    const size_t perChunk = std::max<size_t>(tuning.chunkTerms, 1);
    // The first term and bin of every chunk, found by position here; the
    // threads then walk the lists from them.
    struct Start {
        const TTerm* term;
        int bin;
    };
    std::vector<Start> starts;
    size_t binFirst = 0; // glossary position of the current bin's first term
    int bin = 0;
    for (size_t pos = 0; pos < size_; pos += perChunk) {
        // With bins of 3, 0 and 5 terms and 4 terms per chunk, position 4 passes the first two
        // bins and lands on index 1 of the third. The bins' counts must add up to Count().
        while (pos >= binFirst + static_cast<size_t>(glossary.Bin(bin).Count()))
            binFirst += static_cast<size_t>(glossary.Bin(bin++).Count());
        starts.push_back({glossary.Bin(bin).At(static_cast<int>(pos - binFirst)), bin});
    }
    chunks_.resize(starts.size());
    RunInParallel(starts.size(), SearchThreads(tuning.threads, starts.size()), [&](size_t k) {
        if (stop.stop_requested())
            return;
        auto chunk = std::make_unique<Chunk>();
        chunk->first = static_cast<uint32_t>(k * perChunk);
        // The last chunk may be shorter: 20000 terms at 8192 per chunk leave 3616 for chunk 2.
        const size_t count = std::min(perChunk, size_ - k * perChunk);
        chunk->terms.reserve(count);
        chunk->letters.reserve(count);
        for (Column* c :
             {&chunk->name, &chunk->reading, &chunk->units, &chunk->spell, &chunk->related})
            c->ends.reserve(count);
        std::string kept;
        const TTerm* term = starts[k].term;
        int at = starts[k].bin;
        for (size_t i = 0; i < count; ++i) {
            if (i % kStopCheckTerms == 0 && stop.stop_requested())
                return;
            chunk->Add(*term, kept);
            term = term->Next();
            // At the end of a bin, goes on to the head of the next bin that is not empty.
            while (!term && ++at < glossary.BinCount())
                term = glossary.Bin(at).Head();
            if (!term)
                break;
        }
        chunk->Fit();
        // Stored only when whole, so a stopped task leaves a null slot. A stop once requested
        // stays requested, so the check after the tasks sees it and clears the chunks.
        chunks_[k] = std::move(chunk);
    });
    if (stop.stop_requested()) {
        chunks_.clear();
        size_ = 0;
    }
}

const TTerm* SearchIndex::TermAt(uint32_t order) const {
    // Moving from an index takes its chunks but leaves size_ as it was, hence the second test.
    if (order >= size_ || chunks_.empty())
        return nullptr;
    // Chunks before the last are full, so the first one's size is the divisor: at 8192 per chunk,
    // order 20000 is place 3616 of chunk 2.
    const size_t perChunk = chunks_[0]->terms.size();
    const Chunk& chunk = *chunks_[order / perChunk];
    return chunk.terms[order - chunk.first];
}

size_t SearchIndex::MemoryBytes() const {
    size_t bytes = chunks_.capacity() * sizeof(chunks_[0]);
    for (const auto& chunk : chunks_)
        bytes += chunk->Memory();
    return bytes;
}

SearchResult SearchIndex::Search(const SearchQuery& query, const SearchOptions& options,
                                 std::stop_token stop) const {
    SearchResult result;
    // Such a search counts as complete, with no hits.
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
        // A stopped chunk adds nothing, while chunks already ranked stay in the result.
        if (!chunk.Rank(query, options, stop, best)) {
            stopped = true;
            return;
        }
        for (size_t i = 0; i < best.size(); ++i) {
            if (best[i] == kNoRank)
                continue;
            ++mine.counts[best[i]];
            // One chunk can give the result no more than limit hits of a rank, so the others are
            // only counted.
            if (mine.hits[best[i]].size() < options.limit)
                mine.hits[best[i]].push_back(static_cast<uint32_t>(i));
        }
    });
    result.complete = !stopped;
    // Ranks outside and chunks inside give the promised order. With limit 5 and two ranks of 3 and
    // 4 matches, hits takes 3 + 2 and total is 7.
    for (size_t r = 0; r < kSearchRankCount; ++r) {
        for (size_t k = 0; k < chunks_.size(); ++k) {
            result.perRank[r] += found[k].counts[r];
            for (uint32_t i : found[k].hits[r]) {
                // Leaves the innermost loop only, so the counts of later chunks and ranks are
                // still added.
                if (result.hits.size() >= options.limit)
                    break;
                result.hits.push_back(SearchHit{chunks_[k]->terms[i], chunks_[k]->first + i,
                                                static_cast<SearchRank>(r)});
            }
        }
        result.total += result.perRank[r];
    }
    return result;
}

std::optional<std::pair<size_t, size_t>> LocateMatch(const TTerm& term, SearchField field,
                                                     const SearchQuery& query) {
    if (query.Empty())
        return std::nullopt;
    const std::string& text = FieldText(term, field);
    const FoldedText folded = SearchFoldWithOrigins(text);
    // The plain match goes first in every field; the romanised one is a fallback for readings.
    if (size_t pos = FindFolded(folded.text, query.folded); pos != std::string_view::npos)
        return folded.SourceSpan(pos, query.folded.size());
    if (field != SearchField::Reading || !query.romaji)
        return std::nullopt;
    // The syllables of the reading that the romanised query covers.
    const FoldedText kept = SearchFoldWithOrigins(text, true);
    std::string units;
    std::vector<uint32_t> starts;
    AppendRomajiUnits(kept.text, units, &starts);
    const auto span = LocateRomaji(units, query.folded);
    if (!span)
        return std::nullopt;
    // The second of the span is one past the last unit covered, so the match ends where the next
    // unit starts, or at the end of the text. The origins are therefore also read at
    // kept.text.size().
    const size_t last = span->second < starts.size() ? starts[span->second] : kept.text.size();
    return std::pair<size_t, size_t>{kept.origin[starts[span->first]], kept.origin[last]};
}

} // namespace qm
