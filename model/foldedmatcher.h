// Many folded names found in folded text at once: an Aho–Corasick automaton
// over characters, so one pass over a text finds every name it contains
// however many names there are. It matches as FindFolded does
// (model/searchfold.h): whole characters, and a name that ends in a lone lead
// byte only at the text's end.
//
// The trie is laid out level by level: the children of a node are contiguous
// and sorted, those of the next node follow them, so a node needs no child
// count; what a step reads of a node lies together.
#pragma once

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
    // of no characters are never found. Builds on up to `threads` threads.
    explicit FoldedNameMatcher(const std::vector<std::string_view>& names, unsigned threads = 1);

    size_t NameCount() const { return length_.size(); }
    size_t MemoryBytes() const;

    // What a scan needs besides the automaton; one per thread, reused.
    struct Scratch {
        std::vector<uint16_t> symbols;
        std::vector<uint32_t> offsets; // byte offset of each character, then the text's size
    };

    // Calls fn(name, first, end) for every occurrence in folded text, with the
    // characters [first, end) it covers (their byte offsets are in
    // scratch.offsets), in the order of their ends, the longer first for one end.
    template <typename Fn> void Scan(std::string_view text, Scratch& scratch, Fn&& fn) const;

private:
    // A step reads the children's symbols where their other fields lie, so
    // the child it takes is at hand.
    struct Node {
        uint32_t firstChild; // the children are [firstChild, next node's firstChild)
        uint32_t fail;
        uint32_t output; // the nearest node on the fail chain that ends a name
        uint32_t name;   // the name ending here, or kNone
        uint16_t symbol; // the symbol that leads here
        uint16_t depth;  // in characters, kLongDepth for one of that many or more
    };
    static constexpr uint16_t kLongDepth = UINT16_MAX;

    void Decode(std::string_view text, Scratch& scratch) const;
    uint32_t Child(uint32_t node, uint16_t symbol) const;
    uint32_t Step(uint32_t state, uint16_t symbol) const;
    void Build(const std::vector<std::string_view>& names, unsigned threads);

    std::vector<uint16_t> symbolOf_; // character code → symbol; 0 for one in no name
    std::vector<uint32_t> rootNext_; // symbol → child of the root, or the root (0)
    std::vector<Node> nodes_;        // level order, the root first, then one more
    std::vector<uint32_t> length_;   // per name: its characters
};

inline uint32_t FoldedNameMatcher::Child(uint32_t node, uint16_t symbol) const {
    uint32_t lo = nodes_[node].firstChild, hi = nodes_[node + 1].firstChild;
    while (hi - lo > 4) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (nodes_[mid].symbol < symbol)
            lo = mid + 1;
        else if (nodes_[mid].symbol > symbol)
            hi = mid;
        else
            return mid;
    }
    for (; lo < hi; ++lo)
        if (nodes_[lo].symbol >= symbol)
            return nodes_[lo].symbol == symbol ? lo : kNone;
    return kNone;
}

inline uint32_t FoldedNameMatcher::Step(uint32_t state, uint16_t symbol) const {
    while (state != 0) {
        const uint32_t next = Child(state, symbol);
        if (next != kNone)
            return next;
        state = nodes_[state].fail;
    }
    return rootNext_[symbol];
}

template <typename Fn>
void FoldedNameMatcher::Scan(std::string_view text, Scratch& scratch, Fn&& fn) const {
    if (length_.empty())
        return;
    Decode(text, scratch);
    const std::vector<uint16_t>& sym = scratch.symbols;
    uint32_t state = 0;
    for (size_t j = 0; j < sym.size(); ++j) {
        state = sym[j] ? Step(state, sym[j]) : 0;
        const Node& at = nodes_[state];
        for (uint32_t node = at.name != kNone ? state : at.output; node != kNone;) {
            const Node& hit = nodes_[node];
            const size_t length = hit.depth != kLongDepth ? hit.depth : length_[hit.name];
            fn(hit.name, j + 1 - length, j + 1);
            node = hit.output;
        }
    }
}

} // namespace qm
