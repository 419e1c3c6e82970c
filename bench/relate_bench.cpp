// RelateAll on dense glossaries: N terms that each list all the others (N² − N
// links, every one already mutual), and the same N terms of which only every
// other one lists the rest (half the links to give). Each list is checked
// for every name given to it, so these are where a scan of the lists made
// the whole cubic.
// Usage: qm_bench_relate [TERMS...]  (default 2000 4000). Prints the median of
// three runs per glossary and exits 3 when 4,000 terms take more than 5 s.
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr size_t kTargetTerms = 4000;
constexpr double kTargetSeconds = 5.0;

// Names over every Latin bin, some written in capitals in the lists: the
// lists' look-ups and checks ignore letter case.
std::string NameOf(size_t i) {
    return std::string(1, static_cast<char>('a' + i % 26)) + "term" + std::to_string(i);
}

std::unique_ptr<TTermList> Dense(size_t n, bool everyone) {
    std::string all;
    for (size_t i = 0; i < n; ++i) {
        std::string name = NameOf(i);
        if (i % 5 == 0)
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
        all += name + "\r\n";
    }
    auto list = std::make_unique<TTermList>();
    for (size_t i = 0; i < n; ++i) {
        auto term = std::make_unique<TTerm>(NameOf(i), "", "", "",
                                            everyone || i % 2 == 0 ? all : std::string());
        list->Add(term);
    }
    return list;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {2000, kTargetTerms};
    bool missed = false;
    std::printf("%-10s %-22s %12s %10s\n", "terms", "glossary", "links", "RelateAll");
    for (size_t n : sizes) {
        for (bool everyone : {true, false}) {
            std::vector<double> seconds;
            size_t links = 0;
            for (int run = 0; run < kRuns; ++run) {
                auto list = Dense(n, everyone);
                const auto start = Clock::now();
                list->RelateAll();
                seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
                links = 0;
                for (int c = 0; c < list->BinCount(); ++c)
                    for (const TTerm* p = list->Bin(c).Head(); p; p = p->Next())
                        links += static_cast<size_t>(
                            std::count(p->Related.begin(), p->Related.end(), '\n'));
            }
            const double median = Median(seconds);
            std::printf("%-10zu %-22s %12zu %9.2fs\n", n,
                        everyone ? "all list all" : "half list all", links, median);
            if (n == kTargetTerms && median > kTargetSeconds)
                missed = true;
        }
    }
    if (missed)
        std::printf("target missed: %zu terms related in more than %.0f s\n", kTargetTerms,
                    kTargetSeconds);
    return missed ? 3 : 0;
}
