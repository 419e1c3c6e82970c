/*
 * Checks that the list and body pages come out byte for byte the same however the terms are cut
 * into runs and spread over threads, and that errors get back to the calling thread. Fill makes
 * the glossary, and List and Body render it into a string under a given PageTuning. One test
 * compares these strings with a single-threaded render, one looks at the cutting itself, and the
 * last two make the sink or a worker fail.
 */
#include "html/bodypage.h"
#include "html/listpage.h"
#include "html/pageruns.h"
#include "htmltest.h"
#include "model/termlist.h"

#include <stdexcept>

namespace qm {
namespace {

using test::S;

// A glossary over several bins, with spellings, related names and explanations.
void Fill(TTermList& g) {
    const char* readings[] = {"あ", "か", "さ", "た", "は"};
    for (int i = 0; i < 90; ++i) {
        // Related names reach T99 while terms stop at T89, so some match no term: i = 18 gives
        // T90, which does not exist, and T7, which does.
        std::string related;
        for (int k = 0; k < i % 4; ++k)
            related += "T" + std::to_string((i * 5 + k * 17) % 100) + "\r\n";
        auto latin = test::MakeTerm("T" + std::to_string(i), "",
                                    i % 3 ? "" : "s." + std::to_string(i), "x\r\ny", related);
        ASSERT_TRUE(g.Add(latin));
        auto kana = test::MakeTerm("語" + std::to_string(i), readings[i % 5], "", "",
                                   "T" + std::to_string(i) + "\r\n");
        ASSERT_TRUE(g.Add(kana));
    }
}

std::string List(const TTermList& g, const TEnvOpt& opt, PageTuning tuning) {
    return test::Render(
        [&](PageWriter& out) { WriteListPage(out, g, opt, "<H/>\r\n", "b.html", tuning); });
}

std::string Body(const TTermList& g, const TEnvOpt& opt, PageTuning tuning) {
    return test::Render([&](PageWriter& out) { WriteBodyPage(out, g, opt, "<H/>\r\n", tuning); });
}

TEST(PageRuns, ThreadsAndRunsWriteTheSameBytes) {
    TTermList g;
    Fill(g);
    for (int variant = 0; variant < 4; ++variant) {
        TEnvOpt opt;
        opt.SpellNameLabel = variant & 1;
        opt.AtoZ = variant & 2;
        opt.ShowNullLabel = variant != 1;
        // One thread and a run limit far above the 180 terms, so no bin is split: the plain render
        // that the others must match.
        const PageTuning one{1, 1u << 20};
        const std::string list = List(g, opt, one);
        const std::string body = Body(g, opt, one);
        for (PageTuning tuning :
             {PageTuning{4, 1}, PageTuning{3, 7}, PageTuning{2, 1000}, PageTuning{}}) {
            SCOPED_TRACE(std::to_string(variant) + " threads " + std::to_string(tuning.Threads) +
                         " run " + std::to_string(tuning.RunTerms));
            EXPECT_EQ(List(g, opt, tuning), list);
            EXPECT_EQ(Body(g, opt, tuning), body);
        }
    }
}

TEST(PageRuns, RunsCoverEveryBinInOrder) {
    TTermList g;
    Fill(g);
    const auto runs = CutIntoRuns(g, 7, true);
    // Starting at -1 makes the first opening run prove bin 0. Ending at 36 means that bins Fill
    // leaves empty must be opened too.
    int bin = -1, terms = 0;
    for (const TermRun& run : runs) {
        if (run.opensSection) {
            EXPECT_EQ(run.bin->Category(), bin + 1);
            bin = run.bin->Category();
            EXPECT_EQ(run.first, run.bin->Head());
            EXPECT_EQ(run.counter, 0);
        }
        EXPECT_LE(run.count, 7);
        terms += run.count;
    }
    EXPECT_EQ(bin, 36);
    EXPECT_EQ(terms, g.Count());
}

// A file that fills up after a number of bytes.
class FullSink final : public ByteSink {
public:
    explicit FullSink(size_t room) : room_(room) {}
    void Write(const char*, size_t n) override {
        // A write that does not fit is refused whole and takes nothing from room_.
        if (n > room_)
            throw std::runtime_error("full");
        room_ -= n;
    }

private:
    size_t room_;
};

TEST(PageRuns, AWriteErrorStopsTheWritersAndReachesTheCaller) {
    TTermList g;
    Fill(g);
    for (size_t room : {size_t{0}, size_t{100}, size_t{5000}}) {
        FullSink sink(room);
        PageWriter out(sink, 256);
        // Flush belongs in the block, since with little output still buffered the error may only
        // show there.
        EXPECT_THROW(
            {
                WriteBodyPage(out, g, TEnvOpt(), "<H/>\r\n", PageTuning{4, 2});
                out.Flush();
            },
            std::runtime_error)
            << room;
    }
}

TEST(PageRuns, AWorkersFailureReachesTheCaller) {
    TTermList g;
    Fill(g);
    test::WorkerFaultScope fault;
    for (PageTuning tuning : {PageTuning{4, 2}, PageTuning{2, 1000}}) {
        StringSink sink;
        PageWriter out(sink, 256);
        EXPECT_THROW(WriteBodyPage(out, g, TEnvOpt(), "<H/>\r\n", tuning), std::bad_alloc);
        EXPECT_THROW(WriteListPage(out, g, TEnvOpt(), "<H/>\r\n", "b.html", tuning),
                     std::bad_alloc);
    }
}

} // namespace
} // namespace qm
