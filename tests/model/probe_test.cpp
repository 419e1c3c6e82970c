#include "model/probe.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm {
namespace {

struct Slot {
    uint64_t key = 0; // 0: empty
    uint32_t value = 0;
};

// A value of one key, for a table that holds a key many times.
struct Entry {
    uint64_t key;
    uint32_t value;
};

// How the test tables place keys: spread, all at one home, or in a few runs.
enum class Homes { Spread, One, Few };

struct Policy {
    static constexpr std::string_view kTable = "試験の表";
    Homes homes = Homes::Spread;
    size_t* visits = nullptr; // slots looked at

    bool IsEmpty(const Slot& slot) const {
        if (visits)
            ++*visits;
        return slot.key == 0;
    }
    static bool Matches(const Slot& slot, uint64_t key) { return slot.key == key; }
    static bool Matches(const Slot& slot, const Entry& e) {
        return slot.key == e.key && slot.value == e.value;
    }
    size_t Home(uint64_t key) const {
        switch (homes) {
        case Homes::One:
            return 0;
        case Homes::Few:
            return (key % 3) * 5 + (uint64_t{1} << 40); // the high bits must not count
        case Homes::Spread:
            break;
        }
        return static_cast<size_t>(key * kGoldenGamma);
    }
    size_t Home(const Entry& e) const { return Home(e.key); }
    size_t HomeOf(const Slot& slot) const { return Home(slot.key); }
};

uint64_t Next(uint64_t& state) {
    uint64_t z = state += kGoldenGamma;
    z = (z ^ (z >> 30)) * kMixMultiplier1;
    z = (z ^ (z >> 27)) * kMixMultiplier2;
    return z ^ (z >> 31);
}

bool IsProbeFault(const std::logic_error& e) {
    return std::string_view(e.what()).find("試験の表") != std::string_view::npos;
}

// Every key reachable, and only the reference's keys held.
void ExpectSame(const Policy& policy, std::span<Slot> slots,
                const std::unordered_map<uint64_t, uint32_t>& reference, const std::string& where) {
    size_t held = 0;
    for (const Slot& slot : slots)
        if (slot.key) {
            ++held;
            auto it = reference.find(slot.key);
            ASSERT_NE(it, reference.end()) << where;
            EXPECT_EQ(it->second, slot.value) << where;
        }
    ASSERT_EQ(held, reference.size()) << where;
    for (const auto& [key, value] : reference) {
        const size_t i = probe::Find<probe::Full::NotFound>(policy, slots, key);
        ASSERT_NE(i, probe::kNoSlot) << where << " key " << key;
        EXPECT_EQ(slots[i].value, value) << where;
    }
}

// One random operation on the table and on the reference: insert or
// overwrite (choices 0 and 1), erase (2), find (3).
void RandomStep(const Policy& policy, std::vector<Slot>& table,
                std::unordered_map<uint64_t, uint32_t>& reference, uint64_t key, uint32_t op,
                uint64_t choice, const std::string& where) {
    const std::span<Slot> slots(table);
    const size_t size = table.size();
    const bool held = reference.contains(key);
    const bool full = reference.size() == size;
    switch (choice) {
    case 0:
    case 1: { // insert or overwrite
        if (full && !held) {
            EXPECT_THROW(probe::FindOrFree(policy, slots, key), std::logic_error);
            break;
        }
        const size_t i = probe::FindOrFree(policy, slots, key);
        ASSERT_EQ(slots[i].key, held ? key : 0) << where;
        slots[i] = {key, op};
        reference[key] = op;
        break;
    }
    case 2: { // erase, while a slot is free
        const size_t i = probe::Find<probe::Full::NotFound>(policy, slots, key);
        ASSERT_EQ(i != probe::kNoSlot, held) << where;
        if (!held)
            break;
        if (full) { // on a copy: the fault leaves the table disordered
            std::vector<Slot> copy = table;
            EXPECT_THROW(probe::EraseAt(policy, std::span(copy), i), std::logic_error);
            break;
        }
        probe::EraseAt(policy, slots, i);
        reference.erase(key);
        break;
    }
    default: { // find
        if (full && !held) {
            EXPECT_THROW(probe::Find(policy, slots, key), std::logic_error);
            EXPECT_EQ(probe::Find<probe::Full::NotFound>(policy, slots, key), probe::kNoSlot);
            break;
        }
        const size_t i = probe::Find(policy, slots, key);
        ASSERT_EQ(i != probe::kNoSlot, held) << where;
        if (held) {
            EXPECT_EQ(slots[i].value, reference[key]) << where;
        }
    }
    }
}

// Inserts, finds and erases random keys, a table of each size filled up to
// full and beyond, against std::unordered_map.
TEST(Probe, KeysAsAnUnorderedMapHasThem) {
    uint64_t seed = 7;
    for (const Homes homes : {Homes::Spread, Homes::One, Homes::Few}) {
        for (size_t size = 1; size <= 1024; size *= 2) {
            const Policy policy{homes};
            std::vector<Slot> table(size);
            const std::span<Slot> slots(table);
            std::unordered_map<uint64_t, uint32_t> reference;
            const uint64_t keyRange = size * 2 + 1; // keys repeat, and outnumber the slots
            const std::string where = "size " + std::to_string(size) + " homes " +
                                      std::to_string(static_cast<int>(homes));
            for (uint32_t op = 0; op < size * 8 + 16; ++op) {
                const uint64_t key = Next(seed) % keyRange + 1;
                RandomStep(policy, table, reference, key, op, Next(seed) % 4, where);
                if (HasFatalFailure())
                    return;
                if (op % 16 == 0 || size <= 4)
                    ExpectSame(policy, slots, reference, where + " op " + std::to_string(op));
            }
            ExpectSame(policy, slots, reference, where);
        }
    }
}

// A key held many times, as the name index holds terms of one name: every
// value found, and one value erased.
TEST(Probe, ForEachMatchFindsEveryValueOfAKey) {
    uint64_t seed = 11;
    for (const Homes homes : {Homes::Spread, Homes::Few}) {
        for (size_t size = 2; size <= 512; size *= 2) {
            const Policy policy{homes};
            std::vector<Slot> table(size);
            const std::span<Slot> slots(table);
            std::unordered_map<uint64_t, std::vector<uint32_t>> reference;
            size_t held = 0;
            for (uint32_t op = 0; op < size * 6; ++op) {
                const uint64_t key = Next(seed) % (size / 2 + 1) + 1;
                auto& values = reference[key];
                if (Next(seed) % 3 && held + 1 < size) {
                    slots[probe::FreeSlot(policy, slots, policy.Home(key))] = {key, op};
                    values.push_back(op);
                    ++held;
                } else if (!values.empty()) {
                    const uint32_t value = values[Next(seed) % values.size()];
                    const size_t i = probe::Find(policy, slots, Entry{key, value});
                    ASSERT_NE(i, probe::kNoSlot);
                    probe::EraseAt(policy, slots, i);
                    std::erase(values, value);
                    --held;
                }
                std::vector<uint32_t> found;
                probe::ForEachMatch(policy, slots, key,
                                    [&](const Slot& slot) { found.push_back(slot.value); });
                std::sort(found.begin(), found.end());
                EXPECT_EQ(found, values) << "size " << size << " op " << op;
            }
        }
    }
}

// Every probe of a full table looks at each slot once, then gives up: a
// fault for the operations that need an empty slot or must meet one.
TEST(Probe, AFullTableEndsEveryProbe) {
    for (const Homes homes : {Homes::Spread, Homes::One, Homes::Few}) {
        for (size_t size : {1u, 2u, 8u, 64u}) {
            size_t visits = 0;
            const Policy policy{homes, &visits};
            std::vector<Slot> table(size);
            const std::span<Slot> slots(table);
            for (uint64_t key = 1; key <= size; ++key)
                slots[probe::FindOrFree(policy, slots, key)] = {key, 0};
            const uint64_t absent = size + 1;
            auto expectFault = [&](auto&& op, const char* what) {
                visits = 0;
                try {
                    op();
                    ADD_FAILURE() << what << ": no fault";
                } catch (const std::logic_error& e) {
                    EXPECT_TRUE(IsProbeFault(e)) << e.what();
                }
                EXPECT_EQ(visits, size) << what << ", size " << size;
            };
            expectFault([&] { probe::FindOrFree(policy, slots, absent); }, "FindOrFree");
            expectFault([&] { probe::Find(policy, slots, absent); }, "Find");
            expectFault([&] { probe::FreeSlot(policy, slots, 0); }, "FreeSlot");
            expectFault([&] { probe::ForEachMatch(policy, slots, absent, [](const Slot&) {}); },
                        "ForEachMatch");
            std::vector<Slot> copy = table; // the fault leaves it disordered
            expectFault([&] { probe::EraseAt(policy, std::span(copy), 0); }, "EraseAt");
            visits = 0;
            EXPECT_EQ(probe::Find<probe::Full::NotFound>(policy, slots, absent), probe::kNoSlot);
            EXPECT_EQ(visits, size);
            for (uint64_t key = 1; key <= size; ++key) // all still held, none lost
                EXPECT_EQ(slots[probe::Find(policy, slots, key)].key, key);
        }
    }
}

// A scan visits the slots from home (only its bits below the size), wrapping
// round, each once.
TEST(Probe, ScanVisitsEachSlotOnceFromHome) {
    std::vector<Slot> table(8);
    for (const size_t home : {size_t{0}, size_t{5}, size_t{7}, size_t{8 * 1000 + 3}}) {
        std::vector<size_t> order;
        EXPECT_EQ(probe::Scan(std::span(table), home,
                              [&](size_t i) {
                                  order.push_back(i);
                                  return false;
                              }),
                  probe::kNoSlot);
        ASSERT_EQ(order.size(), 8u);
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ(order[k], (home + k) % 8);
        EXPECT_EQ(probe::Scan(std::span(table), home, [&](size_t i) { return i == 2; }), 2u);
    }
}

} // namespace
} // namespace qm
