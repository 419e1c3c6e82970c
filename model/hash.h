// The hashing of the core's tables, with its constants named in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

// 2^64 divided by the golden ratio: a step that spreads consecutive values
// over the whole word (SplitMix64's increment).
inline constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;
// Odd multipliers of 64-bit finalisers with good avalanche: the two of
// SplitMix64's, and a third for one more multiply-xorshift round.
inline constexpr uint64_t kMixMultiplier1 = 0xBF58476D1CE4E5B9ull;
inline constexpr uint64_t kMixMultiplier2 = 0x94D049BB133111EBull;
inline constexpr uint64_t kMixMultiplier3 = 0xD6E8FEB86659FD93ull;
// 64-bit FNV-1a: the offset basis it starts from, and its prime, also the
// base of the polynomial hash of a name's skeleton (model/linkslips.h).
inline constexpr uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ull;
inline constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// A hash of a name, eight bytes at a time, every bit depending on every byte.
uint64_t HashName(std::string_view name);

// The top `bits` bits (1..63) of a pointer's mixed address: which of 2^bits
// shares an object falls into.
inline unsigned PointerShare(const void* p, int bits) {
    const auto address = reinterpret_cast<uintptr_t>(p) >> 4; // objects are 16-byte aligned
    return static_cast<unsigned>((address * kGoldenGamma) >> (64 - bits));
}

// An open-addressing table probed more slots than it holds: a fault of the
// table's own logic, reported instead of looping for ever.
[[noreturn]] void ProbeLimitExceeded(std::string_view table, size_t slots);

} // namespace qm
