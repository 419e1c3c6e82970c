// When the link report's work goes onto threads, and in what pieces: its own
// numbers, apart from the core's (model/tuning.h), so that trying one
// rebuilds the link report only. Measured as those were (bench/README.md).
#pragma once

#include <cstddef>

namespace qm {

// Its scan of the explanations is mostly the processor's own work, not a
// wait for memory, and gains from every core up to this many.
inline constexpr unsigned kLinkMaxThreads = 16;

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
