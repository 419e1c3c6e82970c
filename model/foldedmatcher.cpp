#include "model/foldedmatcher.h"

#include "model/parallel.h"
#include "model/sjis.h"

#include <algorithm>
#include <stdexcept>

namespace qm {

namespace {

constexpr size_t kCodes = 0x10000;
constexpr size_t kNodesPerTask = 16384;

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

FoldedNameMatcher::FoldedNameMatcher(const std::vector<std::string_view>& names,
                                     unsigned threads)
    : FoldedNameMatcher() {
    Build(names, threads);
}

size_t FoldedNameMatcher::MemoryBytes() const {
    auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(symbolOf_) + bytes(rootNext_) + bytes(nodes_) + bytes(length_);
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

void FoldedNameMatcher::Build(const std::vector<std::string_view>& names, unsigned threads) {
    // Symbols in the order the characters come.
    uint32_t symbols = 0;
    auto give = [&](unsigned code) {
        if (symbolOf_[code])
            return;
        if (++symbols >= kCodes)
            throw std::length_error("too many characters");
        symbolOf_[code] = static_cast<uint16_t>(symbols);
    };
    std::vector<uint16_t> seq;
    std::vector<size_t> seqStart;
    seqStart.reserve(names.size() + 1);
    length_.reserve(names.size());
    for (std::string_view name : names) {
        seqStart.push_back(seq.size());
        ForEachCode(name, [&](unsigned code, size_t) {
            give(code);
            seq.push_back(symbolOf_[code]);
        });
        length_.push_back(static_cast<uint32_t>(seq.size() - seqStart.back()));
    }
    seqStart.push_back(seq.size());
    if (names.size() >= kNone)
        throw std::length_error("too many names");

    // The names sorted by their symbols: bucketed by the first, each bucket
    // sorted on its own.
    std::vector<uint32_t> bucketStart(symbols + 2, 0);
    for (size_t id = 0; id < names.size(); ++id)
        if (length_[id])
            ++bucketStart[seq[seqStart[id]] + 1u];
    for (size_t s = 1; s < bucketStart.size(); ++s)
        bucketStart[s] += bucketStart[s - 1];
    std::vector<uint32_t> order(bucketStart.back());
    {
        std::vector<uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        for (size_t id = 0; id < names.size(); ++id)
            if (length_[id])
                order[fill[seq[seqStart[id]]]++] = static_cast<uint32_t>(id);
    }
    auto symbolsOf = [&](uint32_t id) {
        return std::basic_string_view<uint16_t>(seq.data() + seqStart[id], length_[id]);
    };
    RunInParallel(symbols + 1, threads, [&](size_t s) {
        std::sort(order.begin() + bucketStart[s], order.begin() + bucketStart[s + 1],
                  [&](uint32_t a, uint32_t b) {
                      const auto x = symbolsOf(a), y = symbolsOf(b);
                      return x < y || (x == y && a < b);
                  });
    });

    // The trie, one level at a time: the nodes of depth d are the distinct
    // prefixes of d symbols, in sorted order, so siblings are contiguous.
    std::vector<uint32_t> parent{0};
    std::vector<uint32_t> nameAt{kNone};
    std::vector<uint16_t> symbolAt{0};
    std::vector<uint32_t> levelStart{0, 1};
    std::vector<uint32_t> cur(order.size(), 0); // per sorted name: its node so far
    std::vector<uint32_t> active(order.size()), next;
    for (size_t k = 0; k < order.size(); ++k)
        active[k] = static_cast<uint32_t>(k);
    for (uint32_t depth = 1; !active.empty(); ++depth) {
        uint32_t lastParent = kNone;
        uint16_t lastSymbol = 0;
        next.clear();
        for (uint32_t k : active) {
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
            if (length_[id] == depth)
                nameAt[node] = std::min(nameAt[node], id);
            else
                next.push_back(k);
        }
        active.swap(next);
        levelStart.push_back(static_cast<uint32_t>(symbolAt.size()));
    }
    std::vector<uint32_t>().swap(cur);
    std::vector<uint32_t>().swap(active);
    std::vector<uint32_t>().swap(next);
    std::vector<uint32_t>().swap(order);
    std::vector<uint16_t>().swap(seq);

    // Parents never decrease along the nodes, so each node's children begin
    // where the first node of a parent at least as far on stands.
    const auto nodes = static_cast<uint32_t>(symbolAt.size());
    nodes_.resize(nodes + 1u, Node{nodes, 0, kNone, kNone, 0, 0});
    uint32_t j = 1;
    for (size_t d = 0; d + 1 < levelStart.size(); ++d) {
        const uint16_t depth = d < kLongDepth ? static_cast<uint16_t>(d) : kLongDepth;
        for (uint32_t v = levelStart[d]; v < levelStart[d + 1]; ++v) {
            while (j < nodes && parent[j] < v)
                ++j;
            nodes_[v].firstChild = j;
            nodes_[v].name = nameAt[v];
            nodes_[v].symbol = symbolAt[v];
            nodes_[v].depth = depth;
        }
    }
    std::vector<uint32_t>().swap(nameAt);
    std::vector<uint16_t>().swap(symbolAt);

    rootNext_.assign(symbols + 1u, 0);
    for (uint32_t v = 1; v < nodes && parent[v] == 0; ++v)
        rootNext_[nodes_[v].symbol] = v;
    // A node's fail link lies on a shallower level, so each level is done on
    // threads once the levels above it are.
    for (size_t d = 2; d + 1 < levelStart.size(); ++d) {
        const uint32_t begin = levelStart[d], end = levelStart[d + 1];
        const size_t tasks = (end - begin + kNodesPerTask - 1) / kNodesPerTask;
        RunInParallel(tasks, threads, [&](size_t t) {
            const uint32_t from = begin + static_cast<uint32_t>(t * kNodesPerTask);
            const uint32_t to = std::min<uint32_t>(end, from + kNodesPerTask);
            for (uint32_t v = from; v < to; ++v) {
                const uint32_t f = Step(nodes_[parent[v]].fail, nodes_[v].symbol);
                nodes_[v].fail = f;
                nodes_[v].output = nodes_[f].name != kNone ? f : nodes_[f].output;
            }
        });
    }
}

} // namespace qm
