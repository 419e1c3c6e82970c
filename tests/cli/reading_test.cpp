// quillmere-cli reading, and import --guess-readings.
#include "cli/fileio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "reading/suggester.h"
#include "tests/cli/runcli.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

// The static keeps the first answer, so the dictionary is probed once per test process. Tests that
// expect readings for kanji skip themselves when it is false; those about kana or a missing
// dictionary run everywhere.
bool HaveDictionary() {
    static const bool have = reading::TReadingSuggester().Available();
    return have;
}

// Gives each test an empty temporary folder for its CSV and glossary files; RunCli puts the
// captured streams there too.
class CliReading : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (fs::temp_directory_path() / "quillmere-reading-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    Outcome Run(std::vector<std::string> args) const { return test::RunCli(std::move(args), dir_); }
    // With MeCab's dictionary missing.
    Outcome RunWithout(std::vector<std::string> args) const {
        // A non-empty env replaces the child's environment entirely, so everything else has to be
        // copied over. An inherited setting of the variable is left out first, since two entries
        // of one name would leave it open which one the child reads.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("QUILLMERE_MECAB_DICDIR="))
                env.emplace_back(*e);
        env.emplace_back("QUILLMERE_MECAB_DICDIR=/nonexistent");
        return test::RunCli(std::move(args), dir_, env);
    }
    // Reads a glossary back as pairs of name and reading in UTF-8. Sorting makes the result
    // independent of how terms are filed in bins, but expected lists must then be in byte order:
    // CSS, then hiragana, katakana and kanji.
    std::vector<std::pair<std::string, std::string>> Terms(const std::string& file) const {
        TTermList glossary;
        LoadGlossaryFile(glossary, Path(file));
        std::vector<std::pair<std::string, std::string>> terms;
        for (int c = 0; c < glossary.BinCount(); ++c)
            for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
                terms.emplace_back(Cp932ToUtf8(t->Name), Cp932ToUtf8(t->Reading));
        std::sort(terms.begin(), terms.end());
        return terms;
    }

    fs::path dir_;
};

const std::string kCsv = "name,reading,spell,explanation,related\n"
                         "文字化け,もんじばけ,,,\n" // 2: an odd reading, used below
                         "文字化け対策,,,,\n"       // 3: the glossary first
                         "カタカナ,,,,\n"           // 4: kana
                         "CSS,,,,\n"                // 5: needs no reading
                         "既定値,きていち,,,\n"     // 6: has one
                         "常時Zyxwv化,,,,\n";       // 7: only partly readable

// A partial suggestion is still printed, with the unreadable letters left as they are, but it
// turns the exit status to 1. The last run has only complete suggestions and ends with 0.
TEST_F(CliReading, PrintsEachNameWithItsSuggestion) {
    if (!HaveDictionary())
        GTEST_SKIP();
    Outcome o = Run({"reading", "カタカナ", "文字化け対策", "常時Zyxwv化"});
    EXPECT_EQ(o.status, 1); // one is partial
    EXPECT_EQ(o.out,
              "カタカナ\tかたかな\n文字化け対策\tもじばけたいさく\n常時Zyxwv化\tじょうじZyxwvか\n");
    EXPECT_NE(o.err.find("「常時Zyxwv化」の読みは一部だけです"), std::string::npos) << o.err;
    EXPECT_EQ(Run({"reading", "カタカナ", "漢字"}).status, 0);
}

// The glossary gives 文字化け the reading もんじばけ, while the run without a glossary above yields もじばけ.
// The longer name must be built from the glossary's reading, not the dictionary's.
TEST_F(CliReading, UsesAGlossarysReadings) {
    if (!HaveDictionary())
        GTEST_SKIP();
    ReplaceFile(Path("in.csv"), "name,reading,spell,explanation,related\n文字化け,もんじばけ,,,\n");
    ASSERT_EQ(Run({"import", Path("in.csv"), Path("g.qmd")}).status, 0);
    Outcome o = Run({"reading", "--glossary", Path("g.qmd"), "文字化け対策"});
    EXPECT_EQ(o.out, "文字化け対策\tもんじばけたいさく\n");
    EXPECT_EQ(o.status, 0);
}

// Kana are converted without a dictionary, so カナ still gets its reading. The kanji names keep
// their lines with nothing after the tab, so output stays one line per name.
TEST_F(CliReading, WithoutTheDictionarySaysWhyOnce) {
    Outcome o = RunWithout({"reading", "漢字", "カナ", "用語集"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "漢字\t\nカナ\tかな\n用語集\t\n");
    const std::string why = "/nonexistent を開けないため";
    const size_t first = o.err.find(why);
    ASSERT_NE(first, std::string::npos) << o.err;
    // Two names fail for the same reason; searching on from just past the first match shows that
    // the reason is not repeated.
    EXPECT_EQ(o.err.find(why, first + 1), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(reading::kDictionaryPackage), std::string::npos);
}

// The three usage errors are no name at all, an option without its value, and an unknown option.
TEST_F(CliReading, UsageErrors) {
    EXPECT_EQ(Run({"reading"}).status, 2);
    EXPECT_EQ(Run({"reading", "--glossary"}).status, 2);
    EXPECT_EQ(Run({"reading", "--frob", "x"}).status, 2);
    Outcome dash = RunWithout({"reading", "--", "--カナ"});
    EXPECT_EQ(dash.out, "--カナ\tかな\n"); // a name, not an option; hyphens are silent
}

TEST_F(CliReading, ImportGuessesEmptyReadingsAndListsThem) {
    if (!HaveDictionary())
        GTEST_SKIP();
    // Without the partial row the import succeeds.
    std::string csv = kCsv.substr(0, kCsv.rfind("常時"));
    ReplaceFile(Path("in.csv"), csv);
    Outcome o = Run({"import", Path("in.csv"), Path("out.qmd"), "--guess-readings"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Row 3 takes もんじばけ from row 2 of the same table, so names being imported already serve as a
    // source of readings. Given readings stay as they were, and CSS is accepted with an empty one.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"CSS", ""},
        {"カタカナ", "かたかな"},
        {"文字化け", "もんじばけ"},
        {"文字化け対策", "もんじばけたいさく"},
        {"既定値", "きていち"},
    };
    EXPECT_EQ(Terms("out.qmd"), want);
    EXPECT_NE(
        o.err.find(Path("in.csv") +
                   ":3: 表の 3 行目: 「文字化け対策」の読みを「もんじばけたいさく」としました"),
        std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(":4: 表の 4 行目: 「カタカナ」の読みを「かたかな」としました"),
              std::string::npos);
    EXPECT_EQ(o.err.find(":5:"), std::string::npos); // CSS needs none
    EXPECT_EQ(o.err.find(":6:"), std::string::npos); // 既定値 had one
    // The total counts only the readings filled in, here those of rows 3 and 4.
    EXPECT_NE(o.err.find("2 件"), std::string::npos);

    // Without the option the rows fail as always.
    Outcome plain = Run({"import", Path("in.csv"), Path("plain.qmd")});
    EXPECT_EQ(plain.status, 1);
    // A failed import leaves no glossary file, not even one with the good rows.
    EXPECT_FALSE(fs::exists(Path("plain.qmd")));
}

// Columns are found by their header names, not by position, and a guess has to land in the right
// one even when it stands before the name.
TEST_F(CliReading, ImportGuessesInColumnsOfAnyOrder) {
    // Kana needs no dictionary; the reading column comes first, the spell column is left out.
    ReplaceFile(Path("in.csv"), "related,reading,name\n,,カタカナ\n,,,\n,,ひらがな\n");
    Outcome o = RunWithout({"import", Path("in.csv"), Path("out.qmd"), "--guess-readings"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Terms("out.qmd"), (std::vector<std::pair<std::string, std::string>>{
                                    {"ひらがな", "ひらがな"}, {"カタカナ", "かたかな"}}));
    // The blank row in between counts as a row.
    EXPECT_NE(o.err.find(":4: 表の 4 行目: 「ひらがな」の読みを「ひらがな」としました"),
              std::string::npos)
        << o.err;
}

// One row without a complete suggestion stops the whole import. The partial reading is then only
// offered in the error message, and the guesses for the other rows are not reported, since no file
// holds them.
TEST_F(CliReading, ImportReportsARowWithoutACompleteSuggestionAsBefore) {
    if (!HaveDictionary())
        GTEST_SKIP();
    ReplaceFile(Path("in.csv"), kCsv);
    Outcome o = Run({"import", Path("in.csv"), Path("out.qmd"), "--guess-readings"});
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(fs::exists(Path("out.qmd")));
    EXPECT_NE(o.err.find(":7: 表の 7 行目: 用語「常時Zyxwv化」は読みが空のため"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("じょうじZyxwvか"), std::string::npos) << o.err; // the hint
    EXPECT_EQ(o.err.find("としました"), std::string::npos) << o.err;      // nothing was written
}

// A missing dictionary is no error in itself. The first table fails because 漢字 is left without a
// reading; the second, with kana only, imports under the same conditions.
TEST_F(CliReading, ImportWithoutTheDictionaryFillsOnlyKana) {
    ReplaceFile(Path("in.csv"), "name,reading,spell,explanation,related\nカタカナ,,,,\n漢字,,,,\n");
    Outcome o = RunWithout({"import", Path("in.csv"), Path("out.qmd"), "--guess-readings"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("/nonexistent を開けないため"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(":3: 表の 3 行目: 用語「漢字」は読みが空のため"), std::string::npos)
        << o.err;
    ReplaceFile(Path("kana.csv"), "name,reading,spell,explanation,related\nカタカナ,,,,\n");
    ASSERT_EQ(RunWithout({"import", Path("kana.csv"), Path("kana.qmd"), "--guess-readings"}).status,
              0);
    EXPECT_EQ(Terms("kana.qmd"),
              (std::vector<std::pair<std::string, std::string>>{{"カタカナ", "かたかな"}}));
}

} // namespace
} // namespace qm::cli
