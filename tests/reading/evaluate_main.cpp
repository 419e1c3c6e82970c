// qm_reading_eval: the share of exact readings on evaluation lists.
//   qm_reading_eval [--dictionary DIR] [--analyser-only] [--no-own] [--misses] FILE.tsv…
#include "tests/reading/evaluation.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace qm::reading;
    std::filesystem::path dictionary = DefaultDictionary();
    TReadingSuggester::Options options;
    bool showMisses = false;
    std::vector<std::filesystem::path> files;
    // The suggester is built only after this loop, so options may stand before or after the file
    // names and apply to every list.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value is consumed by the extra increment, so it isn't taken for a list file.
        if (arg == "--dictionary" && i + 1 < argc)
            dictionary = argv[++i];
        else if (arg == "--analyser-only")
            options.analyserOnly = true;
        else if (arg == "--no-own")
            options.ownDictionary = false;
        else if (arg == "--misses")
            showMisses = true;
        else
            files.emplace_back(arg);
    }
    const TReadingSuggester suggester(dictionary, options);
    // Checked before any list is read: without a usable suggester the reason goes to stderr and
    // the exit status is 1.
    if (!suggester.Available()) {
        std::cerr << suggester.UnavailableReason() << '\n';
        return 1;
    }
    for (const auto& file : files) {
        const auto result = Evaluate(suggester, ReadEvaluationList(file));
        std::printf("%s: %zu of %zu exact (%.1f %%); %zu complete but impossible\n",
                    file.filename().c_str(), result.exact, result.total, 100.0 * result.Share(),
                    result.impossible.size());
        // Wrong readings are listed on request only, whereas the impossible ones below are printed
        // every time.
        if (showMisses)
            for (const auto& [item, got] : result.misses)
                std::printf("  %s\t%s\t(got %s)\n", item.name.c_str(), item.reading.c_str(),
                            got.c_str());
        for (const auto& [item, got] : result.impossible)
            std::printf("  impossible: %s\t%s\n", item.name.c_str(), got.c_str());
    }
    // The share of exact readings doesn't affect the exit status; a run with many misses still
    // returns 0.
    return 0;
}
