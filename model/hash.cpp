/*
 * Mixes a name into a 64-bit hash and turns an exhausted table probe into an exception.
 */
#include "model/hash.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace qm {

uint64_t HashName(std::string_view name) {
    uint64_t h = kGoldenGamma ^ name.size();
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * kMixMultiplier1;
        h ^= h >> 29;
    }
    // The last 0 to 7 bytes, padded with zeros. The length in the seed tells "a" from "a\0", which
    // leave the same v.
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v) * kMixMultiplier2;
    h ^= h >> 32;
    h *= kMixMultiplier3;
    h ^= h >> 32;
    return h;
}

void ProbeLimitExceeded(std::string_view table, size_t slots) {
    throw std::logic_error("内部エラー: " + std::string(table) + " の " + std::to_string(slots) +
                           " 区画をすべて調べても空きが見つかりません");
}

} // namespace qm
