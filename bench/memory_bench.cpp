// Peak memory of holding a glossary, against the size of its file. One
// process per measurement, since the peak (getrusage ru_maxrss) only grows:
//   qm_bench_memory build TERMS FILE   generate the glossary and save it to FILE
//   qm_bench_memory load FILE          load FILE
//   qm_bench_memory random TERMS FILE  write the same terms to FILE in random order
//                                      (no measurement: a file for `load`)
// Prints one line and exits 3 when the peak exceeds 3 × the file's size.
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

constexpr double kMaxRatio = 3;

int Report(const char* what, int terms, const std::filesystem::path& file, uint64_t baseline,
           double seconds) {
    const uint64_t peak = qm::bench::PeakRssBytes();
    const uint64_t size = std::filesystem::file_size(file);
    const double ratio = static_cast<double>(peak) / static_cast<double>(size);
    const bool met = ratio <= kMaxRatio;
    std::printf(
        "memory %-5s %d terms: file %.1f MB, peak RSS %.1f MB (%.1f MB at start) = %.2f x file "
        "(target <= %.0f): %s; %.2f s; file fnv1a %016llx\n",
        what, terms, static_cast<double>(size) / 1e6, static_cast<double>(peak) / 1e6,
        static_cast<double>(baseline) / 1e6, ratio, kMaxRatio, met ? "met" : "MISSED", seconds,
        static_cast<unsigned long long>(qm::bench::Fnv1aOfFile(file)));
    return met ? 0 : 3;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        const uint64_t baseline = qm::bench::PeakRssBytes();
        if (mode == "build" && argc == 4) {
            const auto terms = std::strtoull(argv[2], nullptr, 10);
            const auto start = std::chrono::steady_clock::now();
            auto glossary = qm::bench::GenerateGlossary(terms);
            qm::SaveGlossaryFile(*glossary, argv[3]);
            return Report("build", glossary->Count(), argv[3], baseline, Since(start));
        }
        if (mode == "load" && argc == 3) {
            const auto start = std::chrono::steady_clock::now();
            qm::TTermList glossary;
            qm::LoadGlossaryFile(glossary, argv[2]);
            return Report("load", glossary.Count(), argv[2], baseline, Since(start));
        }
        if (mode == "random" && argc == 4) {
            const auto terms = std::strtoull(argv[2], nullptr, 10);
            qm::bench::WriteAndSync(argv[3], qm::bench::GenerateRandomOrderFile(terms));
            return 0;
        }
        std::fprintf(stderr, "usage: %s build TERMS FILE | load FILE | random TERMS FILE\n",
                     argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
