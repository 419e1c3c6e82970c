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

template <typename Fn> void ForEachCode(std::string_view s, Fn&& fn) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (IsLeadByte(b[i]) && i + 1 < n) {
            fn((static_cast<unsigned>(b[i]) << 8) | b[i + 1], i);
            i += 2;
        } else {
            fn(static_cast<unsigned>(b[i]), i);
            ++i;
        }
    }
}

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
    ForEachCode(text, [&](unsigned code, size_t at) {
        scratch.symbols.push_back(symbolOf_[code]);
        scratch.offsets.push_back(static_cast<uint32_t>(at));
    });
    scratch.offsets.push_back(static_cast<uint32_t>(text.size()));
}

bool FoldedNameMatcher::Build(const std::vector<std::string_view>& names, unsigned threads,
                              const std::vector<uint32_t>& ids, const std::atomic<bool>* stop) {
    if (names.size() >= kNone)
        throw std::length_error("too many names");
    // Looked at between the steps and every so many names within one, so that
    // a window that stops the report does not wait for a whole trie.
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    constexpr size_t kStopCheck = 1 << 16;
    nameCount_ = names.size();
    // Symbols numbered by how often the names use them; the names as symbols.
    // Both in shares of the names side by side: each counts its characters,
    // then writes its names where the counts put them.
    const unsigned buildThreads =
        names.size() >= kMatcherNamesForThreads ? std::max(threads, 1u) : 1;
    const size_t nameShares = buildThreads;
    auto shareOf = [&](size_t s) {
        return std::pair(names.size() * s / nameShares, names.size() * (s + 1) / nameShares);
    };
    std::vector<size_t> seqStart(names.size() + 1, 0);
    std::vector<std::vector<uint32_t>> shareUses(nameShares);
    RunInParallel(nameShares, buildThreads, [&](size_t s) {
        std::vector<uint32_t>& uses = shareUses[s];
        uses.assign(kCodes, 0);
        const auto [from, to] = shareOf(s);
        for (size_t k = from; k < to; ++k) {
            size_t count = 0;
            ForEachCode(names[k], [&](unsigned code, size_t) {
                ++uses[code];
                ++count;
            });
            seqStart[k + 1] = count;
        }
    });
    if (stopped())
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
                     [&](uint32_t a, uint32_t b) { return uses[a] > uses[b]; });
    const auto symbols = static_cast<uint32_t>(codes.size());
    if (symbols >= kCodes)
        throw std::length_error("too many characters");
    for (uint32_t k = 0; k < symbols; ++k)
        symbolOf_[codes[k]] = static_cast<uint16_t>(k + 1);
    for (size_t k = 0; k < names.size(); ++k)
        seqStart[k + 1] += seqStart[k];
    UnfilledVector<uint16_t> seq(seqStart.back());
    RunInParallel(nameShares, buildThreads, [&](size_t s) {
        const auto [from, to] = shareOf(s);
        for (size_t k = from; k < to; ++k) {
            uint16_t* out = seq.data() + seqStart[k];
            ForEachCode(names[k], [&](unsigned code, size_t) { *out++ = symbolOf_[code]; });
        }
    });
    auto length = [&](uint32_t id) { return seqStart[id + 1] - seqStart[id]; };
    auto symbolsOf = [&](uint32_t id) {
        return std::basic_string_view<uint16_t>(seq.data() + seqStart[id], length(id));
    };

    // The names sorted by their symbols: put in buckets by the first, each
    // bucket sorted on its own.
    std::vector<size_t> bucketStart(symbols + 2u, 0);
    for (uint32_t id = 0; id < names.size(); ++id)
        if (length(id))
            ++bucketStart[seq[seqStart[id]] + 1u];
    for (size_t b = 1; b < bucketStart.size(); ++b)
        bucketStart[b] += bucketStart[b - 1];
    std::vector<uint32_t> order(bucketStart.back());
    {
        std::vector<size_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        for (uint32_t id = 0; id < names.size(); ++id)
            if (length(id))
                order[fill[seq[seqStart[id]]]++] = id;
    }
    RunInParallel(symbols + 1u, buildThreads, [&](size_t b) {
        if (stopped())
            return;
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(bucketStart[b]),
                  order.begin() + static_cast<std::ptrdiff_t>(bucketStart[b + 1]),
                  [&](uint32_t x, uint32_t y) {
                      const auto sx = symbolsOf(x), sy = symbolsOf(y);
                      return sx < sy || (sx == sy && x < y);
                  });
    });

    if (stopped()) // the sort may have left buckets unsorted
        return false;

    // The trie, level by level: the nodes of depth d are the distinct
    // prefixes of d symbols in sorted order, so siblings are contiguous and
    // parents never decrease along the nodes. A sorted name adds the nodes of
    // the depths beyond what it shares with the name before it. Runs of whole
    // buckets (a name shares nothing with one of another first symbol) count
    // their nodes of each depth, then make them where the counts put them,
    // side by side.
    auto shared = [&](size_t k) { // the symbols sorted name k shares with the one before
        if (k == 0)
            return size_t{0};
        const auto a = symbolsOf(order[k - 1]), b = symbolsOf(order[k]);
        return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                   a.begin());
    };
    struct Run {
        size_t begin, end;          // in order
        std::vector<uint32_t> next; // per depth: how many nodes it adds; then where the next goes
    };
    std::vector<Run> runs;
    {
        const size_t share = std::max<size_t>(1, order.size() / (size_t{buildThreads} * 8));
        size_t begin = 0;
        for (size_t b = 1; b < bucketStart.size(); ++b) {
            const size_t end = bucketStart[b];
            if (end > begin && (end - begin >= share || b + 1 == bucketStart.size())) {
                runs.push_back({begin, end, {}});
                begin = end;
            }
        }
    }
    RunInParallel(runs.size(), buildThreads, [&](size_t r) {
        Run& run = runs[r];
        for (size_t k = run.begin; k < run.end; ++k) {
            if ((k - run.begin) % kStopCheck == kStopCheck - 1 && stopped())
                return;
            const size_t len = length(order[k]);
            if (run.next.size() <= len)
                run.next.resize(len + 1, 0);
            for (size_t d = shared(k) + 1; d <= len; ++d)
                ++run.next[d];
        }
    });
    if (stopped())
        return false;
    size_t depths = 0;
    for (const Run& run : runs)
        depths = std::max(depths, run.next.size());
    std::vector<uint32_t> levelStart{0, 1}; // the root, then depth 1 on
    {
        std::vector<uint64_t> at(depths, 0);
        uint64_t total = 1;
        for (size_t d = 1; d < depths; ++d) {
            at[d] = total;
            for (const Run& run : runs)
                total += d < run.next.size() ? run.next[d] : 0;
            if (total >= kNone - 1)
                throw std::length_error("too many nodes");
            levelStart.push_back(static_cast<uint32_t>(total));
        }
        for (Run& run : runs)
            for (size_t d = 1; d < run.next.size(); ++d) {
                const uint32_t count = run.next[d];
                run.next[d] = static_cast<uint32_t>(at[d]);
                at[d] += count;
            }
    }
    const uint32_t nodes = levelStart.back();
    UnfilledVector<uint32_t> parent(nodes), nameAt(nodes);
    UnfilledVector<uint16_t> symbolAt(nodes);
    parent[0] = nameAt[0] = kNone;
    symbolAt[0] = 0;
    RunInParallel(runs.size(), buildThreads, [&](size_t r) {
        Run& run = runs[r];
        std::vector<uint32_t> path(run.next.size(), 0); // the nodes of the name before
        for (size_t k = run.begin; k < run.end; ++k) {
            if ((k - run.begin) % kStopCheck == kStopCheck - 1 && stopped())
                return;
            const uint32_t id = order[k];
            const auto sym = symbolsOf(id);
            for (size_t d = shared(k) + 1; d <= sym.size(); ++d) {
                const uint32_t v = run.next[d]++;
                symbolAt[v] = sym[d - 1];
                parent[v] = path[d - 1];
                nameAt[v] = kNone;
                path[d] = v;
            }
            uint32_t& name = nameAt[path[sym.size()]];
            name = std::min(name, id);
        }
    });
    if (stopped())
        return false;
    std::vector<Run>().swap(runs);
    std::vector<uint32_t>().swap(order);
    UnfilledVector<uint16_t>().swap(seq);
    while (levelStart.size() < 4)
        levelStart.push_back(nodes);

    // Depth 1: the names of one character. Depth 2 and deeper: nodes_, from
    // depth 2 on; the pairs of depth 2 found through the square or the table
    // of the other pairs, at most half full, with its bit set of 16 bits a pair.
    auto idOf = [&](uint32_t position) {
        return position == kNone || ids.empty() ? position : ids[position];
    };
    const uint32_t first = levelStart[2];
    rootName_.assign(symbols + 1u, kNone);
    for (uint32_t v = levelStart[1]; v < levelStart[2]; ++v) {
        rootName_[symbolAt[v]] = idOf(nameAt[v]);
        rootNames_ = rootNames_ || nameAt[v] != kNone;
    }
    // A node's children are the nodes whose parent it is: they begin where
    // the first node whose parent is at least as far on stands.
    nodes_.resize(nodes - first + 1u);
    constexpr size_t kNodesPerShare = 1 << 16;
    RunInParallel((nodes + kNodesPerShare - 1) / kNodesPerShare, buildThreads, [&](size_t c) {
        const auto from = std::max(first, static_cast<uint32_t>(c * kNodesPerShare));
        const auto to = static_cast<uint32_t>(std::min<size_t>(nodes, (c + 1) * kNodesPerShare));
        auto j = static_cast<uint32_t>(std::lower_bound(parent.begin() + 1, parent.end(), from) -
                                       parent.begin());
        for (uint32_t v = from; v < to; ++v) {
            const uint32_t children = j;
            while (j < nodes && parent[j] <= v)
                ++j;
            nodes_[v - first] = {children - first, idOf(nameAt[v]), symbolAt[v],
                                 j > children ? symbolAt[j - 1] : uint16_t{0}};
        }
    });
    nodes_.back() = {nodes - first, kNone, 0, 0};
    // The square pays for itself with many names; a few go in the table.
    if (levelStart[3] - levelStart[2] >= kMatcherPairsForSquare) {
        common_ = kCommon;
        square_.assign(size_t{kCommon} * kCommon, kNone);
        squareSeen_.assign(size_t{kCommon} * kCommon / 64, 0);
    }
    size_t others = 0;
    for (uint32_t v = levelStart[2]; v < levelStart[3]; ++v)
        if (symbolAt[parent[v]] > common_ || symbolAt[v] > common_)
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
    const uint32_t pairsFrom = levelStart[2], pairsTo = levelStart[3];
    RunInParallel(
        (pairsTo - pairsFrom + kNodesPerShare - 1) / kNodesPerShare, buildThreads, [&](size_t c) {
            const auto from = static_cast<uint32_t>(pairsFrom + c * kNodesPerShare);
            const auto to =
                static_cast<uint32_t>(std::min<size_t>(pairsTo, size_t{from} + kNodesPerShare));
            for (uint32_t v = from; v < to; ++v) {
                const uint16_t a = symbolAt[parent[v]], b = symbolAt[v];
                const uint32_t id = v - first;
                if (a <= common_ && b <= common_) {
                    const uint32_t at = (a - 1u) * kCommon + (b - 1u);
                    square_[at] = id;
                    setBit(squareSeen_[at >> 6], at);
                    continue;
                }
                const uint32_t pair = static_cast<uint32_t>(a) << 16 | b;
                const uint32_t h = PairHash(pair);
                setBit(pairSeen_[h >> seenShift_ >> 6], h >> seenShift_);
                for (size_t p = h >> pairShift_, probes = 0;; p = (p + 1) & (pairs_.size() - 1)) {
                    if (++probes > pairs_.size())
                        ProbeLimitExceeded("名前の組の表", pairs_.size());
                    uint32_t empty = 0;
                    if (std::atomic_ref(pairs_[p].pair)
                            .compare_exchange_strong(empty, pair, std::memory_order_relaxed)) {
                        pairs_[p].node = id;
                        break;
                    }
                }
            }
        });
    return true;
}

} // namespace qm
