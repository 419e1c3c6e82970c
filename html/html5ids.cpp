/*
 * Makes the base id of a term and then tells equal ids apart. UniqueIds builds a SortedIds over
 * the whole list, takes from it the positions that repeat an earlier or reserved id, and tries
 * numbered suffixes against that same table and the ids already given. Hashes only narrow the
 * search; the texts themselves decide equality. The hashing and sorting run in parallel, while the
 * suffixes are given in list order, so the result does not depend on the thread count.
 */
#include "html/html5ids.h"

#include "html/anchortable.h"
#include "html/pageruns.h"
#include "html/webtext.h"
#include "model/term.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace qm {

namespace {

// The index is a position in the id list; 32 bits are enough because UniqueIds refuses longer
// lists.
struct Keyed {
    uint64_t hash;
    uint32_t index;
};

constexpr int kBucketBits = 8;

// The ids sorted by hash (ties in list order), in buckets by the hash's top bits.
class SortedIds {
public:
    // The list is kept by reference and read again by Repeats and Contains, so it must outlive
    // this object unchanged.
    SortedIds(const std::vector<std::string_view>& ids, unsigned threads) : ids_(ids) {
        std::vector<uint64_t> hashes(ids.size());
        // Rounds up to whole blocks: 5000 ids make 2 blocks, the second covering 4096 to 4999.
        // Each block writes its own slots of hashes, so no lock is needed.
        ParallelFor((ids.size() + 4095) / 4096, threads, [&](size_t block) {
            const size_t end = std::min(ids.size(), (block + 1) * 4096);
            for (size_t i = block * 4096; i < end; ++i)
                hashes[i] = AnchorTable::Hash(ids[i]);
        });
        // Counts go one slot too far on purpose: after the running sum, starts_[b] is where bucket
        // b begins and starts_[b + 1] where it ends.
        starts_.assign((size_t{1} << kBucketBits) + 1, 0);
        for (uint64_t h : hashes)
            ++starts_[Bucket(h) + 1];
        for (size_t b = 1; b < starts_.size(); ++b)
            starts_[b] += starts_[b - 1];
        sorted_.resize(ids.size());
        // A copy, because the write positions move while starts_ must keep the bucket bounds.
        std::vector<size_t> fill(starts_.begin(), starts_.end() - 1);
        for (size_t i = 0; i < ids.size(); ++i)
            sorted_[fill[Bucket(hashes[i])]++] = {hashes[i], static_cast<uint32_t>(i)};
        // Buckets do not overlap, so they can be sorted at the same time. As they follow the
        // hash's top bits, sorting each one puts the whole array in hash order.
        ParallelFor(starts_.size() - 1, threads, [&](size_t b) {
            std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(starts_[b]),
                      sorted_.begin() + static_cast<std::ptrdiff_t>(starts_[b + 1]),
                      [](const Keyed& x, const Keyed& y) {
                          // The lower index first, so that Repeats meets the earliest holder of an
                          // id before its repeats.
                          return x.hash != y.hash ? x.hash < y.hash : x.index < y.index;
                      });
        });
    }

    // The positions that repeat an id of an earlier position or a reserved
    // one, in list order.
    std::vector<uint32_t> Repeats(std::span<const std::string_view> reserved) const {
        std::vector<uint32_t> repeats;
        std::vector<uint32_t> firsts;
        for (size_t i = 0; i < sorted_.size();) {
            size_t j = i + 1;
            while (j < sorted_.size() && sorted_[j].hash == sorted_[i].hash)
                ++j;
            // Within one hash, ids that differ are rare: compare each with the
            // first of every different id before it.
            firsts.clear();
            for (size_t k = i; k < j; ++k) {
                const uint32_t index = sorted_[k].index;
                const bool repeat =
                    std::any_of(firsts.begin(), firsts.end(),
                                [&](uint32_t f) { return ids_[f] == ids_[index]; }) ||
                    std::find(reserved.begin(), reserved.end(), ids_[index]) != reserved.end();
                if (repeat)
                    repeats.push_back(index);
                else
                    firsts.push_back(index);
            }
            i = j;
        }
        // They were found in hash order; UniqueIds needs list order to number them.
        std::sort(repeats.begin(), repeats.end());
        return repeats;
    }

    bool Contains(std::string_view id) const {
        const uint64_t h = AnchorTable::Hash(id);
        auto first = sorted_.begin() + static_cast<std::ptrdiff_t>(starts_[Bucket(h)]);
        auto last = sorted_.begin() + static_cast<std::ptrdiff_t>(starts_[Bucket(h) + 1]);
        auto it = std::lower_bound(first, last, h,
                                   [](const Keyed& k, uint64_t value) { return k.hash < value; });
        for (; it != last && it->hash == h; ++it)
            if (ids_[it->index] == id)
                return true;
        return false;
    }

private:
    static size_t Bucket(uint64_t hash) { return static_cast<size_t>(hash >> (64 - kBucketBits)); }

    const std::vector<std::string_view>& ids_;
    std::vector<size_t> starts_;
    std::vector<Keyed> sorted_;
};

} // namespace

std::string TermIdBase(const TTerm& term, const TEnvOpt& opt) {
    if (opt.SpellNameLabel && !term.Spell.empty()) {
        // A Spell of nothing but markup has no plain text, and the term then falls back to its
        // Name.
        std::string spell = PlainText(WebText(term.Spell));
        if (!spell.empty())
            return IdFromText(spell);
    }
    const std::string shown = WebText(term.Name);
    std::string plain = PlainText(shown);
    return IdFromText(plain.empty() ? shown : plain);
}

// For the list a, a, a-2, a the repeats are positions 1 and 3. Position 1 finds a-2 in the list
// and takes a-3; position 3 goes on from 4 and takes a-4. The result holds just these two.
std::unordered_map<size_t, std::string> UniqueIds(const std::vector<std::string_view>& ids,
                                                  unsigned threads,
                                                  std::span<const std::string_view> reserved) {
    std::unordered_map<size_t, std::string> changed;
    if (ids.size() >= UINT32_MAX)
        throw std::length_error("too many ids");
    const SortedIds sorted(ids, threads);
    std::unordered_set<std::string> given;
    for (std::string_view id : reserved)
        given.emplace(id);
    // Without it, each of many equal ids would try all suffixes from 2 again. The keys are views
    // into the texts behind ids.
    std::unordered_map<std::string_view, size_t> nextSuffix; // per id, the first suffix not tried
    for (uint32_t i : sorted.Repeats(reserved)) {
        // Each suffix tried is either free or taken by one of the list's ids or
        // one given before, so fewer than that many are tried in all.
        const size_t bound = ids.size() + changed.size() + 2;
        size_t& k = nextSuffix.try_emplace(ids[i], 2).first->second;
        std::string candidate;
        for (;; ++k) {
            if (k > bound)
                throw std::logic_error("UniqueIds: no free suffix");
            candidate = std::string(ids[i]) + "-" + std::to_string(k);
            if (!given.contains(candidate) && !sorted.Contains(candidate))
                break;
        }
        ++k;
        given.insert(candidate);
        changed.emplace(i, std::move(candidate));
    }
    return changed;
}

} // namespace qm
