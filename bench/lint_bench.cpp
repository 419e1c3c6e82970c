// The link report on generated glossaries of 100,000 and 1,000,000 terms,
// loaded from their file as after opening it: the whole report in memory, and
// the report without the explanations (no mentions, no markup); then
// `quillmere-cli lint` as a whole process, as text and as JSON Lines, against
// `quillmere-cli check` on the same file. A summary against the target at the
// end; exits 3 when it is missed.
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "model/linkreport.h"
#include "model/termlist.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program. RunSeconds hands it to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace qm::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSmall = 100000;
constexpr size_t kLarge = 1000000;

// The bytes are kept beside the loaded glossary because CompareProcesses writes them to a file for
// the command line tool.
struct Corpus {
    std::string bytes; // the file
    std::unique_ptr<TTermList> loaded;
};

// Built on first use and kept until exit. References into a std::map stay valid when another size
// is added, so callers may hold on to theirs.
Corpus& CorpusOf(size_t terms) {
    static std::map<size_t, Corpus> cache;
    if (auto found = cache.find(terms); found != cache.end())
        return found->second;
    Corpus& c = cache[terms];
    c.bytes = FileBytes(*GenerateGlossary(terms));
    c.loaded = LoadBytes(c.bytes);
    return c;
}

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// The last full report for each size, with its findings emptied, kept for the counts per kind in
// the summary.
std::map<size_t, LinkReport>& Counts() {
    static std::map<size_t, LinkReport> counts;
    return counts;
}

// Takes a copy, since it sorts. The list must not be empty: with no values the index of the lower
// middle one would wrap around.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Key(const std::string& name, size_t terms) {
    return name + "/" + std::to_string(terms);
}

void Report(benchmark::State& state, size_t terms, const char* name, unsigned kinds) {
    // Fetched before the loop, so generating and loading the glossary stays out of the timings.
    Corpus& c = CorpusOf(terms);
    LinkReportOptions options;
    options.kinds = kinds;
    for (auto _ : state) {
        const auto start = Clock::now();
        LinkReport report = MakeLinkReport(*c.loaded, options);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Samples()[Key(name, terms)].push_back(seconds);
        state.counters["findings"] = static_cast<double>(report.findings.size());
        // The findings are dropped after they have been counted and before the report is stored,
        // so Counts does not hold a whole list of them.
        report.findings = {};
        // A report of fewer kinds shares the same entry and would overwrite the full counts.
        if (kinds == kAllLinkKinds)
            Counts()[terms] = std::move(report);
    }
}

// --- lint against check, whole processes ---

double RunSeconds(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // null pointer added at the end is how posix_spawn finds the end of the list.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 alone is redirected, so error messages of the child still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Started before the spawn, so the time includes starting the process as well as its work.
    // Failures return -1, which no real time can be.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // lint says 3 when it finds a problem, which the generated glossary has.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Medians in seconds. A value of -1 means that most runs failed: among five, two failures sort to
// the front and leave a real time in the middle, three do not.
struct Processes {
    double check = 0, lint = 0, lintJson = 0, lintLinks = 0;
};

Processes CompareProcesses(size_t terms, int runs) {
    ScratchDir dir;
    const auto file = dir.Path() / "glossary.qmd";
    WriteAndSync(file, CorpusOf(terms).bytes);
    std::vector<double> check, lint, json, links;
    // Each round runs all four commands in turn, so a slow spell of the machine falls on all of
    // them and not on one. At least one round is needed for Median.
    for (int i = 0; i < runs; ++i) {
        check.push_back(RunSeconds({QM_CLI_PATH, "check", file.string()}));
        lint.push_back(RunSeconds({QM_CLI_PATH, "lint", file.string()}));
        json.push_back(RunSeconds({QM_CLI_PATH, "lint", file.string(), "--json"}));
        links.push_back(
            RunSeconds({QM_CLI_PATH, "lint", file.string(), "--kind", "dangling", "--kind",
                        "near-miss", "--kind", "self", "--kind", "duplicate"}));
    }
    // The order must follow the fields of Processes, which are filled by position.
    return {Median(check), Median(lint), Median(json), Median(links)};
}

// --- summary ---

bool PrintSummary() {
    bool met = true;
    std::printf("\nSummary (medians)\n%-22s %12s %12s\n", "operation", "100,000", "1,000,000");
    for (const char* name : {"Report", "ReportWithoutTexts"}) {
        const auto small = Samples().find(Key(name, kSmall));
        const auto large = Samples().find(Key(name, kLarge));
        // Without samples at the large size the row is left out; without them at the small size it
        // shows 0.00 ms.
        if (large == Samples().end())
            continue;
        std::printf("%-22s %9.2f ms %9.2f ms\n", name,
                    small == Samples().end() ? 0.0 : Median(small->second) * 1e3,
                    Median(large->second) * 1e3);
    }
    for (const auto& [terms, report] : Counts()) {
        std::printf("findings at %zu:", terms);
        for (size_t k = 0; k < kLinkFindingKindCount; ++k)
            std::printf(" %s %zu",
                        std::string(LinkFindingKindName(static_cast<LinkFindingKind>(k))).c_str(),
                        report.counts[k]);
        std::printf("\n");
    }
    // Runs whatever the benchmark filter was, building the large glossary if no benchmark has done
    // so. The message below spells out the size and the number of runs.
    const Processes p = CompareProcesses(kLarge, 5);
    // The tests against zero matter: a failed lint at -1 would otherwise pass as fast enough. With
    // check at 1.2 s, both lint forms may take up to 2.4 s; the time for the links alone is
    // printed but not judged.
    const bool ok = p.check > 0 && p.lint > 0 && p.lintJson > 0 && p.lint <= 2 * p.check &&
                    p.lintJson <= 2 * p.check;
    met = met && ok;
    std::printf("processes at 1,000,000 (median of 5): check %.2f s, lint %.2f s (%.2f x), "
                "lint --json %.2f s (%.2f x), lint of the links only %.2f s (%.2f x): "
                "<= 2 x: %s\n",
                p.check, p.lint, p.lint / p.check, p.lintJson, p.lintJson / p.check, p.lintLinks,
                p.lintLinks / p.check, ok ? "met" : "MISSED");
    std::printf("targets: %s\n", met ? "all met" : "MISSED (see above)");
    return met;
}

void Register() {
    // Clears two bits from the full mask, so this variant differs from kAllLinkKinds and leaves
    // Counts alone.
    constexpr unsigned kWithoutTexts = kAllLinkKinds & ~LinkKindBit(LinkFindingKind::Markup) &
                                       ~LinkKindBit(LinkFindingKind::UnlinkedMention);
    for (size_t n : {kSmall, kLarge}) {
        // The arguments after the function are passed on to Report behind the state. The name
        // given there must match the one in Key, or PrintSummary will not find the samples.
        benchmark::RegisterBenchmark(Key("Report", n).c_str(), Report, n, "Report", kAllLinkKinds)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n == kSmall ? 9 : 5);
        benchmark::RegisterBenchmark(Key("ReportWithoutTexts", n).c_str(), Report, n,
                                     "ReportWithoutTexts", kWithoutTexts)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n == kSmall ? 9 : 5);
    }
}

} // namespace

} // namespace qm::bench

int main(int argc, char** argv) {
    qm::bench::Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The process comparison happens in here, after the benchmarks have finished, so the two do
    // not compete for the machine.
    return qm::bench::PrintSummary() ? 0 : 3;
}
