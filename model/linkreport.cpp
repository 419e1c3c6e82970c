// The report of a large glossary is made in a few passes, each over the
// terms in glossary order cut into tasks that run on several threads:
//
// 0. every term's name and its folded form, with their hashes, and whether
//    FindByName can find the term by its name at all;
//    then two tables, name → first term bearing it and folded name → first
//    term folding to it, each built in shards side by side; and an
//    automaton of all folded names for the mentions (model/foldedmatcher.h);
// 1. every related name looked up in the tables, once;
// 2. one-way links, from what pass 1 noted of each listed term's own list,
//    and orphans, from the marks pass 1 left on every term a name reached;
// 3. the explanations scanned for markup and, in what a reader sees of them,
//    for names.
//
// Each task keeps its findings by kind; the report joins them kind by kind,
// task by task, which is glossary order. Written out, pass 3 runs task by
// task a little ahead of the writing, so that however many names the
// explanations mention, only a few tasks' findings are held at a time.
#include "model/linkreport.h"

#include "model/foldedmatcher.h"
#include "model/hash.h"
#include "model/indexcategory.h"
#include "model/parallel.h"
#include "model/searchfold.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/wordclass.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qm {

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kTermsPerTask = 4096;
constexpr size_t kWalkRun = 8192;
// How many explanations the longest pass reads between looks at the stop flag.
constexpr size_t kStopCheckTerms = 256;

constexpr std::array<std::string_view, kLinkFindingKindCount> kKindNames{
    "dangling", "near-miss", "one-way", "self", "duplicate", "unlinked-mention", "markup", "orphan",
};

size_t HashOf(std::string_view text) {
    return HashName(text);
}

// Texts → the first of the terms (in glossary order) that bears each, in
// shards built side by side. keyOf(i) is the text of term i.
class FirstIndex {
public:
    template <typename KeyOf>
    void Build(const std::vector<size_t>& hashes, KeyOf keyOf, unsigned threads,
               std::vector<uint32_t>& firstOf) {
        const size_t n = hashes.size();
        std::vector<std::vector<uint32_t>> members(kShards);
        for (size_t i = 0; i < n; ++i)
            members[ShardOf(hashes[i])].push_back(static_cast<uint32_t>(i));
        firstOf.assign(n, kNone);
        RunInParallel(kShards, n >= kTermsPerTask * 4 ? threads : 1, [&](size_t s) {
            Shard& shard = shards_[s];
            size_t size = 16;
            while (size < 2 * members[s].size())
                size *= 2;
            shard.slots.assign(size, Slot{});
            shard.mask = size - 1;
            for (uint32_t i : members[s]) {
                const size_t h = hashes[i];
                for (size_t p = h & shard.mask, probes = 0;; p = (p + 1) & shard.mask) {
                    if (++probes > size)
                        ProbeLimitExceeded("リンク検査の名前の表", size);
                    Slot& slot = shard.slots[p];
                    if (slot.index == kNone) {
                        slot = {Tag(h), i};
                        firstOf[i] = i;
                        break;
                    }
                    if (slot.tag == Tag(h) && keyOf(slot.index) == keyOf(i)) {
                        firstOf[i] = slot.index;
                        break;
                    }
                }
            }
        });
    }

    template <typename KeyOf> uint32_t Find(std::string_view key, size_t h, KeyOf keyOf) const {
        const Shard& shard = shards_[ShardOf(h)];
        if (shard.slots.empty())
            return kNone;
        for (size_t p = h & shard.mask, probes = 0;; p = (p + 1) & shard.mask) {
            if (++probes > shard.slots.size())
                ProbeLimitExceeded("リンク検査の名前の表", shard.slots.size());
            const Slot& slot = shard.slots[p];
            if (slot.index == kNone)
                return kNone;
            if (slot.tag == Tag(h) && keyOf(slot.index) == key)
                return slot.index;
        }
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

    std::array<Shard, kShards> shards_;
};

enum class EntryKind : uint8_t { Link, Unfindable, NearMiss, Self, Dangling };

// What pass 1 learnt of one related name.
struct Entry {
    uint32_t group = kNone; // the first term bearing the name exactly
    uint32_t rep = kNone;   // the first term whose name folds as the name does
    EntryKind kind = EntryKind::Dangling;
};

struct Task {
    std::array<std::vector<LinkFinding>, kLinkFindingKindCount> found;
    std::vector<uint32_t> entryBegin; // per term of the task, and the end
    std::vector<Entry> entries;
};

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

size_t CharCount(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count)
        i += IsLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1;
    return count;
}

// Runs make(i) for i = 0 .. count-1 on the threads, at most a few ahead of
// the writing, and write(result) for each in order on this thread.
template <typename Make, typename Write>
void InOrder(size_t count, unsigned threads, Make&& make, Write&& write) {
    using Result = decltype(make(size_t{}));
    const size_t window = 2 * static_cast<size_t>(std::max(1u, threads)) + 2;
    std::vector<Result> ready(window);
    std::vector<uint8_t> isReady(window, 0);
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0, written = 0;
    bool quit = false;
    auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        changed.notify_all();
    };
    auto work = [&](size_t) {
        for (;;) {
            size_t i;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock,
                             [&] { return quit || next >= count || next < written + window; });
                if (quit || next >= count)
                    return;
                i = next++;
            }
            Result result = make(i);
            std::lock_guard lock(mutex);
            ready[i % window] = std::move(result);
            isReady[i % window] = 1;
            changed.notify_all();
        }
    };
    WorkerThreads pool;
    if (pool.Start(0, std::max(1u, threads), work, stop) == 0) {
        for (size_t i = 0; i < count; ++i) // no thread to be had: one after another
            write(make(i));
        return;
    }
    try {
        for (size_t i = 0; i < count; ++i) {
            Result result;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return isReady[i % window] || quit; });
                if (!isReady[i % window])
                    break; // a worker failed; Wait says why
                result = std::move(ready[i % window]);
                isReady[i % window] = 0;
                written = i + 1;
            }
            changed.notify_all();
            write(std::move(result));
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    pool.Wait();
}

class ReportMaker {
public:
    ReportMaker(const TTermList& glossary, const LinkReportOptions& options)
        : glossary_(glossary), options_(options),
          threads_(options.threads ? options.threads : MachineThreads()),
          perTask_(options.termsPerTask ? options.termsPerTask : kTermsPerTask) {}

    bool Wants(LinkFindingKind kind) const { return options_.kinds & LinkKindBit(kind); }
    bool Stopped() const { return options_.stop && options_.stop->load(); }
    unsigned Threads() const { return threads_; }
    size_t TaskCount() const { return tasks_.size(); }
    std::vector<LinkFinding>& Found(size_t task, LinkFindingKind kind) {
        return tasks_[task].found[static_cast<size_t>(kind)];
    }
    bool WantsTexts() const {
        return Wants(LinkFindingKind::Markup) || Wants(LinkFindingKind::UnlinkedMention);
    }

    // Passes 0 to 2: everything but the explanations. The matcher for the
    // explanations is built on a thread of its own meanwhile.
    void Links() {
        Walk();
        tasks_.resize((terms_.size() + perTask_ - 1) / perTask_);
        Prepare();
        std::optional<BackgroundWork<void>> matcher;
        if (Wants(LinkFindingKind::UnlinkedMention) && !Stopped())
            matcher.emplace([this] { BuildMatcher(); });
        if (!Stopped())
            RunTasks([&](size_t t, size_t from, size_t to) { Resolve(tasks_[t], from, to); });
        if (!Stopped())
            RunTasks([&](size_t t, size_t from, size_t to) { Conclude(tasks_[t], from, to); });
        if (matcher)
            matcher->Get();
    }

    // Pass 3 over one task: markup and mentions in the explanations.
    void Texts(size_t t) {
        if (Stopped() || !WantsTexts())
            return;
        const size_t from = t * perTask_, to = std::min(terms_.size(), from + perTask_);
        TextsOf(tasks_[t], from, to);
    }

    // Markup in the title and the summary.
    std::vector<LinkFinding> PropertyMarkup() const {
        std::vector<LinkFinding> found;
        if (Wants(LinkFindingKind::Markup)) {
            AddMarkup(found, nullptr, MarkupField::Title, glossary_.Title);
            AddMarkup(found, nullptr, MarkupField::Summary, glossary_.Summary);
        }
        return found;
    }

private:
    // fn(task, from, to) for every task, on the threads.
    template <typename Fn> void RunTasks(Fn&& fn) {
        const size_t n = terms_.size();
        RunInParallel(tasks_.size(), threads_, [&](size_t t) {
            if (!Stopped())
                fn(t, t * perTask_, std::min(n, (t + 1) * perTask_));
        });
    }

    // The terms in glossary order. Following Next is a cache miss nearly
    // every time, so runs of each bin are found by position first (which also
    // brings every bin's position index up to date before any thread reads
    // it) and walked on the threads.
    void Walk() {
        struct Run {
            const TTerm* first;
            size_t at;
            size_t count;
            uint8_t category;
        };
        std::vector<Run> runs;
        size_t total = 0;
        for (int c = 0; c < CategoryCount; ++c) {
            const TTermListBin& bin = glossary_.Bin(c);
            const auto count = static_cast<size_t>(bin.Count());
            for (size_t from = 0; from < count; from += kWalkRun)
                runs.push_back({bin.At(static_cast<int>(from)), total + from,
                                std::min(kWalkRun, count - from), static_cast<uint8_t>(c)});
            total += count;
        }
        if (total >= kNone)
            throw std::length_error("too many terms");
        terms_.resize(total);
        category_.resize(total);
        RunInParallel(runs.size(), threads_, [&](size_t r) {
            const TTerm* p = runs[r].first;
            for (size_t k = 0; k < runs[r].count; ++k, p = p->Next()) {
                terms_[runs[r].at + k] = const_cast<TTerm*>(p);
                category_[runs[r].at + k] = runs[r].category;
            }
        });
    }

    void Prepare() {
        const size_t n = terms_.size();
        names_.resize(n);
        folded_.resize(n);
        nameHash_.resize(n);
        foldedHash_.resize(n);
        findable_.resize(n);
        patternWorthy_.resize(n);
        foldedText_.resize(tasks_.size());
        nameText_.resize(tasks_.size());
        // The names and their folded forms copied together, so that the
        // look-ups that compare them read a few compact buffers instead of
        // the terms all over memory.
        RunTasks([&](size_t t, size_t from, size_t to) {
            std::string& folded = foldedText_[t];
            std::string& plain = nameText_[t];
            std::vector<size_t> ends, foldedEnds;
            for (size_t i = from; i < to; ++i) {
                const std::string& name = terms_[i]->Name;
                plain += name;
                ends.push_back(plain.size());
                SearchFoldAppend(name, folded);
                foldedEnds.push_back(folded.size());
                const int k = ClassifyKey(NameKey(name));
                findable_[i] =
                    k < FirstKanaCategory ? category_[i] == k : category_[i] >= FirstKanaCategory;
            }
            size_t begin = 0, foldedBegin = 0;
            for (size_t i = from; i < to; ++i) {
                names_[i] = std::string_view(plain).substr(begin, ends[i - from] - begin);
                begin = ends[i - from];
                folded_[i] = std::string_view(folded).substr(foldedBegin,
                                                             foldedEnds[i - from] - foldedBegin);
                foldedBegin = foldedEnds[i - from];
                nameHash_[i] = HashOf(names_[i]);
                foldedHash_[i] = HashOf(folded_[i]);
                patternWorthy_[i] = CharCount(folded_[i]) >= 2 && !HasLineBreak(names_[i]);
            }
        });
        if (Stopped())
            return;
        nameIndex_.Build(
            nameHash_, [&](uint32_t i) { return names_[i]; }, threads_, group_);
        foldIndex_.Build(
            foldedHash_, [&](uint32_t i) { return folded_[i]; }, threads_, rep_);
        // The term FindByName finds for each name: the first it can find.
        reached_.assign(n, kNone);
        bearers_.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            ++bearers_[group_[i]];
            if (findable_[i] && reached_[group_[i]] == kNone)
                reached_[group_[i]] = static_cast<uint32_t>(i);
        }
        listed_ = std::make_unique<std::atomic<uint8_t>[]>(n);
    }

    // Every distinct folded name worth looking for, once, for its first term.
    void BuildMatcher() {
        std::vector<std::string_view> patterns;
        for (size_t i = 0; i < terms_.size(); ++i) {
            if (rep_[i] == i && patternWorthy_[i]) {
                patterns.push_back(folded_[i]);
                patternTerm_.push_back(static_cast<uint32_t>(i));
            }
        }
        matcher_ = FoldedNameMatcher(patterns, 2);
    }

    LinkFinding Finding(LinkFindingKind kind, size_t i, uint32_t entry = LinkFinding::kNoEntry,
                        uint32_t target = kNone) const {
        LinkFinding f;
        f.kind = kind;
        f.term = terms_[i];
        f.entry = entry;
        if (target != kNone)
            f.target = terms_[target];
        return f;
    }

    void Add(Task& task, const LinkFinding& finding) const {
        if (Wants(finding.kind))
            task.found[static_cast<size_t>(finding.kind)].push_back(finding);
    }

    void AddMarkup(std::vector<LinkFinding>& out, TTerm* term, MarkupField field,
                   std::string_view text, const std::vector<MarkupIssue>* scanned = nullptr) const {
        std::vector<MarkupIssue> issues;
        if (!scanned) {
            ScanMarkup(text, field != MarkupField::Title, &issues, nullptr);
            scanned = &issues;
        }
        for (const MarkupIssue& issue : *scanned) {
            LinkFinding f;
            f.kind = LinkFindingKind::Markup;
            f.field = field;
            f.problem = issue.problem;
            f.element = issue.element;
            f.offset = issue.offset;
            f.term = term;
            out.push_back(f);
        }
    }

    // Pass 1 over terms [from, to): the related names and the duplicates.
    void Resolve(Task& task, size_t from, size_t to) const {
        std::string folded;
        task.entryBegin.reserve(to - from + 1);
        for (size_t i = from; i < to; ++i) {
            task.entryBegin.push_back(static_cast<uint32_t>(task.entries.size()));
            uint32_t k = 0;
            ForEachLine(terms_[i]->Related, [&](std::string_view line) {
                task.entries.push_back(Look(task, i, k++, line, folded));
            });
            const uint32_t g = group_[i];
            if (bearers_[g] > 1 && reached_[g] != i)
                Add(task,
                    Finding(LinkFindingKind::Duplicate, i, LinkFinding::kNoEntry, reached_[g]));
        }
        task.entryBegin.push_back(static_cast<uint32_t>(task.entries.size()));
    }

    // What related name `line`, entry k of term i, leads to; adds the finding
    // it makes and marks the term it reaches as listed.
    Entry Look(Task& task, size_t i, uint32_t k, std::string_view line, std::string& folded) const {
        Entry e;
        if (line.empty()) {
            LinkFinding f = Finding(LinkFindingKind::Dangling, i, k);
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
        const uint32_t g =
            nameIndex_.Find(line, HashOf(line), [&](uint32_t j) { return names_[j]; });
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
                LinkFinding f = Finding(LinkFindingKind::Dangling, i, k);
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

    void Mark(uint32_t term) const { listed_[term].store(1, std::memory_order_relaxed); }

    // Whether term t lists term i: a name that HasRelated would take for i's
    // (i's own, or one that differs only in letter case), or a near miss of it.
    bool Lists(uint32_t t, uint32_t i) const {
        const Task& task = tasks_[t / perTask_];
        const size_t local = t % perTask_;
        for (uint32_t e = task.entryBegin[local]; e < task.entryBegin[local + 1]; ++e) {
            const Entry& entry = task.entries[e];
            if (entry.group == group_[i])
                return true;
            if (entry.rep != rep_[i])
                continue;
            if (entry.group == kNone || EqualsIgnoreCase(names_[entry.group], names_[i]))
                return true;
        }
        return false;
    }

    // Pass 2 over terms [from, to): one-way links and orphans.
    void Conclude(Task& task, size_t from, size_t to) const {
        const bool wantOneWay = Wants(LinkFindingKind::OneWay);
        for (size_t i = from; i < to; ++i) {
            const size_t local = i - from;
            if (wantOneWay && !HasLineBreak(names_[i])) {
                for (uint32_t e = task.entryBegin[local]; e < task.entryBegin[local + 1]; ++e) {
                    const Entry& entry = task.entries[e];
                    if (entry.kind != EntryKind::Link)
                        continue;
                    const uint32_t t = reached_[entry.group];
                    if (!Lists(t, static_cast<uint32_t>(i)))
                        Add(task,
                            Finding(LinkFindingKind::OneWay, i, e - task.entryBegin[local], t));
                }
            }
            const uint32_t g = group_[i];
            const bool unreached = bearers_[g] > 1 && reached_[g] != i;
            if (!unreached && !listed_[i].load(std::memory_order_relaxed))
                Add(task, Finding(LinkFindingKind::Orphan, i));
        }
    }

    // Pass 3 over terms [from, to).
    void TextsOf(Task& task, size_t from, size_t to) const {
        const bool wantMarkup = Wants(LinkFindingKind::Markup);
        const bool wantMentions = Wants(LinkFindingKind::UnlinkedMention) && matcher_.NameCount();
        std::vector<MarkupIssue> issues;
        std::vector<TextSpan> spans;
        FoldedNameMatcher::Scratch scratch;
        struct Hit {
            uint32_t name, first, end;
        };
        std::vector<Hit> hits;
        std::vector<WordClass> classes;
        struct Mention {
            size_t at;
            uint32_t pattern;
        };
        std::vector<Mention> mentions;
        for (size_t i = from; i < to; ++i) {
            if ((i - from) % kStopCheckTerms == 0 && Stopped())
                return; // a window waits for the report to let go of the glossary
            const std::string_view text = terms_[i]->Explanation;
            issues.clear();
            spans.clear();
            ScanMarkup(text, true, wantMarkup ? &issues : nullptr, wantMentions ? &spans : nullptr);
            if (wantMarkup)
                AddMarkup(task.found[static_cast<size_t>(LinkFindingKind::Markup)], terms_[i],
                          MarkupField::Explanation, text, &issues);
            if (!wantMentions)
                continue;
            mentions.clear();
            size_t base = 0;
            for (const TextSpan& span : spans) {
                // The words' edges are the source's (folding makes katakana
                // hiragana), so each folded character's class is its source's;
                // no walk starts inside a word.
                const std::string_view part = text.substr(span.begin, span.end - span.begin);
                const FoldedText folded = SearchFoldWithOrigins(part);
                matcher_.Decode(folded.text, scratch);
                classes.clear();
                for (size_t c = 0; c + 1 < scratch.offsets.size(); ++c)
                    classes.push_back(WordClassAt(part, folded.origin[scratch.offsets[c]]));
                hits.clear();
                matcher_.ScanDecoded(
                    scratch,
                    [&](uint32_t name, size_t first, size_t end) {
                        hits.push_back(
                            {name, static_cast<uint32_t>(first), static_cast<uint32_t>(end)});
                    },
                    [&](size_t c) { return MayBeginWord(classes, c); });
                for (const Hit& h : hits)
                    if (IsWholeWord(classes, h.first, h.end))
                        mentions.push_back({base + scratch.offsets[h.first], h.name});
                base += folded.text.size();
            }
            if (mentions.empty())
                continue;
            // Each name once, where it first stands; then in the text's order.
            std::sort(mentions.begin(), mentions.end(), [](const Mention& a, const Mention& b) {
                return a.pattern != b.pattern ? a.pattern < b.pattern : a.at < b.at;
            });
            mentions.erase(std::unique(mentions.begin(), mentions.end(),
                                       [](const Mention& a, const Mention& b) {
                                           return a.pattern == b.pattern;
                                       }),
                           mentions.end());
            std::sort(mentions.begin(), mentions.end(), [&](const Mention& a, const Mention& b) {
                return a.at != b.at ? a.at < b.at
                                    : patternTerm_[a.pattern] < patternTerm_[b.pattern];
            });
            const size_t local = i - from;
            const uint32_t firstEntry = task.entryBegin[local],
                           endEntry = task.entryBegin[local + 1];
            for (const Mention& m : mentions) {
                const uint32_t t = patternTerm_[m.pattern];
                if (t == rep_[i])
                    continue; // its own name, or one that folds as it does
                bool listed = false;
                for (uint32_t e = firstEntry; e < endEntry && !listed; ++e)
                    listed = task.entries[e].rep == t;
                if (!listed)
                    Add(task,
                        Finding(LinkFindingKind::UnlinkedMention, i, LinkFinding::kNoEntry, t));
            }
        }
    }

    const TTermList& glossary_;
    const LinkReportOptions& options_;
    const unsigned threads_;
    const size_t perTask_;

    std::vector<TTerm*> terms_; // glossary order
    std::vector<uint8_t> category_;
    std::vector<std::string_view> names_;
    std::vector<std::string_view> folded_;
    std::vector<std::string> nameText_, foldedText_; // per task, what names_ and folded_ view
    std::vector<size_t> nameHash_, foldedHash_;
    std::vector<uint8_t> findable_;      // FindByName can find the term by its name
    std::vector<uint8_t> patternWorthy_; // its folded name is looked for in explanations
    FirstIndex nameIndex_, foldIndex_;
    std::vector<uint32_t> group_;   // the first term of the same name
    std::vector<uint32_t> rep_;     // the first term of the same folded name
    std::vector<uint32_t> reached_; // per group: the term FindByName finds, or none
    std::vector<uint32_t> bearers_; // per group: how many bear the name
    std::unique_ptr<std::atomic<uint8_t>[]> listed_;
    FoldedNameMatcher matcher_;
    std::vector<uint32_t> patternTerm_;
    std::vector<Task> tasks_;
};

} // namespace

bool LinkReport::HasProblems() const {
    for (size_t k = 0; k < kLinkFindingKindCount; ++k)
        if (counts[k] && !IsLinkInformation(static_cast<LinkFindingKind>(k)))
            return true;
    return false;
}

std::string_view LinkFindingKindName(LinkFindingKind kind) {
    return kKindNames[static_cast<size_t>(kind)];
}

std::optional<LinkFindingKind> LinkFindingKindFromName(std::string_view name) {
    for (size_t k = 0; k < kKindNames.size(); ++k)
        if (kKindNames[k] == name)
            return static_cast<LinkFindingKind>(k);
    return std::nullopt;
}

LinkReport MakeLinkReport(const TTermList& glossary, const LinkReportOptions& options) {
    LinkReport report;
    ReportMaker maker(glossary, options);
    maker.Links();
    if (maker.WantsTexts() && !maker.Stopped())
        RunInParallel(maker.TaskCount(), maker.Threads(), [&](size_t t) { maker.Texts(t); });
    if (maker.Stopped()) {
        report.stopped = true;
        return report;
    }
    const std::vector<LinkFinding> properties = maker.PropertyMarkup();
    size_t total = properties.size();
    for (size_t t = 0; t < maker.TaskCount(); ++t)
        for (size_t k = 0; k < kLinkFindingKindCount; ++k)
            total += maker.Found(t, static_cast<LinkFindingKind>(k)).size();
    report.findings.reserve(total);
    for (size_t k = 0; k < kLinkFindingKindCount; ++k) {
        const auto kind = static_cast<LinkFindingKind>(k);
        const size_t before = report.findings.size();
        if (kind == LinkFindingKind::Markup)
            report.findings.insert(report.findings.end(), properties.begin(), properties.end());
        for (size_t t = 0; t < maker.TaskCount(); ++t) {
            std::vector<LinkFinding>& found = maker.Found(t, kind);
            report.findings.insert(report.findings.end(), found.begin(), found.end());
            std::vector<LinkFinding>().swap(found);
        }
        report.counts[k] = report.findings.size() - before;
    }
    return report;
}

LinkReport WriteLinkReport(const TTermList& glossary, const LinkReportOptions& options,
                           const std::function<void(const LinkFinding&, std::string&)>& format,
                           const std::function<void(std::string_view)>& write) {
    LinkReport report;
    ReportMaker maker(glossary, options);
    maker.Links();
    auto formatted = [&](const std::vector<LinkFinding>& found) {
        // The terms named lie anywhere in memory: fetch them a few findings ahead.
        constexpr size_t kAhead = 8;
        std::string text;
        for (size_t i = 0; i < found.size(); ++i) {
            if (i + kAhead < found.size() && found[i + kAhead].target)
                __builtin_prefetch(found[i + kAhead].target);
            format(found[i], text);
        }
        return text;
    };
    for (size_t k = 0; k < kLinkFindingKindCount && !maker.Stopped(); ++k) {
        const auto kind = static_cast<LinkFindingKind>(k);
        if (kind == LinkFindingKind::Markup) {
            const std::vector<LinkFinding> properties = maker.PropertyMarkup();
            report.counts[k] += properties.size();
            write(formatted(properties));
        }
        const bool scan = kind == LinkFindingKind::UnlinkedMention && maker.WantsTexts();
        if (!scan && !maker.Wants(kind))
            continue;
        InOrder(
            maker.TaskCount(), maker.Threads(),
            [&](size_t t) {
                if (scan)
                    maker.Texts(t);
                std::vector<LinkFinding>& found = maker.Found(t, kind);
                std::pair<size_t, std::string> piece(found.size(), formatted(found));
                std::vector<LinkFinding>().swap(found);
                return piece;
            },
            [&](std::pair<size_t, std::string>&& piece) {
                report.counts[k] += piece.first;
                write(piece.second);
            });
    }
    report.stopped = maker.Stopped();
    return report;
}

namespace {

// The pieces of the messages, in CP932 or (for the command line, which would
// convert them for every line) in UTF-8.
struct MessageTexts {
    explicit MessageTexts(std::string (*encode)(std::string_view utf8))
        : open(encode("「")), noSuchTerm(encode("」という用語はありません")),
          emptyLine(encode("関連用語に空の行があります")),
          unfindable(encode("」という用語はありますが、名前が全角で始まるのに読みが全角のかなで"
                            "始まらないため、名前からは見つからず、リンクになりません")),
          nearMiss(encode("」という用語はありません。「")),
          nearMissEnd(encode("」のことでしょうか")),
          oneWay(encode("」はこの用語を関連用語に挙げていません")), selfExact(encode("自分自身「")),
          selfEnd(encode("」を関連用語に挙げています")),
          duplicate(encode("同じ名前の用語がほかにもあり、リンクはそちら（［")),
          duplicateAt(encode("］の ")), duplicateReading(encode(" 番目、読み「")),
          duplicateEnd(encode("」）に届きます")),
          duplicateNone(encode("同じ名前の用語がほかにもあり、どれにもリンクは届きません")),
          mention(encode("説明に「")), mentionEnd(encode("」とありますが、関連用語にありません")),
          orphan(encode("どの用語の関連用語にも挙げられていません")), field{encode("説明"),
                                                                            encode("タイトル"),
                                                                            encode("見出し文章")},
          no(encode("の")), ni(encode("に")), ga(encode(" が")),
          unclosedComment(encode("「<!--」が「-->」で閉じていません（後ろがすべて表示されなく"
                                 "なります）")),
          unclosedTag(encode("「<」で始まるタグが「>」で閉じていません（「<」を文字として表すには "
                             "&lt; と書きます）")),
          lineBreakInTag(encode("タグの途中で改行しています（公開すると改行の前に <BR> が入り、"
                                "タグが壊れます）")),
          unclosedRunsOn(encode(" で閉じていません（後ろの用語にまで及びます）")),
          unclosedHides(encode(" で閉じていません（後ろがすべて表示されなくなります）")),
          plaintext(encode(" <PLAINTEXT> から後ろは、ページの終わりまでタグも文字のまま表示され"
                           "ます")),
          strayMiddle(encode(" に対応する <")), strayEnd(encode("> がありません")),
          nested(encode(" <A> が、閉じていない <A> の中にあります")),
          misplacedEnd(encode(" のタグは書けません（公開するページの枠組みのタグです）")),
          lineBreakInScript(encode(" の中で改行しています（公開すると改行の前に <BR> が入り、"
                                   "動かなくなります）")) {}

    std::string open, noSuchTerm, emptyLine, unfindable, nearMiss, nearMissEnd, oneWay, selfExact,
        selfEnd, duplicate, duplicateAt, duplicateReading, duplicateEnd, duplicateNone, mention,
        mentionEnd, orphan;
    std::array<std::string, 3> field;
    std::string no, ni, ga, unclosedComment, unclosedTag, lineBreakInTag, unclosedRunsOn,
        unclosedHides, plaintext, strayMiddle, strayEnd, nested, misplacedEnd, lineBreakInScript;
};

std::string AsUtf8(std::string_view utf8) {
    return std::string(utf8);
}

template <bool kUtf8> const MessageTexts& Texts() {
    static const MessageTexts texts(kUtf8 ? AsUtf8 : Sjis);
    return texts;
}

// Appends a CP932 text of the glossary in the message's encoding.
template <bool kUtf8> void AppendText(std::string& out, std::string_view cp932) {
    if constexpr (kUtf8)
        out += Cp932ToUtf8(cp932);
    else
        out += cp932;
}

template <bool kUtf8> void AppendMarkupMessage(const LinkFinding& f, std::string& out) {
    const MessageTexts& t = Texts<kUtf8>();
    out += t.field[static_cast<size_t>(f.field)];
    const std::string_view element = HtmlElementName(f.element);
    switch (f.problem) {
    case MarkupProblem::UnclosedComment:
        out.append(t.no).append(t.unclosedComment);
        return;
    case MarkupProblem::UnclosedTag:
        out.append(t.no).append(t.unclosedTag);
        return;
    case MarkupProblem::LineBreakInTag:
        out.append(t.no).append(t.lineBreakInTag);
        return;
    case MarkupProblem::Unclosed:
        if (f.element == HtmlElement::Plaintext) {
            out.append(t.no).append(t.plaintext);
            return;
        }
        out.append(t.no).append(" <").append(element).append(">").append(t.ga);
        out.append(" </").append(element).append(">");
        out += f.element == HtmlElement::A || f.element == HtmlElement::Table ? t.unclosedRunsOn
                                                                              : t.unclosedHides;
        return;
    case MarkupProblem::Stray:
        out.append(t.no).append(" </").append(element).append(">").append(t.strayMiddle);
        out.append(element).append(t.strayEnd);
        return;
    case MarkupProblem::Nested:
        out.append(t.no).append(t.nested);
        return;
    case MarkupProblem::Misplaced:
        out.append(t.ni).append(" ").append(element).append(t.misplacedEnd);
        return;
    case MarkupProblem::LineBreakInScript:
        out.append(t.no).append(" <").append(element).append(">").append(t.lineBreakInScript);
        return;
    }
}

} // namespace

namespace {

// The related name of the finding, in its term's list.
std::string_view RelatedNameIn(const LinkFinding& finding) {
    if (!finding.term || finding.entry == LinkFinding::kNoEntry)
        return {};
    std::string_view name;
    uint32_t k = 0;
    ForEachLine(finding.term->Related, [&](std::string_view line) {
        if (k++ == finding.entry)
            name = line;
    });
    return name;
}

} // namespace

std::string FindingRelatedName(const LinkFinding& finding) {
    return std::string(RelatedNameIn(finding));
}

std::optional<std::string> FindingName(const LinkFinding& finding) {
    switch (finding.kind) {
    case LinkFindingKind::Dangling:
    case LinkFindingKind::OneWay:
    case LinkFindingKind::Self:
        return FindingRelatedName(finding);
    case LinkFindingKind::NearMiss:
    case LinkFindingKind::UnlinkedMention:
        return finding.target ? finding.target->Name : std::string();
    case LinkFindingKind::Duplicate:
        return finding.term ? finding.term->Name : std::string();
    case LinkFindingKind::Markup:
    case LinkFindingKind::Orphan:
        break;
    }
    return std::nullopt;
}

namespace {

template <bool kUtf8> void AppendMessage(const LinkFinding& f, std::string& out) {
    const MessageTexts& t = Texts<kUtf8>();
    auto text = [&](std::string_view cp932) { AppendText<kUtf8>(out, cp932); };
    switch (f.kind) {
    case LinkFindingKind::Dangling:
        if (f.reason == DanglingReason::EmptyLine) {
            out += t.emptyLine;
            return;
        }
        out += t.open;
        text(RelatedNameIn(f));
        out += f.reason == DanglingReason::Unfindable ? t.unfindable : t.noSuchTerm;
        return;
    case LinkFindingKind::NearMiss:
        out += t.open;
        text(RelatedNameIn(f));
        out += t.nearMiss;
        if (f.target)
            text(f.target->Name);
        out += t.nearMissEnd;
        return;
    case LinkFindingKind::OneWay:
        out += t.open;
        text(RelatedNameIn(f));
        out += t.oneWay;
        return;
    case LinkFindingKind::Self:
        out += t.selfExact;
        text(RelatedNameIn(f));
        out += t.selfEnd;
        return;
    case LinkFindingKind::Duplicate: {
        const TTerm* reached = f.target;
        if (!reached || !reached->Bin()) {
            out += t.duplicateNone;
            return;
        }
        const TTermListBin& bin = *reached->Bin();
        out += t.duplicate;
        text(CategoryLabel(bin.Category(), LabelKind::Caption));
        out.append(t.duplicateAt).append(std::to_string(bin.IndexOf(reached) + 1));
        out += t.duplicateReading;
        text(reached->Reading);
        out += t.duplicateEnd;
        return;
    }
    case LinkFindingKind::UnlinkedMention:
        out += t.mention;
        if (f.target)
            text(f.target->Name);
        out += t.mentionEnd;
        return;
    case LinkFindingKind::Markup:
        AppendMarkupMessage<kUtf8>(f, out);
        return;
    case LinkFindingKind::Orphan:
        out += t.orphan;
        return;
    }
}

} // namespace

void AppendFindingMessage(const LinkFinding& f, std::string& out) {
    AppendMessage<false>(f, out);
}

void AppendFindingMessageUtf8(const LinkFinding& f, std::string& out) {
    AppendMessage<true>(f, out);
}

std::string FindingMessage(const LinkFinding& f) {
    std::string out;
    AppendFindingMessage(f, out);
    return out;
}

} // namespace qm
