#include "model/bulkfiler.h"

#include "model/parallel.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

#include <algorithm>
#include <numeric>

namespace qm {

TBulkFiler::TBulkFiler(TTermList& glossary, const ThreadTuning& tuning)
    : glossary_(glossary), tuning_(tuning) {}

TBulkFiler::~TBulkFiler() {
    for (TTerm* term : added_)
        delete term;
}

bool TBulkFiler::Add(std::unique_ptr<TTerm>& term) {
    if (!term || glossary_.BinCount() == 0)
        return false;
    const int category = term->IndexCategory();
    if (category == NoCategory)
        return false;
    TTermListBin::SetKeyFor(*term, category);
    AddKeyed(std::move(term), category);
    return true;
}

namespace {

// Room for one more, grown as push_back would grow it, so that taking the
// term after it cannot fail.
void MakeRoom(std::vector<TTerm*>& v) {
    if (v.size() == v.capacity())
        v.reserve(std::max<size_t>(16, v.capacity() * 2));
}

} // namespace

void TBulkFiler::AddKeyed(std::unique_ptr<TTerm> term, int category) {
    std::vector<TTerm*>& bin = perBin_.at(static_cast<size_t>(category));
    MakeRoom(added_);
    MakeRoom(bin);
    added_.push_back(term.get());
    bin.push_back(term.release());
}

void TBulkFiler::Finish() {
    if (added_.empty())
        return;
    // Everything that can fail first: each bin's plan, then the name index's
    // room; only then does the glossary change.
    std::vector<size_t> bins;
    for (size_t c = 0; c < perBin_.size(); ++c)
        if (!perBin_[c].empty())
            bins.push_back(c);
    // The largest first, so that the threads finish together.
    std::sort(bins.begin(), bins.end(),
              [&](size_t a, size_t b) { return perBin_[a].size() > perBin_[b].size(); });
    std::array<TTermListBin::Plan, CategoryCount> plans;
    const unsigned threads = ThreadsFor(added_.size(), tuning_.FileTermsPerThread, tuning_.Threads);
    RunInParallel(bins.size(), threads, [&](size_t i) {
        const size_t c = bins[i];
        plans[c] = glossary_.Bin(static_cast<int>(c)).PlanFiling(perBin_[c]);
    });
    glossary_.names_.InsertAll(added_, threads); // only its room can fail, and that first
    // From here nothing fails; what is no longer needed goes at once, so that
    // a large load holds as little at the same time as it can.
    for (auto& bin : perBin_)
        bin = {};
    for (size_t c : bins)
        glossary_.Bin(static_cast<int>(c)).Commit(plans[c]);
    glossary_.Modified = true;
    added_ = {};
}

} // namespace qm
