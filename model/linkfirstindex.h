// The link report's tables of names: each text → the first term bearing it.
#pragma once

#include "model/linkreport_internal.h"
#include "model/linktuning.h"
#include "model/parallel.h"
#include "model/probe.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qm::linkdetail {

// Texts → the first of the terms (in glossary order) that bears each, in
// shards built side by side. keyOf(i) is the text of term i.
class FirstIndex {
public:
    // firstOf[i]: the first term with the key of term i. onMember(i, first)
    // is called for every term, in order among those of the same key.
    template <typename KeyOf, typename OnMember>
    void Build(std::span<const size_t> hashes, KeyOf keyOf, unsigned threads,
               std::vector<uint32_t>& firstOf, OnMember onMember) {
        const size_t n = hashes.size();
        std::vector<std::vector<uint32_t>> members(kShards);
        for (size_t i = 0; i < n; ++i)
            members[ShardOf(hashes[i])].push_back(static_cast<uint32_t>(i));
        firstOf.assign(n, kNone);
        RunInParallel(kShards, n >= kLinkTermsPerTask * 4 ? threads : 1, [&](size_t s) {
            Shard& shard = shards_[s];
            size_t size = 16;
            while (size < 2 * members[s].size())
                size *= 2;
            shard.slots.assign(size, Slot{});
            shard.mask = size - 1;
            for (uint32_t i : members[s]) {
                const size_t h = hashes[i];
                Slot& slot = shard.slots[probe::FindOrFree(
                    Policy<KeyOf>{keyOf}, std::span<Slot>(shard.slots), Member{i, h})];
                if (slot.index == kNone)
                    slot = {Tag(h), i};
                firstOf[i] = slot.index;
                onMember(i, firstOf[i]);
            }
        });
    }

    template <typename KeyOf> uint32_t Find(std::string_view key, size_t h, KeyOf keyOf) const {
        const Shard& shard = shards_[ShardOf(h)];
        if (shard.slots.empty())
            return kNone;
        const size_t p = probe::Find(Policy<KeyOf>{keyOf}, std::span(shard.slots), Key{key, h});
        return p == probe::kNoSlot ? kNone : shard.slots[p].index;
    }

    // Asks for the memory Find(…, h, …) reads first.
    void Prefetch(size_t h) const {
        const Shard& shard = shards_[ShardOf(h)];
        if (!shard.slots.empty())
            __builtin_prefetch(&shard.slots[h & shard.mask]);
    }

    // The term Find(…, h, …) would most likely give (the first of the
    // hash's tag), without reading any key; kNone when there is none.
    uint32_t Likely(size_t h) const {
        const Shard& shard = shards_[ShardOf(h)];
        if (shard.slots.empty())
            return kNone;
        const size_t p = probe::Scan(std::span(shard.slots), h, [&](size_t at) {
            return shard.slots[at].index == kNone || shard.slots[at].tag == Tag(h);
        });
        return p == probe::kNoSlot ? kNone : shard.slots[p].index;
    }

private:
    static constexpr size_t kShards = 64;
    struct Slot {
        uint32_t tag = 0;
        uint32_t index = kNone;
    };
    struct Shard {
        std::vector<Slot> slots;
        size_t mask = 0;
    };
    static size_t ShardOf(size_t h) { return (h >> 40) % kShards; }
    static uint32_t Tag(size_t h) { return static_cast<uint32_t>(h >> 32); }
    struct Key {
        std::string_view text;
        size_t hash;
    };
    struct Member { // a term's own key, read only on a tag's match
        uint32_t index;
        size_t hash;
    };
    template <typename KeyOf> struct Policy {
        static constexpr std::string_view kTable = "リンク検査の名前の表";
        const KeyOf& keyOf;
        static bool IsEmpty(const Slot& slot) { return slot.index == kNone; }
        bool Matches(const Slot& slot, const Key& key) const {
            return slot.tag == Tag(key.hash) && keyOf(slot.index) == key.text;
        }
        bool Matches(const Slot& slot, const Member& key) const {
            return slot.tag == Tag(key.hash) && keyOf(slot.index) == keyOf(key.index);
        }
        static size_t Home(const Key& key) { return key.hash; }
        static size_t Home(const Member& key) { return key.hash; }
    };

    std::array<Shard, kShards> shards_;
};

} // namespace qm::linkdetail
