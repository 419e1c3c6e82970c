// Work on several threads, for the operations of the core that gain from them
// (loading, saving, relating all, publishing, the link report). Whatever a
// worker throws reaches the thread that waits for it, so a bad_alloc on a
// worker is reported like one on the calling thread instead of ending the
// program.
#pragma once

#include "model/tuning.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qm {

// While one is held, on any thread, malloc grows its heaps 64 MiB at a time.
// A load makes its terms on several threads, each in an arena of its own, and
// glibc otherwise widens such a heap a few pages at a time, an mprotect under
// the address-space lock each: most of a large load's time in a fresh process.
// What it reserves ahead is address space only. Held only while loading: the
// same pad is what a heap keeps when memory is freed, which would hold freed
// pages resident afterwards.
class LargeHeapSteps {
public:
    LargeHeapSteps();
    ~LargeHeapSteps();
    LargeHeapSteps(const LargeHeapSteps&) = delete;
    LargeHeapSteps& operator=(const LargeHeapSteps&) = delete;
};

// The threads a large piece of work takes: the machine's, at most `most`
// (tuning.h).
unsigned MachineThreads(unsigned most = kMaxThreads);

// How many threads `items` pieces of work deserve: one for every `perThread`
// of them and one for the rest, up to the machine's share (see tuning.h). A
// nonzero `forced` (a test's tuning) is taken as it is.
unsigned ThreadsFor(size_t items, size_t perThread, unsigned forced = 0);

// Threads started together and waited for together.
class WorkerThreads {
public:
    WorkerThreads() = default;
    // Waits for every thread. What they threw is dropped: the caller either
    // asked with Wait already or is leaving by an exception of its own.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts fn(first), fn(first + 1), ... fn(first + count - 1), each on a
    // thread of its own, and returns how many it could start; the rest are
    // the caller's to run. When fn throws, onError (if given) is called on
    // that thread, so that whoever waits on the worker's results can stop.
    size_t Start(size_t first, size_t count, std::function<void(size_t)> fn,
                 std::function<void()> onError = {});
    // Waits for every thread started; rethrows the first exception one threw.
    void Wait();

private:
    void Join();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::exception_ptr error_;
};

// fn(k) for k = 0 .. count-1: 0 on the calling thread, the others on threads
// of their own (or on the calling thread, when no thread can be had). Returns
// when all are done and rethrows the first exception any of them threw.
void RunShares(size_t count, const std::function<void(size_t k)>& fn);

// fn(i) for i = 0 .. n-1 on up to `threads` threads, this one among them,
// each taking the next i; no i is handed out after the first exception,
// which reaches the caller once every thread has finished. With fewer
// threads to be had than asked, the ones there are do the work.
void RunInParallel(size_t n, unsigned threads, const std::function<void(size_t i)>& fn);

// One piece of work on a thread of its own while the caller goes on. Get
// gives its result or rethrows what it threw; the destructor waits for it.
template <typename T> class BackgroundWork {
public:
    explicit BackgroundWork(std::function<T()> work) : work_(std::move(work)) {
        if (threads_.Start(0, 1, [this](size_t) { result_.emplace(work_()); }) == 0)
            result_.emplace(work_()); // no thread to be had: the work is done here
    }
    T Get() {
        threads_.Wait();
        return std::move(*result_);
    }

private:
    std::function<T()> work_;
    std::optional<T> result_;
    WorkerThreads threads_; // last: joined before the result goes
};

// The same for work that gives nothing back. onError, if given, is called on
// the thread when the work fails there (or could not begin), before Get.
template <> class BackgroundWork<void> {
public:
    explicit BackgroundWork(std::function<void()> work, std::function<void()> onError = {})
        : work_(std::move(work)) {
        if (threads_.Start(
                0, 1, [this](size_t) { work_(); }, std::move(onError)) == 0)
            work_();
    }
    void Get() { threads_.Wait(); }

private:
    std::function<void()> work_;
    WorkerThreads threads_;
};

// make(i) for i = 0 .. count-1 on `threads` threads, at most `window` ahead
// of the writing, and write(result) for each in order on this thread; what
// make or write throws reaches the caller. Each side wakes only whom it lets
// go on: woken all at every piece, the threads took turns at the lock and
// the writing fell to a piece every half millisecond.
template <typename Make, typename Write>
void RunInOrder(size_t count, unsigned threads, size_t window, Make&& make, Write&& write) {
    using Result = decltype(make(size_t{}));
    window = std::max<size_t>(1, window);
    std::vector<Result> ready(window);
    std::vector<uint8_t> isReady(window, 0);
    std::mutex mutex;
    std::condition_variable roomMade;  // the threads wait for a place in the window
    std::condition_variable pieceMade; // the writing waits for piece `written`
    size_t next = 0, written = 0;
    bool quit = false;
    auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        roomMade.notify_all();
        pieceMade.notify_all();
    };
    auto work = [&](size_t) {
        for (;;) {
            size_t i;
            {
                std::unique_lock lock(mutex);
                roomMade.wait(lock,
                              [&] { return quit || next >= count || next < written + window; });
                if (quit || next >= count)
                    return;
                i = next++;
            }
            Result result = make(i);
            bool awaited;
            {
                std::lock_guard lock(mutex);
                ready[i % window] = std::move(result);
                isReady[i % window] = 1;
                awaited = i == written;
            }
            if (awaited)
                pieceMade.notify_one();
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
                pieceMade.wait(lock, [&] { return isReady[i % window] || quit; });
                if (!isReady[i % window])
                    break; // a worker failed; Wait says why
                result = std::move(ready[i % window]);
                isReady[i % window] = 0;
                written = i + 1;
            }
            roomMade.notify_one();
            write(std::move(result));
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    pool.Wait();
}

// Test seam: called on every worker thread before its work. A test makes it
// throw (std::bad_alloc, say) to see that the exception reaches the caller.
// nullptr, the default, calls nothing.
void SetWorkerFaultForTesting(void (*fault)());

} // namespace qm
