/*
 * Splits the glossary's bins into runs of consecutive terms and writes them through one thread or
 * several, with the output always in run order. CutIntoRuns gives each run the anchor counter it
 * starts from, so a run can be numbered without walking the ones before it. WriteRunsInOrder then
 * calls the writer for each run, directly into the page or into a buffer of its own. PageThreads
 * sets the thread count for both and for ParallelFor.
 */
#include "html/pageruns.h"

#include "model/parallel.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

#include <algorithm>
#include <string>

namespace qm {

// A thread count set by the caller skips the small-glossary test, but there are never more threads
// than runs: 8 threads for 3 runs gives 3.
unsigned PageThreads(const PageTuning& tuning, size_t runs) {
    unsigned threads = tuning.Threads;
    if (threads == 0) {
        if (runs < kPageRunsForThreads)
            return 1;
        threads = ThreadsFor(runs, 1);
    }
    return static_cast<unsigned>(std::min<size_t>(threads, runs));
}

TermRuns CutIntoRuns(const TTermList& glossary, size_t runTerms, bool spellNameLabel,
                     const PageTuning& tuning) {
    // At least 1, or the loop over start below would never advance; the upper bound keeps the
    // value within int.
    const int perRun = static_cast<int>(std::clamp<size_t>(runTerms, 1, 1 << 30));
    TermRuns runs;
    for (int c = 0; c < glossary.BinCount(); ++c) {
        const TTermListBin& bin = glossary.Bin(c);
        const int count = bin.Count();
        if (count == 0)
            runs.push_back(TermRun{&bin, nullptr, 0, 0, true});
        // With 2500 terms and 1000 per run: runs of 1000, 1000 and 500 starting at 0, 1000 and
        // 2000, the first alone opening the section. The start doubles as the counter, which is
        // right while every term is numbered by position.
        for (int start = 0; start < count; start += perRun)
            runs.push_back(
                TermRun{&bin, bin.At(start), std::min(perRun, count - start), start, start == 0});
    }
    if (!spellNameLabel)
        return runs;
    // With spellings as anchors the counter counts only the terms without one.
    std::vector<int> plain(runs.size(), 0);
    // Each task writes only its own element of plain, so no lock is needed. Terms with a Spell
    // come back as -1 and are not counted.
    RunInParallel(runs.size(), PageThreads(tuning, runs.size()), [&](size_t i) {
        ForEachNumberedInRun(runs[i], true,
                             [&](const TTerm&, int number) { plain[i] += number >= 0; });
    });
    int counter = 0;
    // Runs of one bin with 3 and 2 plain terms get counters 0 and 3; the next bin starts again at
    // 0, as the numbering is per section.
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].opensSection)
            counter = 0;
        runs[i].counter = counter;
        counter += plain[i];
    }
    return runs;
}

void ParallelFor(size_t n, unsigned threads, const std::function<void(size_t i)>& fn) {
    // RunTerms is 1 just to fill the struct; PageThreads does not read it.
    RunInParallel(n, PageThreads(PageTuning{threads, 1}, n), fn);
}

void WriteRunsInOrder(PageWriter& out, size_t runs, const PageTuning& tuning,
                      const std::function<void(PageWriter& out, size_t run)>& write,
                      const std::function<void(size_t run)>& taken) {
    const unsigned threads = PageThreads(tuning, runs);
    if (threads <= 1) {
        for (size_t i = 0; i < runs; ++i) {
            write(out, i);
            if (taken)
                taken(i);
        }
        return;
    }
    RunInOrder(
        runs, threads, 2 * static_cast<size_t>(threads),
        [&](size_t run) {
            StringSink sink;
            PageWriter buffer(sink, size_t{64} * 1024);
            write(buffer, run);
            // PageWriter does not flush when destroyed, so without this the end of the run would
            // be missing from the bytes moved out.
            buffer.Flush();
            return std::move(sink.bytes);
        },
        [&, run = size_t{0}](std::string&& bytes) mutable {
            // Workers touch only their own buffers; out is written here alone. The lambda's own
            // run count matches the bytes because they arrive in run order.
            out.append(bytes);
            if (taken)
                taken(run);
            ++run;
        });
}

} // namespace qm
