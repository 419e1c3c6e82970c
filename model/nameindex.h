// The glossary's index of terms by exact Name: an open-addressing hash table
// of term pointers (linear probing, backward-shift deletion), one entry per
// term, so terms that share a name are all found. At most half of its slots
// are taken, so every probe ends at a free slot well within the table; a
// probe that goes round it all is a fault (ProbeLimitExceeded), never a hang.
#pragma once

#include "model/hash.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;

class NameIndex {
public:
    void Insert(TTerm* term);
    // Inserts many terms at once, far faster on a large index than one by one:
    // the slots' cache misses overlap instead of each waiting for the last.
    // Makes its room first: the index is unchanged if that fails.
    void InsertAll(const std::vector<TTerm*>& terms);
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
    void Rehash(size_t slotCount);
    // The first free slot from `home` on.
    size_t FreeSlot(size_t home) const;
    [[noreturn]] void Overrun() const;

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

template <typename Fn> void NameIndex::ForEach(std::string_view name, Fn&& fn) const {
    if (slots_.empty())
        return;
    const size_t mask = slots_.size() - 1;
    const size_t hash = Hash(name);
    size_t probes = 0;
    for (size_t i = hash & mask; slots_[i].term; i = (i + 1) & mask) {
        if (++probes > slots_.size())
            Overrun();
        if (slots_[i].hash == hash && NameOf(slots_[i].term) == name)
            fn(slots_[i].term);
    }
}

} // namespace qm
