// How far a long piece of work has come, told to whoever shows it (the
// command line's progress line; the core prints nothing).
//
// The work calls it with done of total units on the thread that started the
// work: once at the start, after every batch of some thousands of units, and
// at the end with done == total. Never once per unit, so that following the
// work costs nothing worth measuring; an empty one is never called.
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

using Progress = std::function<void(uint64_t done, uint64_t total)>;

inline void ReportProgress(const Progress& progress, uint64_t done, uint64_t total) {
    if (progress)
        progress(done, total);
}

} // namespace qm
