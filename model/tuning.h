// When the core's work goes onto threads, and in what pieces: every number in
// one place. The defaults were measured on the benchmark machine
// (bench/README.md); tests pass small ones so that the threaded paths run,
// under ThreadSanitizer too, on glossaries of a few terms.
#pragma once

#include <cstddef>

namespace qm {

// No operation gains from more threads than this: most of their time is
// spent waiting for memory, which more threads only share. The link report
// is the exception: its scan of the explanations is mostly the processor's
// own work, and gains from every core up to the second number.
inline constexpr unsigned kMaxThreads = 8;
inline constexpr unsigned kLinkMaxThreads = 16;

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

// The link report (model/linkreport.h). Its passes go over the terms in
// tasks of this many; the terms are first walked in runs of this many per
// thread. The explanations are scanned for names several at a time, as one
// row of up to about this many characters, so that the walks through the
// names (model/foldedmatcher.h) keep the memory busy. Written out, a piece
// of the report is a task's mentions, this many tasks' markup, or the other
// kinds' findings of as many tasks as make this many; one piece per thread
// that makes them, and two more, are made ahead of the writing.
inline constexpr size_t kLinkTermsPerTask = 4096;
inline constexpr size_t kLinkWalkRun = 8192;
inline constexpr size_t kLinkTextsScannedTogether = 16;
inline constexpr size_t kLinkSymbolsScannedTogether = 4096;
inline constexpr size_t kLinkMarkupTasksPerPiece = 16;
inline constexpr size_t kLinkFindingsPerPiece = 16384;

// The names' trie (model/foldedmatcher.h): a square table for the pairs of
// the most common characters once there are this many pairs; the names
// sorted on threads from this many names.
inline constexpr size_t kMatcherCommonSymbols = 256;
inline constexpr size_t kMatcherPairsForSquare = 4096;
inline constexpr size_t kMatcherNamesForThreads = 65536;

} // namespace qm
