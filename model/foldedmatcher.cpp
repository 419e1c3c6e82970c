#include "model/foldedmatcher.h"

#include "model/hash.h"
#include "model/parallel.h"
#include "model/sjis.h"

#include <algorithm>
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
    return bytes(symbolOf_) + bytes(rootName_) + bytes(square_) + bytes(pairs_) + bytes(pairSeen_) +
           bytes(nodes_);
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
    std::vector<uint32_t> uses(kCodes, 0);
    for (std::string_view name : names)
        ForEachCode(name, [&](unsigned code, size_t) { ++uses[code]; });
    if (stopped())
        return false;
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
    std::vector<uint16_t> seq;
    std::vector<size_t> seqStart;
    seqStart.reserve(names.size() + 1);
    for (std::string_view name : names) {
        seqStart.push_back(seq.size());
        ForEachCode(name, [&](unsigned code, size_t) { seq.push_back(symbolOf_[code]); });
    }
    seqStart.push_back(seq.size());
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
    RunInParallel(symbols + 1u, names.size() >= kMatcherNamesForThreads ? threads : 1,
                  [&](size_t b) {
                      if (stopped())
                          return;
                      std::sort(order.begin() + static_cast<std::ptrdiff_t>(bucketStart[b]),
                                order.begin() + static_cast<std::ptrdiff_t>(bucketStart[b + 1]),
                                [&](uint32_t x, uint32_t y) {
                                    const auto sx = symbolsOf(x), sy = symbolsOf(y);
                                    return sx < sy || (sx == sy && x < y);
                                });
                  });

    // The trie, one level at a time: the nodes of depth d are the distinct
    // prefixes of d symbols, in sorted order, so siblings are contiguous and
    // parents never decrease along the nodes.
    std::vector<uint32_t> parent{kNone}, nameAt{kNone};
    std::vector<uint16_t> symbolAt{0};
    std::vector<uint32_t> levelStart{0, 1};
    std::vector<uint32_t> cur(order.size(), 0); // per sorted name: its node so far
    std::vector<uint32_t> active(order.size()), next;
    for (size_t k = 0; k < order.size(); ++k)
        active[k] = static_cast<uint32_t>(k);
    for (size_t depth = 1; !active.empty(); ++depth) {
        uint32_t lastParent = kNone;
        uint16_t lastSymbol = 0;
        next.clear();
        size_t seen = 0;
        for (uint32_t k : active) {
            if (++seen % kStopCheck == 0 && stopped())
                return false;
            const uint32_t id = order[k];
            const uint16_t s = seq[seqStart[id] + depth - 1];
            if (cur[k] != lastParent || s != lastSymbol) {
                if (symbolAt.size() >= kNone - 1)
                    throw std::length_error("too many nodes");
                lastParent = cur[k];
                lastSymbol = s;
                symbolAt.push_back(s);
                parent.push_back(cur[k]);
                nameAt.push_back(kNone);
            }
            const auto node = static_cast<uint32_t>(symbolAt.size() - 1);
            cur[k] = node;
            if (length(id) == depth)
                nameAt[node] = std::min(nameAt[node], id);
            else
                next.push_back(k);
        }
        active.swap(next);
        levelStart.push_back(static_cast<uint32_t>(symbolAt.size()));
    }
    if (stopped()) // the sort above may have left buckets unsorted
        return false;
    std::vector<uint32_t>().swap(cur);
    std::vector<uint32_t>().swap(order);
    std::vector<uint16_t>().swap(seq);
    const auto nodes = static_cast<uint32_t>(symbolAt.size());
    while (levelStart.size() < 4)
        levelStart.push_back(nodes);

    // Each node's children begin where the first node whose parent is at
    // least as far on stands.
    std::vector<uint32_t> firstChild(nodes + 1u, nodes);
    for (uint32_t v = 0, j = 1; v < nodes; ++v) {
        while (j < nodes && parent[j] < v)
            ++j;
        firstChild[v] = j;
    }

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
    nodes_.resize(nodes - first + 1u);
    for (uint32_t v = first; v < nodes; ++v)
        nodes_[v - first] = {firstChild[v] - first, idOf(nameAt[v]), symbolAt[v], 0};
    nodes_.back() = {nodes - first, kNone, 0, 0};
    for (uint32_t v = first; v < nodes; ++v)
        if (parent[v] >= first)
            nodes_[parent[v] - first].lastChild = symbolAt[v]; // the children come in order
    // The square pays for itself with many names; a few go in the table.
    if (levelStart[3] - levelStart[2] >= kMatcherPairsForSquare) {
        common_ = kCommon;
        square_.assign(size_t{kCommon} * kCommon, kNone);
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
    for (uint32_t v = levelStart[2]; v < levelStart[3]; ++v) {
        const uint16_t a = symbolAt[parent[v]], b = symbolAt[v];
        const uint32_t id = v - first;
        if (a <= common_ && b <= common_) {
            square_[(a - 1u) * kCommon + (b - 1u)] = id;
            continue;
        }
        const uint32_t pair = static_cast<uint32_t>(a) << 16 | b;
        const uint32_t h = PairHash(pair);
        pairSeen_[h >> seenShift_ >> 6] |= uint64_t{1} << (h >> seenShift_ & 63);
        size_t p = h >> pairShift_;
        for (size_t probes = 0; pairs_[p].pair != 0; p = (p + 1) & (pairs_.size() - 1))
            if (++probes >= pairs_.size())
                ProbeLimitExceeded("名前の組の表", pairs_.size());
        pairs_[p] = {pair, id};
    }
    return true;
}

} // namespace qm
