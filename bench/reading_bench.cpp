// Reading suggestions on the benchmark glossary. Plain timings, one process:
//   qm_bench_reading [TERMS] [--dictionary DIR]
// 1. opening the dictionary; 2. building TGlossaryReadings of the glossary;
// 3. suggestions for every name on all cores, without and with the glossary
//    (then each name with 一覧 appended, so that the glossary rule matches a
//    term inside it and MeCab reads the rest); 4. single suggestions one after
//    another, as the editor makes them per keystroke, with a copy of the
//    glossary's readings and with the live glossary: the first after opening,
//    then the median, 99th percentile and maximum.
// 5. one name of 1,000 to 100,000 characters of each kind (Latin letters,
//    kanji, kana, katakana and digits after a kanji, numbers with counters, a mix): the time per
//    character should not grow with the length.
// Exits 3 when suggestions for 1,000,000 names take more than 10 s, or when a
// name of 100,000 characters takes more than 20 times as long per character
// as one of 1,000.
#include "bench/benchutil.h"
#include "bench/generate.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "reading/suggester.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTargetSeconds = 10;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Suggestions for every name on `threads` threads; returns seconds and counts.
struct BulkResult {
    double seconds = 0;
    size_t complete = 0, partial = 0, none = 0;
};

BulkResult SuggestAll(const qm::reading::TReadingSuggester& suggester,
                      const std::vector<std::string>& names,
                      const qm::reading::TGlossaryReadings* known, unsigned threads) {
    std::atomic<size_t> next{0}, complete{0}, partial{0}, none{0};
    constexpr size_t kChunk = 256;
    const auto start = Clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            size_t c = 0, p = 0, n = 0;
            for (size_t from; (from = next.fetch_add(kChunk)) < names.size();) {
                const size_t to = std::min(names.size(), from + kChunk);
                for (size_t i = from; i < to; ++i) {
                    const auto s = suggester.Suggest(names[i], known);
                    (s.Complete() ? c : s.Partial() ? p : n)++;
                }
            }
            complete += c;
            partial += p;
            none += n;
        });
    }
    for (auto& t : pool)
        t.join();
    return {Since(start), complete, partial, none};
}

void PrintBulk(const char* what, size_t count, unsigned threads, const BulkResult& r) {
    std::printf("%-44s %zu names, %u threads: %.2f s (%.1f us per name per thread); "
                "complete %zu, partial %zu, none %zu\n",
                what, count, threads, r.seconds,
                r.seconds * 1e6 * threads / static_cast<double>(count), r.complete, r.partial,
                r.none);
}

// A name of about `chars` characters of one kind, CP932.
std::string LongName(const char* kind, size_t chars) {
    const std::string k = kind;
    std::vector<std::string> pieces;
    if (k == "latin")
        pieces = {"a"};
    else if (k == "kanji")
        pieces = {qm::Sjis("漢字")};
    else if (k == "kana")
        pieces = {qm::Sjis("かな")};
    else if (k == "katakana")
        pieces = {qm::Sjis("ア")};
    else if (k == "digits")
        pieces = {"5"};
    else if (k == "counters")
        pieces = {qm::Sjis("1本"), qm::Sjis("3杯"), qm::Sjis("二十日")};
    else
        pieces = {qm::Sjis("文字化け"), "Web",
                  qm::Sjis("2.0"),      qm::Sjis("一覧"),
                  qm::Sjis("爽々"),     qm::Sjis("寫"),
                  qm::Sjis("ｶﾅ"),       qm::Sjis("・"),
                  qm::Sjis("短気"),     "x"};
    // After a kanji, so that a run of one kind goes to the analyser too.
    std::string name = k == "katakana" || k == "digits" ? qm::Sjis("漢字") : "";
    qm::bench::SplitMix64 rng(11);
    size_t n = 0;
    while (n < chars) {
        const std::string& p = pieces[rng.Below(pieces.size())];
        name += p;
        for (size_t i = 0; i < p.size(); i += qm::CharLength(p, i))
            ++n;
    }
    return name;
}

// Seconds for one suggestion of each long name; true while every kind stays linear.
bool LongNames(const qm::reading::TReadingSuggester& suggester) {
    bool linear = true;
    for (const char* kind : {"latin", "kanji", "kana", "katakana", "digits", "counters", "mix"}) {
        double perCharAt1000 = 0;
        for (size_t chars : {1000u, 10000u, 100000u}) {
            const std::string name = LongName(kind, chars);
            const auto t0 = Clock::now();
            const auto s = suggester.Suggest(name);
            const double seconds = Since(t0);
            const double perChar = seconds / static_cast<double>(chars);
            if (chars == 1000)
                perCharAt1000 = perChar;
            else if (chars == 100000 && perChar > 20 * perCharAt1000)
                linear = false;
            std::printf("long name, %-8s %6zu characters: %8.2f ms (%.2f us per character)%s\n",
                        kind, chars, seconds * 1e3, perChar * 1e6,
                        s.Complete()  ? ""
                        : s.Partial() ? ", partial"
                                      : ", none");
        }
    }
    return linear;
}

} // namespace

int main(int argc, char** argv) {
    size_t terms = 1000000;
    std::filesystem::path dictionary = qm::reading::DefaultDictionary();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dictionary" && i + 1 < argc)
            dictionary = argv[++i];
        else
            terms = std::strtoull(argv[i], nullptr, 10);
    }
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());

    auto start = Clock::now();
    const qm::reading::TReadingSuggester suggester(dictionary);
    const double openSeconds = Since(start);
    if (!suggester.Available()) { // nothing to measure, which is no missed target
        std::printf("reading suggestions not measured: %s\n",
                    suggester.UnavailableReason().c_str());
        return 0;
    }
    std::printf("dictionary %s: opened in %.1f ms\n", dictionary.c_str(), openSeconds * 1e3);

    // The editor's first suggestion: the dictionary's pages are not yet touched.
    start = Clock::now();
    (void)suggester.Suggest(qm::Sjis("文字化け対策"));
    std::printf("first suggestion after opening: %.2f ms\n", Since(start) * 1e3);

    auto glossary = qm::bench::GenerateGlossary(terms);
    std::vector<std::string> names, extended;
    names.reserve(terms);
    for (int c = 0; c < glossary->BinCount(); ++c)
        for (const qm::TTerm* t = glossary->Bin(c).Head(); t; t = t->Next())
            names.push_back(t->Name);
    // A fixed shuffle, so that neighbouring names are not neighbours in a bin.
    qm::bench::SplitMix64 rng(7);
    for (size_t i = names.size(); i > 1; --i)
        std::swap(names[i - 1], names[rng.Below(i)]);
    const std::string suffix = qm::Sjis("一覧");
    extended.reserve(names.size());
    for (const auto& n : names)
        extended.push_back(n + suffix);

    start = Clock::now();
    const qm::reading::TGlossaryReadings known(*glossary);
    std::printf("TGlossaryReadings of %zu terms: %.2f s, %zu names with readings\n", names.size(),
                Since(start), known.Table().Size());

    const auto plain = SuggestAll(suggester, names, nullptr, threads);
    PrintBulk("suggestions, no glossary:", names.size(), threads, plain);
    const auto withGlossary = SuggestAll(suggester, extended, &known, threads);
    PrintBulk("suggestions of name+一覧, glossary first:", extended.size(), threads, withGlossary);
    const auto single = SuggestAll(suggester, names, nullptr, 1);
    PrintBulk("suggestions, no glossary, one thread:", names.size(), 1, single);

    // One after another, as per keystroke, with the glossary of all terms.
    auto oneByOne = [&](const char* what, const qm::reading::TKnownReadings& glossaryReadings) {
        std::vector<double> micros;
        const size_t samples = std::min<size_t>(20000, extended.size());
        micros.reserve(samples);
        for (size_t i = 0; i < samples; ++i) {
            const auto t0 = Clock::now();
            (void)suggester.Suggest(extended[i], &glossaryReadings);
            micros.push_back(Since(t0) * 1e6);
        }
        std::sort(micros.begin(), micros.end());
        std::printf(
            "single suggestion, %s (%zu names): median %.1f us, 99%% %.1f us, max %.1f us\n", what,
            samples, micros[samples / 2], micros[samples * 99 / 100], micros.back());
    };
    oneByOne("copy of the glossary's readings", known);
    oneByOne("live glossary", qm::reading::TLiveGlossaryReadings(*glossary));
    // The live glossary's worst case: long names (three names run together,
    // about 20 characters), each place tried at every length.
    for (size_t i = 0; i + 2 < extended.size(); ++i)
        extended[i] = names[i] + names[i + 1] + names[i + 2];
    oneByOne("live glossary, names of three names", qm::reading::TLiveGlossaryReadings(*glossary));

    const bool linear = LongNames(suggester);

    std::printf("peak RSS: %.0f MB (the generated glossary included)\n",
                static_cast<double>(qm::bench::PeakRssBytes()) / 1e6);
    const bool met =
        terms < 1000000 || std::max(plain.seconds, withGlossary.seconds) <= kTargetSeconds;
    std::printf("target: 1,000,000 suggestions <= %.0f s on %u cores: %s\n", kTargetSeconds,
                threads,
                terms < 1000000 ? "not measured (fewer names)"
                : met           ? "met"
                                : "MISSED");
    std::printf("target: long names linear in their length: %s\n", linear ? "met" : "MISSED");
    return met && linear ? 0 : 3;
}
