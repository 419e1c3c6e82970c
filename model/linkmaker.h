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
// joins or writes it out. Its parts: linkmaker.cpp (the order of the passes,
// pass 0), linkrelated.cpp (passes 1 and 2), linkslips.cpp (the slips of
// pass 1), linktexts.cpp (pass 3, the explanations' scan), linklongtext.cpp
// (a long explanation's mentions), linkmarkup.cpp (the markup findings) and
// linklines.cpp (the command line's lines).
#pragma once

#include "model/defaultinit.h"
#include "model/foldedmatcher.h"
#include "model/linkfirstindex.h"
#include "model/linkreport_internal.h"
#include "model/linktuning.h"
#include "model/markupcheck.h"
#include "model/parallel.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/wordclass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {
class TTermList;
} // namespace qm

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

class SlipTable;

class ReportMaker {
public:
    // With `names`, every term's name is converted beforehand for lines in
    // that encoding (Utf8 or Json). Stops early once `stop` is requested or
    // options.stop is set.
    ReportMaker(const TTermList& glossary, const LinkReportOptions& options, std::stop_token stop,
                std::optional<Encoding> names = std::nullopt);

    bool Wants(LinkFindingKind kind) const { return options_.kinds & LinkKindBit(kind); }
    bool Stopped() const {
        return stopRequested_.load(std::memory_order_relaxed) ||
               (options_.stop && options_.stop->load());
    }
    unsigned Threads() const { return threads_; }
    size_t TaskCount() const { return tasks_.size(); }
    bool WantsTexts() const {
        return Wants(LinkFindingKind::Markup) || Wants(LinkFindingKind::UnlinkedMention);
    }

    // Passes 0 to 2, and pass 3 begun: the trie of names for the mentions is
    // built on a thread of its own from pass 0 on, and once pass 1 is done
    // the explanations are scanned on threads of their own while pass 2 and
    // the caller go on (WaitForTexts).
    void Links();

    // Until every explanation is scanned; on the thread that made the maker.
    void WaitForTexts();

    // Until task t's explanations are scanned, or the scan is over (stopped
    // or failed: WaitForTexts tells).
    void WaitForScan(size_t t);

    // Markup in the title and the summary.
    std::vector<Found> PropertyMarkup() const;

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
    // of the names converted beforehand; then they are let go. For Utf8 and
    // Json (linklines.cpp).
    template <Encoding kEnc> void AppendLines(size_t t, LinkFindingKind kind, std::string& out);
    template <Encoding kEnc>
    void AppendLines(const std::vector<Found>& found, std::string& out) const;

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

    // The term's name as converted beforehand for the lines.
    std::string_view CachedName(uint32_t term) const {
        const size_t local = term % perTask_;
        const uint32_t begin = local ? nameEnd_[term - 1] : 0;
        return std::string_view(nameLines_[term / perTask_]).substr(begin, nameEnd_[term] - begin);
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

    // Pass 0 (linkmaker.cpp).
    void Walk();
    void PrepareNames();
    void IndexNames();
    void Scanned(size_t t);
    void ScanOver();
    void WaitForMatcher();
    void BuildMatcher();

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

    void Mark(uint32_t term) const { listed_[term].store(1, std::memory_order_relaxed); }

    // Markup (linkmarkup.cpp).
    void AddMarkup(std::vector<Found>& out, uint32_t term, MarkupField field, std::string_view text,
                   const std::vector<MarkupIssue>* scanned = nullptr) const;
    void FieldMarkup(std::vector<Found>& out, uint32_t i) const;

    // Passes 1 and 2 (linkrelated.cpp).
    void Resolve(Task& task, size_t from, size_t to) const;
    void IndexLongList(Task& task, size_t local) const;
    Entry Look(Task& task, size_t i, uint32_t k, std::string_view line, size_t hash,
               std::string& folded) const;
    std::pair<const Entry*, const Entry*> EntriesOf(uint32_t t) const;
    bool Lists(uint32_t t, uint32_t i) const;
    void Conclude(Task& task, size_t from, size_t to) const;

    // The slips (linkslips.cpp).
    struct SlipNames;
    struct SlipCandidate;
    using Meant = std::vector<std::vector<std::pair<uint32_t, uint32_t>>>;
    void Slips();
    void FillSlipTables(const SlipNames& names, SlipTable& whole, SlipTable& lessOne) const;
    std::vector<SlipCandidate> SlipCandidates(const SlipNames& names, const SlipTable& whole,
                                              const SlipTable& lessOne);
    Meant MeantBySlips(const SlipNames& names, const std::vector<SlipCandidate>& all) const;
    void ApplySlips(Task& task, size_t from,
                    const std::vector<std::pair<uint32_t, uint32_t>>& meant) const;

    // A name found in an explanation: where (the position of its first
    // character among those scanned) and whose (the term of the name).
    struct Mention {
        uint32_t at, term;
        uint32_t rep; // the first term of its folded name (term, but for Capitalised)
    };

    // Pass 3 (linktexts.cpp, linklongtext.cpp).
    struct TextRow;
    struct LongText;
    void TextsOf(Task& task, size_t from, size_t to) const;
    bool FillRow(Task& task, size_t& group, size_t from, size_t to, TextRow& row) const;
    void FoldSpans(std::string_view text, TextRow& row) const;
    void RowMentions(Task& task, size_t groupBegin, size_t from, TextRow& row) const;
    void LongTextMentions(std::string_view text, const std::vector<TextSpan>& spans,
                          FoldedNameMatcher::Scratch& scratch, std::vector<Mention>& out) const;
    void PieceMentions(LongText& scan, std::string_view window, size_t from, size_t a,
                       size_t z) const;
    void MentionsOf(Task& task, size_t i, size_t from, std::vector<Mention>& mentions) const;

    // The term that a name found at symbols [first, end) mentions: a name in
    // capitals (ＡＮＤ) only where the text has it in capitals; elsewhere
    // ("and") the first term of that folded name not so named (ａｎｄ), if
    // any. kNone for none. Inline: a call for every name found.
    uint32_t Capitalised(uint32_t rep, const std::vector<uint8_t>& lowercase, size_t first,
                         size_t end) const {
        if (!capitals_[rep] || std::none_of(lowercase.begin() + static_cast<std::ptrdiff_t>(first),
                                            lowercase.begin() + static_cast<std::ptrdiff_t>(end),
                                            [](uint8_t c) { return c != 0; }))
            return rep;
        return uncapitalised_[rep];
    }

    struct RaiseStop {
        std::atomic<bool>* flag;
        void operator()() const noexcept { flag->store(true, std::memory_order_relaxed); }
    };

    const TTermList& glossary_;
    const LinkReportOptions& options_;
    const std::optional<Encoding> lineNames_;
    const unsigned threads_;
    size_t perTask_;          // terms; fewer where the related lists are long
    size_t relatedBytes_ = 0; // of every related list
    const size_t piece_; // an explanation longer than kLongTextPieces of these is scanned by pieces
    size_t longestName_ = 0; // in folded characters, of the names looked for
    // Raised by the stop token, and heeded by the trie's build when
    // options.stop is not given.
    std::atomic<bool> stopRequested_{false};
    std::stop_callback<RaiseStop> raiseStop_;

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
