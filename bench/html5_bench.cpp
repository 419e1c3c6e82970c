// Publishing the modern site (publish --format html5) from generated
// glossaries of 100,000 and 1,000,000 terms, loaded from their file, against
// the time of writing and flushing the same bytes to as many files of the
// same sizes; and the size of the search index against the pages it indexes.
// A summary against the targets comes last.
//
// With QM_BENCH_KEEP_SITE=DIR the site of 100,000 terms is left in DIR, for
// the search in the browser (bench/html5_search.sh).
#include "bench/benchmain.h"
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "html/html5site.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qm::bench {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The heading of the summary table spells these two sizes out as text, so a change here needs the
// same change there.
constexpr size_t kSmall = 100000;
constexpr size_t kLarge = 1000000;
constexpr double kMaxWriteFactor = 3;  // × writing and flushing the same bytes
// Ten times the terms would take ten times as long at linear cost; 12 leaves a fifth on top of
// that.
constexpr double kMaxGrowth = 12;      // 1,000,000 against 100,000 terms
constexpr double kMaxIndexShare = 0.4; // search index / the pages it indexes

// One directory for the whole run, made at the first call. Site() builds its paths on it, so
// Prepare, the benchmarks and the summary callback all meet the same folders.
ScratchDir& Scratch() {
    static ScratchDir dir;
    return dir;
}

// Filled once by Prepare and only read after that. The sizes describe the site written there, not
// the later timed ones.
struct Corpus {
    std::unique_ptr<TTermList> glossary;
    std::vector<uint64_t> fileSizes; // every file of the site
    uint64_t siteBytes = 0;
    uint64_t pageBytes = 0;  // the category pages
    uint64_t indexBytes = 0; // quillmere-index.js
};

// A map keeps its elements in place while others are added, and the summary walks it from the
// smaller size to the larger.
std::map<size_t, Corpus>& Corpora() {
    static std::map<size_t, Corpus> corpora;
    return corpora;
}

fs::path Site(size_t terms) {
    return Scratch().Path() / ("site-" + std::to_string(terms));
}

// Every .html file other than index.html counts as a category page, so a new kind of page would
// enter the index share too.
bool IsCategoryPage(const fs::path& p) {
    return p.extension() == ".html" && p.filename() != "index.html";
}

// Has to run before the benchmarks of that size, which look the corpus up with at() and would
// throw without it. A second call for the same size would append the file sizes and add to the
// totals again.
void Prepare(size_t terms) {
    Corpus& c = Corpora()[terms];
    const fs::path file = Scratch().Path() / ("glossary-" + std::to_string(terms) + ".qmd");
    {
        // The block drops the generated glossary before the file is loaded, so the two are not
        // held in memory together.
        auto made = GenerateGlossary(terms);
        SaveGlossaryFile(*made, file);
    }
    c.glossary = std::make_unique<TTermList>();
    LoadGlossaryFile(*c.glossary, file);
    fs::remove(file);
    fs::create_directories(Site(terms));
    // This untimed publication supplies the list of files to measure. The timed ones write to the
    // same folder again.
    for (const fs::path& p : SaveAsHtml5(*c.glossary, TEnvOpt(), Site(terms) / "index.html")) {
        const uint64_t size = fs::file_size(p);
        c.fileSizes.push_back(size);
        c.siteBytes += size;
        if (IsCategoryPage(p))
            c.pageBytes += size;
        if (p.filename() == "quillmere-index.js")
            c.indexBytes = size;
    }
}

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

std::string Key(const char* name, size_t terms) {
    return std::string(name) + "/" + std::to_string(terms);
}

// Only timed() lies between the two clock readings; storing the sample is left out.
// SetIterationTime counts only because Register asks for manual time.
template <typename Timed>
void Manual(benchmark::State& state, const std::string& key, Timed timed) {
    for (auto _ : state) {
        const auto start = Clock::now();
        timed();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Samples()[key].push_back(seconds);
    }
}

void Publish(benchmark::State& state, const std::string& key, size_t n) {
    const Corpus& c = Corpora().at(n);
    Manual(state, key, [&] { SaveAsHtml5(*c.glossary, TEnvOpt(), Site(n) / "index.html"); });
    // The library expects the total over all iterations: 7 iterations of a 10 MB site give 70 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.siteBytes));
}

// As many files as the site has, of the same sizes, each written and flushed, one after another.
void WriteSame(benchmark::State& state, const std::string& key, size_t n) {
    const Corpus& c = Corpora().at(n);
    // One buffer as long as the largest file serves all of them, each taking a prefix, so no
    // contents are built while the clock runs. With sizes 500 and 2000 it holds 2000 bytes and the
    // first file gets 500. The list of sizes must not be empty.
    const std::string bytes(*std::max_element(c.fileSizes.begin(), c.fileSizes.end()), 'x');
    const fs::path folder = Scratch().Path() / "plain";
    fs::create_directories(folder);
    Manual(state, key, [&] {
        // Numbering restarts in each iteration, so later iterations write over the same names.
        int i = 0;
        for (uint64_t size : c.fileSizes)
            WriteAndSync(folder / ("plain-" + std::to_string(i++)),
                         std::string_view(bytes).substr(0, size));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.siteBytes));
}

void Register() {
    for (size_t n : {kSmall, kLarge}) {
        const int iterations = n == kSmall ? 7 : 5;
        // The outer lambda may capture by reference because it is called at once. The registered
        // one runs after Register has returned, so it holds key and run by value, and run in turn
        // holds its own n.
        auto add = [&](const char* name, auto run) {
            const std::string key = Key(name, n);
            benchmark::RegisterBenchmark(key.c_str(),
                                         [key, run](benchmark::State& s) { run(s, key); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
        };
        add("PublishHtml5",
            [n](benchmark::State& s, const std::string& key) { Publish(s, key, n); });
        add("WriteSame",
            [n](benchmark::State& s, const std::string& key) { WriteSame(s, key, n); });
    }
}

// Gives nothing when the benchmark left no samples, as when a filter skipped it. find() is used
// because operator[] would add an empty entry. Sorting works on a copy.
std::optional<double> Median(const std::string& key) {
    auto it = Samples().find(key);
    if (it == Samples().end() || it->second.empty())
        return std::nullopt;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    // Sorted 1, 2, 9 gives 2; sorted 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Seconds(std::optional<double> s) {
    if (!s)
        return "-";
    char buf[32];
    // Both formats take a single double, so one call serves: 1.5 prints as "1.50 s", 0.25 as "250
    // ms".
    std::snprintf(buf, sizeof buf, *s >= 1 ? "%.2f s" : "%.0f ms", *s >= 1 ? *s : *s * 1e3);
    return buf;
}

bool PrintSummary() {
    bool allMet = true;
    // Besides choosing the word to print, this records a miss in allMet, and a later success does
    // not clear it. A target judged without it would not affect the result.
    auto verdict = [&](bool met) {
        allMet = allMet && met;
        return met ? "met" : "MISSED";
    };
    std::printf("\nSummary (median of the iterations)\n");
    std::printf("%-34s %10s %10s %7s\n", "operation", "100,000", "1,000,000", "ratio");
    for (const char* name : {"PublishHtml5", "WriteSame"}) {
        auto small = Median(Key(name, kSmall));
        auto large = Median(Key(name, kLarge));
        char ratio[16] = "-";
        if (small && large)
            std::snprintf(ratio, sizeof ratio, "%.2f", *large / *small);
        std::printf("%-34s %10s %10s %7s\n",
                    std::string_view(name) == "WriteSame" ? "  write+fsync the same files"
                                                          : "SaveAsHtml5",
                    Seconds(small).c_str(), Seconds(large).c_str(), ratio);
    }
    auto publish = Median(Key("PublishHtml5", kLarge));
    auto write = Median(Key("WriteSame", kLarge));
    auto small = Median(Key("PublishHtml5", kSmall));
    // All three medians are needed. A run that leaves one out reports failure, not success.
    if (publish && write && small) {
        std::printf(
            "at 1,000,000: %.2f x write (target <= %.0f): %s; ratio %.2f (target <= %.0f): %s\n",
            *publish / *write, kMaxWriteFactor, verdict(*publish <= kMaxWriteFactor * *write),
            *publish / *small, kMaxGrowth, verdict(*publish / *small <= kMaxGrowth));
    } else {
        std::printf("targets not measured\n");
        allMet = false;
    }
    for (const auto& [n, c] : Corpora()) {
        // Comes from the sizes Prepare recorded, so it is judged even when no benchmark ran. With
        // no page bytes the quotient is infinite or NaN, and the comparison with the target is
        // false.
        const double share = static_cast<double>(c.indexBytes) / static_cast<double>(c.pageBytes);
        std::printf("site of %zu terms: %zu files, %llu bytes; category pages %llu, search index "
                    "%llu = %.1f %% of them (target <= %.0f %%): %s\n",
                    n, c.fileSizes.size(), static_cast<unsigned long long>(c.siteBytes),
                    static_cast<unsigned long long>(c.pageBytes),
                    static_cast<unsigned long long>(c.indexBytes), share * 100,
                    kMaxIndexShare * 100, verdict(share <= kMaxIndexShare));
    }
    std::printf("targets: %s\n", allMet ? "all met" : "MISSED (see above)");
    return allMet;
}

} // namespace

} // namespace qm::bench

int main(int argc, char** argv) {
    try {
        // Both sites are built before any benchmark is registered, whichever ones the arguments
        // select.
        for (size_t n : {qm::bench::kSmall, qm::bench::kLarge})
            qm::bench::Prepare(n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    qm::bench::Register();
    return qm::bench::RunBenchmarks(argc, argv, [] {
        const bool met = qm::bench::PrintSummary();
        if (const char* keep = std::getenv("QM_BENCH_KEEP_SITE"); keep && *keep) {
            // Whatever is already at that path is deleted first, so the variable should name a
            // folder that can be lost.
            std::filesystem::remove_all(keep);
            std::filesystem::copy(qm::bench::Site(qm::bench::kSmall), keep);
            std::printf("the site of %zu terms is in %s\n", qm::bench::kSmall, keep);
        }
        return met;
    });
}
