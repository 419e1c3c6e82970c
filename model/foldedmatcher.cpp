#include "model/foldedmatcher.h"

#include "model/hash.h"
#include "model/parallel.h"
#include "model/sjis.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <stdexcept>

namespace qm {

namespace {

constexpr size_t kCodes = 0x10000;
constexpr size_t kNodesPerShare = 1 << 16;

} // namespace

FoldedNameMatcher::FoldedNameMatcher() : symbolOf_(kCodes, 0) {}

FoldedNameMatcher::FoldedNameMatcher(const std::vector<std::string_view>& names, unsigned threads,
                                     const std::vector<uint32_t>& ids,
                                     const std::atomic<bool>* stop)
    : FoldedNameMatcher() {
    if (!ids.empty() && ids.size() != names.size())
        throw std::invalid_argument("FoldedNameMatcher: one id per name");
    if (!Build(names, threads, ids, stop))
        *this = FoldedNameMatcher();
}

size_t FoldedNameMatcher::MemoryBytes() const {
    auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(symbolOf_) + bytes(rootName_) + bytes(square_) + bytes(squareSeen_) +
           bytes(pairs_) + bytes(pairSeen_) + bytes(nodes_);
}

void FoldedNameMatcher::Decode(std::string_view text, Scratch& scratch) const {
    scratch.symbols.clear();
    scratch.offsets.clear();
    ForEachCharCode(text, [&](unsigned code, size_t at) {
        scratch.symbols.push_back(symbolOf_[code]);
        scratch.offsets.push_back(static_cast<uint32_t>(at));
    });
    scratch.offsets.push_back(static_cast<uint32_t>(text.size()));
}

// What the phases of Build hand on to one another.
struct FoldedNameMatcher::Building {
    Building(const std::vector<std::string_view>& names_, unsigned threads_,
             const std::atomic<bool>* stop_)
        : names(names_), threads(threads_), stop(stop_) {}

    const std::vector<std::string_view>& names;
    unsigned threads; // also the number of the names' shares
    const std::atomic<bool>* stop;

    // Looked at between the phases and every so many names within one, so
    // that a window that stops the report does not wait for a whole trie.
    bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    static constexpr size_t kStopCheck = 1 << 16;

    std::pair<size_t, size_t> ShareOf(size_t s) const {
        return std::pair(names.size() * s / threads, names.size() * (s + 1) / threads);
    }
    size_t Length(uint32_t id) const { return seqStart[id + 1] - seqStart[id]; }
    std::basic_string_view<uint16_t> SymbolsOf(uint32_t id) const {
        return std::basic_string_view<uint16_t>(seq.data() + seqStart[id], Length(id));
    }
    // The symbols sorted name k shares with the one before.
    size_t Shared(size_t k) const {
        if (k == 0)
            return size_t{0};
        const auto a = SymbolsOf(order[k - 1]), b = SymbolsOf(order[k]);
        return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                   a.begin());
    }

    // NumberSymbols: the names as symbols, name k at seqStart[k].
    uint32_t symbols = 0;
    std::vector<size_t> seqStart;
    UnfilledVector<uint16_t> seq;
    // SortNames: the names of one or more characters in sorted order, by
    // buckets of their first symbol.
    std::vector<size_t> bucketStart;
    std::vector<uint32_t> order;
    // CutRuns, CountNodes: runs of whole buckets.
    struct Run {
        size_t begin, end;          // in order
        std::vector<uint32_t> next; // per depth: how many nodes it adds; then where the next goes
    };
    std::vector<Run> runs;
    // CountNodes, MakeNodes: the trie, level by level.
    std::vector<uint32_t> levelStart{0, 1}; // the root, then depth 1 on
    uint32_t nodes = 0;
    UnfilledVector<uint32_t> parent, nameAt;
    UnfilledVector<uint16_t> symbolAt;
};

bool FoldedNameMatcher::Build(const std::vector<std::string_view>& names, unsigned threads,
                              const std::vector<uint32_t>& ids, const std::atomic<bool>* stop) {
    if (names.size() >= kNone)
        throw std::length_error("too many names");
    nameCount_ = names.size();
    Building b(names, names.size() >= kMatcherNamesForThreads ? std::max(threads, 1u) : 1, stop);
    if (!NumberSymbols(b) || !SortNames(b))
        return false;
    CutRuns(b);
    if (!CountNodes(b) || !MakeNodes(b))
        return false;
    std::vector<Building::Run>().swap(b.runs);
    std::vector<uint32_t>().swap(b.order);
    UnfilledVector<uint16_t>().swap(b.seq);
    while (b.levelStart.size() < 4)
        b.levelStart.push_back(b.nodes);
    LinkNodes(b, ids);
    IndexPairs(b);
    return true;
}

// Symbols numbered by how often the names use them; the names as symbols.
// Both in shares of the names side by side: each counts its characters, then
// writes its names where the counts put them.
bool FoldedNameMatcher::NumberSymbols(Building& b) {
    const std::vector<std::string_view>& names = b.names;
    b.seqStart.assign(names.size() + 1, 0);
    std::vector<std::vector<uint32_t>> shareUses(b.threads);
    RunInParallel(b.threads, b.threads, [&](size_t s) {
        std::vector<uint32_t>& uses = shareUses[s];
        uses.assign(kCodes, 0);
        const auto [from, to] = b.ShareOf(s);
        for (size_t k = from; k < to; ++k) {
            size_t count = 0;
            ForEachCharCode(names[k], [&](unsigned code, size_t) {
                ++uses[code];
                ++count;
            });
            b.seqStart[k + 1] = count;
        }
    });
    if (b.Stopped())
        return false;
    std::vector<uint32_t> uses(kCodes, 0);
    for (const std::vector<uint32_t>& share : shareUses)
        for (size_t code = 0; code < kCodes; ++code)
            uses[code] += share[code];
    std::vector<std::vector<uint32_t>>().swap(shareUses);
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code < kCodes; ++code)
        if (uses[code])
            codes.push_back(code);
    std::stable_sort(codes.begin(), codes.end(),
                     [&](uint32_t x, uint32_t y) { return uses[x] > uses[y]; });
    b.symbols = static_cast<uint32_t>(codes.size());
    if (b.symbols >= kCodes)
        throw std::length_error("too many characters");
    for (uint32_t k = 0; k < b.symbols; ++k)
        symbolOf_[codes[k]] = static_cast<uint16_t>(k + 1);
    for (size_t k = 0; k < names.size(); ++k)
        b.seqStart[k + 1] += b.seqStart[k];
    UnfilledVector<uint16_t>(b.seqStart.back()).swap(b.seq);
    RunInParallel(b.threads, b.threads, [&](size_t s) {
        const auto [from, to] = b.ShareOf(s);
        for (size_t k = from; k < to; ++k) {
            uint16_t* out = b.seq.data() + b.seqStart[k];
            ForEachCharCode(names[k], [&](unsigned code, size_t) { *out++ = symbolOf_[code]; });
        }
    });
    return true;
}

// The names sorted by their symbols: put in buckets by the first, each bucket
// sorted on its own.
bool FoldedNameMatcher::SortNames(Building& b) {
    const size_t names = b.names.size();
    b.bucketStart.assign(b.symbols + 2u, 0);
    for (uint32_t id = 0; id < names; ++id)
        if (b.Length(id))
            ++b.bucketStart[b.seq[b.seqStart[id]] + 1u];
    for (size_t k = 1; k < b.bucketStart.size(); ++k)
        b.bucketStart[k] += b.bucketStart[k - 1];
    b.order.assign(b.bucketStart.back(), 0);
    {
        std::vector<size_t> fill(b.bucketStart.begin(), b.bucketStart.end() - 1);
        for (uint32_t id = 0; id < names; ++id)
            if (b.Length(id))
                b.order[fill[b.seq[b.seqStart[id]]]++] = id;
    }
    RunInParallel(b.symbols + 1u, b.threads, [&](size_t k) {
        if (b.Stopped())
            return;
        std::sort(b.order.begin() + static_cast<std::ptrdiff_t>(b.bucketStart[k]),
                  b.order.begin() + static_cast<std::ptrdiff_t>(b.bucketStart[k + 1]),
                  [&](uint32_t x, uint32_t y) {
                      const auto sx = b.SymbolsOf(x), sy = b.SymbolsOf(y);
                      return sx < sy || (sx == sy && x < y);
                  });
    });
    return !b.Stopped(); // the sort may have left buckets unsorted
}

// The trie, level by level: the nodes of depth d are the distinct prefixes of
// d symbols in sorted order, so siblings are contiguous and parents never
// decrease along the nodes. A sorted name adds the nodes of the depths beyond
// what it shares with the name before it. Runs of whole buckets (a name shares
// nothing with one of another first symbol) count their nodes of each depth,
// then make them where the counts put them, side by side.
void FoldedNameMatcher::CutRuns(Building& b) {
    const size_t share = std::max<size_t>(1, b.order.size() / (size_t{b.threads} * 8));
    size_t begin = 0;
    for (size_t k = 1; k < b.bucketStart.size(); ++k) {
        const size_t end = b.bucketStart[k];
        if (end > begin && (end - begin >= share || k + 1 == b.bucketStart.size())) {
            b.runs.push_back({begin, end, {}});
            begin = end;
        }
    }
}

// Each run's nodes of each depth counted; then where each level, and each
// run's part of it, begins.
bool FoldedNameMatcher::CountNodes(Building& b) {
    RunInParallel(b.runs.size(), b.threads, [&](size_t r) {
        Building::Run& run = b.runs[r];
        for (size_t k = run.begin; k < run.end; ++k) {
            if ((k - run.begin) % Building::kStopCheck == Building::kStopCheck - 1 && b.Stopped())
                return;
            const size_t len = b.Length(b.order[k]);
            if (run.next.size() <= len)
                run.next.resize(len + 1, 0);
            for (size_t d = b.Shared(k) + 1; d <= len; ++d)
                ++run.next[d];
        }
    });
    if (b.Stopped())
        return false;
    size_t depths = 0;
    for (const Building::Run& run : b.runs)
        depths = std::max(depths, run.next.size());
    std::vector<uint64_t> at(depths, 0);
    uint64_t total = 1;
    for (size_t d = 1; d < depths; ++d) {
        at[d] = total;
        for (const Building::Run& run : b.runs)
            total += d < run.next.size() ? run.next[d] : 0;
        if (total >= kNone - 1)
            throw std::length_error("too many nodes");
        b.levelStart.push_back(static_cast<uint32_t>(total));
    }
    for (Building::Run& run : b.runs)
        for (size_t d = 1; d < run.next.size(); ++d) {
            const uint32_t count = run.next[d];
            run.next[d] = static_cast<uint32_t>(at[d]);
            at[d] += count;
        }
    return true;
}

// Every node's symbol, parent and name, the runs side by side.
bool FoldedNameMatcher::MakeNodes(Building& b) {
    b.nodes = b.levelStart.back();
    UnfilledVector<uint32_t>(b.nodes).swap(b.parent);
    UnfilledVector<uint32_t>(b.nodes).swap(b.nameAt);
    UnfilledVector<uint16_t>(b.nodes).swap(b.symbolAt);
    b.parent[0] = b.nameAt[0] = kNone;
    b.symbolAt[0] = 0;
    RunInParallel(b.runs.size(), b.threads, [&](size_t r) {
        Building::Run& run = b.runs[r];
        std::vector<uint32_t> path(run.next.size(), 0); // the nodes of the name before
        for (size_t k = run.begin; k < run.end; ++k) {
            if ((k - run.begin) % Building::kStopCheck == Building::kStopCheck - 1 && b.Stopped())
                return;
            const uint32_t id = b.order[k];
            const auto sym = b.SymbolsOf(id);
            for (size_t d = b.Shared(k) + 1; d <= sym.size(); ++d) {
                const uint32_t v = run.next[d]++;
                b.symbolAt[v] = sym[d - 1];
                b.parent[v] = path[d - 1];
                b.nameAt[v] = kNone;
                path[d] = v;
            }
            uint32_t& name = b.nameAt[path[sym.size()]];
            name = std::min(name, id);
        }
    });
    return !b.Stopped();
}

// Depth 1: the names of one character. Depth 2 and deeper: nodes_, from depth
// 2 on, each with where its children begin: where the first node whose parent
// is at least as far on stands.
void FoldedNameMatcher::LinkNodes(const Building& b, const std::vector<uint32_t>& ids) {
    auto idOf = [&](uint32_t position) {
        return position == kNone || ids.empty() ? position : ids[position];
    };
    const uint32_t first = b.levelStart[2], nodes = b.nodes;
    rootName_.assign(b.symbols + 1u, kNone);
    for (uint32_t v = b.levelStart[1]; v < b.levelStart[2]; ++v) {
        rootName_[b.symbolAt[v]] = idOf(b.nameAt[v]);
        rootNames_ = rootNames_ || b.nameAt[v] != kNone;
    }
    nodes_.resize(nodes - first + 1u);
    RunInParallel((nodes + kNodesPerShare - 1) / kNodesPerShare, b.threads, [&](size_t c) {
        const auto from = std::max(first, static_cast<uint32_t>(c * kNodesPerShare));
        const auto to = static_cast<uint32_t>(std::min<size_t>(nodes, (c + 1) * kNodesPerShare));
        auto j = static_cast<uint32_t>(
            std::lower_bound(b.parent.begin() + 1, b.parent.end(), from) - b.parent.begin());
        for (uint32_t v = from; v < to; ++v) {
            const uint32_t children = j;
            while (j < nodes && b.parent[j] <= v)
                ++j;
            nodes_[v - first] = {children - first, idOf(b.nameAt[v]), b.symbolAt[v],
                                 j > children ? b.symbolAt[j - 1] : uint16_t{0}};
        }
    });
    nodes_.back() = {nodes - first, kNone, 0, 0};
}

// The pairs of depth 2 found through the square or the table of the other
// pairs, at most half full, with its bit set of 16 bits a pair.
void FoldedNameMatcher::IndexPairs(const Building& b) {
    const uint32_t first = b.levelStart[2];
    // The square pays for itself with many names; a few go in the table.
    if (b.levelStart[3] - b.levelStart[2] >= kMatcherPairsForSquare) {
        common_ = kCommon;
        square_.assign(size_t{kCommon} * kCommon, kNone);
        squareSeen_.assign(size_t{kCommon} * kCommon / 64, 0);
    }
    size_t others = 0;
    for (uint32_t v = b.levelStart[2]; v < b.levelStart[3]; ++v)
        if (b.symbolAt[b.parent[v]] > common_ || b.symbolAt[v] > common_)
            ++others;
    const auto tableBits =
        static_cast<uint32_t>(std::clamp<size_t>(std::bit_width(2 * others), 4, 32));
    const auto seenBits =
        static_cast<uint32_t>(std::clamp<size_t>(std::bit_width(16 * others), 6, 32));
    pairShift_ = 32 - tableBits;
    seenShift_ = 32 - seenBits;
    pairs_.assign(size_t{1} << tableBits, PairSlot{});
    pairSeen_.assign(std::max<size_t>(1, (size_t{1} << seenBits) / 64), 0);
    // Side by side: every pair is another, so each takes a slot of its own by
    // an atomic exchange, and the bits are set atomically.
    auto setBit = [](uint64_t& word, uint32_t bit) {
        std::atomic_ref(word).fetch_or(uint64_t{1} << (bit & 63), std::memory_order_relaxed);
    };
    const uint32_t pairsFrom = b.levelStart[2], pairsTo = b.levelStart[3];
    RunInParallel(
        (pairsTo - pairsFrom + kNodesPerShare - 1) / kNodesPerShare, b.threads, [&](size_t c) {
            const auto from = static_cast<uint32_t>(pairsFrom + c * kNodesPerShare);
            const auto to =
                static_cast<uint32_t>(std::min<size_t>(pairsTo, size_t{from} + kNodesPerShare));
            for (uint32_t v = from; v < to; ++v) {
                const uint16_t a = b.symbolAt[b.parent[v]], s = b.symbolAt[v];
                const uint32_t id = v - first;
                if (a <= common_ && s <= common_) {
                    const uint32_t at = (a - 1u) * kCommon + (s - 1u);
                    square_[at] = id;
                    setBit(squareSeen_[at >> 6], at);
                    continue;
                }
                const uint32_t pair = static_cast<uint32_t>(a) << 16 | s;
                const uint32_t h = PairHash(pair);
                setBit(pairSeen_[h >> seenShift_ >> 6], h >> seenShift_);
                const size_t p = probe::ScanOrFault<PairPolicy>(
                    std::span(pairs_), h >> pairShift_, [&](size_t at) {
                        uint32_t empty = 0;
                        return std::atomic_ref(pairs_[at].pair)
                            .compare_exchange_strong(empty, pair, std::memory_order_relaxed);
                    });
                pairs_[p].node = id;
            }
        });
}

} // namespace qm
