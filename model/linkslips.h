// Slips: a related name that leads nowhere, though one term's name is within
// a slip of it (a letter left out, added, changed or swapped).
#pragma once

#include "model/hash.h"
#include "model/linkreport_internal.h"
#include "model/sjis.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace qm::linkdetail {

// --- slips: a related name that leads nowhere, though one term's name is
// within a slip of it ---

// A folded name's characters without blanks and punctuation: one CP932
// code each (a byte, or lead << 8 | trail).
inline bool IsBlankOrPunctuation(uint16_t c) {
    if (c < 0x80)
        return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    if (c < 0x100)
        return c >= 0xA1 && c <= 0xA5; // half-width 。「」、・
    // Full-width blank and punctuation; not ー and the marks of repetition.
    return (c >= 0x8140 && c <= 0x8151) || (c >= 0x815C && c <= 0x81AC);
}

inline void AppendSkeleton(std::string_view folded, std::vector<uint16_t>& out) {
    ForEachCharCode(folded, [&](unsigned code, size_t) {
        const auto c = static_cast<uint16_t>(code);
        if (!IsBlankOrPunctuation(c))
            out.push_back(c);
    });
}

// A character a slip may leave out, add, change or swap: a Latin letter or
// kana. Not a digit (IPv4, IPv6) nor a kanji (内部リンク, 外部リンク; 会社,
// 社会), which make another word.
inline bool IsSlipLetter(uint16_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c < 0x100)
        return c >= 0xA6 && c <= 0xDF; // half-width katakana
    return (c >= 0x8260 && c <= 0x8279) || (c >= 0x8281 && c <= 0x829A) ||
           (c >= 0x829F && c <= 0x82F1) || (c >= 0x8340 && c <= 0x8396) || c == 0x815B;
}

// Whether b is a one letter left out, added, changed or swapped with the next.
inline bool OneSlipApart(std::span<const uint16_t> a, std::span<const uint16_t> b) {
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    if (a.size() < b.size())
        return IsSlipLetter(b[i]) && std::equal(a.begin() + static_cast<std::ptrdiff_t>(i), a.end(),
                                                b.begin() + static_cast<std::ptrdiff_t>(i + 1));
    if (i == a.size())
        return false; // the same
    const auto rest = [&](size_t from) {
        return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from), a.end(),
                          b.begin() + static_cast<std::ptrdiff_t>(from));
    };
    if (!IsSlipLetter(a[i]) || !IsSlipLetter(b[i]))
        return false;
    return rest(i + 1) || (i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && rest(i + 2));
}

constexpr uint64_t kSlipBase = kFnvPrime;

inline uint64_t SlipMix(uint64_t h, size_t length) {
    h ^= length * kGoldenGamma;
    h = (h ^ (h >> 30)) * kMixMultiplier1;
    h = (h ^ (h >> 27)) * kMixMultiplier2;
    return h ^ (h >> 31);
}

inline uint64_t SkeletonHash(std::span<const uint16_t> c) {
    uint64_t h = 0;
    for (uint16_t x : c)
        h = h * kSlipBase + x + 1u;
    return SlipMix(h, c.size());
}

// The hashes of c with each of its characters left out, in turn.
inline void DeletionHashes(std::span<const uint16_t> c, std::vector<uint64_t>& out,
                           std::vector<uint64_t>& scratch) {
    const size_t n = c.size();
    out.clear();
    if (n == 0)
        return;
    // scratch: powers of the base, then the suffixes' hashes.
    scratch.assign(2 * n + 1, 0);
    uint64_t* power = scratch.data();
    uint64_t* suffix = scratch.data() + n;
    power[0] = 1;
    for (size_t k = 1; k < n; ++k)
        power[k] = power[k - 1] * kSlipBase;
    for (size_t m = n; m-- > 0;)
        suffix[m] = (c[m] + 1u) * power[n - 1 - m] + suffix[m + 1];
    uint64_t prefix = 0;
    for (size_t j = 0; j < n; ++j) {
        out.push_back(SlipMix(prefix * power[n - 1 - j] + suffix[j + 1], n - 1));
        prefix = prefix * kSlipBase + c[j] + 1u;
    }
}

// Hashes → who bears them, several each, filled from several threads. Nearly
// every look-up finds nothing, so a filter of two bits a key, in one word of
// a bit set small enough for the caches, turns most away before the slots.
class SlipTable {
public:
    // The memory comes zeroed from the system, page by page as the threads
    // touch it, not zeroed on one thread first.
    void Reset(size_t keys) {
        size_ = std::bit_ceil(std::max<size_t>(16, 2 * keys));
        slots_.reset(Zeroed(size_));
        words_ = std::bit_ceil(std::max<size_t>(8, keys / 8)); // 8 bits a key
        filter_.reset(Zeroed(words_));
    }
    bool MayHold(uint64_t h) const {
        const uint64_t bits = FilterBits(h);
        return (Word(filter_.get(), FilterWord(h)).load(std::memory_order_relaxed) & bits) == bits;
    }
    void PrefetchFilter(uint64_t h) const { __builtin_prefetch(&filter_[FilterWord(h)]); }
    void Prefetch(uint64_t h) const { __builtin_prefetch(&slots_[h & (size_ - 1)]); }
    void Insert(uint64_t h, uint32_t who) {
        Word(filter_.get(), FilterWord(h)).fetch_or(FilterBits(h), std::memory_order_relaxed);
        const uint64_t slot = (h >> 32 << 32) | (who + 1u);
        for (size_t p = h & (size_ - 1), probes = 0;; p = (p + 1) & (size_ - 1)) {
            if (++probes > size_)
                ProbeLimitExceeded("リンク検査の書き誤りの表", size_);
            uint64_t empty = 0;
            if (Word(slots_.get(), p)
                    .compare_exchange_strong(empty, slot, std::memory_order_relaxed))
                return;
        }
    }
    template <typename Fn> void ForEach(uint64_t h, Fn&& fn) const {
        if (!slots_ || !MayHold(h))
            return;
        for (size_t p = h & (size_ - 1), probes = 0; probes < size_; p = (p + 1) & (size_ - 1)) {
            ++probes;
            const uint64_t slot = Word(slots_.get(), p).load(std::memory_order_relaxed);
            if (slot == 0)
                return;
            if (slot >> 32 == h >> 32)
                fn(static_cast<uint32_t>(slot) - 1u);
        }
    }

private:
    size_t FilterWord(uint64_t h) const { return (h >> 20) & (words_ - 1); }
    static uint64_t FilterBits(uint64_t h) {
        return (uint64_t{1} << (h & 63)) | (uint64_t{1} << ((h >> 6) & 63));
    }

    struct Free {
        void operator()(uint64_t* p) const { std::free(p); }
    };
    static uint64_t* Zeroed(size_t words) {
        auto* p = static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t)));
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    static std::atomic_ref<uint64_t> Word(uint64_t* words, size_t at) {
        return std::atomic_ref<uint64_t>(words[at]);
    }

    size_t size_ = 0, words_ = 0;
    std::unique_ptr<uint64_t[], Free> slots_, filter_;
};

} // namespace qm::linkdetail
