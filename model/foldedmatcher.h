// Many folded names found in folded text at once, however many names there
// are: a trie of the names over characters, walked from each character of the
// text, its first two levels reached through a hash of character pairs. It
// matches as FindFolded does (model/searchfold.h): whole characters, and a
// name that ends in a lone lead byte only at the text's end.
//
// On a large glossary the trie is far bigger than the caches, so nearly every
// step of a walk waits for memory. A scan therefore first finds, for a whole
// stretch of text, the positions whose pair of characters begins a name (a
// look at a small bit set or square each, independent of one another, so the
// processor overlaps their waits), then takes all walks from there one level
// at a time, each asking for the memory of its next step before the others
// take theirs. A node holds its own character and its last child's, so a step
// is one read of its parent's block of children, and a walk whose next
// character is beyond the last child ends without one. A walk goes on only
// while the text follows a name (at most as many steps as the longest name
// has characters).
//
// Symbols are numbered by how often the names use them. The nodes are laid
// out level by level, the children of a node contiguous and sorted, so what
// the common characters lead to lies together at the start of each level; a
// pair of two of the most common characters finds its node of depth 2 in a
// small square table, any other pair through a hash table and its bit set.
#pragma once

#include "model/defaultinit.h"
#include "model/linktuning.h"
#include "model/probe.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

class FoldedNameMatcher {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    FoldedNameMatcher();
    // The names, folded. A name is told by its number: ids[k] for names[k],
    // or k when ids is empty; one given more than once by its first. Names of no characters are
    // never found. Sorts on up to `threads` threads. When *stop is set while it is built, it gives
    // up soon and finds nothing.
    explicit FoldedNameMatcher(const std::vector<std::string_view>& names, unsigned threads = 1,
                               const std::vector<uint32_t>& ids = {},
                               const std::atomic<bool>* stop = nullptr);

    size_t NameCount() const { return nameCount_; }
    size_t MemoryBytes() const;

    // The symbol a scan knows a folded character by (a byte, or lead << 8 |
    // trail): 0 for one that no name holds, which no occurrence crosses.
    uint16_t SymbolOf(unsigned code) const { return symbolOf_[code]; }

    // What a scan needs besides the trie; one per thread, reused.
    struct Scratch {
        std::vector<uint16_t> symbols;
        std::vector<uint32_t> offsets; // byte offset of each character, then the text's size
        std::vector<uint32_t> starts;  // the scan's own: positions and their nodes of depth 2
        std::vector<uint32_t> nodes;
        std::vector<std::array<uint32_t, 4>> walks;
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
    void ScanDecoded(Scratch& scratch, Fn&& fn, MayStart&& mayStart) const {
        ScanSymbols(scratch.symbols.data(), scratch.symbols.size(), scratch, fn, mayStart);
    }

    // The same over symbols the caller made with SymbolOf; several texts may
    // be scanned at once, one after another with a 0 between them.
    template <typename Fn, typename MayStart>
    void ScanSymbols(const uint16_t* symbols, size_t count, Scratch& scratch, Fn&& fn,
                     MayStart&& mayStart) const;

private:
    // Nodes of depth 2 and deeper, level by level. The children of node v
    // are [v.firstChild, (v + 1).firstChild), sorted by symbol; lastChild is
    // the symbol of the last of them (0 for none).
    struct Node {
        uint32_t firstChild;
        uint32_t name; // the name ending here, or kNone
        uint16_t symbol;
        uint16_t lastChild;
    };
    struct PairSlot {
        uint32_t pair = 0;     // two symbols, the first in the high half; 0 for none
        uint32_t node = kNone; // in nodes_
    };
    // Symbols 1 .. kCommon may have the square.
    static constexpr auto kCommon = static_cast<uint32_t>(kMatcherCommonSymbols);
    // Texts are scanned in stretches of at most this many positions.
    static constexpr uint32_t kStretch = 4096;

    static uint32_t PairHash(uint32_t pair) { return pair * 0x9E3779B1u; }
    // The table of the other pairs, probed from the hash's top bits.
    struct PairKey {
        uint32_t pair;
        uint32_t hash;
    };
    struct PairPolicy {
        static constexpr std::string_view kTable = "名前の組の表";
        uint32_t shift;
        static bool IsEmpty(const PairSlot& slot) { return slot.pair == 0; }
        static bool Matches(const PairSlot& slot, const PairKey& key) {
            return slot.pair == key.pair;
        }
        size_t Home(const PairKey& key) const { return key.hash >> shift; }
    };
    uint32_t PairNode(uint16_t a, uint16_t b) const;
    uint32_t FindChild(uint32_t from, uint32_t to, uint16_t symbol) const;
    // The phases of ScanSymbols, for one stretch [from, to) of the n symbols.
    template <typename Fn, typename MayStart>
    void FindStarts(const uint16_t* sym, uint32_t n, uint32_t from, uint32_t to,
                    std::vector<uint32_t>& starts, Fn& fn, MayStart& mayStart) const;
    void FindPairNodes(const uint16_t* sym, std::vector<uint32_t>& starts,
                       std::vector<uint32_t>& nodes) const;
    template <typename Fn>
    void Walk(const uint16_t* sym, uint32_t n, Scratch& scratch, Fn& fn) const;
    // False when it gave up, being stopped. In phases, in this order, each
    // handing on what it made in Building (the ones that may be stopped
    // returning false then).
    bool Build(const std::vector<std::string_view>& names, unsigned threads,
               const std::vector<uint32_t>& ids, const std::atomic<bool>* stop);
    struct Building;
    bool NumberSymbols(Building& b);
    static bool SortNames(Building& b);
    static void CutRuns(Building& b);
    static bool CountNodes(Building& b);
    static bool MakeNodes(Building& b);
    void LinkNodes(const Building& b, const std::vector<uint32_t>& ids);
    void IndexPairs(const Building& b);

    size_t nameCount_ = 0;
    bool rootNames_ = false;           // some name has one character
    std::vector<uint16_t> symbolOf_;   // character code → symbol; 0 for one in no name
    std::vector<uint32_t> rootName_;   // symbol → the name of that one character, or kNone
    uint32_t common_ = 0;              // kCommon with the square, 0 for few names without it
    std::vector<uint32_t> square_;     // [a - 1][b - 1] → the pair's node, for common a, b
    std::vector<uint64_t> squareSeen_; // one bit per entry of the square: a pair is there
    std::vector<PairSlot> pairs_;      // the other pairs; open addressing, at most half full
    std::vector<uint64_t> pairSeen_;   // one bit per hash of such a pair
    uint32_t pairShift_ = 0, seenShift_ = 0;
    UnfilledVector<Node> nodes_; // depth 2 and deeper, then one more
};

inline uint32_t FoldedNameMatcher::PairNode(uint16_t a, uint16_t b) const {
    if (a <= common_ && b <= common_)
        return square_[(a - 1u) * kCommon + (b - 1u)];
    const uint32_t pair = static_cast<uint32_t>(a) << 16 | b;
    const uint32_t h = PairHash(pair);
    if (!(pairSeen_[h >> seenShift_ >> 6] >> (h >> seenShift_ & 63) & 1))
        return kNone;
    // At most half full: an empty slot comes first.
    const size_t p = probe::Find<probe::Full::NotFound>(PairPolicy{pairShift_}, std::span(pairs_),
                                                        PairKey{pair, h});
    return p == probe::kNoSlot ? kNone : pairs_[p].node;
}

inline uint32_t FoldedNameMatcher::FindChild(uint32_t from, uint32_t to, uint16_t symbol) const {
    while (to - from > 8) {
        const uint32_t mid = from + (to - from) / 2;
        if (nodes_[mid].symbol < symbol)
            from = mid + 1;
        else if (nodes_[mid].symbol > symbol)
            to = mid;
        else
            return mid;
    }
    for (; from < to; ++from)
        if (nodes_[from].symbol >= symbol)
            return nodes_[from].symbol == symbol ? from : kNone;
    return kNone;
}

// A stretch at a time: where names may begin, their nodes of depth 2, then
// the walks from there.
template <typename Fn, typename MayStart>
void FoldedNameMatcher::ScanSymbols(const uint16_t* sym, size_t count, Scratch& scratch, Fn&& fn,
                                    MayStart&& mayStart) const {
    if (nameCount_ == 0)
        return;
    const auto n = static_cast<uint32_t>(count);
    for (uint32_t next = 0; next < n;) {
        const uint32_t stretchEnd = n - next > kStretch ? next + kStretch : n;
        FindStarts(sym, n, next, stretchEnd, scratch.starts, fn, mayStart);
        next = stretchEnd;
        FindPairNodes(sym, scratch.starts, scratch.nodes);
        Walk(sym, n, scratch, fn);
    }
}

// The positions of a stretch where a name of two or more characters may
// begin, each asking for its pair's entry in the square or bit set; the names
// of one character found on the way.
template <typename Fn, typename MayStart>
void FoldedNameMatcher::FindStarts(const uint16_t* sym, uint32_t n, uint32_t from, uint32_t to,
                                   std::vector<uint32_t>& starts, Fn& fn,
                                   MayStart& mayStart) const {
    starts.clear();
    for (uint32_t i = from; i < to; ++i) {
        if (!sym[i] || !mayStart(i))
            continue;
        if (rootNames_ && rootName_[sym[i]] != kNone)
            fn(rootName_[sym[i]], i, i + 1);
        if (i + 1 >= n || !sym[i + 1])
            continue;
        const uint16_t a = sym[i], b = sym[i + 1];
        if (a <= common_ && b <= common_) {
            // Most pairs of common characters begin no name: told by a bit
            // set small enough to stay in the nearest cache.
            const uint32_t at = (a - 1u) * kCommon + (b - 1u);
            if (!(squareSeen_[at >> 6] >> (at & 63) & 1))
                continue;
            __builtin_prefetch(&square_[at]);
        } else {
            const uint32_t h = PairHash(static_cast<uint32_t>(a) << 16 | b);
            __builtin_prefetch(&pairSeen_[h >> seenShift_ >> 6]);
        }
        starts.push_back(i);
    }
}

// The starts' nodes of depth 2: from the square, or past the bit set from the
// table, whose slots are asked for first. Starts that begin no name go.
inline void FoldedNameMatcher::FindPairNodes(const uint16_t* sym, std::vector<uint32_t>& starts,
                                             std::vector<uint32_t>& nodes) const {
    nodes.resize(starts.size());
    size_t kept = 0, hashed = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        const uint32_t i = starts[k];
        const uint16_t a = sym[i], b = sym[i + 1];
        if (a <= common_ && b <= common_) {
            const uint32_t node = square_[(a - 1u) * kCommon + (b - 1u)];
            if (node == kNone)
                continue;
            __builtin_prefetch(&nodes_[node]);
            starts[kept] = i;
            nodes[kept++] = node;
            continue;
        }
        const uint32_t h = PairHash(static_cast<uint32_t>(a) << 16 | b);
        if (!(pairSeen_[h >> seenShift_ >> 6] >> (h >> seenShift_ & 63) & 1))
            continue;
        __builtin_prefetch(&pairs_[h >> pairShift_]);
        starts[kept] = i;
        nodes[kept++] = kNone; // to be looked up
        ++hashed;
    }
    starts.resize(kept);
    nodes.resize(kept);
    if (!hashed)
        return;
    kept = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        const uint32_t i = starts[k];
        uint32_t node = nodes[k];
        if (node == kNone) {
            node = PairNode(sym[i], sym[i + 1]);
            if (node == kNone)
                continue;
            __builtin_prefetch(&nodes_[node]);
        }
        starts[kept] = i;
        nodes[kept++] = node;
    }
    starts.resize(kept);
    nodes.resize(kept);
}

// From the starts and their nodes (scratch.starts, scratch.nodes) their first
// step; then all walks one level at a time.
template <typename Fn>
void FoldedNameMatcher::Walk(const uint16_t* sym, uint32_t n, Scratch& scratch, Fn& fn) const {
    const auto& starts = scratch.starts;
    const auto& nodes = scratch.nodes;
    auto& walks = scratch.walks; // first, at, children from, to
    walks.clear();
    for (size_t k = 0; k < starts.size(); ++k) {
        const uint32_t first = starts[k], v = nodes[k], at = first + 2;
        const Node& node = nodes_[v];
        if (node.name != kNone)
            fn(node.name, first, at);
        if (at < n && sym[at] && sym[at] <= node.lastChild) {
            const uint32_t from = node.firstChild, to = nodes_[v + 1].firstChild;
            __builtin_prefetch(&nodes_[from + (to - from) / 2]);
            walks.push_back({first, at, from, to});
        }
    }
    while (!walks.empty()) {
        size_t live = 0;
        for (size_t k = 0; k < walks.size(); ++k) {
            auto [first, at, from, to] = walks[k];
            const uint32_t c = FindChild(from, to, sym[at]);
            if (c == kNone)
                continue;
            const Node& node = nodes_[c];
            ++at;
            if (node.name != kNone)
                fn(node.name, first, at);
            if (at < n && sym[at] && sym[at] <= node.lastChild) {
                from = node.firstChild;
                to = nodes_[c + 1].firstChild;
                __builtin_prefetch(&nodes_[from + (to - from) / 2]);
                walks[live++] = {first, at, from, to};
            }
        }
        walks.resize(live);
    }
}

} // namespace qm
