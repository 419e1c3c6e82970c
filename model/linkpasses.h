// The report of a large glossary is made in a few passes, each over the
// terms in glossary order cut into tasks that run on several threads:
//
// 0. every term's name and its folded form, with their hashes, and whether
//    FindByName can find the term by its name at all (and, for the command
//    line, the name as it will be written);
//    then two tables, name → first term bearing it and folded name → first
//    term folding to it, each built in shards side by side; and, on a thread
//    of its own while the tables are built and passes 1 and 2 go on, a trie
//    of all folded names for the mentions (model/foldedmatcher.h);
// 1. every related name looked up in the tables, once; then those that lead
//    nowhere looked for among slips of the names (Slips);
// 2. one-way links, from what pass 1 noted of each listed term's own list,
//    and orphans, from the marks pass 1 left on every term a name reached;
// 3. once pass 1 and the trie are done, on threads of their own while pass 2
//    and the writing of the related names' findings go on, the explanations
//    scanned for markup and, in what a reader sees of them, for names,
//    several explanations at a time.
// The look-ups of passes 1 and 2 land anywhere in tables far larger than the
// caches, so each asks for its memory some related names ahead.
//
// Each task keeps its findings by kind, terms by their position in glossary
// order (a mention as the number of the term mentioned, for there may be
// millions); the report joins them kind by kind, task by task, which is
// glossary order. Written out, the text of each task's findings is made a
// little ahead of the writing, so that only a few tasks' texts are held at a
// time, from names converted once, not at every finding.
//
// ReportMaker makes the passes and holds what they find; model/linkreport.cpp
// joins or writes it out.
#pragma once

#include "model/defaultinit.h"
#include "model/foldedmatcher.h"
#include "model/linkfirstindex.h"
#include "model/linkmessages.h"
#include "model/linkreport_internal.h"
#include "model/linkslips.h"
#include "model/linktuning.h"
#include "model/parallel.h"
#include "model/searchfold.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/wordclass.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::linkdetail {

// Slip: a name no term bears even folded, one slip from one term's (see
// Slips); its group is then that term's rep, its rep still none.
enum class EntryKind : uint8_t { Link, Unfindable, NearMiss, Self, Dangling, Slip };

// What pass 1 learnt of one related name.
struct Entry {
    uint32_t group = kNone; // the first term bearing the name exactly
    uint32_t rep = kNone;   // the first term whose name folds as the name does
    EntryKind kind = EntryKind::Dangling;
};

// A finding as the report keeps it until it gives it out: terms by their
// position in glossary order.
struct Found {
    uint32_t term = kNone; // none: the title or the summary
    uint32_t target = kNone;
    uint32_t entry = LinkFinding::kNoEntry;
    uint32_t offset = 0;
    LinkFindingKind kind{};
    DanglingReason reason{};
    MarkupField field{};
    MarkupProblem problem{};
    HtmlElement element{};
};

struct Task {
    // Every kind but the mentions, which are many: for those, per term of the
    // task the end of its part of `mentioned`, the terms it mentions.
    std::array<std::vector<Found>, kLinkFindingKindCount> found;
    std::vector<uint32_t> mentionEnd;
    std::vector<uint32_t> mentioned;
    std::vector<uint32_t> entryBegin; // per term of the task, and the end
    std::vector<Entry> entries;
    // A long list's entries by the folded name they reach (Entry::rep), so
    // that whether it lists a term is one look-up, not a walk of the list:
    // per term of the task where its table begins in repSlots (kNone for a
    // short list); a slot holds an entry's place in its list, or kNone.
    std::vector<uint32_t> repTableAt;
    std::vector<uint32_t> repSlots;
    // The related names that lead nowhere, even folded: where slips are
    // looked for.
    struct Nowhere {
        uint32_t term, entry; // entry: in `entries`
        uint32_t skeletonEnd; // its folded form without blanks and marks, in `skeletons`
    };
    std::vector<Nowhere> nowhere;
    std::vector<uint16_t> skeletons;
};

// An explanation longer than this many pieces (LinkReportOptions::textPiece)
// is scanned for names a piece at a time.
constexpr size_t kLinkTextPiece = 65536;
constexpr size_t kLongTextPieces = 16;

// Related lists longer than this on average (bytes) make the tasks smaller.
constexpr size_t kLongListsBytes = 512;

// A list longer than this is looked up by its table (Task::repTableAt).
constexpr size_t kLongList = 16;

inline size_t RepTableSize(size_t entries) {
    return std::bit_ceil(2 * entries);
}

inline size_t RepSlotOf(uint32_t rep, size_t mask) {
    return (rep * size_t{0x9E3779B97F4A7C15}) >> 32 & mask;
}

inline bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

inline size_t CharCount(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count)
        i += CharLength(s, i);
    return count;
}

// A Latin letter in capitals, ASCII or full width, beginning at `at`.
inline bool IsCapitalAt(std::string_view s, size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b >= 'A' && b <= 'Z')
        return true;
    if (!IsLeadByte(b) || at + 1 >= s.size())
        return false;
    const unsigned code = DoubleByteCode(s, at);
    return code >= 0x8260 && code <= 0x8279;
}

inline bool IsLowercaseAt(std::string_view s, size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b >= 'a' && b <= 'z')
        return true;
    if (!IsLeadByte(b) || at + 1 >= s.size())
        return false;
    const unsigned code = DoubleByteCode(s, at);
    return code >= 0x8281 && code <= 0x829A;
}

// A name of two or more capitals and nothing else (ＩＮ, ITS): an explanation
// mentions it only in capitals, not in the word "in" or "its".
inline bool IsCapitalsName(std::string_view name) {
    size_t count = 0;
    for (size_t i = 0; i < name.size(); ++count) {
        if (!IsCapitalAt(name, i))
            return false;
        i += CharLength(name, i);
    }
    return count >= 2;
}

class ReportMaker {
public:
    // With `names`, every term's name is converted beforehand for lines in
    // that encoding (Utf8 or Json).
    ReportMaker(const TTermList& glossary, const LinkReportOptions& options,
                std::optional<Encoding> names = std::nullopt)
        : glossary_(glossary), options_(options), lineNames_(names),
          threads_(options.threads ? options.threads : MachineThreads(kLinkMaxThreads)),
          perTask_(options.termsPerTask ? options.termsPerTask : kLinkTermsPerTask),
          piece_(options.textPiece ? options.textPiece : kLinkTextPiece) {}

    bool Wants(LinkFindingKind kind) const { return options_.kinds & LinkKindBit(kind); }
    bool Stopped() const { return options_.stop && options_.stop->load(); }
    unsigned Threads() const { return threads_; }
    size_t TaskCount() const { return tasks_.size(); }
    bool WantsTexts() const {
        return Wants(LinkFindingKind::Markup) || Wants(LinkFindingKind::UnlinkedMention);
    }

    // Passes 0 to 2, and pass 3 begun: the trie of names for the mentions is
    // built on a thread of its own from pass 0 on, and once pass 1 is done
    // the explanations are scanned on threads of their own while pass 2 and
    // the caller go on (WaitForTexts).
    void Links() {
        Walk();
        // Long related lists make a task long: a few thousand terms that list
        // each other would be one task on one thread.
        if (!options_.termsPerTask && relatedBytes_ > kLongListsBytes * terms_.size())
            perTask_ = std::clamp<size_t>(terms_.size() / (size_t{4} * threads_), 16, perTask_);
        tasks_.resize((terms_.size() + perTask_ - 1) / perTask_);
        PrepareNames();
        if (Wants(LinkFindingKind::UnlinkedMention) && !Stopped())
            matcherWork_.emplace([this] { BuildMatcher(); });
        if (!Stopped())
            IndexNames();
        if (!Stopped())
            RunTasks([&](size_t t, size_t from, size_t to) { Resolve(tasks_[t], from, to); });
        // Pass 3 reads what pass 1 learnt of the related names.
        if (WantsTexts() && !Stopped()) {
            scanned_.assign(tasks_.size(), 0);
            scanning_ = true;
            // However the scan ends, no one waits for it after.
            textsWork_.emplace(
                [this] {
                    WaitForMatcher();
                    RunTasks([&](size_t t, size_t from, size_t to) {
                        TextsOf(tasks_[t], from, to);
                        Scanned(t);
                    });
                    ScanOver();
                },
                [this] { ScanOver(); });
        }
        if (!Stopped())
            Slips();
        if (!Stopped())
            RunTasks([&](size_t t, size_t from, size_t to) { Conclude(tasks_[t], from, to); });
    }

    // Until every explanation is scanned; on the thread that made the maker.
    void WaitForTexts() {
        if (textsWork_) {
            textsWork_->Get();
            textsWork_.reset();
        }
        WaitForMatcher(); // when stopped before the scan began
    }

    // Until task t's explanations are scanned, or the scan is over (stopped
    // or failed: WaitForTexts tells).
    void WaitForScan(size_t t) {
        if (!scanning_)
            return;
        std::unique_lock lock(scanMutex_);
        scanChanged_.wait(lock, [&] { return scanned_[t] || scanOver_; });
    }

    // Markup in the title and the summary.
    std::vector<Found> PropertyMarkup() const {
        std::vector<Found> found;
        if (Wants(LinkFindingKind::Markup)) {
            AddMarkup(found, kNone, MarkupField::Title, glossary_.Title);
            AddMarkup(found, kNone, MarkupField::Summary, glossary_.Summary);
        }
        return found;
    }

    // How many findings of a kind task t holds.
    size_t Count(size_t t, LinkFindingKind kind) const {
        return kind == LinkFindingKind::UnlinkedMention
                   ? tasks_[t].mentioned.size()
                   : tasks_[t].found[static_cast<size_t>(kind)].size();
    }

    // fn(finding) for each finding of a kind in task t, in order; then they
    // are let go.
    template <typename Fn> void GiveOut(size_t t, LinkFindingKind kind, Fn&& fn) {
        Task& task = tasks_[t];
        if (kind == LinkFindingKind::UnlinkedMention) {
            const size_t from = t * perTask_;
            LinkFinding f;
            f.kind = kind;
            for (size_t local = 0, m = 0; local < task.mentionEnd.size(); ++local) {
                f.term = terms_[from + local];
                for (; m < task.mentionEnd[local]; ++m) {
                    f.target = terms_[task.mentioned[m]];
                    fn(f);
                }
            }
            std::vector<uint32_t>().swap(task.mentioned);
            std::vector<uint32_t>().swap(task.mentionEnd);
            return;
        }
        std::vector<Found>& found = task.found[static_cast<size_t>(kind)];
        for (const Found& f : found)
            fn(ToFinding(f, true));
        std::vector<Found>().swap(found);
    }

    // Appends the lines of the findings of a kind in task t, in the encoding
    // of the names converted beforehand; then they are let go.
    template <Encoding kEnc> void AppendLines(size_t t, LinkFindingKind kind, std::string& out) {
        Task& task = tasks_[t];
        if (kind == LinkFindingKind::UnlinkedMention) {
            const size_t from = t * perTask_;
            const std::vector<uint32_t>& mentioned = task.mentioned;
            // The names mentioned lie anywhere: ask for them some lines ahead.
            constexpr size_t kFar = 16, kNear = 8;
            for (size_t m = 0; m < std::min(kFar, mentioned.size()); ++m)
                __builtin_prefetch(&nameEnd_[mentioned[m]]);
            LinkFinding f;
            f.kind = kind;
            std::string line;
            std::vector<Cut> cuts;
            for (size_t local = 0, m = 0; local < task.mentionEnd.size(); ++local) {
                if (m == task.mentionEnd[local])
                    continue;
                const auto term = static_cast<uint32_t>(from + local);
                f.term = terms_[term];
                line.clear();
                cuts.clear();
                AppendLine<kEnc>(f, LineTemplate<kEnc>{*this, term, cuts}, line);
                for (; m < task.mentionEnd[local]; ++m) {
                    if (m + kFar < mentioned.size())
                        __builtin_prefetch(&nameEnd_[mentioned[m + kFar]]);
                    if (m + kNear < mentioned.size())
                        __builtin_prefetch(CachedName(mentioned[m + kNear]).data());
                    FillIn(line, cuts, CachedName(mentioned[m]), {}, out);
                }
            }
            std::vector<uint32_t>().swap(task.mentioned);
            std::vector<uint32_t>().swap(task.mentionEnd);
            return;
        }
        std::vector<Found>& found = task.found[static_cast<size_t>(kind)];
        AppendLines<kEnc>(found, out);
        std::vector<Found>().swap(found);
    }

    template <Encoding kEnc>
    void AppendLines(const std::vector<Found>& found, std::string& out) const {
        constexpr size_t kAhead = 8;
        std::string line, related;
        std::vector<Cut> cuts;
        const Found* made = nullptr; // the finding whose line `line` is
        for (size_t k = 0; k < found.size(); ++k) {
            if (k + kAhead < found.size() && found[k + kAhead].target != kNone)
                __builtin_prefetch(&nameEnd_[found[k + kAhead].target]);
            const Found& r = found[k];
            // Only a duplicate's message reads its target term.
            const LinkFinding f = ToFinding(r, r.kind == LinkFindingKind::Duplicate);
            // A duplicate's and markup's messages tell more than names.
            if (r.kind == LinkFindingKind::Duplicate || r.kind == LinkFindingKind::Markup ||
                r.term == kNone) {
                AppendLine<kEnc>(f, CachedNames<kEnc>{{}, *this, r.term}, out);
                continue;
            }
            if (!made || made->term != r.term || made->kind != r.kind || made->reason != r.reason) {
                line.clear();
                cuts.clear();
                AppendLine<kEnc>(f, LineTemplate<kEnc>{*this, r.term, cuts}, line);
                made = &r;
            }
            const std::string_view target = r.target != kNone ? CachedName(r.target) : "";
            related.clear();
            if (r.kind != LinkFindingKind::OneWay || r.target == kNone)
                for (const Cut& cut : cuts)
                    if (cut.related) {
                        AppendText<kEnc>(related, RelatedNameIn(f));
                        break;
                    }
            FillIn(line, cuts, target,
                   r.kind == LinkFindingKind::OneWay && r.target != kNone ? target : related, out);
        }
    }

    LinkFinding ToFinding(const Found& r, bool withTarget) const {
        LinkFinding f;
        f.kind = r.kind;
        f.field = r.field;
        f.problem = r.problem;
        f.element = r.element;
        f.reason = r.reason;
        f.entry = r.entry;
        f.offset = r.offset;
        if (r.term != kNone)
            f.term = terms_[r.term];
        if (withTarget && r.target != kNone)
            f.target = terms_[r.target];
        return f;
    }

private:
    // The term's name from the names converted beforehand. Only the lines of
    // duplicates and markup are made with these, which tell no target's nor
    // related name (a duplicate's message reads its target term itself), so
    // PlainNames' Target and Related are never reached here.
    template <Encoding kEnc> struct CachedNames : PlainNames<kEnc> {
        const ReportMaker& maker;
        uint32_t term;
        void Term(const LinkFinding&, std::string& out) const {
            if (term != kNone)
                out += maker.CachedName(term);
        }
    };

    // A term's lines of one kind differ only in the names of the target and
    // the related name: its line is made once without them, the places where
    // they go noted in cuts, and each finding's line filled in from it.
    struct Cut {
        size_t at;
        bool related; // the related name, else the target's
    };
    template <Encoding kEnc> struct LineTemplate {
        const ReportMaker& maker;
        uint32_t term;
        std::vector<Cut>& cuts;
        void Term(const LinkFinding&, std::string& out) const { out += maker.CachedName(term); }
        void Target(const LinkFinding&, std::string& out) const {
            cuts.push_back({out.size(), false});
        }
        void Related(const LinkFinding&, std::string& out) const {
            cuts.push_back({out.size(), true});
        }
    };
    static void FillIn(const std::string& line, const std::vector<Cut>& cuts,
                       std::string_view target, std::string_view related, std::string& out) {
        size_t done = 0;
        for (const Cut& cut : cuts) {
            out.append(line, done, cut.at - done).append(cut.related ? related : target);
            done = cut.at;
        }
        out.append(line, done);
    }

    std::string_view CachedName(uint32_t term) const {
        const size_t local = term % perTask_;
        const uint32_t begin = local ? nameEnd_[term - 1] : 0;
        return std::string_view(nameLines_[term / perTask_]).substr(begin, nameEnd_[term] - begin);
    }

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
            for (size_t from = 0; from < count; from += kLinkWalkRun)
                runs.push_back({bin.At(static_cast<int>(from)), total + from,
                                std::min(kLinkWalkRun, count - from), static_cast<uint8_t>(c)});
            total += count;
        }
        if (total >= kNone)
            throw std::length_error("too many terms");
        terms_.resize(total);
        category_.resize(total);
        std::vector<size_t> bytes(runs.size(), 0);
        RunInParallel(runs.size(), threads_, [&](size_t r) {
            const TTerm* p = runs[r].first;
            for (size_t k = 0; k < runs[r].count; ++k, p = p->Next()) {
                terms_[runs[r].at + k] = const_cast<TTerm*>(p);
                category_[runs[r].at + k] = runs[r].category;
                bytes[r] += p->Related.size();
            }
        });
        for (size_t b : bytes)
            relatedBytes_ += b;
    }

    // Pass 0's names, folded names and hashes.
    void PrepareNames() {
        const size_t n = terms_.size();
        names_.resize(n);
        folded_.resize(n);
        nameHash_.resize(n);
        foldedHash_.resize(n);
        findable_.resize(n);
        patternWorthy_.resize(n);
        foldedText_.resize(tasks_.size());
        nameText_.resize(tasks_.size());
        if (lineNames_) {
            nameLines_.resize(tasks_.size());
            nameEnd_.resize(n);
        }
        // The names and their folded forms copied together, so that the
        // look-ups that compare them read a few compact buffers instead of
        // the terms all over memory.
        RunTasks([&](size_t t, size_t from, size_t to) {
            std::string& folded = foldedText_[t];
            std::string& plain = nameText_[t];
            std::vector<size_t> ends, foldedEnds;
            for (size_t i = from; i < to; ++i) {
                if (i + 4 < to)
                    __builtin_prefetch(terms_[i + 4]);
                const std::string& name = terms_[i]->Name;
                plain += name;
                ends.push_back(plain.size());
                SearchFoldAppend(name, folded);
                foldedEnds.push_back(folded.size());
                const int k = ClassifyKey(NameKey(name));
                findable_[i] =
                    k < FirstKanaCategory ? category_[i] == k : category_[i] >= FirstKanaCategory;
                if (lineNames_ == Encoding::Utf8)
                    AppendText<Encoding::Utf8>(nameLines_[t], name);
                else if (lineNames_ == Encoding::Json)
                    AppendText<Encoding::Json>(nameLines_[t], name);
                if (lineNames_)
                    nameEnd_[i] = static_cast<uint32_t>(nameLines_[t].size());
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
            if (lineNames_ && nameLines_[t].size() >= kNone)
                throw std::length_error("names too long");
        });
    }

    // The tables of names and of folded names.
    void IndexNames() {
        const size_t n = terms_.size();
        // The term FindByName finds for each name: the first it can find.
        reached_.assign(n, kNone);
        bearers_.assign(n, 0);
        nameIndex_.Build(
            nameHash_, [&](uint32_t i) { return names_[i]; }, threads_, group_,
            [&](uint32_t i, uint32_t g) {
                ++bearers_[g];
                if (findable_[i] && reached_[g] == kNone)
                    reached_[g] = i;
            });
        // Members of one folded name are met on one thread, in order.
        capitals_.assign(n, 0);
        uncapitalised_.assign(n, kNone);
        foldIndex_.Build(
            foldedHash_, [&](uint32_t i) { return folded_[i]; }, threads_, rep_,
            [&](uint32_t i, uint32_t r) {
                const bool caps = IsCapitalsName(names_[i]);
                if (i == r) {
                    capitals_[r] = caps;
                    if (caps)
                        anyCapitals_.store(true, std::memory_order_relaxed);
                }
                if (!caps && uncapitalised_[r] == kNone)
                    uncapitalised_[r] = i;
            });
        listed_ = std::make_unique<std::atomic<uint8_t>[]>(n);
    }

    void Scanned(size_t t) {
        {
            std::lock_guard lock(scanMutex_);
            scanned_[t] = 1;
        }
        scanChanged_.notify_all();
    }

    void ScanOver() {
        {
            std::lock_guard lock(scanMutex_);
            scanOver_ = true;
        }
        scanChanged_.notify_all();
    }

    // On the scan's thread, or on the maker's when the scan never began.
    void WaitForMatcher() {
        if (matcherWork_) {
            matcherWork_->Get();
            matcherWork_.reset();
        }
    }

    // Every folded name worth looking for; the matcher tells a name borne by
    // several terms by the first of them, as rep_ does.
    void BuildMatcher() {
        std::vector<std::string_view> patterns;
        std::vector<uint32_t> ids;
        patterns.reserve(terms_.size());
        ids.reserve(terms_.size());
        for (size_t i = 0; i < terms_.size(); ++i) {
            if (patternWorthy_[i]) {
                patterns.push_back(folded_[i]);
                ids.push_back(static_cast<uint32_t>(i));
                longestName_ = std::max(longestName_, CharCount(folded_[i]));
            }
        }
        matcher_ = FoldedNameMatcher(patterns, threads_, ids, options_.stop);
    }

    Found Finding(LinkFindingKind kind, size_t i, uint32_t entry = LinkFinding::kNoEntry,
                  uint32_t target = kNone) const {
        Found f;
        f.kind = kind;
        f.term = static_cast<uint32_t>(i);
        f.entry = entry;
        f.target = target;
        return f;
    }

    void Add(Task& task, const Found& finding) const {
        if (Wants(finding.kind))
            task.found[static_cast<size_t>(finding.kind)].push_back(finding);
    }

    void AddMarkup(std::vector<Found>& out, uint32_t term, MarkupField field, std::string_view text,
                   const std::vector<MarkupIssue>* scanned = nullptr) const {
        std::vector<MarkupIssue> issues;
        if (!scanned) {
            ScanMarkup(text, field != MarkupField::Title, &issues, nullptr);
            scanned = &issues;
        }
        for (const MarkupIssue& issue : *scanned) {
            Found f;
            f.kind = LinkFindingKind::Markup;
            f.field = field;
            f.problem = issue.problem;
            f.element = issue.element;
            f.offset = issue.offset;
            f.term = term;
            out.push_back(f);
        }
    }

    // Tags in term i's name, reading, spelling and related names.
    void FieldMarkup(std::vector<Found>& out, uint32_t i) const {
        const TTerm& term = *terms_[i];
        auto look = [&](MarkupField field, std::string_view text, uint32_t entry) {
            const int64_t at = FirstMarkup(text);
            if (at < 0)
                return;
            Found f;
            f.kind = LinkFindingKind::Markup;
            f.field = field;
            f.problem = MarkupProblem::TagInField;
            f.offset = static_cast<uint32_t>(at);
            f.entry = entry;
            f.term = i;
            out.push_back(f);
        };
        look(MarkupField::Name, term.Name, LinkFinding::kNoEntry);
        look(MarkupField::Reading, term.Reading, LinkFinding::kNoEntry);
        look(MarkupField::Spell, term.Spell, LinkFinding::kNoEntry);
        if (term.Related.find('<') == std::string::npos)
            return;
        uint32_t k = 0;
        ForEachLine(term.Related,
                    [&](std::string_view line) { look(MarkupField::Related, line, k++); });
    }

    // Pass 1 over terms [from, to): the related names and the duplicates.
    // The names are looked up in order, each asking for its slot in the
    // table some names ahead, and a little later for what the slot leads to.
    void Resolve(Task& task, size_t from, size_t to) const {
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
                Add(task,
                    Finding(LinkFindingKind::Duplicate, i, LinkFinding::kNoEntry, reached_[g]));
            if (Wants(LinkFindingKind::OneWay))
                IndexLongList(task, i - from);
        }
    }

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
    // Over the complexity limit: its steps share the tables and the tasks'
    // lists of names that lead nowhere; not yet split.
    // NOLINTNEXTLINE(readability-function-cognitive-complexity)
    void Slips() {
        const unsigned kinds =
            LinkKindBit(LinkFindingKind::Dangling) | LinkKindBit(LinkFindingKind::NearMiss) |
            LinkKindBit(LinkFindingKind::Self) | LinkKindBit(LinkFindingKind::OneWay) |
            LinkKindBit(LinkFindingKind::Orphan);
        if (!(options_.kinds & kinds))
            return;
        const size_t taskCount = tasks_.size();
        std::vector<size_t> firstOf(taskCount + 1, 0);
        for (size_t t = 0; t < taskCount; ++t)
            firstOf[t + 1] = firstOf[t] + tasks_[t].nowhere.size();
        const size_t count = firstOf.back();
        if (count == 0)
            return;
        if (count >= kNone)
            throw std::length_error("too many related names");
        std::vector<size_t> letters(taskCount, 0); // of the skeletons of four or more
        auto skeletonIn = [&](size_t t, size_t k) {
            const std::vector<Task::Nowhere>& nowhere = tasks_[t].nowhere;
            const uint32_t begin = k ? nowhere[k - 1].skeletonEnd : 0;
            return std::span<const uint16_t>(tasks_[t].skeletons.data() + begin,
                                             nowhere[k].skeletonEnd - begin);
        };
        for (size_t t = 0; t < taskCount; ++t)
            for (size_t k = 0; k < tasks_[t].nowhere.size(); ++k)
                if (const size_t n = skeletonIn(t, k).size(); n >= 4)
                    letters[t] += n;
        auto skeletonOf = [&](uint32_t d) {
            const size_t t =
                static_cast<size_t>(std::upper_bound(firstOf.begin(), firstOf.end(), d) -
                                    firstOf.begin()) -
                1;
            return skeletonIn(t, d - firstOf[t]);
        };
        SlipTable whole, lessOne;
        whole.Reset(count);
        size_t lessOneKeys = 0;
        for (size_t n : letters)
            lessOneKeys += n;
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
                const auto d = static_cast<uint32_t>(firstOf[t] + k);
                const std::span<const uint16_t> skeleton = skeletonIn(t, k);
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
        struct Candidate {
            uint32_t d, rep;
            bool whole;
        };
        std::vector<std::vector<Candidate>> found(taskCount);
        RunTasks([&](size_t t, size_t from, size_t to) {
            std::vector<uint16_t> skeleton;
            std::vector<uint64_t> hashes, scratch;
            std::vector<Candidate>& out = found[t];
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
                    const std::span<const uint16_t> other = skeletonOf(d);
                    if (std::equal(other.begin(), other.end(), skeleton.begin(), skeleton.end()))
                        out.push_back({d, rep, true});
                });
                if (skeleton.size() < 5)
                    continue;
                auto slip = [&](uint32_t d) {
                    if (OneSlipApart(skeletonOf(d), skeleton))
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
        std::vector<Candidate> all;
        for (std::vector<Candidate>& f : found)
            all.insert(all.end(), f.begin(), f.end());
        found = {};
        std::sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
            return a.d != b.d ? a.d < b.d : a.whole != b.whole ? a.whole : a.rep < b.rep;
        });
        // Per task, its names' meant terms: (index in nowhere, term meant).
        std::vector<std::vector<std::pair<uint32_t, uint32_t>>> meant(taskCount);
        for (size_t c = 0; c < all.size();) {
            const uint32_t d = all[c].d;
            size_t end = c;
            while (end < all.size() && all[end].d == d)
                ++end;
            const size_t t =
                static_cast<size_t>(std::upper_bound(firstOf.begin(), firstOf.end(), d) -
                                    firstOf.begin()) -
                1;
            const uint32_t own = rep_[tasks_[t].nowhere[d - firstOf[t]].term];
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
                meant[t].push_back({static_cast<uint32_t>(d - firstOf[t]), *only});
            c = end;
        }
        RunInParallel(taskCount, threads_, [&](size_t t) {
            if (!meant[t].empty())
                ApplySlips(tasks_[t], t * perTask_, meant[t]);
            std::vector<Task::Nowhere>().swap(tasks_[t].nowhere);
            std::vector<uint16_t>().swap(tasks_[t].skeletons);
        });
    }

    void ApplySlips(Task& task, size_t from,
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
            std::merge(list.begin(), list.end(), more.begin(), more.end(),
                       std::back_inserter(merged), before);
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

    void IndexLongList(Task& task, size_t local) const {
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
    Entry Look(Task& task, size_t i, uint32_t k, std::string_view line, size_t hash,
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

    void Mark(uint32_t term) const { listed_[term].store(1, std::memory_order_relaxed); }

    // The entries of term t's list.
    std::pair<const Entry*, const Entry*> EntriesOf(uint32_t t) const {
        const Task& task = tasks_[t / perTask_];
        const size_t local = t % perTask_;
        const Entry* base = task.entries.data();
        return {base + task.entryBegin[local], base + task.entryBegin[local + 1]};
    }

    // Whether term t lists term i: a name that HasRelated would take for i's
    // (i's own, or one that differs only in letter case), or a near miss of it.
    // Every entry that does has i's folded name (rep_[i]): one of i's own
    // name has it too.
    bool Lists(uint32_t t, uint32_t i) const {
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
    void Conclude(Task& task, size_t from, size_t to) const {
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

    // A name found in an explanation: where (the position of its first
    // character among those scanned) and whose (the term of the name).
    struct Mention {
        uint32_t at, term;
        uint32_t rep; // the first term of its folded name (term, but for Capitalised)
    };

    // Pass 3 over terms [from, to). The visible text of several explanations
    // is folded into one row of symbols, a 0 after each part, and scanned at
    // once, so that the matcher has many walks to keep going.
    void TextsOf(Task& task, size_t from, size_t to) const {
        const bool wantMarkup = Wants(LinkFindingKind::Markup);
        const bool wantMentions = Wants(LinkFindingKind::UnlinkedMention) && matcher_.NameCount();
        std::vector<MarkupIssue> issues;
        std::vector<TextSpan> spans;
        std::vector<uint16_t> codes, symbols;
        std::vector<uint32_t> origins;
        std::vector<WordClass> classes;
        std::vector<uint8_t> lowercase; // per symbol, with names of capitals only
        const bool capitals = anyCapitals_.load(std::memory_order_relaxed);
        std::vector<uint32_t> textEnd; // per term of the row: where its text ends
        FoldedNameMatcher::Scratch scratch;
        std::vector<Mention> hits, mentions;
        task.mentionEnd.reserve(to - from);
        for (size_t group = from; group < to;) {
            symbols.clear();
            classes.clear();
            lowercase.clear();
            textEnd.clear();
            const size_t groupBegin = group;
            std::optional<std::string_view> alone; // a long explanation, scanned by pieces
            for (; group < to && group - groupBegin < kLinkTextsScannedTogether &&
                   symbols.size() < kLinkSymbolsScannedTogether;
                 ++group) {
                if ((group - from) % kStopCheckTerms == 0 && Stopped())
                    return; // a window waits for the report to let go of the glossary
                if (group + 2 < to)
                    __builtin_prefetch(terms_[group + 2]);
                const std::string_view text = terms_[group]->Explanation;
                const bool longText = wantMentions && text.size() > kLongTextPieces * piece_;
                if (longText && group > groupBegin)
                    break; // scanned alone, after the row made so far
                issues.clear();
                spans.clear();
                ScanMarkup(text, true, wantMarkup ? &issues : nullptr,
                           wantMentions ? &spans : nullptr);
                if (wantMarkup) {
                    auto& markup = task.found[static_cast<size_t>(LinkFindingKind::Markup)];
                    FieldMarkup(markup, static_cast<uint32_t>(group));
                    AddMarkup(markup, static_cast<uint32_t>(group), MarkupField::Explanation, text,
                              &issues);
                }
                if (longText) {
                    alone = text;
                    ++group;
                    break;
                }
                for (const TextSpan& span : spans) {
                    // The words' edges are the source's (folding makes katakana
                    // hiragana), so each folded character's class is its source's.
                    const std::string_view part = text.substr(span.begin, span.end - span.begin);
                    codes.clear();
                    origins.clear();
                    SearchFoldCharacters(part, codes, origins);
                    const size_t base = symbols.size();
                    symbols.resize(base + codes.size() + 1);
                    classes.resize(base + codes.size() + 1);
                    if (capitals) {
                        lowercase.resize(base + codes.size() + 1);
                        for (size_t c = 0; c < codes.size(); ++c) {
                            symbols[base + c] = matcher_.SymbolOf(codes[c]);
                            classes[base + c] = WordClassAt(part, origins[c]);
                            lowercase[base + c] = classes[base + c] == WordClass::Alnum &&
                                                  IsLowercaseAt(part, origins[c]);
                        }
                        lowercase.back() = 0;
                    } else {
                        for (size_t c = 0; c < codes.size(); ++c) {
                            symbols[base + c] = matcher_.SymbolOf(codes[c]);
                            classes[base + c] = WordClassAt(part, origins[c]);
                        }
                    }
                    symbols.back() = 0;
                    classes.back() = WordClass::Other;
                }
                textEnd.push_back(static_cast<uint32_t>(symbols.size()));
            }
            if (!wantMentions) {
                task.mentionEnd.resize(task.mentionEnd.size() + textEnd.size(),
                                       static_cast<uint32_t>(task.mentioned.size()));
                continue;
            }
            if (alone) {
                hits.clear();
                LongTextMentions(*alone, spans, scratch, hits);
                MentionsOf(task, groupBegin, from, hits);
                task.mentionEnd.push_back(static_cast<uint32_t>(task.mentioned.size()));
                continue;
            }
            hits.clear();
            matcher_.ScanSymbols(
                symbols.data(), symbols.size(), scratch,
                [&](uint32_t rep, size_t first, size_t end) {
                    const uint32_t term = capitals ? Capitalised(rep, lowercase, first, end) : rep;
                    if (term != kNone && IsWholeWord(classes, first, end))
                        hits.push_back({static_cast<uint32_t>(first), term, rep});
                },
                [&](size_t c) { return MayBeginWord(classes, c); });
            std::sort(hits.begin(), hits.end(), [](const Mention& a, const Mention& b) {
                return a.at != b.at ? a.at < b.at : a.term < b.term;
            });
            size_t h = 0;
            for (size_t k = 0; k < textEnd.size(); ++k) {
                const size_t i = groupBegin + k;
                mentions.clear();
                for (; h < hits.size() && hits[h].at < textEnd[k]; ++h)
                    mentions.push_back(hits[h]);
                MentionsOf(task, i, from, mentions);
                task.mentionEnd.push_back(static_cast<uint32_t>(task.mentioned.size()));
            }
        }
    }

    // The names a long explanation mentions (its visible parts: spans), for
    // MentionsOf: its text is folded and scanned a piece at a time, not
    // whole, which took several times its size. Each piece is folded with
    // some characters around it, so that words and names across its edges
    // are seen as in the whole; only names beginning inside it count, placed
    // as a row of this text alone would place them. Each name is kept once,
    // at its first place, as it goes.
    void LongTextMentions(std::string_view text, const std::vector<TextSpan>& spans,
                          FoldedNameMatcher::Scratch& scratch, std::vector<Mention>& out) const {
        constexpr size_t kBefore = 16; // characters folded before a piece
        const size_t after = 2 * longestName_ + 16;
        auto next = [](std::string_view s, size_t at) { return at + CharLength(s, at); };
        std::vector<uint16_t> codes, symbols;
        std::vector<uint32_t> origins;
        std::vector<WordClass> classes;
        std::vector<uint8_t> lowercase;
        const bool capitals = anyCapitals_.load(std::memory_order_relaxed);
        std::vector<uint32_t> first(matcher_.NameCount() ? terms_.size() : 0, kNone);
        std::vector<uint32_t> named; // the terms in `first`, in the order met
        uint32_t position = 0;       // where the piece begins in that row
        for (const TextSpan& span : spans) {
            const std::string_view part = text.substr(span.begin, span.end - span.begin);
            std::array<size_t, kBefore> back{}; // the last characters' starts, round
            size_t seen = 0;                    // characters walked
            for (size_t a = 0; a < part.size();) {
                const size_t from = seen >= kBefore ? back[seen % kBefore] : 0;
                size_t z = a;
                while (z < part.size() && z - a < piece_) {
                    back[seen++ % kBefore] = z;
                    z = next(part, z);
                }
                size_t w = z;
                for (size_t k = 0; k < after && w < part.size(); ++k)
                    w = next(part, w);
                const std::string_view window = part.substr(from, w - from);
                codes.clear();
                origins.clear();
                SearchFoldCharacters(window, codes, origins);
                symbols.resize(codes.size() + 1);
                classes.resize(codes.size() + 1);
                lowercase.assign(capitals ? codes.size() + 1 : 0, 0);
                size_t sa = codes.size(), sz = codes.size(); // the piece's symbols
                for (size_t c = 0; c < codes.size(); ++c) {
                    symbols[c] = matcher_.SymbolOf(codes[c]);
                    classes[c] = WordClassAt(window, origins[c]);
                    if (capitals)
                        lowercase[c] = IsLowercaseAt(window, origins[c]);
                    const size_t at = from + origins[c];
                    if (at >= a && sa == codes.size())
                        sa = c;
                    if (at >= z && sz == codes.size())
                        sz = c;
                }
                if (sz < sa)
                    sz = sa;
                symbols.back() = 0;
                classes.back() = WordClass::Other;
                matcher_.ScanSymbols(
                    symbols.data(), symbols.size(), scratch,
                    [&](uint32_t rep, size_t f, size_t end) {
                        if (f < sa || f >= sz)
                            return;
                        const uint32_t term = capitals ? Capitalised(rep, lowercase, f, end) : rep;
                        if (term == kNone || !IsWholeWord(classes, f, end))
                            return;
                        const auto at = static_cast<uint32_t>(position + (f - sa));
                        if (first[term] == kNone)
                            named.push_back(term);
                        first[term] = std::min(first[term], at);
                    },
                    [&](size_t c) { return c >= sa && c < sz && MayBeginWord(classes, c); });
                position += static_cast<uint32_t>(sz - sa);
                a = z;
            }
            ++position; // the 0 after a part
        }
        for (uint32_t term : named)
            out.push_back({first[term], term, rep_[term]});
    }

    // The term that a name found at symbols [first, end) mentions: a name in
    // capitals (ＡＮＤ) only where the text has it in capitals; elsewhere
    // ("and") the first term of that folded name not so named (ａｎｄ), if
    // any. kNone for none.
    uint32_t Capitalised(uint32_t rep, const std::vector<uint8_t>& lowercase, size_t first,
                         size_t end) const {
        if (!capitals_[rep] || std::none_of(lowercase.begin() + static_cast<std::ptrdiff_t>(first),
                                            lowercase.begin() + static_cast<std::ptrdiff_t>(end),
                                            [](uint8_t c) { return c != 0; }))
            return rep;
        return uncapitalised_[rep];
    }

    // The names term i's explanation mentions, as found: each once, where it
    // first stands, in the text's order; neither its own nor one listed.
    void MentionsOf(Task& task, size_t i, size_t from, std::vector<Mention>& mentions) const {
        if (mentions.empty())
            return;
        std::sort(mentions.begin(), mentions.end(), [](const Mention& a, const Mention& b) {
            return a.term != b.term ? a.term < b.term : a.at < b.at;
        });
        mentions.erase(
            std::unique(mentions.begin(), mentions.end(),
                        [](const Mention& a, const Mention& b) { return a.term == b.term; }),
            mentions.end());
        std::sort(mentions.begin(), mentions.end(), [](const Mention& a, const Mention& b) {
            return a.at != b.at ? a.at < b.at : a.term < b.term;
        });
        const size_t local = i - from;
        const uint32_t firstEntry = task.entryBegin[local], endEntry = task.entryBegin[local + 1];
        for (const Mention& m : mentions) {
            if (m.rep == rep_[i])
                continue; // its own name, or one that folds as it does
            bool listed = false;
            for (uint32_t e = firstEntry; e < endEntry && !listed; ++e)
                listed = task.entries[e].rep == m.rep;
            if (!listed)
                task.mentioned.push_back(m.term);
        }
    }

    const TTermList& glossary_;
    const LinkReportOptions& options_;
    const std::optional<Encoding> lineNames_;
    const unsigned threads_;
    size_t perTask_;          // terms; fewer where the related lists are long
    size_t relatedBytes_ = 0; // of every related list
    const size_t piece_; // an explanation longer than kLongTextPieces of these is scanned by pieces
    size_t longestName_ = 0; // in folded characters, of the names looked for

    std::vector<TTerm*> terms_; // glossary order
    std::vector<uint8_t> category_;
    std::vector<std::string_view> names_;
    std::vector<std::string_view> folded_;
    std::vector<std::string> nameText_, foldedText_; // per task, what names_ and folded_ view
    std::vector<std::string> nameLines_;             // per task, the names converted for the lines
    UnfilledVector<uint32_t> nameEnd_;               // per term, where its name ends in nameLines_
    UnfilledVector<size_t> nameHash_, foldedHash_;
    UnfilledVector<uint8_t> findable_;      // FindByName can find the term by its name
    UnfilledVector<uint8_t> patternWorthy_; // its folded name is looked for in explanations
    FirstIndex nameIndex_, foldIndex_;
    std::vector<uint32_t> group_;   // the first term of the same name
    std::vector<uint32_t> rep_;     // the first term of the same folded name
    std::vector<uint32_t> reached_; // per group: the term FindByName finds, or none
    std::vector<uint32_t> bearers_; // per group: how many bear the name
    // Per folded name's first term: it is named in capitals only
    // (IsCapitalsName); and the first term of that folded name that is not.
    std::vector<uint8_t> capitals_;
    std::vector<uint32_t> uncapitalised_;
    std::atomic<bool> anyCapitals_{false};
    std::unique_ptr<std::atomic<uint8_t>[]> listed_;
    FoldedNameMatcher matcher_;
    std::vector<Task> tasks_;
    bool scanning_ = false;        // pass 3 was begun
    std::vector<uint8_t> scanned_; // per task; these three under scanMutex_
    bool scanOver_ = false;
    std::mutex scanMutex_;
    std::condition_variable scanChanged_;
    // Last: waited for before the rest goes, the scan (which waits for the
    // trie) first.
    std::optional<BackgroundWork<void>> matcherWork_;
    std::optional<BackgroundWork<void>> textsWork_;
};

} // namespace qm::linkdetail
