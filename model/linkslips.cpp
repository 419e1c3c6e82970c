// The slips of the link report's pass 1 (model/linkmaker.h): a related name
// that leads nowhere, though one term's name is within a slip of it.
#include "model/linkslips.h"

#include "model/linkmaker.h"

#include <iterator>
#include <stdexcept>

namespace qm::linkdetail {

// The tasks' related names that lead nowhere, numbered across the tasks.
struct ReportMaker::SlipNames {
    const std::vector<Task>& tasks;
    std::vector<size_t> firstOf; // per task, the number of its first name; and the count

    explicit SlipNames(const std::vector<Task>& all) : tasks(all), firstOf(all.size() + 1, 0) {
        for (size_t t = 0; t < tasks.size(); ++t)
            firstOf[t + 1] = firstOf[t] + tasks[t].nowhere.size();
    }
    size_t Count() const { return firstOf.back(); }
    // The skeleton of name k of task t.
    std::span<const uint16_t> SkeletonIn(size_t t, size_t k) const {
        const std::vector<Task::Nowhere>& nowhere = tasks[t].nowhere;
        const uint32_t begin = k ? nowhere[k - 1].skeletonEnd : 0;
        return std::span<const uint16_t>(tasks[t].skeletons.data() + begin,
                                         nowhere[k].skeletonEnd - begin);
    }
    size_t TaskOf(uint32_t d) const {
        return static_cast<size_t>(std::upper_bound(firstOf.begin(), firstOf.end(), d) -
                                   firstOf.begin()) -
               1;
    }
    std::span<const uint16_t> SkeletonOf(uint32_t d) const {
        const size_t t = TaskOf(d);
        return SkeletonIn(t, d - firstOf[t]);
    }
};

// A term whose name name d is a slip of (whole: the same but for blanks and
// marks).
struct ReportMaker::SlipCandidate {
    uint32_t d, rep;
    bool whole;
};

// The related names that lead nowhere, even folded, which one term's name
// is within a slip of: equal once blanks and punctuation are ignored
// (TCP/ IP, TCP/IP), or, for a name of five or more such characters, one
// letter left out, added, changed or swapped with the next (Javscript,
// JavaScript; IsSlipLetter), the lister's own name aside. Such a name is a
// near miss of that term (or its term's own name, the same but for blanks
// and marks: self); of several terms, it stays dangling. Runs after pass 1,
// while the explanations are scanned (which read of the entries only
// their rep, left as it is), and before pass 2.
//
// The names that lead nowhere are few beside the terms: their forms
// (whole, and each with a letter left out) go into two tables, and every
// term's name, and its forms with a letter left out, are looked up there.
void ReportMaker::Slips() {
    const unsigned kinds =
        LinkKindBit(LinkFindingKind::Dangling) | LinkKindBit(LinkFindingKind::NearMiss) |
        LinkKindBit(LinkFindingKind::Self) | LinkKindBit(LinkFindingKind::OneWay) |
        LinkKindBit(LinkFindingKind::Orphan);
    if (!(options_.kinds & kinds))
        return;
    const SlipNames names(tasks_);
    const size_t count = names.Count();
    if (count == 0)
        return;
    if (count >= kNone)
        throw std::length_error("too many related names");
    SlipTable whole, lessOne;
    FillSlipTables(names, whole, lessOne);
    const Meant meant = MeantBySlips(names, SlipCandidates(names, whole, lessOne));
    RunInParallel(tasks_.size(), threads_, [&](size_t t) {
        if (!meant[t].empty())
            ApplySlips(tasks_[t], t * perTask_, meant[t]);
        std::vector<Task::Nowhere>().swap(tasks_[t].nowhere);
        std::vector<uint16_t>().swap(tasks_[t].skeletons);
    });
}

// The names' skeletons into `whole`, and those of four or more characters
// with each character left out into `lessOne`.
void ReportMaker::FillSlipTables(const SlipNames& names, SlipTable& whole,
                                 SlipTable& lessOne) const {
    const size_t taskCount = tasks_.size();
    size_t lessOneKeys = 0; // the letters of the skeletons of four or more
    for (size_t t = 0; t < taskCount; ++t)
        for (size_t k = 0; k < tasks_[t].nowhere.size(); ++k)
            if (const size_t n = names.SkeletonIn(t, k).size(); n >= 4)
                lessOneKeys += n;
    whole.Reset(names.Count());
    lessOne.Reset(lessOneKeys);
    RunInParallel(taskCount, threads_, [&](size_t t) {
        std::vector<uint64_t> hashes, scratch;
        // Inserted some at a time, each slot asked for first.
        std::vector<std::pair<uint64_t, uint32_t>> batch;
        auto flush = [&] {
            for (const auto& [h, d] : batch)
                lessOne.Prefetch(h);
            for (const auto& [h, d] : batch)
                lessOne.Insert(h, d);
            batch.clear();
        };
        for (size_t k = 0; k < tasks_[t].nowhere.size(); ++k) {
            const auto d = static_cast<uint32_t>(names.firstOf[t] + k);
            const std::span<const uint16_t> skeleton = names.SkeletonIn(t, k);
            if (skeleton.empty())
                continue;
            whole.Insert(SkeletonHash(skeleton), d);
            if (skeleton.size() < 4)
                continue;
            DeletionHashes(skeleton, hashes, scratch);
            for (uint64_t h : hashes)
                batch.push_back({h, d});
            if (batch.size() >= 64)
                flush();
        }
        flush();
    });
}

// Every name's slips of every folded name: each term whose name is the first
// of its folded name looks its skeleton, and its forms with a letter left
// out, up in the tables. Sorted by name, the whole ones first, then by term.
std::vector<ReportMaker::SlipCandidate> ReportMaker::SlipCandidates(const SlipNames& names,
                                                                    const SlipTable& whole,
                                                                    const SlipTable& lessOne) {
    std::vector<std::vector<SlipCandidate>> found(tasks_.size());
    RunTasks([&](size_t t, size_t from, size_t to) {
        std::vector<uint16_t> skeleton;
        std::vector<uint64_t> hashes, scratch;
        std::vector<SlipCandidate>& out = found[t];
        for (size_t i = from; i < to; ++i) {
            if (rep_[i] != i)
                continue;
            skeleton.clear();
            AppendSkeleton(folded_[i], skeleton);
            if (skeleton.empty())
                continue;
            const auto rep = static_cast<uint32_t>(i);
            const uint64_t h = SkeletonHash(skeleton);
            whole.ForEach(h, [&](uint32_t d) {
                const std::span<const uint16_t> other = names.SkeletonOf(d);
                if (std::equal(other.begin(), other.end(), skeleton.begin(), skeleton.end()))
                    out.push_back({d, rep, true});
            });
            if (skeleton.size() < 5)
                continue;
            auto slip = [&](uint32_t d) {
                if (OneSlipApart(names.SkeletonOf(d), skeleton))
                    out.push_back({d, rep, false});
            };
            DeletionHashes(skeleton, hashes, scratch);
            for (uint64_t less : hashes) {
                whole.PrefetchFilter(less);
                lessOne.PrefetchFilter(less);
            }
            lessOne.ForEach(h, slip); // a letter added
            for (uint64_t less : hashes) {
                whole.ForEach(less, slip);   // a letter left out
                lessOne.ForEach(less, slip); // changed, or swapped
            }
        }
    });
    std::vector<SlipCandidate> all;
    for (std::vector<SlipCandidate>& f : found)
        all.insert(all.end(), f.begin(), f.end());
    found = {};
    std::sort(all.begin(), all.end(), [](const SlipCandidate& a, const SlipCandidate& b) {
        return a.d != b.d ? a.d < b.d : a.whole != b.whole ? a.whole : a.rep < b.rep;
    });
    return all;
}

// Per task, its names' meant terms: (index in nowhere, term meant), from the
// candidates sorted.
ReportMaker::Meant ReportMaker::MeantBySlips(const SlipNames& names,
                                             const std::vector<SlipCandidate>& all) const {
    Meant meant(tasks_.size());
    for (size_t c = 0; c < all.size();) {
        const uint32_t d = all[c].d;
        size_t end = c;
        while (end < all.size() && all[end].d == d)
            ++end;
        const size_t t = names.TaskOf(d);
        const uint32_t own = rep_[tasks_[t].nowhere[d - names.firstOf[t]].term];
        // The whole ones first, else the slips of names but the lister's
        // own (a term lists 外部リンク, not itself misspelt): one term only.
        std::optional<uint32_t> only;
        bool one = true;
        for (size_t k = c; k < end && all[k].whole == all[c].whole; ++k) {
            if (!all[k].whole && all[k].rep == own)
                continue;
            one = one && (!only || *only == all[k].rep);
            only = all[k].rep;
        }
        if (one && only)
            meant[t].push_back({static_cast<uint32_t>(d - names.firstOf[t]), *only});
        c = end;
    }
    return meant;
}

void ReportMaker::ApplySlips(Task& task, size_t from,
                             const std::vector<std::pair<uint32_t, uint32_t>>& meant) const {
    std::vector<Found> nearMisses, selves;
    std::vector<std::pair<uint32_t, uint32_t>> gone; // (term, entry) no longer dangling
    for (const auto& [n, target] : meant) {
        const Task::Nowhere& nowhere = task.nowhere[n];
        const size_t local = nowhere.term - from;
        const uint32_t k = nowhere.entry - task.entryBegin[local];
        Entry& e = task.entries[nowhere.entry];
        gone.push_back({nowhere.term, k});
        if (target == rep_[nowhere.term]) {
            e.kind = EntryKind::Self;
            selves.push_back(Finding(LinkFindingKind::Self, nowhere.term, k));
            continue;
        }
        e.kind = EntryKind::Slip;
        e.group = target;
        Mark(target);
        nearMisses.push_back(Finding(LinkFindingKind::NearMiss, nowhere.term, k, target));
        if (!task.repTableAt.empty() && task.repTableAt[local] != kNone) {
            const uint32_t begin = task.entryBegin[local], end = task.entryBegin[local + 1];
            const size_t size = RepTableSize(end - begin);
            uint32_t* slots = task.repSlots.data() + task.repTableAt[local];
            size_t p = RepSlotOf(target, size - 1);
            while (slots[p] != kNone)
                p = (p + 1) & (size - 1);
            slots[p] = k;
        }
    }
    auto before = [](const Found& a, const Found& b) {
        return a.term != b.term ? a.term < b.term : a.entry < b.entry;
    };
    auto merge = [&](LinkFindingKind kind, const std::vector<Found>& more) {
        if (more.empty() || !Wants(kind))
            return;
        std::vector<Found>& list = task.found[static_cast<size_t>(kind)];
        std::vector<Found> merged;
        merged.reserve(list.size() + more.size());
        std::merge(list.begin(), list.end(), more.begin(), more.end(), std::back_inserter(merged),
                   before);
        list = std::move(merged);
    };
    merge(LinkFindingKind::NearMiss, nearMisses);
    merge(LinkFindingKind::Self, selves);
    std::vector<Found>& dangling = task.found[static_cast<size_t>(LinkFindingKind::Dangling)];
    std::erase_if(dangling, [&](const Found& f) {
        return f.reason == DanglingReason::NoSuchTerm &&
               std::binary_search(gone.begin(), gone.end(), std::pair{f.term, f.entry});
    });
}

} // namespace qm::linkdetail
