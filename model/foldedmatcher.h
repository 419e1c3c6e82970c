// Many folded names found in folded text at once, however many names there
// are: a trie of the names over characters, walked from each character of the
// text, its first two levels reached through a hash of character pairs. It
// matches as FindFolded does (model/searchfold.h): whole characters, and a
// name that ends in a lone lead byte only at the text's end.
//
// On a large glossary the trie is far bigger than the caches, so nearly every
// step of a walk waits for memory. A scan therefore keeps many walks going at
// once, each a few text positions apart: a walk takes one step, asks for the
// memory its next step reads, and makes way for the next walk, so the waits
// overlap. A position costs a look at a small bit set unless the pair of
// characters there begins a name, and a walk goes on only while the text
// follows a name (at most as many steps as the longest name has characters).
//
// Symbols are numbered by how often the names use them. The nodes are laid
// out level by level, the children of a node contiguous and sorted, so what
// the common characters lead to lies together at the start of each level; a
// pair of two of the most common characters finds its node of depth 2 in a
// small square table, any other pair through a hash table and its bit set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

class FoldedNameMatcher {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    FoldedNameMatcher();
    // The names, folded and distinct; a name's number is its position. Names
    // of no characters are never found. Sorts on up to `threads` threads.
    explicit FoldedNameMatcher(const std::vector<std::string_view>& names, unsigned threads = 1);

    size_t NameCount() const { return nameCount_; }
    size_t MemoryBytes() const;

    // What a scan needs besides the trie; one per thread, reused.
    struct Scratch {
        std::vector<uint16_t> symbols;
        std::vector<uint32_t> offsets; // byte offset of each character, then the text's size
    };

    // Calls fn(name, first, end) for every occurrence in folded text, with the
    // characters [first, end) it covers (their byte offsets are in
    // scratch.offsets), in no particular order.
    template <typename Fn> void Scan(std::string_view text, Scratch& scratch, Fn&& fn) const {
        Decode(text, scratch);
        ScanDecoded(scratch, fn, [](size_t) { return true; });
    }

    // The same in two steps, for a caller that looks at the characters first:
    // Decode fills scratch (its offsets tell the characters), and ScanDecoded
    // looks only for occurrences whose first character c has mayStart(c).
    void Decode(std::string_view text, Scratch& scratch) const;
    template <typename Fn, typename MayStart>
    void ScanDecoded(const Scratch& scratch, Fn&& fn, MayStart&& mayStart) const;

private:
    struct Node {
        uint32_t firstChild; // the children are [firstChild, next node's firstChild)
        uint32_t name;       // the name ending here, or kNone
    };
    struct PairSlot {
        uint32_t pair = 0;     // two symbols, the first in the high half; 0 for none
        uint32_t node = kNone; // in pairNodes_
    };
    static constexpr uint32_t kCommon = 256; // symbols 1 .. kCommon may have the square
    // One walk of a scan: from position `first`, at `node` (of depth 2 in
    // pairNodes_, deeper in nodes_) with its children [from, to) in nodes_ to
    // search for the symbol at `at`.
    struct Walk {
        uint32_t first, at, from, to, node;
        uint8_t stage;
    };
    enum Stage : uint8_t { kPair, kChildren, kNode };

    static uint32_t PairHash(uint32_t pair) { return pair * 0x9E3779B1u; }
    uint32_t PairNode(uint16_t a, uint16_t b) const;
    uint32_t FindChild(uint32_t from, uint32_t to, uint16_t symbol) const;
    void Build(const std::vector<std::string_view>& names, unsigned threads);
    // One step of a walk; false when it has ended.
    template <typename Fn> bool Advance(Walk& w, const uint16_t* sym, size_t n, Fn& fn) const;

    size_t nameCount_ = 0;
    std::vector<uint16_t> symbolOf_; // character code → symbol; 0 for one in no name
    std::vector<uint32_t> rootName_; // symbol → the name of that one character, or kNone
    uint32_t common_ = 0;            // kCommon with the square, 0 for few names without it
    std::vector<uint32_t> square_;   // [a - 1][b - 1] → the pair's node, for common a, b
    std::vector<PairSlot> pairs_;    // the other pairs; open addressing, at most half full
    std::vector<uint64_t> pairSeen_; // one bit per hash of such a pair
    uint32_t pairShift_ = 0, seenShift_ = 0;
    std::vector<Node> pairNodes_;  // depth 2, then one more
    std::vector<Node> nodes_;      // depth 3 and deeper, then one more
    std::vector<uint16_t> symbol_; // per node of nodes_: the symbol that leads to it
};

inline uint32_t FoldedNameMatcher::PairNode(uint16_t a, uint16_t b) const {
    if (a <= common_ && b <= common_)
        return square_[(a - 1u) * kCommon + (b - 1u)];
    const uint32_t pair = static_cast<uint32_t>(a) << 16 | b;
    const uint32_t h = PairHash(pair);
    if (!(pairSeen_[h >> seenShift_ >> 6] >> (h >> seenShift_ & 63) & 1))
        return kNone;
    const size_t mask = pairs_.size() - 1;
    for (size_t p = h >> pairShift_, probes = 0;; p = (p + 1) & mask) {
        if (pairs_[p].pair == pair)
            return pairs_[p].node;
        if (pairs_[p].pair == 0 || ++probes > mask)
            return kNone; // the table is at most half full: an empty slot comes first
    }
}

inline uint32_t FoldedNameMatcher::FindChild(uint32_t from, uint32_t to, uint16_t symbol) const {
    while (to - from > 8) {
        const uint32_t mid = from + (to - from) / 2;
        if (symbol_[mid] < symbol)
            from = mid + 1;
        else if (symbol_[mid] > symbol)
            to = mid;
        else
            return mid;
    }
    for (; from < to; ++from)
        if (symbol_[from] >= symbol)
            return symbol_[from] == symbol ? from : kNone;
    return kNone;
}

template <typename Fn>
bool FoldedNameMatcher::Advance(Walk& w, const uint16_t* sym, size_t n, Fn& fn) const {
    switch (w.stage) {
    case kPair: {
        const uint32_t pair = PairNode(sym[w.first], sym[w.first + 1]);
        if (pair == kNone)
            return false;
        if (pairNodes_[pair].name != kNone)
            fn(pairNodes_[pair].name, w.first, w.at);
        w.from = pairNodes_[pair].firstChild;
        w.to = pairNodes_[pair + 1].firstChild;
        break;
    }
    case kChildren: {
        const uint32_t child = FindChild(w.from, w.to, sym[w.at]);
        if (child == kNone)
            return false;
        w.node = child;
        ++w.at;
        __builtin_prefetch(&nodes_[child]);
        w.stage = kNode;
        return true;
    }
    case kNode: {
        const Node& node = nodes_[w.node];
        if (node.name != kNone)
            fn(node.name, w.first, w.at);
        w.from = node.firstChild;
        w.to = nodes_[w.node + 1].firstChild;
        break;
    }
    }
    if (w.from == w.to || w.at >= n || !sym[w.at])
        return false;
    __builtin_prefetch(&symbol_[w.from + (w.to - w.from) / 2]);
    w.stage = kChildren;
    return true;
}

template <typename Fn, typename MayStart>
void FoldedNameMatcher::ScanDecoded(const Scratch& scratch, Fn&& fn, MayStart&& mayStart) const {
    if (nameCount_ == 0)
        return;
    const uint16_t* sym = scratch.symbols.data();
    const auto n = static_cast<uint32_t>(scratch.symbols.size());
    constexpr size_t kWalks = 12;
    std::array<Walk, kWalks> walks;
    size_t live = 0;
    uint32_t next = 0; // the next position to start a walk from
    for (;;) {
        // Start walks until the set is full; each asks for its pair's memory.
        while (live < kWalks && next < n) {
            const uint32_t i = next++;
            if (!sym[i] || !mayStart(i))
                continue;
            if (const uint32_t name = rootName_[sym[i]]; name != kNone)
                fn(name, i, i + 1);
            if (i + 1 >= n || !sym[i + 1])
                continue;
            if (sym[i] <= common_ && sym[i + 1] <= common_) {
                __builtin_prefetch(&square_[(sym[i] - 1u) * kCommon + (sym[i + 1] - 1u)]);
            } else {
                const uint32_t h = PairHash(static_cast<uint32_t>(sym[i]) << 16 | sym[i + 1]);
                __builtin_prefetch(&pairSeen_[h >> seenShift_ >> 6]);
                __builtin_prefetch(&pairs_[h >> pairShift_]);
            }
            walks[live++] = {i, i + 2, 0, 0, 0, kPair};
        }
        if (live == 0)
            return;
        for (size_t k = 0; k < live;) {
            if (Advance(walks[k], sym, n, fn))
                ++k;
            else
                walks[k] = walks[--live];
        }
    }
}

} // namespace qm
