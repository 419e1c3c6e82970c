/*
 * Damages saved glossaries in known ways and checks which records SalvageGlossary brings back and
 * which byte ranges and counts it reports. The files are built in memory, and the end of every
 * record is worked out from the sizes of its texts, so a test can place a cut or a patch and know
 * which records it touches. In these files each Explanation is unique and stands for its record.
 * The offsets rest on this layout: twelve bytes of version words, the properties, a four-byte term
 * count, then the records.
 */
#include "model/binaryio.h"
#include "model/salvage.h"
#include "model/termlist.h"
#include "testutil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace qm {
namespace {

using test::S;

std::string Save(TTermList& list) {
    StringSink sink;
    BinaryWriter writer(sink);
    list.SaveToStream(writer);
    return sink.bytes;
}

// A saved glossary and where each of its records lies.
struct SavedFile {
    std::string bytes;
    size_t headerEnd = 0;              // where the first record begins
    // Offsets into bytes; a record begins where the one before it ends, the first at headerEnd.
    std::vector<size_t> recordEnds;    // where each record ends, in file order
    std::vector<std::string> identity; // each record's Explanation, which is unique
};

// With `loose`, one term in eleven has related names not in the written form
// (as other programs may leave them).
SavedFile MakeFile(int terms, uint32_t seed, bool loose = true) {
    TTermList list;
    list.Title = S("壊れる用語集");
    uint32_t x = seed * 2654435761u + 3;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 0; i < terms; ++i) {
        // One draw shapes the whole term through its remainders. For k = 12 the name is 語 with the
        // number (12 % 3 is 0), there are no related names (12 % 4 is 0), the spell is empty (12 %
        // 5 is 2), and the explanation gets twelve x's and no second line (12 % 7 is 5).
        const uint32_t k = next();
        const std::string name = k % 3 ? "T" + std::to_string(i) : S("語") + std::to_string(i);
        std::string related;
        for (uint32_t r = 0; r < k % 4; ++r)
            related += "T" + std::to_string(next() % static_cast<uint32_t>(terms)) + "\r\n";
        if (loose && k % 11 == 0)
            related += "loose";
        auto term = std::make_unique<TTerm>(name, S(k % 2 ? "かな" : "よみ"), k % 5 ? "" : "sp",
                                            "e" + std::to_string(i) + std::string(k % 40, 'x') +
                                                (k % 7 ? "" : "\r\nline"),
                                            related);
        list.Add(term);
    }
    SavedFile f;
    f.bytes = Save(list);
    size_t records = 0;
    // Terms are measured bin by bin, which is the order they lie in the file, not the order they
    // were added.
    for (int c = 0; c < 37; ++c)
        for (const TTerm* p = list.Bin(c).Head(); p; p = p->Next()) {
            // 20 is the five lengths of four bytes each that stand before a record's five texts.
            records += 20 + p->Name.size() + p->Reading.size() + p->Spell.size() +
                       p->Explanation.size() + p->Related.size();
            f.recordEnds.push_back(records);
            f.identity.push_back(p->Explanation);
        }
    // The header is what remains when the records are taken off the end, so its own layout need
    // not be known here. The ends summed so far count from the first record, and the loop below
    // makes them offsets into the file.
    f.headerEnd = f.bytes.size() - records;
    for (size_t& end : f.recordEnds)
        end += f.headerEnd;
    return f;
}

std::multiset<std::string> Identities(const TTermList& list) {
    std::multiset<std::string> ids;
    for (int c = 0; c < 37; ++c)
        for (const TTerm* p = list.Bin(c).Head(); p; p = p->Next())
            ids.insert(p->Explanation);
    return ids;
}

TEST(Salvage, AnIntactFileGivesWhatLoadingGives) {
    for (int terms : {0, 1, 2, 50}) {
        const SavedFile f = MakeFile(terms, 1);
        TTermList salvaged;
        const SalvageReport report = SalvageGlossary(f.bytes, salvaged);
        EXPECT_TRUE(report.headerWhole);
        EXPECT_FALSE(report.Damaged());
        EXPECT_EQ(report.declared, terms);
        EXPECT_EQ(report.Kept(), static_cast<size_t>(terms));
        EXPECT_TRUE(report.skipped.empty());
        EXPECT_FALSE(salvaged.Modified);
        EXPECT_EQ(Save(salvaged), f.bytes);
    }
}

TEST(Salvage, ACutFileKeepsEveryRecordBeforeTheCut) {
    const SavedFile f = MakeFile(30, 2);
    for (size_t cut = 0; cut < f.bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TTermList salvaged;
        const SalvageReport report = SalvageGlossary(f.bytes.substr(0, cut), salvaged);
        size_t whole = 0;
        // A record ending exactly at the cut is whole, hence <=.
        while (whole < f.recordEnds.size() && f.recordEnds[whole] <= cut)
            ++whole;
        ASSERT_EQ(report.headerWhole, cut >= f.headerEnd);
        ASSERT_EQ(report.declared.has_value(), cut >= f.headerEnd);
        ASSERT_EQ(report.Kept(), whole);
        ASSERT_EQ(salvaged.Count(), static_cast<int>(whole));
        const std::multiset<std::string> expected(f.identity.begin(),
                                                  f.identity.begin() + static_cast<long>(whole));
        ASSERT_EQ(Identities(salvaged), expected);
        // The end of the last whole record, or of the header when none is whole. What lies between
        // it and the cut is a torn record: with 300 here and a cut at 310, the skipped range is
        // 300 to 310.
        const size_t lastEnd = whole ? f.recordEnds[whole - 1] : std::min(cut, f.headerEnd);
        if (cut >= f.headerEnd && lastEnd < cut) {
            ASSERT_EQ(report.skipped.size(), 1u);
            EXPECT_EQ(report.skipped[0].from, lastEnd);
            EXPECT_EQ(report.skipped[0].to, cut);
        }
        // A cut between two records leaves no bytes to skip, yet the count in the header is now
        // too high, so the report must still say damaged.
        if (cut > f.headerEnd && cut < f.bytes.size()) {
            ASSERT_TRUE(report.Damaged());
        }
    }
}

class SalvageDamage : public testing::TestWithParam<uint32_t> {};

TEST_P(SalvageDamage, CostsOnlyTheRecordsItTouches) {
    // After damage, reading resumes where three records like the program's
    // own follow one another; records of another form near the damage may be
    // lost, so here there are none.
    const SavedFile f = MakeFile(40, GetParam(), false);
    struct Damage {
        const char* kind;
        std::string bytes;
        bool overwrite; // else inserted
    };
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    const Damage damages[] = {
        {"noise inserted", noise, false},
        {"zeros inserted", std::string(64, '\0'), false},
        {"noise over", noise.substr(0, 40), true},
        {"zeros over", std::string(100, '\0'), true},
        {"0xFF over", std::string(4, '\xFF'), true},
    };
    for (const Damage& d : damages) {
        // Starts at the first record, so the header is never hit, and stays short of the file's
        // end, so an overwrite never lengthens the file. A step of 3 still reaches every alignment
        // to a four-byte length.
        for (size_t at = f.headerEnd; at + d.bytes.size() < f.bytes.size(); at += 3) {
            SCOPED_TRACE(std::string(d.kind) + " at " + std::to_string(at));
            std::string damaged = f.bytes;
            if (d.overwrite)
                damaged.replace(at, d.bytes.size(), d.bytes);
            else
                damaged.insert(at, d.bytes);
            // Both at and damageEnd are offsets in the undamaged file. Inserted bytes overwrite
            // nothing, so the damage ends where it begins, and a record starting exactly there
            // counts as untouched.
            const size_t damageEnd = at + (d.overwrite ? d.bytes.size() : 0);
            TTermList salvaged;
            const SalvageReport report = SalvageGlossary(damaged, salvaged);
            // Every record wholly before or wholly after the damage comes back;
            // besides them at most the one record whose texts were overwritten
            // but whose lengths still read.
            std::multiset<std::string> untouched;
            size_t start = f.headerEnd;
            // start trails one record behind, so record r lies from start to recordEnds[r]. With
            // damage from 100 to 140, records at 80 to 100 and 150 to 170 are untouched, while
            // those at 100 to 130 and 130 to 150 are not.
            for (size_t r = 0; r < f.recordEnds.size(); start = f.recordEnds[r++])
                if (f.recordEnds[r] <= at || start >= damageEnd)
                    untouched.insert(f.identity[r]);
            const std::multiset<std::string> got = Identities(salvaged);
            for (const std::string& id : untouched)
                ASSERT_EQ(got.count(id), 1u) << id;
            size_t others = 0;
            for (const std::string& id : got)
                others += !untouched.count(id);
            ASSERT_LE(others, 1u);
            ASSERT_TRUE(report.headerWhole);
            // An overwrite may change only letters inside a text, and the file then still reads as
            // whole; inserted bytes have to be noticed.
            ASSERT_TRUE(report.Damaged() || d.overwrite);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SalvageDamage, testing::Values(3u, 6u, 9u));

TEST(Salvage, RecordsBeyondTheDeclaredCountAreKept) {
    const SavedFile f = MakeFile(12, 4);
    for (int32_t declared : {0, 5, 11}) {
        std::string lowered = f.bytes;
        // The count is the last word of the header, written low byte first: 5 becomes 05 00 00 00.
        const size_t countAt = f.headerEnd - 4;
        for (int b = 0; b < 4; ++b)
            lowered[countAt + static_cast<size_t>(b)] = static_cast<char>(declared >> (8 * b));
        TTermList salvaged;
        const SalvageReport report = SalvageGlossary(lowered, salvaged);
        EXPECT_EQ(report.declared, declared);
        EXPECT_EQ(report.Kept(), 12u);
        EXPECT_EQ(report.beyondDeclared, static_cast<size_t>(12 - declared));
        EXPECT_TRUE(report.skipped.empty());
        EXPECT_TRUE(report.Damaged());
        // Saving writes the true count of 12 again, which undoes the damage.
        EXPECT_EQ(Save(salvaged), f.bytes);
    }
}

TEST(Salvage, ADamagedHeaderStillGivesTheRecords) {
    const SavedFile f = MakeFile(10, 5);
    std::string damaged = f.bytes;
    // Offset 12 is just past the three version words; the fourth byte from there is the highest of
    // the length, so the title claims at least 0x7F000000 bytes.
    damaged[12 + 3] = '\x7F'; // the title's length, now far past the end of the file
    TTermList salvaged;
    const SalvageReport report = SalvageGlossary(damaged, salvaged);
    EXPECT_FALSE(report.headerWhole);
    EXPECT_FALSE(report.declared.has_value());
    EXPECT_EQ(report.Kept(), 10u);
    EXPECT_EQ(salvaged.Title, TTermList::DefaultTitle());
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].from, 12u);
    EXPECT_EQ(report.skipped[0].to, f.headerEnd);
}

// Where each property text's length lies in a saved file: the three
// version words, then texts and flags in their order.
std::vector<size_t> PropertyLengthOffsets(const std::string& bytes) {
    std::vector<size_t> offsets;
    // The walk steps over each text by its length, so the bytes given must be those of an
    // undamaged file.
    size_t at = 12;
    auto text = [&] {
        offsets.push_back(at);
        uint32_t length = 0;
        // The cast to unsigned char matters: a byte such as 0x90 in a signed char would extend its
        // sign and set all the higher bytes of the length.
        for (size_t b = 0; b < 4; ++b)
            length |= uint32_t{static_cast<unsigned char>(bytes[at + b])} << (8 * b);
        at += 4 + length;
    };
    text(); // Title
    text(); // HtmlFile
    ++at;   // ShowEditor
    text(); // Editor
    text(); // EMail
    text(); // Summary
    ++at;   // ReturnLink
    text(); // ReturnLabel
    text(); // ReturnURL
    return offsets;
}

TEST(Salvage, ADamagedPropertyLengthSwallowsNoRecord) {
    const SavedFile small = MakeFile(80, 8);
    const SavedFile large = MakeFile(1500, 8); // more than 64 KiB of records
    struct Case {
        const SavedFile* file;
        size_t byte;  // of the length, 0 the lowest
        int increase; // added to that byte
    };
    // The changes add 256, 768, 96, 65536 and 16384 to a length, as long as the byte does not
    // wrap. Such a length still ends inside the file, among the records, so a reader that believed
    // it would take records for text.
    const Case cases[] = {
        {&small, 1, 1}, {&small, 1, 3}, {&small, 0, 0x60}, {&large, 2, 1}, {&large, 1, 0x40},
    };
    for (const Case& c : cases) {
        const SavedFile& f = *c.file;
        const std::vector<size_t> offsets = PropertyLengthOffsets(f.bytes);
        for (size_t p = 0; p < offsets.size(); ++p) {
            SCOPED_TRACE("property " + std::to_string(p) + ", byte " + std::to_string(c.byte) +
                         " + " + std::to_string(c.increase));
            std::string damaged = f.bytes;
            char& b = damaged[offsets[p] + c.byte];
            b = static_cast<char>(static_cast<unsigned char>(b) + c.increase);
            TTermList salvaged;
            const SalvageReport report = SalvageGlossary(damaged, salvaged);
            EXPECT_FALSE(report.headerWhole);
            EXPECT_EQ(report.Kept(), f.recordEnds.size());
            EXPECT_EQ(Identities(salvaged),
                      std::multiset<std::string>(f.identity.begin(), f.identity.end()));
            // Every byte from the damaged length to the first record is skipped.
            ASSERT_EQ(report.skipped.size(), 1u);
            EXPECT_EQ(report.skipped[0].from, offsets[p]);
            EXPECT_EQ(report.skipped[0].to, f.headerEnd);
        }
    }
}

// The sample glossary with one byte of its title's length changed: the title
// swallowed 50 of its 63 records before.
TEST(Salvage, TheSampleWithItsTitleLengthDamagedKeepsEveryRecord) {
    std::ifstream in(QM_BINARY_DIR "/data/sample.qmd", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "the sample is built with the data";
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    TTermList whole;
    const SalvageReport intact = SalvageGlossary(bytes, whole);
    ASSERT_FALSE(intact.Damaged());
    for (size_t byte : {1u, 2u}) {
        std::string damaged = bytes;
        damaged[12 + byte] = static_cast<char>(damaged[12 + byte] + 1);
        TTermList salvaged;
        const SalvageReport report = SalvageGlossary(damaged, salvaged);
        EXPECT_EQ(report.Kept(), intact.Kept()) << "byte " << byte;
        ASSERT_EQ(report.skipped.size(), 1u);
        EXPECT_EQ(report.skipped[0].from, 12u);
        // The records, byte for byte, after the properties' defaults.
        const std::string records = bytes.substr(report.skipped[0].to);
        EXPECT_TRUE(Save(salvaged).ends_with(records)) << "byte " << byte;
    }
}

// Terms whose texts hold control bytes, as import takes them, every other one.
SavedFile MakeControlFile(int terms, const std::string& control, int field) {
    TTermList list;
    for (int i = 0; i < terms; ++i) {
        // The order is that of the constructor, so field 0 is the name, 3 the explanation and 4
        // the related names.
        std::string texts[5] = {"T" + std::to_string(i), S("かな"), "sp", "e" + std::to_string(i),
                                "T0\r\n"};
        if (i % 2 == 1) {
            // Related names keep their closing line break this way: "T0" becomes T, control, 0.
            // The other texts take the control at their end.
            texts[field].insert(field == 4 ? 1 : texts[field].size(), control);
            if (field == 3) // the identity stays unique
                texts[3] += std::to_string(i);
        }
        auto term = std::make_unique<TTerm>(texts[0], texts[1], texts[2], texts[3], texts[4]);
        list.Add(term);
    }
    SavedFile f;
    f.bytes = Save(list);
    size_t records = 0;
    for (int c = 0; c < 37; ++c)
        for (const TTerm* p = list.Bin(c).Head(); p; p = p->Next()) {
            records += 20 + p->Name.size() + p->Reading.size() + p->Spell.size() +
                       p->Explanation.size() + p->Related.size();
            f.recordEnds.push_back(records);
            f.identity.push_back(p->Explanation);
        }
    f.headerEnd = f.bytes.size() - records;
    for (size_t& end : f.recordEnds)
        end += f.headerEnd;
    return f;
}

TEST(Salvage, RecordsHoldingControlBytesAreKept) {
    // The strings with zero bytes are built with a length, since a plain literal would end at its
    // first zero and give an empty string.
    const std::string controls[] = {"\f", "\x1B", std::string(1, '\0'), std::string("\0\0\0\0", 4),
                                    "\x01\x02"};
    for (const std::string& control : controls) {
        for (int field = 0; field < 5; ++field) {
            const SavedFile f = MakeControlFile(24, control, field);
            SCOPED_TRACE("field " + std::to_string(field) + ", control " +
                         std::to_string(static_cast<unsigned char>(control[0])));
            const size_t middle = f.recordEnds[11];
            struct Damage {
                const char* kind;
                std::string bytes;
            };
            // The term count lowered, zeros between two records, the file cut
            // in its last record.
            std::string lowered = f.bytes;
            // Only the lowest byte of the count changes, from 24 to 3; the others are 0 already.
            lowered[f.headerEnd - 4] = 3;
            std::string zeros = f.bytes;
            // Nine zeros are too few for a record, whose five lengths alone take 20 bytes.
            zeros.insert(middle, std::string(9, '\0'));
            std::string cut = f.bytes.substr(0, f.bytes.size() - 3);
            const Damage damages[] = {{"lowered", lowered}, {"zeros", zeros}, {"cut", cut}};
            for (const Damage& d : damages) {
                SCOPED_TRACE(d.kind);
                TTermList salvaged;
                const SalvageReport report = SalvageGlossary(d.bytes, salvaged);
                std::multiset<std::string> expected(f.identity.begin(), f.identity.end());
                // Only the cut file is shorter than the original, and only its last record in file
                // order is lost.
                if (d.bytes.size() < f.bytes.size())
                    expected.erase(expected.find(f.identity.back()));
                EXPECT_EQ(Identities(salvaged), expected);
                EXPECT_TRUE(report.Damaged());
            }
        }
    }
}

TEST(Salvage, RecordsOfNoCategoryAreNamed) {
    TTermList list;
    auto good = test::MakeTerm("Good");
    list.Add(good);
    std::string bytes = Save(list);
    // One more record, of no category, after the declared one.
    const std::string name = " space";
    // A record by hand: the length 6 in four bytes, low byte first, the name, then sixteen zeros
    // for the lengths of four empty texts.
    std::string record = std::string(1, static_cast<char>(name.size())) + std::string(3, '\0') +
                         name + std::string(16, '\0');
    TTermList salvaged;
    const SalvageReport report = SalvageGlossary(bytes + record, salvaged);
    // found counts both records, Kept only the one the glossary took; the other is named in
    // dropped.
    EXPECT_EQ(report.found, 2u);
    EXPECT_EQ(report.Kept(), 1u);
    EXPECT_EQ(report.dropped, TStringList{name});
    EXPECT_EQ(salvaged.Count(), 1);
}

} // namespace
} // namespace qm
