// Many folded names found in folded text at once: an Aho–Corasick automaton
// over characters, so one pass over a text finds every name it contains
// however many names there are.
//
// It matches as FindFolded does (model/searchfold.h): whole characters, a
// name ending in a lone lead byte only at the text's end. Besides, a name that
// begins (ends) with an ASCII letter or digit matches only where the character
// before (after) it is not one, so that "IP" is not found in "zip"; folded
// text holds full-width letters as ASCII, so they count too.
//
// The trie is laid out level by level: the children of a node are contiguous
// and sorted, and those of the next node follow them, so a node needs no
// child count and no pointers of its own.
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
        std::vector<uint32_t> offsets; // byte offset of each character, and the end
    };

    // Calls fn(name, begin, end) for every occurrence in folded text, with the
    // byte range it covers, in the order of their ends (longer first for one end).
    template <typename Fn> void Scan(std::string_view text, Scratch& scratch, Fn&& fn) const;

private:
    void Decode(std::string_view text, Scratch& scratch) const;
    uint32_t Child(uint32_t node, uint16_t symbol) const;
    uint32_t Step(uint32_t state, uint16_t symbol) const;
    void Build(const std::vector<std::string_view>& names, unsigned threads);

    // Character code → symbol: 0 for a character in no name, and one of its
    // own for every ASCII letter and digit, which the word edges look at.
    std::vector<uint16_t> symbolOf_;
    std::vector<uint8_t> symbolIsWord_; // symbol → an ASCII letter or digit
    std::vector<uint32_t> rootNext_; // symbol → child of the root, or the root (0)
    // Per node, in level order; node 0 is the root.
    std::vector<uint16_t> symbol_;
    std::vector<uint32_t> firstChild_; // one more than the nodes: children are [v, v + 1)
    std::vector<uint32_t> fail_;
    std::vector<uint32_t> output_; // the nearest node on the fail chain that ends a name
    std::vector<uint32_t> nameAt_; // the name ending at the node, or kNone
    // Per name.
    std::vector<uint32_t> length_; // in characters
    std::vector<uint8_t> wordEdges_; // 1: begins with a letter or digit, 2: ends with one
};

inline uint32_t FoldedNameMatcher::Child(uint32_t node, uint16_t symbol) const {
    uint32_t lo = firstChild_[node], hi = firstChild_[node + 1];
    while (hi - lo > 8) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (symbol_[mid] < symbol)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (; lo < hi; ++lo)
        if (symbol_[lo] >= symbol)
            return symbol_[lo] == symbol ? lo : kNone;
    return kNone;
}

inline uint32_t FoldedNameMatcher::Step(uint32_t state, uint16_t symbol) const {
    while (state != 0) {
        const uint32_t next = Child(state, symbol);
        if (next != kNone)
            return next;
        state = fail_[state];
    }
    return rootNext_[symbol];
}

template <typename Fn>
void FoldedNameMatcher::Scan(std::string_view text, Scratch& scratch, Fn&& fn) const {
    if (length_.empty())
        return;
    Decode(text, scratch);
    const std::vector<uint16_t>& sym = scratch.symbols;
    const size_t n = sym.size();
    uint32_t state = 0;
    for (size_t j = 0; j < n; ++j) {
        state = sym[j] ? Step(state, sym[j]) : 0;
        uint32_t node = nameAt_[state] != kNone ? state : output_[state];
        for (; node != kNone; node = output_[node]) {
            const uint32_t name = nameAt_[node];
            const size_t begin = j + 1 - length_[name];
            const uint8_t edges = wordEdges_[name];
            if ((edges & 1) && begin > 0 && symbolIsWord_[sym[begin - 1]])
                continue;
            if ((edges & 2) && j + 1 < n && symbolIsWord_[sym[j + 1]])
                continue;
            fn(name, scratch.offsets[begin], scratch.offsets[j + 1]);
        }
    }
}

} // namespace qm
