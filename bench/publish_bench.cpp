// Publishing the site from generated glossaries of 100,000 and 1,000,000
// terms, loaded from their file as the program would have them, against the
// time of writing the same bytes to four files; and the memory publishing
// takes beside the glossary. A summary against the targets comes last.
//
// The memory figures come first, in a process that holds nothing else yet:
// the resident set of the loaded glossary, then the growth of the peak
// resident set while it is published (Linux: the peak is reset through
// /proc/self/clear_refs before publishing).
#include "bench/benchmain.h"
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "html/sitewriter.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"
#include "settings/envopt.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qm::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSmall = 100000;
constexpr size_t kLarge = 1000000;
constexpr double kMaxSeconds = 1.5;    // publishing 1,000,000 terms
constexpr double kMaxWriteFactor = 3;  // × writing the same bytes
constexpr double kMaxGrowth = 12;      // 1,000,000 against 100,000 terms
constexpr double kMaxMemoryFactor = 2; // growth while publishing × the glossary's own

ScratchDir& Scratch() {
    static ScratchDir dir;
    return dir;
}

std::string Key(const char* name, size_t terms) {
    return std::string(name) + "/" + std::to_string(terms);
}

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

struct Corpus {
    std::unique_ptr<TTermList> glossary; // loaded from its file
    std::vector<uint64_t> pageSizes;     // of the published site: header, list, body, frameset
    uint64_t siteBytes = 0;
    long glossaryKb = 0;
    long growthKb = -1; // -1: not measured
};

std::map<size_t, Corpus>& Corpora() {
    static std::map<size_t, Corpus> corpora;
    return corpora;
}

std::filesystem::path Frameset() {
    return Scratch().Path() / "site" / "glossary.html";
}

// Generates, saves and loads the glossary, and measures its memory and that of publishing it.
void Prepare(size_t terms) {
    Corpus& c = Corpora()[terms];
    const auto file = Scratch().Path() / ("glossary-" + std::to_string(terms) + ".qmd");
    {
        auto made = GenerateGlossary(terms);
        SaveGlossaryFile(*made, file);
    }
    malloc_trim(0);
    const long before = StatusKb("VmRSS:");
    c.glossary = std::make_unique<TTermList>();
    LoadGlossaryFile(*c.glossary, file);
    std::filesystem::remove(file);
    const long loaded = StatusKb("VmRSS:");
    c.glossaryKb = loaded - before;
    std::filesystem::create_directories(Frameset().parent_path());
    const bool resetPeak = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    if (!SaveAsHtml(*c.glossary, TEnvOpt(), Frameset()))
        throw std::runtime_error("no folder to publish to");
    if (resetPeak && before >= 0)
        c.growthKb = StatusKb("VmHWM:") - loaded;
    const SiteFiles files = SitePaths(Frameset());
    for (const auto& page : {files.Header, files.List, files.Body, files.Frameset})
        c.pageSizes.push_back(std::filesystem::file_size(page));
    for (uint64_t size : c.pageSizes)
        c.siteBytes += size;
}

std::map<std::string, std::vector<double>>& Samples() { // benchmark → seconds of each iteration
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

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

void Publish(benchmark::State& state, const std::string& key, size_t n, bool spellNameLabel) {
    const Corpus& c = Corpora().at(n);
    TEnvOpt opt;
    opt.SpellNameLabel = spellNameLabel;
    Manual(state, key, [&] {
        if (!SaveAsHtml(*c.glossary, opt, Frameset()))
            state.SkipWithError("no folder to publish to");
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.siteBytes));
}

// Four files of the sizes of the site's pages, each written and flushed to disk.
void WriteSame(benchmark::State& state, const std::string& key, size_t n) {
    const Corpus& c = Corpora().at(n);
    const std::string bytes(*std::max_element(c.pageSizes.begin(), c.pageSizes.end()), 'x');
    Manual(state, key, [&] {
        int i = 0;
        for (uint64_t size : c.pageSizes)
            WriteAndSync(Scratch().Path() / ("plain-" + std::to_string(i++)),
                         std::string_view(bytes).substr(0, size));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.siteBytes));
}

void Register() {
    for (size_t n : {kSmall, kLarge}) {
        const int iterations = n == kSmall ? 7 : 5;
        auto add = [&](const char* name, auto run) {
            const std::string key = Key(name, n);
            benchmark::RegisterBenchmark(key.c_str(),
                                         [key, run](benchmark::State& s) { run(s, key); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
        };
        add("Publish",
            [n](benchmark::State& s, const std::string& key) { Publish(s, key, n, false); });
        add("PublishSpellNameLabel",
            [n](benchmark::State& s, const std::string& key) { Publish(s, key, n, true); });
        add("WriteSame",
            [n](benchmark::State& s, const std::string& key) { WriteSame(s, key, n); });
    }
}

std::optional<double> Median(const std::string& key) {
    auto it = Samples().find(key);
    if (it == Samples().end() || it->second.empty())
        return std::nullopt;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Seconds(std::optional<double> s) {
    if (!s)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, s >= 1 ? "%.2f s" : "%.0f ms", *s >= 1 ? *s : *s * 1e3);
    return buf;
}

// Prints the summary; returns false when a target was missed.
bool PrintSummary() {
    bool allMet = true;
    auto verdict = [&](bool met) {
        allMet = allMet && met;
        return met ? "met" : "MISSED";
    };
    std::printf("\nSummary (median of the iterations)\n");
    std::printf("%-28s %10s %10s %7s  %s\n", "operation", "100,000", "1,000,000", "ratio",
                "target at 1,000,000");
    struct Row {
        const char* label;
        const char* name;
        bool target;
    };
    // The targets are for the default options; SpellNameLabel adds the Spell anchors.
    const Row rows[] = {{"SaveAsHtml", "Publish", true},
                        {"  with SpellNameLabel", "PublishSpellNameLabel", false},
                        {"  write+fsync the same bytes", "WriteSame", false}};
    for (const Row& row : rows) {
        auto small = Median(Key(row.name, kSmall));
        auto large = Median(Key(row.name, kLarge));
        char ratio[16] = "-";
        if (small && large)
            std::snprintf(ratio, sizeof ratio, "%.2f", *large / *small);
        std::string target;
        auto write = Median(Key("WriteSame", kLarge));
        if (!row.target && large && write && std::string_view(row.name) != "WriteSame") {
            char buf[32];
            std::snprintf(buf, sizeof buf, "(%.2f x write)", *large / *write);
            target = buf;
        }
        if (row.target) {
            char buf[96];
            std::snprintf(buf, sizeof buf,
                          "<= %.1f s, <= %.0f x write (%.2f), ratio <= %.0f: ", kMaxSeconds,
                          kMaxWriteFactor, large && write ? *large / *write : 0.0, kMaxGrowth);
            target = buf;
            if (!large || !write || !small)
                target += "not measured";
            else
                target += verdict(*large <= kMaxSeconds && *large <= kMaxWriteFactor * *write &&
                                  *large / *small <= kMaxGrowth);
        }
        std::printf("%-28s %10s %10s %7s  %s\n", row.label, Seconds(small).c_str(),
                    Seconds(large).c_str(), ratio, target.c_str());
    }
    for (const auto& [n, c] : Corpora()) {
        std::printf("site of %zu terms: %llu bytes (body page %llu)\n", n,
                    static_cast<unsigned long long>(c.siteBytes),
                    static_cast<unsigned long long>(c.pageSizes[2]));
        if (c.growthKb < 0) {
            std::printf("memory at %zu terms: not measured (no /proc/self/clear_refs)\n", n);
            continue;
        }
        const double factor = static_cast<double>(c.growthKb) / static_cast<double>(c.glossaryKb);
        std::printf("memory at %zu terms: glossary %.1f MB, growth while publishing %.1f MB = "
                    "%.2f x glossary (target <= %.0f): %s\n",
                    n, static_cast<double>(c.glossaryKb) / 1024,
                    static_cast<double>(c.growthKb) / 1024, factor, kMaxMemoryFactor,
                    verdict(factor <= kMaxMemoryFactor));
    }
    std::printf("targets: %s\n", allMet ? "all met" : "MISSED (see above)");
    return allMet;
}

} // namespace

} // namespace qm::bench

int main(int argc, char** argv) {
    try {
        for (size_t n : {qm::bench::kSmall, qm::bench::kLarge})
            qm::bench::Prepare(n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    qm::bench::Register();
    return qm::bench::RunBenchmarks(argc, argv, qm::bench::PrintSummary);
}
