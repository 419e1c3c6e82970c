/*
 * Cuts the glossary into runs of terms and writes a page from them, on one thread or several, with
 * the bytes coming out in run order. WriteRunsInOrder uses a RunPipeline for this: workers claim
 * runs in ascending order and write each into a string, while the calling thread takes the strings
 * in that same order. One mutex and one condition variable guard the ring of strings, the two
 * counters and the stop state. CutIntoRuns settles each run's anchor counter beforehand, so a run
 * can be written without waiting for earlier ones.
 */
#include "html/pageruns.h"

#include "model/parallel.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace qm {

namespace {

// The runs written ahead and not yet taken, in a ring of `window` slots.
class RunPipeline {
public:
    RunPipeline(size_t runs, size_t window, const std::function<void(PageWriter&, size_t)>& write)
        : runs_(runs), write_(write), slots_(window), ready_(window, false) {}

    void Work() {
        for (;;) {
            size_t run;
            {
                std::unique_lock lock(mutex_);
                // Keeps the claimed runs within one ring's length of taken_, so no two of them
                // share a slot. With 8 slots and runs 0 to 2 taken, run 10 may start, but run 11
                // must wait: it needs slot 3, which still belongs to run 3.
                changed_.wait(lock, [&] {
                    return stop_ || next_ == runs_ || next_ < taken_ + slots_.size();
                });
                if (stop_ || next_ == runs_)
                    return;
                run = next_++;
            }
            StringSink sink;
            try {
                PageWriter out(sink, size_t{64} * 1024);
                write_(out, run);
                // PageWriter does not flush when destroyed, so without this the tail of the run
                // would be missing from sink.bytes.
                out.Flush();
            } catch (...) {
                Stop(std::current_exception());
                return;
            }
            std::lock_guard lock(mutex_);
            slots_[run % slots_.size()] = std::move(sink.bytes);
            ready_[run % slots_.size()] = true;
            changed_.notify_all();
        }
    }

    // The bytes of the next run, waiting until they are written.
    std::string Take(size_t run) {
        std::unique_lock lock(mutex_);
        const size_t slot = run % slots_.size();
        // An error ends the wait even if this run's slot is ready. Runs must be asked for in order
        // from 0, since taken_ is set from the run number.
        changed_.wait(lock, [&] { return error_ || ready_[slot]; });
        if (error_)
            std::rethrow_exception(error_);
        ready_[slot] = false;
        taken_ = run + 1;
        changed_.notify_all();
        // The string is moved out before the lock is released, so a worker just woken cannot fill
        // the slot first.
        return std::move(slots_[slot]);
    }

    void Stop(const std::exception_ptr& error = nullptr) {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // The first error is kept; a stop without one only sends the workers home.
        if (error && !error_)
            error_ = error;
        changed_.notify_all();
    }

private:
    const size_t runs_;
    const std::function<void(PageWriter&, size_t)>& write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> slots_;
    std::vector<bool> ready_;
    size_t next_ = 0;  // the next run to write
    size_t taken_ = 0; // runs taken by the page so far
    bool stop_ = false;
    std::exception_ptr error_;
};

// Stops and joins the workers however the page writing ends.
class Workers {
public:
    explicit Workers(RunPipeline& pipeline) : pipeline_(pipeline) {}
    ~Workers() { pipeline_.Stop(); } // threads_ then joins them
    // How many could be started.
    size_t Start(unsigned n) {
        return threads_.Start(
            0, n, [this](size_t) { pipeline_.Work(); },
            [this] { pipeline_.Stop(std::current_exception()); });
    }

private:
    RunPipeline& pipeline_;
    WorkerThreads threads_;
};

} // namespace

unsigned PageThreads(const PageTuning& tuning, size_t runs) {
    unsigned threads = tuning.Threads;
    if (threads == 0) {
        if (runs < kPageRunsForThreads)
            return 1;
        threads = ThreadsFor(runs, 1);
    }
    // More threads than runs would find nothing to claim.
    return static_cast<unsigned>(std::min<size_t>(threads, runs));
}

TermRuns CutIntoRuns(const TTermList& glossary, size_t runTerms, bool spellNameLabel,
                     const PageTuning& tuning) {
    // At least 1, or the loop below would never advance.
    const int perRun = static_cast<int>(std::clamp<size_t>(runTerms, 1, 1 << 30));
    TermRuns runs;
    for (int c = 0; c < glossary.BinCount(); ++c) {
        const TTermListBin& bin = glossary.Bin(c);
        const int count = bin.Count();
        if (count == 0)
            runs.push_back(TermRun{&bin, nullptr, 0, 0, true});
        // A bin of 5 terms with perRun 2 gives runs starting at 0, 2 and 4 with 2, 2 and 1 terms.
        // The start also serves as the counter when anchors go by position.
        for (int start = 0; start < count; start += perRun)
            runs.push_back(
                TermRun{&bin, bin.At(start), std::min(perRun, count - start), start, start == 0});
    }
    if (!spellNameLabel)
        return runs;
    // With spellings as anchors the counter counts only the terms without one.
    std::vector<int> plain(runs.size(), 0);
    // Each call writes only its own element of plain, so no lock is needed.
    RunInParallel(runs.size(), PageThreads(tuning, runs.size()), [&](size_t i) {
        ForEachNumberedInRun(runs[i], true,
                             [&](const TTerm&, int number) { plain[i] += number >= 0; });
    });
    // Runs of one bin with 3 and 2 plain terms get counters 0 and 3; the next bin starts at 0
    // again.
    int counter = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].opensSection)
            counter = 0;
        runs[i].counter = counter;
        counter += plain[i];
    }
    return runs;
}

void ParallelFor(size_t n, unsigned threads, const std::function<void(size_t i)>& fn) {
    RunInParallel(n, PageThreads(PageTuning{threads, 1}, n), fn);
}

void WriteRunsInOrder(PageWriter& out, size_t runs, const PageTuning& tuning,
                      const std::function<void(PageWriter& out, size_t run)>& write,
                      const std::function<void(size_t run)>& taken) {
    const unsigned threads = PageThreads(tuning, runs);
    auto inOneGo = [&] {
        for (size_t i = 0; i < runs; ++i) {
            write(out, i);
            if (taken)
                taken(i);
        }
    };
    if (threads <= 1)
        return inOneGo();
    // Declared before workers, so that it outlives the threads using it.
    RunPipeline pipeline(runs, 2 * static_cast<size_t>(threads), write);
    Workers workers(pipeline);
    if (workers.Start(threads) == 0)
        return inOneGo(); // no thread to be had
    for (size_t i = 0; i < runs; ++i) {
        out.append(pipeline.Take(i));
        if (taken)
            taken(i);
    }
}

} // namespace qm
