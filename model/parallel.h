// Work spread over a few threads of the machine.
#pragma once

#include <cstddef>
#include <functional>

namespace qm {

// The threads a large piece of work takes: the machine's, at most 8 (more
// gain little here, and the machine is shared with the user's other work).
unsigned MachineThreads();

// Calls fn(i) for i = 0 .. n-1 on up to `threads` threads, this one among
// them, each taking the next i. The first exception stops handing out work
// and reaches the caller once every thread has finished. With fewer threads
// to be had than asked, the ones there are do the work.
void RunInParallel(size_t n, unsigned threads, const std::function<void(size_t i)>& fn);

} // namespace qm
