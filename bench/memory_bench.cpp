// Peak memory of holding a glossary, against the size of its file. One
// process per measurement, since the peak (getrusage ru_maxrss) only grows:
//   qm_bench_memory build TERMS FILE   generate the glossary and save it to FILE
//   qm_bench_memory load FILE          load FILE
//   qm_bench_memory random TERMS FILE  write the same terms to FILE in random order
//                                      (no measurement: a file for `load`)
// Prints one line and exits 3 when the peak exceeds 3 × the file's size.
//
// And the reading of the files besides the glossary, against 4 × their size:
//   qm_bench_memory ini BYTES FILE     a settings file of BYTES of blank lines,
//                                      read into the options, then written back
//   qm_bench_memory csv ROWS KIND FILE a CSV of ROWS tiny rows imported; KIND
//                                      "terms" (each row a term) or "refused"
//                                      (each row refused, every refusal reported)
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "cli/fileio.h"
#include "model/glossarycsv.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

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

constexpr double kMaxReadingRatio = 4;

// The resident set now, in bytes.
uint64_t RssBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

double Mb(uint64_t bytes) {
    return static_cast<double>(bytes) / 1e6;
}

// Writes `count` copies of what row(i) gives, a piece at a time.
template <typename Row>
void WriteRows(const std::filesystem::path& path, const std::string& head, size_t count, Row row) {
    std::string piece = head;
    std::filesystem::remove(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto flush = [&] {
        for (size_t done = 0; done < piece.size();) {
            ssize_t k = ::write(fd, piece.data() + done, piece.size() - done);
            if (k <= 0)
                throw std::runtime_error("cannot write " + path.string());
            done += static_cast<size_t>(k);
        }
        piece.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        row(i, piece);
        if (piece.size() > (1 << 20))
            flush();
    }
    flush();
    ::close(fd);
}

int ReportReading(const std::string& what, const std::filesystem::path& file, uint64_t baseline,
                  uint64_t peak, uint64_t kept, double seconds) {
    const uint64_t size = std::filesystem::file_size(file);
    const double ratio =
        static_cast<double>(peak - std::min(peak, kept)) / static_cast<double>(size);
    const bool met = ratio <= kMaxReadingRatio;
    std::printf("memory %s: file %.1f MB, peak RSS %.1f MB (%.1f MB at start, %.1f MB kept "
                "after) = %.2f x file beyond what is kept (target <= %.0f): %s; %.2f s\n",
                what.c_str(), Mb(size), Mb(peak), Mb(baseline), Mb(kept), ratio, kMaxReadingRatio,
                met ? "met" : "MISSED", seconds);
    return met ? 0 : 3;
}

int ReadSettings(size_t bytes, const std::filesystem::path& file) {
    WriteRows(file, "", bytes / 2, [](size_t, std::string& out) { out += "\r\n"; });
    const uint64_t baseline = qm::bench::PeakRssBytes();
    const auto start = std::chrono::steady_clock::now();
    qm::TEnvOpt opt;
    opt.LoadFromIni(file);
    const double loaded = Since(start);
    int status = ReportReading("ini read  " + std::to_string(bytes) + " bytes of blank lines", file,
                               baseline, qm::bench::PeakRssBytes(), 0, loaded);
    const auto again = std::chrono::steady_clock::now();
    opt.SaveToIni({1, 2}, file);
    status |= ReportReading("ini write " + std::to_string(bytes) + " bytes of blank lines", file,
                            baseline, qm::bench::PeakRssBytes(), 0, Since(again));
    return status;
}

int ImportTinyRows(size_t rows, const std::string& kind, const std::filesystem::path& file) {
    const bool refused = kind == "refused";
    // "A0000001,,,,": a Latin name, the rest empty; " 1,,,,": a name of no category.
    WriteRows(file, "name,reading,spell,explanation,related\r\n", rows,
              [&](size_t i, std::string& out) {
                  out += refused ? " " : "A";
                  out += std::to_string(i);
                  out += ",,,,\r\n";
              });
    const uint64_t baseline = qm::bench::PeakRssBytes();
    const auto start = std::chrono::steady_clock::now();
    qm::TTermList glossary;
    size_t problems = 0;
    problems = qm::ImportCsv(qm::cli::ReadWholeFile(file), qm::CsvEncoding::Utf8, glossary,
                             [&](const qm::CsvProblem&) { ++problems; });
    const double seconds = Since(start);
    const uint64_t peak = qm::bench::PeakRssBytes();
    malloc_trim(0);
    // What stays is the glossary made (and the process itself); the rest was the reading's.
    const uint64_t kept = RssBytes();
    std::printf("csv %s: %d terms, %zu rows refused\n", kind.c_str(), glossary.Count(), problems);
    return ReportReading("csv " + kind + " " + std::to_string(rows) + " tiny rows", file, baseline,
                         peak, kept, seconds);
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
        if (mode == "ini" && argc == 4)
            return ReadSettings(std::strtoull(argv[2], nullptr, 10), argv[3]);
        if (mode == "csv" && argc == 5)
            return ImportTinyRows(std::strtoull(argv[2], nullptr, 10), argv[3], argv[4]);
        std::fprintf(stderr,
                     "usage: %s build TERMS FILE | load FILE | random TERMS FILE | ini BYTES FILE "
                     "| csv ROWS terms|refused FILE\n",
                     argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
