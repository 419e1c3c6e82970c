// The probe loop of the core's open-addressing tables, written once. Each
// table keeps its own slots (a power-of-two run of them, probed linearly and
// wrapping round) and says through a small policy, in the manner of LLVM's
// DenseMapInfo, what it keeps in them:
//
//   static constexpr std::string_view kTable;  // named when a probe overruns
//   bool IsEmpty(const Slot&) const;
//   bool Matches(const Slot&, const Key&) const; // asked of held slots only
//   size_t Home(const Key&) const;               // where its probe begins
//   size_t HomeOf(const Slot&) const;            // the same, of a held slot (EraseAt only)
//
// Every probe visits each slot at most once. A table kept at most half full
// always meets an empty slot long before that; a probe that still finds none
// is a fault of the table's logic (ProbeLimitExceeded), never a hang. Home
// may have any bits above the run's size: only those below it count.
#pragma once

#include "model/hash.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qm::probe {

inline constexpr size_t kNoSlot = SIZE_MAX;

// What a look-up that has visited every slot without meeting its key or an
// empty one gives: a fault, or that the key is not held (which is true then).
enum class Full { Fault, NotFound };

// The first slot from home on, in probe order, for whose index stop(i)
// holds; kNoSlot when none of them does.
template <typename Slot, typename Stop>
size_t Scan(std::span<Slot> table, size_t home, Stop&& stop) {
    const size_t mask = table.size() - 1;
    size_t i = home & mask;
    for (size_t probes = 0; probes < table.size(); ++probes, i = (i + 1) & mask)
        if (stop(i))
            return i;
    return kNoSlot;
}

// The same, a fault of the table when none does.
template <typename Policy, typename Slot, typename Stop>
size_t ScanOrFault(std::span<Slot> table, size_t home, Stop&& stop) {
    const size_t i = Scan(table, home, stop);
    if (i == kNoSlot)
        ProbeLimitExceeded(Policy::kTable, table.size());
    return i;
}

// The slot holding key; kNoSlot when the probe meets an empty slot first.
template <Full kFull = Full::Fault, typename Policy, typename Slot, typename Key>
size_t Find(const Policy& policy, std::span<Slot> table, const Key& key) {
    size_t found = kNoSlot;
    const size_t end = Scan(table, policy.Home(key), [&](size_t at) {
        if (policy.IsEmpty(table[at]))
            return true;
        if (!policy.Matches(table[at], key))
            return false;
        found = at;
        return true;
    });
    if constexpr (kFull == Full::Fault)
        if (end == kNoSlot)
            ProbeLimitExceeded(Policy::kTable, table.size());
    return found;
}

// The slot holding key, or else the empty slot where it goes.
template <typename Policy, typename Slot, typename Key>
size_t FindOrFree(const Policy& policy, std::span<Slot> table, const Key& key) {
    return ScanOrFault<Policy>(table, policy.Home(key), [&](size_t at) {
        return policy.IsEmpty(table[at]) || policy.Matches(table[at], key);
    });
}

// The first empty slot from home on, for a key that may be held already.
template <typename Policy, typename Slot>
size_t FreeSlot(const Policy& policy, std::span<Slot> table, size_t home) {
    return ScanOrFault<Policy>(table, home, [&](size_t at) { return policy.IsEmpty(table[at]); });
}

// Calls fn(slot) for every slot holding key, in probe order.
template <typename Policy, typename Slot, typename Key, typename Fn>
void ForEachMatch(const Policy& policy, std::span<Slot> table, const Key& key, Fn&& fn) {
    ScanOrFault<Policy>(table, policy.Home(key), [&](size_t at) {
        if (policy.IsEmpty(table[at]))
            return true;
        if (policy.Matches(table[at], key))
            fn(table[at]);
        return false;
    });
}

// Empties held slot i, pulling later slots of its probe run back into the
// hole so that every held key stays reachable from its home (backward-shift
// deletion, no tombstones). Slot{} is an empty slot. The table must have
// another empty slot: a full one is a fault, and is left disordered.
template <typename Policy, typename Slot>
void EraseAt(const Policy& policy, std::span<Slot> table, size_t i) {
    const size_t mask = table.size() - 1;
    const size_t start = i;
    const size_t end = Scan(table, i + 1, [&](size_t j) {
        if (policy.IsEmpty(table[j]) || j == start)
            return true;
        const size_t home = policy.HomeOf(table[j]) & mask;
        if (i <= j ? (home <= i || home > j) : (home <= i && home > j)) {
            table[i] = table[j];
            i = j;
        }
        return false;
    });
    if (end == start) // round the whole table: none of it was empty
        ProbeLimitExceeded(Policy::kTable, table.size());
    table[i] = Slot{};
}

} // namespace qm::probe
