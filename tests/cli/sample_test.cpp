// The sample glossary the build makes from data/sample.csv.
#include "cli/fileio.h"
#include "model/binaryio.h"
#include "model/glossarycsv.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <gtest/gtest.h>

namespace qm::cli {
namespace {

// The macro must expand to a string literal, since the path is joined to it at compile time.
const char* const kSample = QM_BINARY_DIR "/data/sample.qmd";

TEST(Sample, IsAWholeGlossaryAcrossManyCategories) {
    TTermList g;
    TStringList dropped;
    LoadGlossaryFile(g, kSample, &dropped);
    EXPECT_TRUE(dropped.empty());
    EXPECT_GE(g.Count(), 55);
    EXPECT_LE(g.Count(), 70);
    int filled = 0;
    // The comparison adds 1 for a category with a term in it and 0 for an empty one, so filled
    // counts categories, not terms.
    for (int c = 0; c < CategoryCount; ++c)
        filled += g.Bin(c).Count() > 0;
    EXPECT_GE(filled, 20);
    EXPECT_GT(g.Bin(0).Count(), 0); // digits and symbols
    // The other categories need only bring the total to 20, but no kana category may be empty; the
    // number printed tells which one is.
    for (int c = FirstKanaCategory; c < CategoryCount; ++c)
        EXPECT_GT(g.Bin(c).Count(), 0) << c;

    int withSpell = 0, withTwoLines = 0, unregistered = 0;
    for (int c = 0; c < CategoryCount; ++c) {
        for (const TTerm* t = g.Bin(c).Head(); t; t = t->Next()) {
            SCOPED_TRACE(Cp932ToUtf8(t->Name));
            EXPECT_FALSE(t->Reading.empty());
            EXPECT_FALSE(t->Explanation.empty());
            withSpell += !t->Spell.empty();
            withTwoLines += t->Explanation.find("\r\n") != std::string::npos;
            // A related name without a term is counted, not refused, as the sample must hold at
            // least two; one with a term must be listed there in return.
            for (const auto& name : ReadLines(t->Related)) {
                const TTerm* other = g.FindByName(name);
                if (!other) {
                    ++unregistered;
                    continue;
                }
                EXPECT_TRUE(other->HasRelated(t->Name)) << "not mutual: " << Cp932ToUtf8(name);
            }
        }
    }
    EXPECT_GE(withSpell, 10);
    EXPECT_GE(withTwoLines, 3);
    EXPECT_GE(unregistered, 2);
    const TTerm* browser = g.FindByName(Sjis("ブラウザ"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->Spell, "browser");
}

// The CSV is read into a fresh list and saved again, so saved data lost on the way shows as a
// difference from the file's bytes.
TEST(Sample, SurvivesExportAndImportByteForByte) {
    TTermList g;
    LoadGlossaryFile(g, kSample);
    TTermList back;
    ASSERT_TRUE(ImportCsv(ExportCsv(g, CsvEncoding::Utf8), CsvEncoding::Utf8, back).empty());
    StringSink sink;
    BinaryWriter writer(sink);
    back.SaveToStream(writer);
    EXPECT_EQ(sink.bytes, ReadWholeFile(kSample));
}

} // namespace
} // namespace qm::cli
