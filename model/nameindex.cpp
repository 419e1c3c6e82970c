#include "model/nameindex.h"

#include "model/parallel.h"
#include "model/term.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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
    // Leaves one entry to spare: 31 terms fit in 64 slots, 32 make it 128.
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

void NameIndex::InsertAll(const std::vector<TTerm*>& terms, unsigned threads) {
    Reserve(size_ + terms.size());
    if (threads > 1 && terms.size() > 1)
        InsertInRanges(terms, threads);
    else
        InsertInOrder(terms);
    size_ += terms.size();
}

void NameIndex::InsertInOrder(const std::vector<TTerm*>& terms) {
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
}

// The slots are cut into ranges, one per thread; each thread fills, in the
// order given, the slots of the terms whose home lies in its range. A term
// whose probe would run past its range's end is left to this thread, which
// files those afterwards in the order given. The slots' layout may differ
// from filing one by one (a term left over lands past the next range's), but
// every layout linear probing allows serves look-ups and erasure alike.
void NameIndex::InsertInRanges(const std::vector<TTerm*>& terms, unsigned threads) {
    const size_t ranges = std::bit_floor(std::min<size_t>({threads, 64, slots_.size()}));
    const int shift = std::countr_zero(slots_.size()) - std::countr_zero(ranges);
    const size_t mask = slots_.size() - 1;
    // Each term's range, and whether it is left to this thread: made before
    // the slots change, so that only they can fail. A thread marks only its
    // own terms as left over, in a vector the others do not read.
    std::vector<uint8_t> rangeOf(terms.size());
    std::vector<uint8_t> leftOver(terms.size());
    constexpr size_t kHashRun = 16384;
    RunInParallel((terms.size() + kHashRun - 1) / kHashRun, threads, [&](size_t run) {
        const size_t end = std::min(terms.size(), (run + 1) * kHashRun);
        for (size_t k = run * kHashRun; k < end; ++k)
            rangeOf[k] = static_cast<uint8_t>((Hash(terms[k]->Name) & mask) >> shift);
    });
    const auto fill = [&](size_t range) {
        const size_t end = (range + 1) << shift;
        // As in InsertInOrder, each slot is fetched a few terms before it is filled.
        constexpr size_t kAhead = 16;
        std::pair<size_t, size_t> ring[kAhead]; // (term, hash)
        size_t taken = 0;
        const auto file = [&](std::pair<size_t, size_t> entry) {
            for (size_t i = entry.second & mask; i < end; ++i)
                if (!slots_[i].term) {
                    slots_[i] = {entry.second, terms[entry.first]};
                    return;
                }
            leftOver[entry.first] = 1;
        };
        for (size_t k = 0; k < terms.size(); ++k) {
            if (rangeOf[k] != range)
                continue;
            if (taken >= kAhead)
                file(ring[taken % kAhead]);
            const size_t hash = Hash(terms[k]->Name);
            __builtin_prefetch(&slots_[hash & mask]);
            ring[taken % kAhead] = {k, hash};
            ++taken;
        }
        for (size_t j = taken > kAhead ? taken - kAhead : 0; j < taken; ++j)
            file(ring[j % kAhead]);
    };
    try {
        RunInParallel(ranges, static_cast<unsigned>(ranges), fill);
    } catch (...) {
        // A thread that could not run its range (its copy of the work not
        // made): the slots filled so far are emptied again, every thread
        // having finished, so that the index is as it was.
        for (const TTerm* term : terms) {
            const size_t i = probe::Find(Policy{}, Slots(), term);
            if (i != probe::kNoSlot)
                probe::EraseAt(Policy{}, std::span<Slot>(slots_), i);
        }
        throw;
    }
    for (size_t k = 0; k < terms.size(); ++k)
        if (leftOver[k]) {
            const size_t hash = Hash(terms[k]->Name);
            slots_[FreeSlot(hash)] = {hash, terms[k]};
        }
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
