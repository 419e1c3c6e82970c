// Timings of the glossary core on generated glossaries of 100,000 and
// 1,000,000 terms, with a summary against the targets at the end.
//
// The heavy operations (filing, save, load, RelateAll) take manual time: each
// iteration prepares its input untimed (fresh terms, a fresh glossary) and
// only the operation itself is measured, not destroying its result. The
// summary gives their median; "faults" counts the page faults per iteration,
// which on some virtual machines cost several microseconds each.
//
// Two glossaries per size: "loaded" comes from the saved file, so its terms
// lie in memory in list order, as after opening a file; "filed" is the
// generator's, filed by Add in random order, as after a large import.
#include "bench/benchmain.h"
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "model/glossaryfile.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace qm::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSmall = 100000;
constexpr size_t kLarge = 1000000;
// A power of two, so the % in the timed loops can compile to a mask instead of a division.
constexpr size_t kSampleCount = 1 << 16; // names and positions cycled through by the look-ups

// "Load" and 100000 give "Load/100000", the name a benchmark is registered under.
std::string Key(std::string_view name, size_t terms) {
    // Samples, Results and PrintSummary find a benchmark by this exact string, so registration and
    // look-up both have to build it here.
    std::string key(name);
    key += '/';
    key += std::to_string(terms);
    return key;
}

ScratchDir& Scratch() {
    // Created on first use and removed at normal exit, when static objects are destroyed; a killed
    // process leaves the folder behind.
    static ScratchDir dir;
    return dir;
}

// What the benchmarks of one size share, made on first use.
struct Corpus {
    std::unique_ptr<TTermList> filed;
    std::unique_ptr<TTermList> loaded;
    std::string bytes;                     // their file
    std::filesystem::path file;            // the same bytes on disk
    std::filesystem::path randomOrderFile; // the same terms, not in bin order
    std::vector<std::string> hits;
    std::vector<std::string> misses;
};

Corpus& CorpusOf(size_t terms) {
    static std::map<size_t, Corpus> cache;
    auto found = cache.find(terms);
    if (found != cache.end())
        return found->second;
    // A std::map does not move its elements, so references handed out earlier stay valid when the
    // other size is added.
    Corpus& c = cache[terms];
    c.filed = GenerateGlossary(terms);
    c.bytes = FileBytes(*c.filed);
    c.loaded = LoadBytes(c.bytes);
    c.file = Scratch().Path() / ("glossary-" + std::to_string(terms) + ".qmd");
    WriteAndSync(c.file, c.bytes);
    c.randomOrderFile = Scratch().Path() / ("random-" + std::to_string(terms) + ".qmd");
    // Uses the default seed, as GenerateGlossary does above, so both files hold the same terms.
    WriteAndSync(c.randomOrderFile, GenerateRandomOrderFile(terms));
    TStringList names;
    c.loaded->GetAllNames(names);
    // Seeding with the size makes the sample repeatable. Names are drawn with replacement, so one
    // can turn up twice.
    SplitMix64 rng(terms);
    for (size_t i = 0; i < kSampleCount; ++i) {
        c.hits.push_back(names[rng.Below(names.size())]);
        // In a generated name the character '~' stands at most in first place, where SymbolName
        // may put it, so a name with one appended is registered nowhere.
        c.misses.push_back(names[rng.Below(names.size())] + "~");
    }
    return c;
}

// --- heavy operations, manual time ---

std::map<std::string, std::vector<double>>& Samples() { // benchmark → seconds of each iteration
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

long MinorFaults() {
    // These are the minor faults of the whole process since its start, so Manual takes the
    // difference around the timed call.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times `timed` once per iteration after an untimed `prepare`; what prepare
// returns is handed to timed and destroyed outside the measurement.
template <typename Prepare, typename Timed>
void Manual(benchmark::State& state, const std::string& key, Prepare prepare, Timed timed) {
    long faults = 0;
    for (auto _ : state) {
        // Lives until the end of the loop body and so is destroyed after the clock has stopped;
        // freeing a million terms would otherwise count towards the operation.
        auto input = prepare();
        const long faultsBefore = MinorFaults();
        const auto start = Clock::now();
        timed(input);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        faults += MinorFaults() - faultsBefore;
        state.SetIterationTime(seconds);
        // Kept besides the time given to the library, because Result computes the median from the
        // single iterations.
        Samples()[key].push_back(seconds);
    }
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// For operations without input: Manual stores prepare's result in a variable, which void does not
// allow.
struct Nothing {};
Nothing None() {
    return {};
}

void AddInRandomOrder(benchmark::State& state, const std::string& key, size_t n) {
    struct Input {
        std::vector<std::unique_ptr<TTerm>> made;
        std::unique_ptr<TTermList> list;
    };
    Manual(
        state, key,
        [n] {
            // The previous iteration's Input is gone, so the terms are made anew, from the same
            // default seed.
            return Input{GenerateTerms(n), std::make_unique<TTermList>()};
        },
        [](Input& in) {
            for (auto& term : in.made)
                in.list->Add(term);
        });
}

void Save(benchmark::State& state, const std::string& key, size_t n) {
    // Fetched before Manual starts, so building the corpus on first use is not timed. The same
    // holds for the operations below.
    Corpus& c = CorpusOf(n);
    Manual(state, key, None,
           [&](Nothing) { SaveGlossaryFile(*c.loaded, Scratch().Path() / "saved.qmd"); });
}

void SaveFiled(benchmark::State& state, const std::string& key, size_t n) {
    Corpus& c = CorpusOf(n);
    Manual(state, key, None,
           [&](Nothing) { SaveGlossaryFile(*c.filed, Scratch().Path() / "saved.qmd"); });
}

void WriteFsync(benchmark::State& state, const std::string& key, size_t n) {
    // The baseline for Save: the same bytes written without the glossary code. PrintSummary
    // divides the one time by the other.
    Corpus& c = CorpusOf(n);
    Manual(state, key, None,
           [&](Nothing) { WriteAndSync(Scratch().Path() / "plain.bin", c.bytes); });
}

void Load(benchmark::State& state, const std::string& key, size_t n) {
    // This process wrote the file earlier, so its pages are normally still in the page cache and
    // the time says little about the disk.
    Corpus& c = CorpusOf(n);
    Manual(
        state, key, [] { return std::make_unique<TTermList>(); },
        [&](std::unique_ptr<TTermList>& list) { LoadGlossaryFile(*list, c.file); });
}

void LoadRandomOrder(benchmark::State& state, const std::string& key, size_t n) {
    Corpus& c = CorpusOf(n);
    Manual(
        state, key, [] { return std::make_unique<TTermList>(); },
        [&](std::unique_ptr<TTermList>& list) { LoadGlossaryFile(*list, c.randomOrderFile); });
}

void ReadBytes(benchmark::State& state, const std::string& key, size_t n) {
    Corpus& c = CorpusOf(n);
    Manual(state, key, None, [&](Nothing) { benchmark::DoNotOptimize(ReadThrough(c.file)); });
}

void RelateAll(benchmark::State& state, const std::string& key, size_t n) {
    // RelateAll works on the glossary itself, so each iteration loads its own from the bytes and
    // the shared corpus stays out of it.
    Corpus& c = CorpusOf(n);
    Manual(
        state, key, [&] { return LoadBytes(c.bytes); },
        [](std::unique_ptr<TTermList>& list) { list->RelateAll(); });
}

void RegisterHeavy(size_t n) {
    struct Heavy {
        const char* name;
        void (*run)(benchmark::State&, const std::string&, size_t);
        bool countsBytes;
        int iterationsAtLarge; // fewer where each iteration's preparation is slow
    };
    // The iteration counts (7 at the small size, 3 or 5 here) are odd, so the median is one real
    // sample and not the mean of two.
    constexpr Heavy heavy[] = {
        {"Add", AddInRandomOrder, false, 3},
        {"Save", Save, true, 5},
        {"SaveFiled", SaveFiled, true, 5},
        {"WriteFsync", WriteFsync, true, 5},
        {"Load", Load, true, 5},
        {"LoadRandom", LoadRandomOrder, true, 5},
        {"ReadBytes", ReadBytes, true, 5},
        {"RelateAll", RelateAll, false, 5},
    };
    for (const Heavy& h : heavy) {
        const std::string key = Key(h.name, n);
        // The lambda captures by value because it runs later, when this function's table and key
        // are gone.
        benchmark::RegisterBenchmark(key.c_str(),
                                     [h, key, n](benchmark::State& state) {
                                         h.run(state, key, n);
                                         // Read after the run, when the corpus already exists and
                                         // CorpusOf just looks it up. The random-order file has
                                         // the same size, so the figure serves for it too.
                                         if (h.countsBytes)
                                             state.SetBytesProcessed(static_cast<int64_t>(
                                                 state.iterations() * CorpusOf(n).bytes.size()));
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n == kSmall ? 7 : h.iterationsAtLarge);
    }
}

// --- look-ups, automatic time, per operation ---

void BM_CollectReferrers(benchmark::State& state, size_t terms) {
    Corpus& c = CorpusOf(terms);
    TTerm probe; // like the editor's fresh term for an unregistered name
    size_t i = 0;
    for (auto _ : state) {
        probe.Name = c.hits[i++ % kSampleCount];
        probe.Related.clear();
        probe.CollectReferrers(*c.loaded);
        benchmark::DoNotOptimize(probe.Related.data());
    }
}

template <bool Hit, bool Anywhere> void BM_Find(benchmark::State& state, size_t terms) {
    Corpus& c = CorpusOf(terms);
    const auto& names = Hit ? c.hits : c.misses;
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const std::string& name = names[i++ % kSampleCount];
        TTerm* t = Anywhere ? c.loaded->FindAnywhere(name) : c.loaded->FindByName(name);
        found += t != nullptr;
        benchmark::DoNotOptimize(t);
    }
    // Checked after the timed loop. A registered name has to be found by FindAnywhere; a
    // FindByName that misses one raises no error. CollectingReporter leaves a failed run out of
    // Results.
    if (Hit && Anywhere && found != i)
        state.SkipWithError("FindAnywhere missed a registered name");
    if (!Hit && found != 0)
        state.SkipWithError("found an unregistered name");
}

struct OneBin {
    std::unique_ptr<TTermList> glossary;
    // Points into glossary, which also owns the terms below. Moving a OneBin keeps both valid, as
    // the list itself stays where it is on the heap.
    const TTermListBin* bin = nullptr;
    std::vector<int> positions;
    std::vector<const TTerm*> terms;
};

OneBin& SingleBin() {
    static OneBin one = [] {
        OneBin b;
        b.glossary = GenerateSingleBinGlossary(kSmall);
        b.bin = &b.glossary->Bin(kSingleBinCategory);
        SplitMix64 rng(7);
        for (size_t i = 0; i < kSampleCount; ++i) {
            b.positions.push_back(
                static_cast<int>(rng.Below(static_cast<uint64_t>(b.bin->Count()))));
            // Entry j is the term at positions[j], so BM_BinAt and BM_BinIndexOf visit the same
            // places of the bin, one from position to term and the other back.
            b.terms.push_back(b.bin->At(b.positions.back()));
        }
        return b;
    }();
    return one;
}

void BM_BinAt(benchmark::State& state) {
    OneBin& b = SingleBin();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.bin->At(b.positions[i++ % kSampleCount]));
    state.counters["count"] = b.bin->Count();
}

void BM_BinIndexOf(benchmark::State& state) {
    OneBin& b = SingleBin();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.bin->IndexOf(b.terms[i++ % kSampleCount]));
    state.counters["count"] = b.bin->Count();
}

void Register() {
    for (size_t n : {kSmall, kLarge}) {
        RegisterHeavy(n);
        benchmark::RegisterBenchmark(Key("CollectReferrers", n).c_str(), BM_CollectReferrers, n)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Key("FindByName/hit", n).c_str(), BM_Find<true, false>, n);
        benchmark::RegisterBenchmark(Key("FindByName/miss", n).c_str(), BM_Find<false, false>, n);
        benchmark::RegisterBenchmark(Key("FindAnywhere/hit", n).c_str(), BM_Find<true, true>, n);
    }
    // The number is written out, so it must agree with kSmall, which sets the size of the bin.
    // PrintSummary looks for the same two strings.
    benchmark::RegisterBenchmark("Bin/At/100000", BM_BinAt);
    benchmark::RegisterBenchmark("Bin/IndexOf/100000", BM_BinIndexOf);
}

// --- summary ---

std::map<std::string, double>& Results() { // benchmark → seconds per iteration
    static std::map<std::string, double> results;
    return results;
}

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Also leaves out the aggregate rows that repetitions add, so that a mean or deviation
            // does not overwrite a measured time.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // function_name lacks suffixes such as the iteration count and so equals what Key
            // builds. The time comes in the run's own unit: 250 ms divided by 1,000 is stored as
            // 0.25 s.
            Results()[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The median of the iterations where there are samples, else the mean.
std::optional<double> Result(const std::string& key) {
    auto samples = Samples().find(key);
    if (samples != Samples().end() && !samples->second.empty()) {
        // Sorts a copy, leaving the recorded order alone. Seven samples give v[3]; four would give
        // the mean of v[1] and v[2].
        std::vector<double> v = samples->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    auto it = Results().find(key);
    if (it == Results().end())
        return std::nullopt;
    return it->second;
}

std::string Human(double seconds) {
    // Takes the largest unit in which the value is at least 1, so 0.0421 gives "42.1 ms"; below a
    // microsecond it shows whole nanoseconds.
    char buf[32];
    if (seconds >= 1)
        std::snprintf(buf, sizeof buf, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.1f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
        std::snprintf(buf, sizeof buf, "%.2f us", seconds * 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.0f ns", seconds * 1e9);
    return buf;
}

// A line of the summary.
struct Row {
    const char* label;
    const char* name;
    double limit; // seconds at 1,000,000 terms; 0 for no target
};

constexpr double kMaxRatio = 12;

// Prints the row's line, if measured; returns false when its target was missed.
bool PrintRow(const Row& row) {
    auto small = Result(Key(row.name, kSmall));
    auto large = Result(Key(row.name, kLarge));
    if (!small && !large)
        return true;
    char ratio[16] = "-";
    if (small && large)
        std::snprintf(ratio, sizeof ratio, "%.2f", *large / *small);
    std::string verdict;
    bool met = true;
    if (row.limit > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "<= %.0f s, ratio <= %.0f: ", row.limit, kMaxRatio);
        verdict = buf;
        if (!large) {
            verdict += "not measured";
        } else {
            met = *large <= row.limit && (!small || *large / *small <= kMaxRatio);
            verdict += met ? "met" : "MISSED";
        }
    }
    std::printf("%-20s %12s %12s %7s  %s\n", row.label, small ? Human(*small).c_str() : "-",
                large ? Human(*large).c_str() : "-", ratio, verdict.c_str());
    return met;
}

// Save and load against the plain write and read, at each size.
void PrintAgainstPlain() {
    for (size_t n : {kSmall, kLarge}) {
        auto save = Result(Key("Save", n));
        auto write = Result(Key("WriteFsync", n));
        auto load = Result(Key("Load", n));
        auto read = Result(Key("ReadBytes", n));
        if (save && write)
            std::printf("Save / write+fsync at %zu terms: %.2f\n", n, *save / *write);
        if (load && read)
            std::printf("Load / read bytes at %zu terms: %.1f\n", n, *load / *read);
    }
}

// A file in another order loads within 1.5 times a saved one, and grows as
// gently; returns false when missed.
bool PrintRandomOrder() {
    constexpr double kMaxRandomOrder = 1.5;
    auto random = Result(Key("LoadRandom", kLarge));
    auto saved = Result(Key("Load", kLarge));
    auto randomSmall = Result(Key("LoadRandom", kSmall));
    if (!random || !saved)
        return true;
    const bool met = *random <= kMaxRandomOrder * *saved &&
                     (!randomSmall || *random / *randomSmall <= kMaxRatio);
    std::printf("Load random order / saved order at %zu terms: %.2f (target <= %.1f, ratio "
                "<= %.0f): %s\n",
                kLarge, *random / *saved, kMaxRandomOrder, kMaxRatio, met ? "met" : "MISSED");
    return met;
}

// Prints one line per operation; returns false when a target was missed.
bool PrintSummary() {
    const Row rows[] = {
        {"Add, random order", "Add", 0},
        {"SaveGlossaryFile", "Save", 1.0},
        {"  filed glossary", "SaveFiled", 1.0},
        {"  write+fsync", "WriteFsync", 0},
        {"LoadGlossaryFile", "Load", 1.0},
        {"  random order", "LoadRandom", 0},
        {"  read bytes", "ReadBytes", 0},
        {"RelateAll", "RelateAll", 2.0},
        {"CollectReferrers", "CollectReferrers", 0},
        {"FindByName, hit", "FindByName/hit", 0},
        {"FindByName, miss", "FindByName/miss", 0},
        {"FindAnywhere, hit", "FindAnywhere/hit", 0},
    };
    bool allMet = true;
    std::printf("\nSummary (median of the iterations for the heavy operations, mean per call for "
                "the rest)\n");
    std::printf("%-20s %12s %12s %7s  %s\n", "operation", "100,000", "1,000,000", "ratio",
                "target at 1,000,000");
    for (const Row& row : rows)
        allMet = PrintRow(row) && allMet;
    PrintAgainstPlain();
    allMet = PrintRandomOrder() && allMet;
    for (const char* name : {"Bin/At/100000", "Bin/IndexOf/100000"})
        if (auto t = Result(name))
            std::printf("%s (one bin of 100,000 terms): %s\n", name, Human(*t).c_str());
    for (size_t n : {kSmall, kLarge})
        if (Samples().count(Key("Load", n)))
            std::printf("file of %zu terms: %zu bytes\n", n, CorpusOf(n).bytes.size());
    std::printf("targets: %s\n", allMet ? "all met" : "MISSED (see above)");
    return allMet;
}

} // namespace

} // namespace qm::bench

int main(int argc, char** argv) {
    qm::bench::Register();
    qm::bench::CollectingReporter reporter;
    return qm::bench::RunBenchmarks(argc, argv, qm::bench::PrintSummary, &reporter);
}
