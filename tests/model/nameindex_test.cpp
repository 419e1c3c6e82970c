#include "model/nameindex.h"
#include "model/term.h"
#include "testutil.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qm {
namespace {

struct Sizes {
    size_t terms;
    size_t names;  // distinct names the terms draw from: fewer, more shared
    size_t before; // terms filed one by one before InsertAll
};

uint64_t Next(uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// The terms found, in the order of their addresses: the glossary chooses
// among them by category and place, so the order of the probe is not seen.
std::vector<TTerm*> Found(const NameIndex& index, const std::string& name) {
    std::vector<TTerm*> found;
    index.ForEach(name, [&](TTerm* term) { found.push_back(term); });
    std::sort(found.begin(), found.end(), std::less<>());
    return found;
}

// Filing in ranges on threads against filing one by one: every name finds
// the same terms, each once, before and after erasing some and adding more,
// in tables small enough that probes run across the ranges all the time.
TEST(NameIndex, InsertAllOnThreadsFindsWhatOneByOneFinds) {
    const Sizes cases[] = {{0, 1, 0},        {1, 1, 0},      {2, 1, 0},      {3, 2, 1},
                           {7, 3, 0},        {31, 1, 0},     {64, 64, 0},    {100, 10, 20},
                           {1000, 1000, 0},  {1000, 5, 100}, {5000, 900, 0}, {20000, 20000, 3},
                           {40000, 13000, 0}};
    for (const Sizes& size : cases)
        for (const unsigned threads : {2u, 3u, 8u})
            for (uint64_t seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(testing::Message()
                             << size.terms << " terms, " << size.names << " names, " << threads
                             << " threads, seed " << seed);
                uint64_t x = seed * 0x9E3779B97F4A7C15ull + size.terms;
                std::vector<std::string> names;
                for (size_t i = 0; i < size.names; ++i)
                    names.push_back("n" + std::to_string(Next(x) % (size.names * 4 + 1)));
                std::vector<std::unique_ptr<TTerm>> owned;
                std::vector<TTerm*> all;
                for (size_t i = 0; i < size.terms + size.terms / 2; ++i) {
                    owned.push_back(std::make_unique<TTerm>(names[Next(x) % names.size()], "r"));
                    all.push_back(owned.back().get());
                }
                NameIndex plain, ranged;
                for (size_t i = 0; i < size.before && i < size.terms; ++i) {
                    plain.Insert(all[i]);
                    ranged.Insert(all[i]);
                }
                const size_t first = std::min(size.before, size.terms);
                const std::vector<TTerm*> batch(all.begin() + static_cast<ptrdiff_t>(first),
                                                all.begin() + static_cast<ptrdiff_t>(size.terms));
                for (TTerm* term : batch)
                    plain.Insert(term);
                ranged.InsertAll(batch, threads);
                ASSERT_EQ(plain.Size(), ranged.Size());
                const auto same = [&] {
                    for (const std::string& name : names)
                        ASSERT_EQ(Found(plain, name), Found(ranged, name)) << name;
                    ASSERT_TRUE(Found(ranged, "absent").empty());
                };
                same();
                // Erase a third, then file the rest one by one.
                for (size_t i = 0; i < size.terms; i += 3) {
                    plain.Erase(all[i]);
                    ranged.Erase(all[i]);
                }
                same();
                for (size_t i = size.terms; i < all.size(); ++i) {
                    plain.Insert(all[i]);
                    ranged.Insert(all[i]);
                }
                ASSERT_EQ(plain.Size(), ranged.Size());
                same();
            }
}

// A thread that fails while the slots are filled leaves the index as it was.
TEST(NameIndex, InsertAllThatFailsOnAThreadChangesNothing) {
    std::vector<std::unique_ptr<TTerm>> owned;
    std::vector<TTerm*> before, batch;
    for (int i = 0; i < 3000; ++i) {
        owned.push_back(std::make_unique<TTerm>("n" + std::to_string(i % 700), "r"));
        (i < 1000 ? before : batch).push_back(owned.back().get());
    }
    NameIndex index, plain;
    for (TTerm* term : before) {
        index.Insert(term);
        plain.Insert(term);
    }
    {
        // Fewer terms than one run of hashes: only the filling takes threads.
        const test::WorkerFaultScope fault;
        EXPECT_THROW(index.InsertAll(batch, 4), std::bad_alloc);
    }
    EXPECT_EQ(index.Size(), before.size());
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(Found(index, "n" + std::to_string(i)), Found(plain, "n" + std::to_string(i)));
    index.InsertAll(batch, 4);
    for (TTerm* term : batch)
        plain.Insert(term);
    EXPECT_EQ(index.Size(), plain.Size());
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(Found(index, "n" + std::to_string(i)), Found(plain, "n" + std::to_string(i)));
}

} // namespace
} // namespace qm
