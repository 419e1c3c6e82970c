// The link report on generated glossaries of 100,000 and 1,000,000 terms,
// loaded from their file as after opening it: the whole report in memory, and
// the report without the explanations (no mentions, no markup); then
// `quillmere-cli lint` as a whole process, as text and as JSON Lines, against
// `quillmere-cli check` on the same file. Then two glossaries that grew too
// fast before: 4,000 terms that each list all the others (one-way links,
// 16 million links), and one explanation of 196 MB (the mentions' memory). A
// summary against the targets at the end; exits 3 when one is missed.
#include "bench/benchmain.h"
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
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

struct Run {
    double seconds = -1;
    uint64_t peakRss = 0; // bytes
};

Run RunProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    // lint says 3 when it finds a problem, which the generated glossary has.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
        return {};
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            static_cast<uint64_t>(usage.ru_maxrss) * 1024};
}

double RunSeconds(std::vector<std::string> args) {
    return RunProcess(std::move(args)).seconds;
}

// --- glossaries that grew too fast ---

// `terms` terms, each listing all the others.
std::string AllListAllBytes(size_t terms) {
    TTermList g;
    std::vector<std::string> names;
    for (size_t i = 0; i < terms; ++i)
        names.push_back("term" + std::to_string(i));
    for (size_t i = 0; i < terms; ++i) {
        std::string related;
        for (size_t j = 0; j < terms; ++j)
            if (j != i)
                related.append(names[j]).append("\r\n");
        auto term = std::make_unique<TTerm>(names[i], "", "", "", std::move(related));
        g.Add(term);
    }
    return FileBytes(g);
}

// 1,000 terms and one explanation of about `bytes` bytes that mentions some.
std::string LongExplanationBytes(size_t bytes) {
    TTermList g;
    for (size_t i = 0; i < 1000; ++i) {
        auto term = std::make_unique<TTerm>("name" + std::to_string(i), "");
        g.Add(term);
    }
    const std::string sentence = "see name17 and name923, or in HTML the <b>name5</b>; ";
    std::string text;
    text.reserve(bytes + sentence.size());
    while (text.size() < bytes)
        text += sentence;
    auto term = std::make_unique<TTerm>("long", "", "", std::move(text));
    g.Add(term);
    return FileBytes(g);
}

struct Growth {
    double oneWaySeconds = -1;
    uint64_t mentionRss = 0, explanationBytes = 0, checkRss = 0;
};

// Writes what make() gives to path in a process of its own, so that this one
// does not grow: a child's peak RSS counts its parent's at the start.
template <typename Make> void WriteApart(const std::filesystem::path& path, Make make) {
    const pid_t pid = fork();
    if (pid == 0) {
        WriteAndSync(path, make());
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

Growth MeasureGrowth() {
    Growth out;
    ScratchDir dir;
    const auto mutual = dir.Path() / "mutual.qmd";
    WriteApart(mutual, [] { return AllListAllBytes(4000); });
    std::vector<double> oneWay;
    for (int i = 0; i < 3; ++i)
        oneWay.push_back(RunSeconds({QM_CLI_PATH, "lint", mutual.string(), "--kind", "one-way"}));
    out.oneWaySeconds = Median(oneWay);
    const auto longText = dir.Path() / "long.qmd";
    out.explanationBytes = 196u << 20;
    WriteApart(longText, [&] { return LongExplanationBytes(out.explanationBytes); });
    out.mentionRss =
        RunProcess({QM_CLI_PATH, "lint", longText.string(), "--kind", "unlinked-mention"}).peakRss;
    out.checkRss = RunProcess({QM_CLI_PATH, "check", longText.string()}).peakRss;
    return out;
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

// Measured before the benchmarks load their glossaries (see WriteApart).
Growth& Grown() {
    static Growth grown = MeasureGrowth();
    return grown;
}

bool GrowthSummary();

bool PrintSummary() {
    bool met = true;
    std::printf("\nSummary (medians)\n%-22s %12s %12s\n", "operation", "100,000", "1,000,000");
    for (const char* name : {"Report", "ReportWithoutTexts"}) {
        const auto small = Samples().find(Key(name, kSmall));
        const auto large = Samples().find(Key(name, kLarge));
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
    const Processes p = CompareProcesses(kLarge, 5);
    const bool ok = p.check > 0 && p.lint > 0 && p.lintJson > 0 && p.lint <= 2 * p.check &&
                    p.lintJson <= 2 * p.check;
    met = met && ok;
    std::printf("processes at 1,000,000 (median of 5): check %.2f s, lint %.2f s (%.2f x), "
                "lint --json %.2f s (%.2f x), lint of the links only %.2f s (%.2f x): "
                "<= 2 x: %s\n",
                p.check, p.lint, p.lint / p.check, p.lintJson, p.lintJson / p.check, p.lintLinks,
                p.lintLinks / p.check, ok ? "met" : "MISSED");
    met = GrowthSummary() && met;
    std::printf("targets: %s\n", met ? "all met" : "MISSED (see above)");
    return met;
}

bool GrowthSummary() {
    const Growth& g = Grown();
    const bool oneWayOk = g.oneWaySeconds > 0 && g.oneWaySeconds <= 2;
    const bool memoryOk = g.mentionRss > 0 && g.mentionRss < 3 * g.explanationBytes;
    std::printf("4,000 terms listing all the others: lint --kind one-way %.2f s (median of 3): "
                "<= 2 s: %s\n",
                g.oneWaySeconds, oneWayOk ? "met" : "MISSED");
    std::printf("an explanation of %.0f MB: lint --kind unlinked-mention peak RSS %.0f MB "
                "(%.2f x; check %.0f MB): < 3 x: %s\n",
                static_cast<double>(g.explanationBytes) / 1e6,
                static_cast<double>(g.mentionRss) / 1e6,
                static_cast<double>(g.mentionRss) / static_cast<double>(g.explanationBytes),
                static_cast<double>(g.checkRss) / 1e6, memoryOk ? "met" : "MISSED");
    return oneWayOk && memoryOk;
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
    // --growth: only the glossaries that grew too fast, in a few seconds.
    if (argc == 2 && std::string_view(argv[1]) == "--growth")
        return qm::bench::GrowthSummary() ? 0 : 3;
    // --write FILE: the glossary of 1,000,000 terms, to time another build's
    // lint and check on beside this one's.
    if (argc == 3 && std::string_view(argv[1]) == "--write") {
        qm::bench::WriteAndSync(argv[2], qm::bench::CorpusOf(qm::bench::kLarge).bytes);
        return 0;
    }
    qm::bench::Grown();
    qm::bench::Register();
    return qm::bench::RunBenchmarks(argc, argv, qm::bench::PrintSummary);
}
