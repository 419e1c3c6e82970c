#include "html/anchortable.h"

#include "html/htmltext.h"
#include "html/sections.h"
#include "model/indexcategory.h"
#include "model/parallel.h"
#include "model/probe.h"
#include "model/term.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace qm {

namespace {

void* MapZeroed(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

// The terms of one run that FindByName can find, read on a worker thread:
// their names (and Spell anchors) one after another, and what goes in a slot.
struct RunEntries {
    struct Entry {
        uint64_t hash;
        int32_t number;
        uint32_t local; // offset of the name in `bytes`
        uint32_t nameLength;
        uint32_t anchorLength;
        int category;
    };
    std::vector<Entry> shard[AnchorTable::kShards]; // by the shard of the hash, each in list order
    std::string bytes;
};

} // namespace

AnchorTable::AnchorTable(const TTermList& glossary, const TEnvOpt& opt)
    : AnchorTable(glossary, opt, CutIntoRuns(glossary, PageTuning{}.RunTerms, opt.SpellNameLabel)) {
}

AnchorTable::AnchorTable(const TTermList&, const TEnvOpt& opt, const TermRuns& runs,
                         const PageTuning& tuning) {
    try {
        Build(runs, opt.SpellNameLabel, tuning);
    } catch (...) {
        if (slots_)
            munmap(slots_, slotBytes_);
        if (arena_)
            munmap(arena_, arenaBytes_);
        throw;
    }
}

void AnchorTable::Build(const TermRuns& runs, bool spellNameLabel, const PageTuning& tuning) {
    // FindByName looks in the one bin a name classifies into, or, for a name
    // of no Latin or digit category, in the kana bins, and gives the first
    // term so named in bin and list order. Keeping the first of each name,
    // in that order, gives the same term.
    const unsigned threads = PageThreads(tuning, runs.size());
    std::vector<RunEntries> read(runs.size());
    RunInParallel(runs.size(), threads, [&](size_t i) {
        const int c = runs[i].bin->Category();
        RunEntries& out = read[i];
        ForEachNumberedInRun(runs[i], spellNameLabel, [&](const TTerm& term, int number) {
            const int own = ClassifyKey(NameKey(term.Name));
            if (own < FirstKanaCategory ? own != c : c < FirstKanaCategory)
                return;
            const size_t before = out.bytes.size();
            out.bytes += term.Name;
            if (number == -1)
                AppendAnchorName(out.bytes, term.Spell);
            const uint64_t hash = Hash(term.Name);
            out.shard[ShardOf(hash)].push_back(
                {hash, number, static_cast<uint32_t>(before),
                 static_cast<uint32_t>(term.Name.size()),
                 static_cast<uint32_t>(out.bytes.size() - before - term.Name.size()), c});
        });
    });

    // Each shard sized from the names it receives (at most; a shared name
    // takes one slot), so that it is at most half full.
    size_t slots = 0;
    for (size_t shard = 0; shard < kShards; ++shard) {
        size_t names = 0;
        for (const RunEntries& run : read)
            names += run.shard[shard].size();
        int bits = 4;
        while ((size_t{1} << bits) < 2 * names)
            ++bits;
        shards_[shard] = {slots, bits};
        slots += size_t{1} << bits;
    }
    slotBytes_ = slots * sizeof(Slot);
    slots_ = static_cast<Slot*>(MapZeroed(slotBytes_));

    std::vector<size_t> base(read.size() + 1, 0);
    for (size_t i = 0; i < read.size(); ++i)
        base[i + 1] = base[i] + read[i].bytes.size();
    if (base.back() >= UINT32_MAX)
        throw std::length_error("glossary too large to publish");
    arenaBytes_ = base.back() + 1;
    arena_ = static_cast<char*>(MapZeroed(arenaBytes_));
    RunInParallel(read.size(), threads, [&](size_t i) {
        std::memcpy(arena_ + base[i], read[i].bytes.data(), read[i].bytes.size());
    });

    // Each shard takes its names in order, each slot fetched a few names
    // before it is needed.
    RunInParallel(kShards, threads, [&](size_t shard) {
        constexpr size_t kAhead = 8;
        struct Pending {
            const RunEntries::Entry* entry;
            uint32_t offset;
        };
        std::array<Pending, kAhead> ring{};
        size_t queued = 0;
        auto insert = [&](const Pending& p) {
            const auto& e = *p.entry;
            Insert(e.hash, p.offset, e.nameLength, e.anchorLength, e.category, e.number);
        };
        for (size_t i = 0; i < read.size(); ++i) {
            for (const auto& e : read[i].shard[shard]) {
                PrefetchSlot(e.hash);
                Pending& slot = ring[queued % kAhead];
                if (queued >= kAhead)
                    insert(slot);
                slot = {&e, static_cast<uint32_t>(base[i] + e.local)};
                ++queued;
            }
        }
        for (size_t i = queued > kAhead ? queued - kAhead : 0; i < queued; ++i)
            insert(ring[i % kAhead]);
    });
}

AnchorTable::~AnchorTable() {
    munmap(slots_, slotBytes_);
    munmap(arena_, arenaBytes_);
}

bool AnchorTable::Matches(const Slot& slot, std::string_view name, uint64_t hash) const {
    return ((slot.tag ^ static_cast<uint32_t>(hash)) & ~kCategoryBits) == 0 &&
           slot.length == name.size() &&
           std::memcmp(arena_ + slot.offset, name.data(), name.size()) == 0;
}

void AnchorTable::Insert(uint64_t hash, uint32_t offset, uint32_t nameLength, uint32_t anchorLength,
                         int category, int number) {
    const std::span<Slot> shard = SlotsOf(hash);
    const size_t i =
        probe::FindOrFree(PolicyOf(hash), shard, Named{{arena_ + offset, nameLength}, hash});
    if (!Policy::IsEmpty(shard[i]))
        return; // an earlier term of that name is the one found
    Slot& slot = shard[i];
    slot.tag = (static_cast<uint32_t>(hash) & ~kCategoryBits) | static_cast<uint32_t>(category);
    slot.offset = offset;
    slot.length = nameLength;
    slot.number = number == -1 ? -static_cast<int32_t>(anchorLength) - 1 : number;
}

std::optional<AnchorTable::Anchor> AnchorTable::Find(std::string_view name, uint64_t hash) const {
    const std::span<const Slot> shard = SlotsOf(hash);
    const size_t i = probe::Find(PolicyOf(hash), shard, Named{name, hash});
    if (i == probe::kNoSlot)
        return std::nullopt;
    const Slot& slot = shard[i];
    Anchor anchor;
    anchor.category = static_cast<int>(slot.tag & kCategoryBits);
    if (slot.number >= 0) {
        anchor.number = slot.number;
    } else {
        anchor.number = -1;
        anchor.spellAnchor = std::string_view(arena_ + slot.offset + slot.length,
                                              static_cast<size_t>(-(slot.number + 1)));
    }
    return anchor;
}

void AnchorTable::PrefetchName(uint64_t hash) const {
    const Slot& slot = slots_[Home(hash)];
    if (slot.length != 0 && ((slot.tag ^ static_cast<uint32_t>(hash)) & ~kCategoryBits) == 0)
        __builtin_prefetch(arena_ + slot.offset);
}

} // namespace qm
