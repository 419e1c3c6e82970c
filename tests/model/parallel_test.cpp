/*
 * Checks the helpers that split work among threads: numbered shares, an index loop, background
 * work and the choice of a thread count. The callbacks may run at the same time, so what they
 * count is kept in atomics and asserted only once the helper has returned or thrown. Two rules
 * recur: share 0 stays on the calling thread, and a worker's exception surfaces at the caller,
 * from the helper itself or from Get.
 */
#include "model/parallel.h"
#include "testutil.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qm {
namespace {

TEST(Parallel, RunSharesRunsEveryShareOnce) {
    for (size_t count : {1u, 2u, 5u, 16u}) {
        // Atomics can be neither copied nor moved, so the vector gets its full size here and never
        // grows.
        std::vector<std::atomic<int>> runs(count);
        const auto caller = std::this_thread::get_id();
        std::atomic<bool> shareZeroHere{false};
        RunShares(count, [&](size_t k) {
            ++runs[k];
            if (k == 0)
                shareZeroHere = std::this_thread::get_id() == caller;
        });
        for (size_t k = 0; k < count; ++k)
            EXPECT_EQ(runs[k], 1) << count << " shares, share " << k;
        EXPECT_TRUE(shareZeroHere);
    }
    // With no shares the callback must not run, not even as share 0.
    RunShares(0, [](size_t) { FAIL(); });
}

TEST(Parallel, AWorkersExceptionReachesTheCaller) {
    // Share 0 fails on the calling thread, shares 1 and 3 on workers, with the same outcome. The
    // throwing share skips its increment, so four shares leave done at 3.
    for (size_t thrower : {0u, 1u, 3u}) {
        std::atomic<int> done{0};
        try {
            RunShares(4, [&](size_t k) {
                if (k == thrower)
                    throw std::runtime_error("share " + std::to_string(k));
                ++done;
            });
            FAIL() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "share " + std::to_string(thrower));
        }
        EXPECT_EQ(done, 3); // the others finish before it is rethrown
    }
}

TEST(Parallel, ParallelForVisitsEachIndexOnceAndStopsAtAnError) {
    for (unsigned threads : {0u, 1u, 3u, 8u}) {
        std::vector<std::atomic<int>> seen(500);
        RunInParallel(seen.size(), threads, [&](size_t i) { ++seen[i]; });
        for (size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], 1) << threads << " threads, index " << i;
    }
    // Later indices wait for the error (a bounded while), so the threads cannot
    // run through everything while the one that throws waits for a core.
    constexpr size_t kCount = 1000000;
    std::atomic<size_t> visited{0};
    std::atomic<bool> thrown{false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    EXPECT_THROW(RunInParallel(kCount, 4,
                               [&](size_t i) {
                                   ++visited;
                                   if (i == 10) {
                                       // Set before the throw, because threads at indices above 10
                                       // spin until they see it; otherwise they would sit out the
                                       // deadline.
                                       thrown = true;
                                       throw std::length_error("ten");
                                   }
                                   while (i > 10 && !thrown &&
                                          std::chrono::steady_clock::now() < deadline) {
                                       std::this_thread::yield();
                                   }
                               }),
                 std::length_error);
    EXPECT_LT(visited, kCount);
}

TEST(Parallel, BackgroundWorkGivesItsResultOrItsException) {
    BackgroundWork<int> answer([] { return 42; });
    EXPECT_EQ(answer.Get(), 42);
    BackgroundWork<void> failing([] { throw std::domain_error("late"); });
    EXPECT_THROW(failing.Get(), std::domain_error);
    // Dropped without asking: waited for, nothing escapes.
    BackgroundWork<void> ignored([] { throw std::domain_error("unasked"); });
}

TEST(Parallel, TheFaultSeamFailsWorkersNotTheCaller) {
    test::WorkerFaultScope fault;
    std::atomic<int> ran{0};
    EXPECT_THROW(RunShares(3, [&](size_t) { ++ran; }), std::bad_alloc);
    EXPECT_EQ(ran, 1); // share 0, on the calling thread
    // A single share is share 0, which needs no worker, so the fault cannot strike.
    EXPECT_NO_THROW(RunShares(1, [&](size_t) { ++ran; }));
    BackgroundWork<int> work([] { return 1; });
    EXPECT_THROW(work.Get(), std::bad_alloc);
}

TEST(Parallel, ThreadsForStaysWithinTheMachinesShare) {
    EXPECT_EQ(ThreadsFor(0, 100), 1u);
    EXPECT_EQ(ThreadsFor(99, 100), 1u);
    // One full portion of 100 allows a second thread, unless the machine's ceiling, which the
    // right-hand call yields, is one.
    EXPECT_EQ(ThreadsFor(100, 100), std::min(2u, ThreadsFor(1000000, 1)));
    EXPECT_GE(ThreadsFor(1000000, 1), 1u);
    EXPECT_LE(ThreadsFor(1000000, 1), kMaxThreads);
    EXPECT_EQ(ThreadsFor(5, 100, 3), 3u); // a test's number is taken as it is
}

} // namespace
} // namespace qm
