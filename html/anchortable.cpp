#include "html/anchortable.h"

#include "html/htmltext.h"
#include "html/sections.h"
#include "model/indexcategory.h"
#include "model/term.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <array>
#include <bit>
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
        uint32_t nameLength;
        uint32_t anchorLength;
        int category;
    };
    std::vector<Entry> entries;
    std::string bytes;
};

} // namespace

uint64_t AnchorTable::Hash(std::string_view name) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    h = (h ^ v) * 0x94D049BB133111EBull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

AnchorTable::AnchorTable(const TTermList& glossary, const TEnvOpt& opt)
    : AnchorTable(glossary, opt, CutIntoRuns(glossary, PageTuning{}.RunTerms, opt.SpellNameLabel)) {
}

AnchorTable::AnchorTable(const TTermList& glossary, const TEnvOpt& opt, const TermRuns& runs,
                         const PageTuning& tuning) {
    size_t slots = 16;
    while (slots < 2 * static_cast<size_t>(glossary.Count()))
        slots *= 2;
    mask_ = slots - 1;
    shift_ = 64 - std::countr_zero(slots);
    slotBytes_ = slots * sizeof(Slot);
    slots_ = static_cast<Slot*>(MapZeroed(slotBytes_));
    try {
        Build(runs, opt.SpellNameLabel, tuning);
    } catch (...) {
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
    std::vector<RunEntries> read(runs.size());
    ParallelFor(runs.size(), tuning.Threads, [&](size_t i) {
        const int c = runs[i].bin->Category();
        RunEntries& out = read[i];
        out.entries.reserve(static_cast<size_t>(runs[i].count));
        ForEachNumberedInRun(runs[i], spellNameLabel, [&](const TTerm& term, int number) {
            const int own = ClassifyKey(NameKey(term.Name));
            if (own < FirstKanaCategory ? own != c : c < FirstKanaCategory)
                return;
            const size_t before = out.bytes.size();
            out.bytes += term.Name;
            if (number == -1)
                AppendAnchorName(out.bytes, term.Spell);
            out.entries.push_back(
                {Hash(term.Name), number, static_cast<uint32_t>(term.Name.size()),
                 static_cast<uint32_t>(out.bytes.size() - before - term.Name.size()), c});
        });
    });
    size_t bytes = 1;
    for (const auto& r : read)
        bytes += r.bytes.size();
    if (bytes >= UINT32_MAX)
        throw std::length_error("glossary too large to publish");
    arenaBytes_ = bytes;
    arena_ = static_cast<char*>(MapZeroed(arenaBytes_));

    // Insert in order, each slot fetched a few entries before it is needed.
    constexpr size_t kAhead = 8;
    struct Pending {
        const RunEntries::Entry* entry;
        const char* bytes;
    };
    std::array<Pending, kAhead> ring{};
    size_t queued = 0;
    auto insert = [&](const Pending& p) {
        const auto& e = *p.entry;
        Insert({p.bytes, e.nameLength}, {p.bytes + e.nameLength, e.anchorLength}, e.hash,
               e.category, e.number);
    };
    for (const auto& r : read) {
        const char* bytes = r.bytes.data();
        for (const auto& e : r.entries) {
            PrefetchSlot(e.hash);
            Pending& slot = ring[queued % kAhead];
            if (queued >= kAhead)
                insert(slot);
            slot = {&e, bytes};
            bytes += e.nameLength + e.anchorLength;
            ++queued;
        }
    }
    for (size_t i = queued > kAhead ? queued - kAhead : 0; i < queued; ++i)
        insert(ring[i % kAhead]);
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

void AnchorTable::Insert(std::string_view name, std::string_view spellAnchor, uint64_t hash,
                         int category, int number) {
    size_t i = hash >> shift_;
    for (; slots_[i].length != 0; i = (i + 1) & mask_)
        if (Matches(slots_[i], name, hash))
            return; // an earlier term of that name is the one found
    Slot& slot = slots_[i];
    slot.tag = (static_cast<uint32_t>(hash) & ~kCategoryBits) | static_cast<uint32_t>(category);
    slot.offset = static_cast<uint32_t>(arenaUsed_);
    slot.length = static_cast<uint32_t>(name.size());
    std::memcpy(arena_ + arenaUsed_, name.data(), name.size());
    arenaUsed_ += name.size();
    slot.number = number;
    if (number == -1) {
        std::memcpy(arena_ + arenaUsed_, spellAnchor.data(), spellAnchor.size());
        arenaUsed_ += spellAnchor.size();
        slot.number = -static_cast<int32_t>(spellAnchor.size()) - 1;
    }
}

std::optional<AnchorTable::Anchor> AnchorTable::Find(std::string_view name, uint64_t hash) const {
    for (size_t i = hash >> shift_; slots_[i].length != 0; i = (i + 1) & mask_) {
        const Slot& slot = slots_[i];
        if (!Matches(slot, name, hash))
            continue;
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
    return std::nullopt;
}

void AnchorTable::PrefetchName(uint64_t hash) const {
    const Slot& slot = slots_[hash >> shift_];
    if (slot.length != 0 && ((slot.tag ^ static_cast<uint32_t>(hash)) & ~kCategoryBits) == 0)
        __builtin_prefetch(arena_ + slot.offset);
}

} // namespace qm
