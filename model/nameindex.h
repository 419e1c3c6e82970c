// The glossary's index of terms by exact Name: an open-addressing hash table
// of term pointers (linear probing, backward-shift deletion; model/probe.h),
// one entry per term, so terms that share a name are all found. At most half
// of its slots are taken, so every probe ends at a free slot well within the
// table; a probe that goes round it all is a fault, never a hang.
#pragma once

#include "model/hash.h"
#include "model/probe.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;

class NameIndex {
public:
    void Insert(TTerm* term);
    // Inserts many terms at once, far faster on a large index than one by one:
    // the slots' cache misses overlap instead of each waiting for the last.
    // Makes its room first: the index is unchanged if that fails. With more
    // than one thread the slots are filled on that many (see nameindex.cpp);
    // a look-up finds the same terms either way, perhaps in another order
    // (the glossary picks among them by category and place, not by it).
    void InsertAll(const std::vector<TTerm*>& terms, unsigned threads = 1);
    void Erase(const TTerm* term);
    void Clear();
    // Makes room for `count` terms at once, so filing them never rehashes.
    void Reserve(size_t count);
    size_t Size() const { return size_; }

    // Calls fn(term) for every term whose Name equals name byte for byte.
    template <typename Fn> void ForEach(std::string_view name, Fn&& fn) const;

private:
    struct Slot {
        size_t hash = 0;
        TTerm* term = nullptr;
    };
    static size_t Hash(std::string_view name) { return HashName(name); }
    static std::string_view NameOf(const TTerm* term);
    struct Named {
        std::string_view name;
        size_t hash;
    };
    // Slots hold a name (looked up) or a term itself (erased).
    struct Policy {
        static constexpr std::string_view kTable = "名前の索引";
        static bool IsEmpty(const Slot& s) { return !s.term; }
        static bool Matches(const Slot& s, const Named& key) {
            return s.hash == key.hash && NameOf(s.term) == key.name;
        }
        static bool Matches(const Slot& s, const TTerm* term) { return s.term == term; }
        static size_t Home(const Named& key) { return key.hash; }
        static size_t Home(const TTerm* term);
        static size_t HomeOf(const Slot& s) { return s.hash; }
    };
    std::span<const Slot> Slots() const { return slots_; }
    void Rehash(size_t slotCount);
    void InsertInOrder(const std::vector<TTerm*>& terms);
    void InsertInRanges(const std::vector<TTerm*>& terms, unsigned threads);
    // The first free slot from `home` on.
    size_t FreeSlot(size_t home) const { return probe::FreeSlot(Policy{}, Slots(), home); }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

template <typename Fn> void NameIndex::ForEach(std::string_view name, Fn&& fn) const {
    if (slots_.empty())
        return;
    probe::ForEachMatch(Policy{}, Slots(), Named{name, Hash(name)},
                        [&](const Slot& s) { fn(s.term); });
}

} // namespace qm
