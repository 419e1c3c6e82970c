// Passes 1 and 2 of the link report (model/linkmaker.h): every related name
// looked up, and then the one-way links and the orphans.
#include "model/linkmaker.h"
#include "model/linkslips.h"
#include "model/searchfold.h"
#include "model/stringlist.h"

#include <stdexcept>

namespace qm::linkdetail {

// Pass 1 over terms [from, to): the related names and the duplicates.
// The names are looked up in order, each asking for its slot in the
// table some names ahead, and a little later for what the slot leads to.
void ReportMaker::Resolve(Task& task, size_t from, size_t to) const {
    struct Line {
        std::string_view text;
        size_t hash;
    };
    std::vector<Line> lines;
    task.entryBegin.reserve(to - from + 1);
    for (size_t i = from; i < to; ++i) {
        task.entryBegin.push_back(static_cast<uint32_t>(lines.size()));
        ForEachLine(terms_[i]->Related, [&](std::string_view line) {
            lines.push_back({line, HashOf(line)});
        });
    }
    task.entryBegin.push_back(static_cast<uint32_t>(lines.size()));
    constexpr size_t kFar = 16, kNear = 8;
    auto ahead = [&](size_t e) {
        if (e + kFar < lines.size())
            nameIndex_.Prefetch(lines[e + kFar].hash);
        if (e + kNear < lines.size()) {
            const uint32_t g = nameIndex_.Likely(lines[e + kNear].hash);
            if (g != kNone) {
                __builtin_prefetch(names_[g].data());
                __builtin_prefetch(&reached_[g]);
                __builtin_prefetch(&rep_[g]);
            }
        }
    };
    for (size_t e = 0; e < std::min(kFar, lines.size()); ++e)
        nameIndex_.Prefetch(lines[e].hash);
    task.entries.reserve(lines.size());
    std::string folded;
    for (size_t i = from, e = 0; i < to; ++i) {
        const size_t end = task.entryBegin[i - from + 1];
        for (uint32_t k = 0; e < end; ++e, ++k) {
            ahead(e);
            task.entries.push_back(Look(task, i, k, lines[e].text, lines[e].hash, folded));
        }
        const uint32_t g = group_[i];
        if (bearers_[g] > 1 && reached_[g] != i)
            Add(task, Finding(LinkFindingKind::Duplicate, i, LinkFinding::kNoEntry, reached_[g]));
        if (Wants(LinkFindingKind::OneWay))
            IndexLongList(task, i - from);
    }
}

void ReportMaker::IndexLongList(Task& task, size_t local) const {
    const uint32_t begin = task.entryBegin[local], end = task.entryBegin[local + 1];
    if (end - begin <= kLongList)
        return;
    if (task.repTableAt.empty())
        task.repTableAt.assign(task.entryBegin.size() - 1, kNone);
    task.repTableAt[local] = static_cast<uint32_t>(task.repSlots.size());
    const size_t size = RepTableSize(end - begin);
    if (task.repSlots.size() + size >= kNone)
        throw std::length_error("related lists too long");
    task.repSlots.resize(task.repSlots.size() + size, kNone);
    uint32_t* slots = task.repSlots.data() + task.repTableAt[local];
    for (uint32_t k = 0; k < end - begin; ++k) {
        const uint32_t rep = task.entries[begin + k].rep;
        if (rep == kNone)
            continue;
        size_t p = RepSlotOf(rep, size - 1);
        while (slots[p] != kNone)
            p = (p + 1) & (size - 1);
        slots[p] = k;
    }
}

// What related name `line`, entry k of term i, leads to; adds the finding
// it makes and marks the term it reaches as listed.
Entry ReportMaker::Look(Task& task, size_t i, uint32_t k, std::string_view line, size_t hash,
                        std::string& folded) const {
    Entry e;
    if (line.empty()) {
        Found f = Finding(LinkFindingKind::Dangling, i, k);
        f.reason = DanglingReason::EmptyLine;
        Add(task, f);
        return e;
    }
    if (line == names_[i]) {
        e.kind = EntryKind::Self;
        e.group = group_[i];
        e.rep = rep_[i];
        Add(task, Finding(LinkFindingKind::Self, i, k));
        return e;
    }
    const uint32_t g = nameIndex_.Find(line, hash, [&](uint32_t j) { return names_[j]; });
    if (g != kNone) {
        e.group = g;
        e.rep = rep_[g];
        const uint32_t r = reached_[g];
        if (r != kNone) {
            e.kind = EntryKind::Link;
            Mark(r);
        } else {
            e.kind = EntryKind::Unfindable;
            Mark(g);
            Found f = Finding(LinkFindingKind::Dangling, i, k);
            f.reason = DanglingReason::Unfindable;
            Add(task, f);
        }
        return e;
    }
    folded.clear();
    SearchFoldAppend(line, folded);
    const uint32_t rep =
        foldIndex_.Find(folded, HashOf(folded), [&](uint32_t j) { return folded_[j]; });
    if (rep == kNone) {
        Add(task, Finding(LinkFindingKind::Dangling, i, k));
        AppendSkeleton(folded, task.skeletons);
        task.nowhere.push_back({static_cast<uint32_t>(i),
                                static_cast<uint32_t>(task.entries.size()),
                                static_cast<uint32_t>(task.skeletons.size())});
        return e;
    }
    e.rep = rep;
    if (rep == rep_[i]) { // the term's own name, spelled otherwise
        e.kind = EntryKind::Self;
        Add(task, Finding(LinkFindingKind::Self, i, k));
        return e;
    }
    e.kind = EntryKind::NearMiss;
    Mark(rep);
    Add(task, Finding(LinkFindingKind::NearMiss, i, k, rep));
    return e;
}

// The entries of term t's list.
std::pair<const Entry*, const Entry*> ReportMaker::EntriesOf(uint32_t t) const {
    const Task& task = tasks_[t / perTask_];
    const size_t local = t % perTask_;
    const Entry* base = task.entries.data();
    return {base + task.entryBegin[local], base + task.entryBegin[local + 1]};
}

// Whether term t lists term i: a name that HasRelated would take for i's
// (i's own, or one that differs only in letter case), or a near miss of it.
// Every entry that does has i's folded name (rep_[i]): one of i's own
// name has it too.
bool ReportMaker::Lists(uint32_t t, uint32_t i) const {
    const auto [first, last] = EntriesOf(t);
    auto takes = [&](const Entry& entry) {
        if (entry.kind == EntryKind::Slip)
            return entry.group == rep_[i];
        return entry.group == group_[i] ||
               (entry.rep == rep_[i] &&
                (entry.group == kNone || EqualsIgnoreCase(names_[entry.group], names_[i])));
    };
    const Task& task = tasks_[t / perTask_];
    if (static_cast<size_t>(last - first) > kLongList) {
        const uint32_t* slots = task.repSlots.data() + task.repTableAt[t % perTask_];
        const size_t mask = RepTableSize(static_cast<size_t>(last - first)) - 1;
        for (size_t p = RepSlotOf(rep_[i], mask); slots[p] != kNone; p = (p + 1) & mask)
            if (takes(first[slots[p]]))
                return true;
        return false;
    }
    for (const Entry* entry = first; entry < last; ++entry)
        if (takes(*entry))
            return true;
    return false;
}

// Pass 2 over terms [from, to): one-way links and orphans. The lists of
// the terms linked to are asked for a few links ahead.
void ReportMaker::Conclude(Task& task, size_t from, size_t to) const {
    const bool wantOneWay = Wants(LinkFindingKind::OneWay);
    const std::vector<Entry>& entries = task.entries;
    constexpr size_t kFar = 24, kMiddle = 12, kNear = 4;
    auto linked = [&](size_t e) {
        return entries[e].kind == EntryKind::Link ? reached_[entries[e].group] : kNone;
    };
    auto ahead = [&](size_t e) {
        if (e + kFar < entries.size() && entries[e + kFar].kind == EntryKind::Link)
            __builtin_prefetch(&reached_[entries[e + kFar].group]);
        if (e + kMiddle < entries.size()) {
            if (const uint32_t t = linked(e + kMiddle); t != kNone)
                __builtin_prefetch(&tasks_[t / perTask_].entryBegin[t % perTask_]);
        }
        if (e + kNear < entries.size()) {
            if (const uint32_t t = linked(e + kNear); t != kNone)
                __builtin_prefetch(EntriesOf(t).first);
        }
    };
    for (size_t i = from; i < to; ++i) {
        const size_t local = i - from;
        if (wantOneWay && !HasLineBreak(names_[i])) {
            for (uint32_t e = task.entryBegin[local]; e < task.entryBegin[local + 1]; ++e) {
                ahead(e);
                const uint32_t t = linked(e);
                if (t != kNone && !Lists(t, static_cast<uint32_t>(i)))
                    Add(task, Finding(LinkFindingKind::OneWay, i, e - task.entryBegin[local], t));
            }
        }
        const uint32_t g = group_[i];
        const bool unreached = bearers_[g] > 1 && reached_[g] != i;
        if (!unreached && !listed_[i].load(std::memory_order_relaxed))
            Add(task, Finding(LinkFindingKind::Orphan, i));
    }
}

} // namespace qm::linkdetail
