#include "model/nameindex.h"

#include "model/term.h"

#include <algorithm>
#include <utility>

namespace qm {

std::string_view NameIndex::NameOf(const TTerm* term) {
    return term->Name;
}

size_t NameIndex::Policy::Home(const TTerm* term) {
    return Hash(term->Name);
}

void NameIndex::Rehash(size_t slotCount) {
    std::vector<Slot> fresh(slotCount); // first, so that the index is whole if it fails
    std::vector<Slot> old = std::exchange(slots_, std::move(fresh));
    for (const Slot& s : old)
        if (s.term)
            slots_[FreeSlot(s.hash)] = s;
}

void NameIndex::Reserve(size_t count) {
    size_t slotCount = std::max<size_t>(slots_.size(), 64);
    while ((count + 1) * 2 > slotCount)
        slotCount *= 2;
    if (slotCount > slots_.size())
        Rehash(slotCount);
}

void NameIndex::Insert(TTerm* term) {
    if ((size_ + 1) * 2 > slots_.size())
        Rehash(slots_.empty() ? 64 : slots_.size() * 2);
    const size_t hash = Hash(term->Name);
    slots_[FreeSlot(hash)] = {hash, term};
    ++size_;
}

void NameIndex::InsertAll(const std::vector<TTerm*>& terms) {
    Reserve(size_ + terms.size());
    // Each slot is fetched kAhead terms before it is filled; the hashes in
    // between wait in a ring.
    constexpr size_t kAhead = 16;
    size_t ring[kAhead];
    const size_t mask = slots_.size() - 1;
    for (size_t k = 0; k < terms.size() + kAhead; ++k) {
        if (k < terms.size()) {
            if (k >= kAhead) {
                const size_t hash = ring[k % kAhead];
                slots_[FreeSlot(hash)] = {hash, terms[k - kAhead]};
            }
            ring[k % kAhead] = Hash(terms[k]->Name);
            __builtin_prefetch(&slots_[ring[k % kAhead] & mask]);
        } else if (k >= kAhead && k - kAhead < terms.size()) {
            const size_t hash = ring[k % kAhead];
            slots_[FreeSlot(hash)] = {hash, terms[k - kAhead]};
        }
    }
    size_ += terms.size();
}

void NameIndex::Erase(const TTerm* term) {
    if (slots_.empty())
        return;
    const size_t i = probe::Find(Policy{}, Slots(), term);
    if (i == probe::kNoSlot)
        return;
    probe::EraseAt(Policy{}, std::span<Slot>(slots_), i);
    --size_;
}

void NameIndex::Clear() {
    slots_.clear();
    size_ = 0;
}

} // namespace qm
