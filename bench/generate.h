// Synthetic glossaries for the benchmarks, the same bytes on every machine.
//
// Everything comes from one SplitMix64 stream and integer arithmetic (no
// <random> distributions, no std::shuffle, no floating point, no iteration
// over hash containers), so a size and a seed always give the same glossary.
//
// What a generated glossary looks like: terms in all 37 categories (digits and
// symbols, Latin names, and names in kanji, katakana or hiragana whose reading
// starts with a kana of each row, some readings in katakana); names of 2–12
// characters, mostly unique, a few shared on purpose; 30% with a spelling;
// explanations of 40–300 bytes, some with CR LF line breaks and a little
// markup; 0–5 related names, about one in five of them registered nowhere.
#pragma once

#include "model/hash.h"
#include "model/term.h"
#include "model/termlist.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::bench {

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += kGoldenGamma);
        z = (z ^ (z >> 30)) * kMixMultiplier1;
        z = (z ^ (z >> 27)) * kMixMultiplier2;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0), by multiplying rather than dividing: a division per
    // character made the generator slow. The tiny bias does not matter here.
    uint64_t Below(uint64_t n) {
        if (n > 0xFFFFFFFFull)
            return Next() % n;
        return ((Next() >> 32) * n) >> 32;
    }
    // lo .. hi inclusive.
    int Between(int lo, int hi) {
        return lo + static_cast<int>(Below(static_cast<uint64_t>(hi - lo) + 1));
    }
    // True in `percent` cases of 100.
    bool Chance(unsigned percent) { return Below(100) < percent; }

private:
    uint64_t state_;
};

constexpr uint64_t kDefaultSeed = 0x51A11E4E;
constexpr int kSingleBinCategory = 29; // the さ row: a kana bin, sorted by reading

// The terms of GenerateGlossary, unfiled and in the order they were made,
// which is random with respect to every bin's sort order.
std::vector<std::unique_ptr<TTerm>> GenerateTerms(size_t terms, uint64_t seed = kDefaultSeed);

// A glossary of exactly `terms` terms (every generated term has a category).
std::unique_ptr<TTermList> GenerateGlossary(size_t terms, uint64_t seed = kDefaultSeed);

// Terms that all fall into one category (0..36), unfiled, in random order.
std::vector<std::unique_ptr<TTerm>> GenerateSingleBinTerms(size_t terms,
                                                           int category = kSingleBinCategory,
                                                           uint64_t seed = kDefaultSeed);

// A glossary whose terms all lie in one bin.
std::unique_ptr<TTermList> GenerateSingleBinGlossary(size_t terms = 100000,
                                                     int category = kSingleBinCategory,
                                                     uint64_t seed = kDefaultSeed);

// Files terms into a glossary (for terms from the functions above).
std::unique_ptr<TTermList> FileTerms(std::vector<std::unique_ptr<TTerm>>& terms);

// The bytes of a glossary file holding the terms of GenerateGlossary(terms,
// seed) in the order they were made, not bin by bin: a file another program
// wrote, which loading has to sort. Same properties and the same size as the
// saved glossary's file.
std::string GenerateRandomOrderFile(size_t terms, uint64_t seed = kDefaultSeed);

// A glossary's file, in memory; and a glossary loaded from such bytes.
std::string FileBytes(TTermList& glossary);
std::unique_ptr<TTermList> LoadBytes(const std::string& bytes);

} // namespace qm::bench
