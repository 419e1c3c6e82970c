// The list and body pages cut into runs of terms, so that several threads can
// write runs into buffers while the page takes them in order. The bytes are
// the same as writing the page in one go.
#pragma once

#include "html/pagewriter.h"
#include "model/term.h"
#include "model/tuning.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace qm {

class TTermList;
class TTermListBin;

struct PageTuning {
    // Threads writing runs: 0 for one with a small glossary, else as many as
    // the machine has, at most kMaxThreads (model/tuning.h).
    unsigned Threads = 0;
    size_t RunTerms = kPageRunTerms; // terms per run
};

// The threads for work over `runs` runs of the page (or pieces as many).
unsigned PageThreads(const PageTuning& tuning, size_t runs);

struct TermRun {
    const TTermListBin* bin = nullptr;
    const TTerm* first = nullptr; // none for an empty bin
    int count = 0;
    int counter = 0;           // the anchor counter at `first` (see ForEachNumbered)
    bool opensSection = false; // the run begins its bin, so its heading goes first
};

using TermRuns = std::vector<TermRun>;

// Every bin in category order, each as one or more runs (an empty bin as one
// empty run), their first terms found by position.
TermRuns CutIntoRuns(const TTermList& glossary, size_t runTerms, bool spellNameLabel,
                     const PageTuning& tuning = {});

// Calls fn(i) for i = 0 .. n-1, on up to `threads` threads (0: the machine's
// share, see PageTuning); the first exception reaches the caller.
void ParallelFor(size_t n, unsigned threads, const std::function<void(size_t i)>& fn);

// ForEachNumbered over the terms of one run.
template <typename Fn> void ForEachNumberedInRun(const TermRun& run, bool spellNameLabel, Fn&& fn) {
    int counter = run.counter;
    const TTerm* p = run.first;
    for (int i = 0; i < run.count; ++i, p = p->Next()) {
        if (spellNameLabel && !p->Spell.empty())
            fn(*p, -1);
        else
            fn(*p, counter++);
    }
}

// Calls write(out, i) for i = 0 .. runs-1 and puts what each writes into out
// in that order. With threads, runs are written ahead into buffers, a bounded
// number at a time; an exception from any of them reaches the caller.
// taken(i), when given, is called on the calling thread once run i is in out.
void WriteRunsInOrder(PageWriter& out, size_t runs, const PageTuning& tuning,
                      const std::function<void(PageWriter& out, size_t run)>& write,
                      const std::function<void(size_t run)>& taken = {});

} // namespace qm
