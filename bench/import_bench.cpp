// CSV import against loading the glossary's own file, at 100,000 and
// 1,000,000 generated terms:
//   - in the process: reading the file and LoadGlossaryFile, against reading
//     the CSV and ImportCsv of the same terms in bin order and shuffled (as a
//     spreadsheet sorted by another column gives them);
//   - as whole processes: quillmere-cli check (a load), resave (load and
//     save) and import (read, file and save) of the shuffled CSV.
// Usage: qm_bench_import [TERMS...]  (default 100000 1000000). Prints a
// summary and exits 3 when a target is missed: at 1,000,000 terms, import of
// the shuffled rows within 3 × the load, and 1,000,000 / 100,000 within 12.
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "cli/fileio.h"
#include "model/csv.h"
#include "model/glossarycsv.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr int kProcessRuns = 3;
constexpr double kMaxImportOverLoad = 3;
constexpr double kMaxGrowth = 12;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The records of a CSV (after its header) in an order of the generator's.
std::string Shuffled(const std::string& csv, uint64_t seed) {
    CsvReader reader(csv);
    reader.Next(); // the header
    const size_t headerEnd = reader.Position();
    std::vector<std::pair<size_t, size_t>> records;
    for (size_t at = reader.Position(); reader.Next(); at = reader.Position())
        records.push_back({at, reader.Position() - at});
    bench::SplitMix64 random(seed);
    for (size_t i = records.size(); i > 1; --i)
        std::swap(records[i - 1], records[random.Below(i)]);
    std::string out = csv.substr(0, headerEnd);
    out.reserve(csv.size());
    for (const auto& [at, length] : records)
        out.append(csv, at, length);
    return out;
}

// Times work() kRuns times, after one untimed run that grows the heaps;
// undo() runs untimed after each (freeing what it made).
template <typename Work, typename Undo> double Time(Work work, Undo undo) {
    std::vector<double> runs;
    for (int i = -1; i < kRuns; ++i) {
        const auto start = Clock::now();
        auto made = work();
        if (i >= 0)
            runs.push_back(Seconds(start));
        undo(made);
    }
    return Median(runs);
}

double TimeLoad(const std::filesystem::path& file) {
    return Time(
        [&] {
            auto g = std::make_unique<TTermList>();
            LoadGlossaryFile(*g, file);
            return g;
        },
        [](std::unique_ptr<TTermList>& g) { g.reset(); });
}

double TimeImport(const std::filesystem::path& file) {
    return Time(
        [&] {
            auto g = std::make_unique<TTermList>();
            if (!ImportCsv(cli::ReadWholeFile(file), CsvEncoding::Utf8, *g).empty())
                throw std::runtime_error("the generated CSV did not import");
            return g;
        },
        [](std::unique_ptr<TTermList>& g) { g.reset(); });
}

// The wall time of quillmere-cli with args, its output thrown away; the median of a few runs.
double TimeProcess(const std::vector<std::string>& args) {
    std::vector<double> runs;
    for (int i = 0; i < kProcessRuns; ++i) {
        std::vector<std::string> all{QM_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const auto start = Clock::now();
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            throw std::runtime_error("quillmere-cli " + args[0] + " failed");
        runs.push_back(Seconds(start));
    }
    return Median(runs);
}

struct Figures {
    double load, importInOrder, importShuffled;
    double processCheck, processResave, processImport;
    uint64_t qmdBytes, csvBytes;
};

Figures Measure(size_t terms, const std::filesystem::path& dir) {
    Figures f{};
    const auto qmd = dir / ("saved-" + std::to_string(terms) + ".qmd");
    const auto inOrder = dir / ("bin-order-" + std::to_string(terms) + ".csv");
    const auto shuffled = dir / ("shuffled-" + std::to_string(terms) + ".csv");
    const auto out = dir / "out.qmd";
    {
        auto glossary = bench::GenerateGlossary(terms);
        SaveGlossaryFile(*glossary, qmd);
        const std::string csv = ExportCsv(*glossary, CsvEncoding::Utf8);
        glossary.reset();
        bench::WriteAndSync(inOrder, csv);
        bench::WriteAndSync(shuffled, Shuffled(csv, terms));
    }
    f.qmdBytes = std::filesystem::file_size(qmd);
    f.csvBytes = std::filesystem::file_size(shuffled);
    f.load = TimeLoad(qmd);
    f.importInOrder = TimeImport(inOrder);
    f.importShuffled = TimeImport(shuffled);
    f.processCheck = TimeProcess({"check", qmd.string()});
    f.processResave = TimeProcess({"resave", qmd.string(), out.string()});
    f.processImport = TimeProcess({"import", shuffled.string(), out.string()});
    std::printf("%zu terms (file %.1f MB, CSV %.1f MB): load %.3f s; import in bin order %.3f s, "
                "shuffled %.3f s (%.2f x load); whole processes: check %.2f s, resave %.2f s, "
                "import of the shuffled CSV %.2f s\n",
                terms, static_cast<double>(f.qmdBytes) / 1e6, static_cast<double>(f.csvBytes) / 1e6,
                f.load, f.importInOrder, f.importShuffled, f.importShuffled / f.load,
                f.processCheck, f.processResave, f.processImport);
    std::fflush(stdout);
    for (const auto& p : {qmd, inOrder, shuffled, out})
        std::filesystem::remove(p);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::vector<size_t> sizes;
        for (int i = 1; i < argc; ++i)
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
        if (sizes.empty())
            sizes = {100000, 1000000};
        bench::ScratchDir scratch;
        std::map<size_t, Figures> figures;
        for (size_t n : sizes)
            figures[n] = Measure(n, scratch.Path());

        bool met = true;
        std::printf("\nSummary\n");
        if (auto large = figures.find(1000000); large != figures.end()) {
            const Figures& f = large->second;
            const bool ok = f.importShuffled <= kMaxImportOverLoad * f.load;
            std::printf("Import shuffled / load at 1,000,000 terms: %.2f (target <= %.0f): %s\n",
                        f.importShuffled / f.load, kMaxImportOverLoad, ok ? "met" : "MISSED");
            met = met && ok;
            if (auto small = figures.find(100000); small != figures.end()) {
                const double growth = f.importShuffled / small->second.importShuffled;
                const bool grows = growth <= kMaxGrowth;
                std::printf("Import shuffled 1,000,000 / 100,000: %.1f (target <= %.0f): %s\n",
                            growth, kMaxGrowth, grows ? "met" : "MISSED");
                met = met && grows;
            }
        }
        return met ? 0 : 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
