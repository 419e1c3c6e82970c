// The main of every Google Benchmark program here, for those that link it
// (bench/benchutil.h serves the rest too).
#pragma once

#include <benchmark/benchmark.h>
#include <functional>

namespace qm::bench {

// Runs the benchmarks the command line asks for (through reporter, or the
// console's), then summary, which prints the targets and says whether every
// one was met. Returns the exit code: 0 met, 3 missed, 1 for an argument
// Google Benchmark does not know.
inline int RunBenchmarks(int argc, char** argv, const std::function<bool()>& summary,
                         benchmark::BenchmarkReporter* reporter = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    const bool met = summary();
    benchmark::Shutdown();
    return met ? 0 : 3;
}

} // namespace qm::bench
