// When the core's work goes onto threads, and in what pieces: every number in
// one place but the link report's (model/linktuning.h). The defaults were
// measured on the benchmark machine (bench/README.md); tests pass small ones
// so that the threaded paths run, under ThreadSanitizer too, on glossaries of
// a few terms.
#pragma once

#include <cstddef>

namespace qm {

// No operation gains from more threads than this: most of their time is
// spent waiting for memory, which more threads only share. The link report
// is the exception (model/linktuning.h).
inline constexpr unsigned kMaxThreads = 8;

// Counts "per thread" give ThreadsFor's measure: one thread for every that
// many pieces of work and one for the rest.
struct ThreadTuning {
    // 0: as many threads as the work deserves (see ThreadsFor); a test sets
    // a number to have that many whatever the size.
    unsigned Threads = 0;

    // Loading: records are read in batches, and the terms of one batch are
    // made on threads while the next batch is read.
    size_t LoadBatchRecords = 16384;
    size_t LoadRecordsPerThread = 2048;

    // Filing many terms at once: the bins' new terms are sorted on one more
    // thread for every this many.
    size_t FileTermsPerThread = 50000;

    // Saving: records are made into bytes in runs, on a second thread from
    // this many records on (and so on); two runs per thread are held at a time.
    size_t SaveRunRecords = 2048;
    size_t SaveRecordsPerThread = 65536;

    // Relate all: its look-ups and its giving on one more thread for every this many terms.
    size_t RelateTermsPerThread = 50000;
};

// Publishing (html/pageruns.h): runs of this many terms, and threads only from
// this many runs (a glossary of some tens of thousands of terms); below that
// one thread is as quick as starting more.
inline constexpr size_t kPageRunTerms = 2048;
inline constexpr size_t kPageRunsForThreads = 64;

} // namespace qm
