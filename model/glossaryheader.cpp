/*
 * Vets a glossary file without building its terms: the header is read in file order, then the
 * record bytes after it are walked. The offset and count returned by the first step are what a
 * caller needs for the second. The record check takes two passes, because a record's start is
 * known only once the lengths before it are added up.
 */
#include "model/glossaryheader.h"

#include "model/glossaryfile.h"
#include "model/indexcategory.h"
#include "model/parallel.h"
#include "model/termlist.h"
#include "model/termrecords.h"

#include <atomic>
#include <vector>

namespace qm {

namespace {

constexpr size_t kFieldsPerRecord = 5;
// Records whose categories one task works out.
constexpr size_t kRecordsPerTask = 8192;

// Built byte by byte, low byte first, so alignment and the machine's byte order do not matter: 05
// 01 00 00 gives 261. Callers must have checked that four bytes are there.
uint32_t WordAt(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

} // namespace

std::optional<GlossaryRecordsAt> ReadGlossaryHeader(ByteSource& source, uint64_t size,
                                                    TTermList& glossary) {
    try {
        BinaryReader in(source, size);
        for (int32_t& word : glossary.HeaderWords) {
            word = in.ReadInt32("");
            if (word < 0 || word > kMaxVersionWord)
                return std::nullopt; // not a glossary
        }
        // The file's order, which is not kGlossaryProperties'.
        glossary.Title = in.ReadText("");
        glossary.HtmlFile = in.ReadText("");
        glossary.ShowEditor = in.ReadBool("");
        glossary.Editor = in.ReadText("");
        glossary.EMail = in.ReadText("");
        glossary.Summary = in.ReadText("");
        glossary.ReturnLink = in.ReadBool("");
        glossary.ReturnLabel = in.ReadText("");
        glossary.ReturnURL = in.ReadText("");
        // Comparing with a quotient instead of multiplying keeps a huge count from overflowing the
        // test.
        const int32_t count = in.ReadInt32("");
        if (count < 0 || static_cast<uint64_t>(count) > in.Remaining() / kMinRecordSize)
            return std::nullopt;
        return GlossaryRecordsAt{in.Offset(), count};
    } catch (const FormatError&) {
        // Fields read before the failure stay changed in glossary.
        return std::nullopt;
    }
}

bool RecordsLoadWhole(std::string_view records, int32_t count, unsigned threads) {
    if (count < 0)
        return false;
    const auto n = static_cast<size_t>(count);
    // The lengths walked on one thread (each only read, no text copied), the
    // start of every task's first record noted.
    std::vector<size_t> taskStart;
    taskStart.reserve(n / kRecordsPerTask + 1);
    size_t at = 0;
    for (size_t r = 0; r < n; ++r) {
        // For 20000 records the starts of records 0, 8192 and 16384 are noted, which makes three
        // tasks.
        if (r % kRecordsPerTask == 0)
            taskStart.push_back(at);
        for (size_t f = 0; f < kFieldsPerRecord; ++f) {
            // at never exceeds records.size(), so this subtraction cannot wrap.
            if (records.size() - at < 4)
                return false;
            const uint32_t length = WordAt(records.data() + at);
            at += 4;
            if (length > 0x7FFFFFFF || length > records.size() - at)
                return false;
            at += length;
        }
    }
    // Leftover bytes refuse the file as well; with a count of 0, records must be empty.
    if (at != records.size())
        return false;
    // Then every record's category, as a load works it out, on threads.
    std::atomic<bool> allFiled{true};
    const size_t tasks = taskStart.size();
    RunInParallel(tasks, ThreadsFor(n, kRecordsPerTask, threads), [&](size_t t) {
        // No bounds are checked here: the first pass has already proved every length to lie within
        // records.
        size_t pos = taskStart[t];
        const size_t end = std::min(n, (t + 1) * kRecordsPerTask);
        for (size_t r = t * kRecordsPerTask; r < end && allFiled.load(std::memory_order_relaxed);
             ++r) {
            std::string_view text[kFieldsPerRecord];
            for (std::string_view& field : text) {
                const uint32_t length = WordAt(records.data() + pos);
                field = records.substr(pos + 4, length);
                pos += 4 + size_t{length};
            }
            if (ClassifyKey(CategoryKey(text[0], text[1])) == NoCategory)
                allFiled.store(false, std::memory_order_relaxed);
        }
    });
    return allFiled.load();
}

} // namespace qm
