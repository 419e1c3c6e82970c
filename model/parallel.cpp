/*
 * Runs numbered pieces of work on threads and brings what a piece throws back to the caller.
 * RunInParallel hands out indices from one shared counter; RunShares gives each thread one share
 * of that work, keeping share 0 for the calling thread; WorkerThreads owns the threads and the
 * first exception caught on them. Apart from that, a counter under a mutex widens malloc's heap
 * step on glibc while at least one LargeHeapSteps exists.
 */
#include "model/parallel.h"

#include "model/tuning.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qm {

namespace {

std::atomic<void (*)()> workerFault{nullptr};

} // namespace

namespace {

std::mutex heapStepsMutex;
// Guarded by heapStepsMutex. The malloc setting belongs to the whole process, so only the first
// holder sets it and only the last one puts it back.
size_t heapStepsHeld = 0;

} // namespace

LargeHeapSteps::LargeHeapSteps() {
    const std::lock_guard lock(heapStepsMutex);
#if defined(__GLIBC__)
    // A heap of a thread's arena is at most 64 MiB, so it is made whole at once.
    constexpr int kTopPad = 64 << 20;
    if (heapStepsHeld == 0)
        mallopt(M_TOP_PAD, kTopPad);
#endif
    ++heapStepsHeld;
}

LargeHeapSteps::~LargeHeapSteps() {
    const std::lock_guard lock(heapStepsMutex);
    --heapStepsHeld;
#if defined(__GLIBC__)
    constexpr int kDefaultTopPad = 128 << 10; // glibc's
    if (heapStepsHeld == 0)
        mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}

void SetWorkerFaultForTesting(void (*fault)()) {
    workerFault = fault;
}

unsigned MachineThreads(unsigned most) {
    // hardware_concurrency may give 0 when it does not know, which the clamp raises to 1; max
    // keeps the bounds in order when most is 0.
    return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u));
}

unsigned ThreadsFor(size_t items, size_t perThread, unsigned forced) {
    if (forced > 0)
        return forced;
    // With 1000 per thread, 2500 items want 2500 / 1000 + 1 = 3 threads and 0 items want 1. A
    // perThread of 0 counts as 1, so nothing is divided by zero.
    const size_t wanted = items / std::max<size_t>(perThread, 1) + 1;
    return static_cast<unsigned>(std::min<size_t>(wanted, MachineThreads()));
}

WorkerThreads::~WorkerThreads() {
    Join();
}

size_t WorkerThreads::Start(size_t first, size_t count, std::function<void(size_t)> fn,
                            std::function<void()> onError) {
    // One copy of the work for all threads, kept alive by each of them.
    auto shared = std::make_shared<std::pair<std::function<void(size_t)>, std::function<void()>>>(
        std::move(fn), std::move(onError));
    size_t started = 0;
    for (; started < count; ++started) {
        const size_t k = first + started;
        try {
            threads_.emplace_back([this, shared, k] {
                try {
                    if (auto fault = workerFault.load())
                        fault();
                    shared->first(k);
                } catch (...) {
                    {
                        std::lock_guard lock(mutex_);
                        if (!error_)
                            error_ = std::current_exception();
                    }
                    // Called after error_ is set and its lock released, so a waiter it wakes finds
                    // the exception in place. It must not throw itself: that would leave the
                    // thread's function and end the program.
                    if (shared->second)
                        shared->second();
                }
            });
        } catch (const std::system_error&) {
            break; // no more threads to be had
        }
    }
    return started;
}

void WorkerThreads::Join() {
    for (auto& t : threads_)
        t.join();
    threads_.clear();
}

void WorkerThreads::Wait() {
    Join();
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        // Taken out, so that a second Wait does not throw the same exception again.
        error = std::exchange(error_, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

void RunShares(size_t count, const std::function<void(size_t)>& fn) {
    if (count == 0)
        return;
    WorkerThreads workers;
    const size_t started = count > 1 ? workers.Start(1, count - 1, fn) : 0;
    std::exception_ptr own;
    try {
        fn(0);
        // The shares that got no thread: of 5 with 2 started, the threads run 1 and 2, and this
        // one runs 0, 3 and 4.
        for (size_t k = 1 + started; k < count; ++k)
            fn(k);
    } catch (...) {
        own = std::current_exception();
    }
    workers.Wait(); // a worker's exception, if it had one, is the first
    if (own)
        std::rethrow_exception(own);
}

void RunInParallel(size_t n, unsigned threads, const std::function<void(size_t)>& fn) {
    threads = static_cast<unsigned>(std::min<size_t>(threads, n));
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i)
            fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&](size_t) {
        for (size_t i = next++; i < n; i = next++) {
            try {
                fn(i);
            } catch (...) {
                // Later fetches then give n or more and end their loops; pieces already taken
                // still run to their end.
                next = n;
                throw;
            }
        }
    };
    RunShares(threads, work);
}

} // namespace qm
