// The link report's passes in their order, and pass 0: the terms, their
// names and the tables of names (model/linkmaker.h).
#include "model/linkmaker.h"

#include "model/linkmessages.h"
#include "model/searchfold.h"
#include "model/termlist.h"

#include <stdexcept>
#include <utility>

namespace qm::linkdetail {

ReportMaker::ReportMaker(const TTermList& glossary, const LinkReportOptions& options,
                         std::stop_token stop, std::optional<Encoding> names)
    : glossary_(glossary), options_(options), lineNames_(names),
      threads_(options.threads ? options.threads : MachineThreads(kLinkMaxThreads)),
      perTask_(options.termsPerTask ? options.termsPerTask : kLinkTermsPerTask),
      piece_(options.textPiece ? options.textPiece : kLinkTextPiece),
      raiseStop_(std::move(stop), RaiseStop{&stopRequested_}) {}

void ReportMaker::Links() {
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

void ReportMaker::WaitForTexts() {
    if (textsWork_) {
        textsWork_->Get();
        textsWork_.reset();
    }
    WaitForMatcher(); // when stopped before the scan began
}

void ReportMaker::WaitForScan(size_t t) {
    if (!scanning_)
        return;
    std::unique_lock lock(scanMutex_);
    scanChanged_.wait(lock, [&] { return scanned_[t] || scanOver_; });
}

// The terms in glossary order. Following Next is a cache miss nearly
// every time, so runs of each bin are found by position first (which also
// brings every bin's position index up to date before any thread reads
// it) and walked on the threads.
void ReportMaker::Walk() {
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
void ReportMaker::PrepareNames() {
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
            folded_[i] =
                std::string_view(folded).substr(foldedBegin, foldedEnds[i - from] - foldedBegin);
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
void ReportMaker::IndexNames() {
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

void ReportMaker::Scanned(size_t t) {
    {
        std::lock_guard lock(scanMutex_);
        scanned_[t] = 1;
    }
    scanChanged_.notify_all();
}

void ReportMaker::ScanOver() {
    {
        std::lock_guard lock(scanMutex_);
        scanOver_ = true;
    }
    scanChanged_.notify_all();
}

// On the scan's thread, or on the maker's when the scan never began.
void ReportMaker::WaitForMatcher() {
    if (matcherWork_) {
        matcherWork_->Get();
        matcherWork_.reset();
    }
}

// Every folded name worth looking for; the matcher tells a name borne by
// several terms by the first of them, as rep_ does.
void ReportMaker::BuildMatcher() {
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
    // The trie's build heeds one flag: the caller's, else the token's.
    matcher_ =
        FoldedNameMatcher(patterns, threads_, ids, options_.stop ? options_.stop : &stopRequested_);
}

} // namespace qm::linkdetail
