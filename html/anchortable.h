// Where the body page's related links point, worked out once per publish.
//
// For every name the glossary's FindByName would find, the table keeps the
// anchor of that term: its section and number, or (SpellNameLabel) the anchor
// made from its Spell. A related link then costs one look-up in two compact
// arrays, which the page writer can prefetch a few entries ahead, instead of
// a name search over the whole glossary plus asking the target's bin where
// the term stands.
#pragma once

#include "html/pageruns.h"
#include "model/hash.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qm {

class TTermList;
class TEnvOpt;

class AnchorTable {
public:
    struct Anchor {
        int category = 0;
        int number = 0;               // -1: the anchor is spellAnchor
        std::string_view spellAnchor; // MakeAnchorName of the target's Spell
    };

    AnchorTable(const TTermList& glossary, const TEnvOpt& opt);
    // The same from the glossary cut into runs (CutIntoRuns with opt's
    // SpellNameLabel), which are read side by side on several threads.
    AnchorTable(const TTermList& glossary, const TEnvOpt& opt, const TermRuns& runs,
                const PageTuning& tuning = {});
    ~AnchorTable();
    AnchorTable(const AnchorTable&) = delete;
    AnchorTable& operator=(const AnchorTable&) = delete;

    static uint64_t Hash(std::string_view name) { return HashName(name); }

    // The anchor of the term FindByName(name) finds; nullopt when it finds none.
    std::optional<Anchor> Find(std::string_view name) const { return Find(name, Hash(name)); }
    std::optional<Anchor> Find(std::string_view name, uint64_t hash) const;

    // Hints for a look-up to come: first its slot, then, once the slot is in
    // the cache, the name it points to.
    void PrefetchSlot(uint64_t hash) const { __builtin_prefetch(&slots_[Home(hash)]); }
    void PrefetchName(uint64_t hash) const;

    // The table is cut into shards by the hash's top bits, so that threads
    // can fill them side by side; probing stays inside a shard. Each shard
    // has at least twice as many slots as names it receives, so a probe ends
    // at a free slot long before it has gone round its shard; one that does
    // go round is a fault (std::logic_error; model/probe.h), not a hang.
    static constexpr int kShardBits = 4;
    static constexpr size_t kShards = size_t{1} << kShardBits;
    static size_t ShardOf(uint64_t hash) { return static_cast<size_t>(hash >> (64 - kShardBits)); }

    // The slots of each shard, for tests: how full it may be is known only here.
    size_t ShardSlots(size_t shard) const { return size_t{1} << shards_[shard].bits; }

private:
    struct Slot {
        uint32_t tag;    // high bits of the hash's low word, and the category in the low 6 bits
        uint32_t offset; // of the name in the arena
        uint32_t length; // of the name; 0 for an empty slot (a filed term has a name)
        int32_t number;  // >= 0 the number; else -(length of the Spell anchor after the name + 1)
    };
    static constexpr uint32_t kCategoryBits = 63;

    struct Shard {
        size_t base = 0; // its first slot
        int bits = 0;    // it has 2^bits slots
    };

    // Probing stays in the hash's shard, from the hash's bits below the shard's.
    static size_t Offset(uint64_t hash, int bits) {
        return static_cast<size_t>((hash << kShardBits) >> (64 - bits));
    }
    size_t Home(uint64_t hash) const {
        const Shard& shard = shards_[ShardOf(hash)];
        return shard.base + Offset(hash, shard.bits);
    }
    std::span<Slot> SlotsOf(uint64_t hash) const {
        const Shard& shard = shards_[ShardOf(hash)];
        return {slots_ + shard.base, size_t{1} << shard.bits};
    }
    struct Named {
        std::string_view name;
        uint64_t hash;
    };
    struct Policy {
        static constexpr std::string_view kTable = "リンク先の表";
        const AnchorTable& table;
        int bits;
        static bool IsEmpty(const Slot& slot) { return slot.length == 0; }
        bool Matches(const Slot& slot, const Named& key) const {
            return table.Matches(slot, key.name, key.hash);
        }
        size_t Home(const Named& key) const { return Offset(key.hash, bits); }
    };
    Policy PolicyOf(uint64_t hash) const { return {*this, shards_[ShardOf(hash)].bits}; }

    void Build(const TermRuns& runs, bool spellNameLabel, const PageTuning& tuning);
    void Insert(uint64_t hash, uint32_t offset, uint32_t nameLength, uint32_t anchorLength,
                int category, int number);
    bool Matches(const Slot& slot, std::string_view name, uint64_t hash) const;

    // Both arrays come straight from the system, in huge pages where it has
    // them: their look-ups land all over, and small pages would add a TLB
    // miss to nearly every one.
    Slot* slots_ = nullptr;
    size_t slotBytes_ = 0;
    char* arena_ = nullptr;
    size_t arenaBytes_ = 0;
    Shard shards_[kShards];
};

} // namespace qm
