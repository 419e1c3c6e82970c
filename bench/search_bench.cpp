// The search on generated glossaries of 100,000 and 1,000,000 terms, loaded
// from their file as after opening it: building the index beside the
// glossary (time, and its size against the file's), name and reading prefix
// queries, and queries against every field; then `quillmere-cli find` as a
// whole process against `quillmere-cli check` on the same file. A summary
// against the targets at the end; exits 3 when one is missed.
#include "bench/benchmain.h"
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "model/glossaryfile.h"
#include "model/searchindex.h"
#include "model/sjis.h"
#include "model/termlist.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// posix_spawn takes the child's environment as an argument, and POSIX leaves it to the program to
// declare this variable.
extern char** environ;

namespace qm::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSmall = 100000;
constexpr size_t kLarge = 1000000;
constexpr size_t kWindowLimit = 200; // what a result list shows at first

// The members stand in the order they are made. Destruction runs the other way, so the index goes
// before the glossary it was built from.
struct Corpus {
    std::string bytes; // the file
    std::unique_ptr<TTermList> loaded;
    std::unique_ptr<SearchIndex> index;
};

// Makes the corpus for a size at the first request and keeps it until the process ends. A std::map
// never moves its entries, so a reference to the small corpus stays good when the large one is
// added. The benchmarks call this before their loops, which keeps the making out of the measured
// time.
Corpus& CorpusOf(size_t terms) {
    static std::map<size_t, Corpus> cache;
    if (auto found = cache.find(terms); found != cache.end())
        return found->second;
    Corpus& c = cache[terms];
    c.bytes = FileBytes(*GenerateGlossary(terms));
    c.loaded = LoadBytes(c.bytes);
    c.index = std::make_unique<SearchIndex>(*c.loaded);
    return c;
}

// User and system time of the whole process, summed over its threads. Two threads busy for 10 ms
// each add 20 ms here while the wall clock moves by about 10.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds per iteration under the keys that Key makes. BuildIndex and Query append to it, and
// PrintSummary takes its medians from it after the run.
std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// Takes a copy, so sorting leaves the caller's samples in their order. An even count gives the
// mean of the middle pair: 1, 2, 3, 4 gives 2.5. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Key(const std::string& name, size_t terms) {
    return name + "/" + std::to_string(terms);
}

void BuildIndex(benchmark::State& state, size_t terms) {
    Corpus& c = CorpusOf(terms);
    for (auto _ : state) {
        const auto start = Clock::now();
        auto index = std::make_unique<SearchIndex>(*c.loaded);
        // The clock is read while the new index is still alive, so freeing it at the end of the
        // iteration is not counted.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Samples()[Key("BuildIndex", terms)].push_back(seconds);
        state.counters["bytes"] = static_cast<double>(index->MemoryBytes());
        state.counters["x file"] =
            static_cast<double>(index->MemoryBytes()) / static_cast<double>(c.bytes.size());
    }
}

struct QueryCase {
    const char* name;
    const char* query; // UTF-8
    bool prefixes;     // name and reading prefixes only, else every field
    unsigned fields;
};

constexpr unsigned kNameReading = FieldBit(SearchField::Name) | FieldBit(SearchField::Reading);

// The names do more than label the output: PrintSummary gives those that begin with "Prefix/" the
// 20 ms limit and the others 150 ms.
const QueryCase kQueries[] = {
    {"Prefix/kana", "さく", true, kNameReading},
    {"Prefix/katakana", "データ", true, kNameReading},
    {"Prefix/latin", "Ap", true, kNameReading},
    {"Prefix/romaji", "saku", true, kNameReading},
    {"Prefix/miss", "ゑゑ", true, kNameReading},
    {"NameReading/kana", "さく", false, kNameReading},
    {"NameReading/romaji", "saku", false, kNameReading},
    {"All/kana", "さく", false, kAllSearchFields},
    {"All/kanji", "漢", false, kAllSearchFields},
    {"All/latin", "ap", false, kAllSearchFields},
    {"All/romaji", "sakura", false, kAllSearchFields},
    {"All/miss", "ゑゑ", false, kAllSearchFields},
    // A word-end ー typed: every match is asked again with the ー kept.
    {"All/long-vowel", "ター", false, kAllSearchFields},
    {"All/one-kana", "の", false, kAllSearchFields},  // the first keystroke: nearly
    {"All/one-letter", "a", false, kAllSearchFields}, // every explanation holds it
};

void Query(benchmark::State& state, size_t terms, const QueryCase& qc) {
    Corpus& c = CorpusOf(terms);
    // Dereferenced unchecked, so a query added to kQueries has to be one that FromUtf8 accepts. It
    // is parsed once, outside the measured time.
    const SearchQuery query = *SearchQuery::FromUtf8(qc.query);
    SearchOptions options;
    options.fields = qc.fields;
    options.prefixesOnly = qc.prefixes;
    options.limit = kWindowLimit;
    size_t total = 0;
    // Seconds over all iterations, turned into milliseconds per query at the end: 0.042 s over 21
    // iterations shows as 2 ms.
    double cpu = 0;
    for (auto _ : state) {
        // Read before the wall clock starts, and read again after it stops, so the getrusage calls
        // stay out of the reported time.
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = Clock::now();
        const SearchResult result = c.index->Search(query, options);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuBefore;
        state.SetIterationTime(seconds);
        Samples()[Key(qc.name, terms)].push_back(seconds);
        total = result.total;
    }
    state.counters["matches"] = static_cast<double>(total);
    // The work of all threads: what the query costs on a machine with cores to spare.
    state.counters["cpu ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
}

// --- find against check, whole processes ---

double RunSeconds(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which is this function's own copy and outlives
    // the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child goes to /dev/null, so the speed of a terminal or pipe does not
    // enter the figure. Standard error is left as it is.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Runs from before the spawn until the child has been waited for, so process start, loading
    // the file and exit all count.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    // Death by a signal and a non-zero exit status both give -1, which cannot be mistaken for a
    // time.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Processes {
    double check = 0, find = 0, findJson = 0;
};

Processes CompareProcesses(size_t terms, int runs) {
    ScratchDir dir;
    const auto file = dir.Path() / "glossary.qmd";
    WriteAndSync(file, CorpusOf(terms).bytes);
    std::vector<double> check, find, json;
    // The three commands take turns within each round, so a slow spell of the machine falls on all
    // of them and not on one median.
    for (int i = 0; i < runs; ++i) {
        check.push_back(RunSeconds({QM_CLI_PATH, "check", file.string()}));
        find.push_back(RunSeconds({QM_CLI_PATH, "find", file.string(), "さく"}));
        json.push_back(RunSeconds({QM_CLI_PATH, "find", file.string(), "sakura", "--json"}));
    }
    return {Median(check), Median(find), Median(json)};
}

// --- summary ---

bool PrintSummary() {
    bool met = true;
    // Gives the word to print and also records a miss in met, which decides the last line and the
    // return value.
    auto verdict = [&](bool ok) {
        met = met && ok;
        return ok ? "met" : "MISSED";
    };
    std::printf("\nSummary (medians)\n%-22s %12s %12s  %s\n", "operation", "100,000", "1,000,000",
                "target at 1,000,000");
    auto row = [&](const std::string& name, double limit) {
        const auto small = Samples().find(Key(name, kSmall));
        const auto large = Samples().find(Key(name, kLarge));
        // A run that left out the large size has nothing to hold against the target, so the row is
        // dropped. If only the small size is absent, its column shows 0.00.
        if (large == Samples().end())
            return;
        const double l = Median(large->second);
        char buf[160];
        std::snprintf(buf, sizeof buf, "%-22s %9.2f ms %9.2f ms  ", name.c_str(),
                      small == Samples().end() ? 0.0 : Median(small->second) * 1e3, l * 1e3);
        std::printf("%s<= %.0f ms: %s\n", buf, limit * 1e3, verdict(l <= limit));
    };
    // Limits are in seconds and are printed as milliseconds: 0.5 appears as 500 ms.
    row("BuildIndex", 0.5);
    for (const QueryCase& q : kQueries)
        row(q.name, std::string(q.name).starts_with("Prefix/") ? 0.020 : 0.150);
    // Builds the large corpus here if no benchmark of that size has run.
    Corpus& c = CorpusOf(kLarge);
    const double ratio =
        static_cast<double>(c.index->MemoryBytes()) / static_cast<double>(c.bytes.size());
    std::printf("index beside the glossary: %zu bytes = %.2f x the file (%zu bytes): <= 1 x: %s\n",
                c.index->MemoryBytes(), ratio, c.bytes.size(), verdict(ratio <= 1));
    const Processes p = CompareProcesses(kLarge, 5);
    std::printf(
        "processes at 1,000,000 (median of 5): check %.2f s, find %.2f s (%.2f x), "
        "find --json, romanised %.2f s (%.2f x): <= 2 x: %s\n",
        p.check, p.find, p.find / p.check, p.findJson, p.findJson / p.check,
        verdict(p.check > 0 && p.find > 0 && p.find <= 2 * p.check && p.findJson <= 2 * p.check));
    // Comes last because met is final only once every verdict above has been asked for.
    std::printf("targets: %s\n", met ? "all met" : "MISSED (see above)");
    return met;
}

// Uses the same Key strings as the samples. The iteration counts are odd, so the median of one
// pass is a time that was really measured.
void Register() {
    for (size_t n : {kSmall, kLarge}) {
        benchmark::RegisterBenchmark(Key("BuildIndex", n).c_str(), BuildIndex, n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n == kSmall ? 9 : 5);
        for (const QueryCase& q : kQueries)
            benchmark::RegisterBenchmark(Key(q.name, n).c_str(), Query, n, q)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(n == kSmall ? 21 : 11);
    }
}

} // namespace

} // namespace qm::bench

// The benchmarks must be registered before RunBenchmarks starts. The summary is handed over as a
// function because it needs the samples of the finished run.
int main(int argc, char** argv) {
    qm::bench::Register();
    return qm::bench::RunBenchmarks(argc, argv, qm::bench::PrintSummary);
}
