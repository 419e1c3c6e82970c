// The formats of other tools (cli/formats.h): export then import gives the
// same glossary; import refuses what the CSV import refuses, saying where.
#include "cli/fileio.h"
#include "cli/formats.h"
#include "model/glossaryfile.h"
#include "model/properties.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace qm::cli {
namespace {

using namespace std::string_literals;

// Terms hold text in the glossary's own encoding, so Japanese literals pass through here. Plain
// ASCII literals are used directly, as their bytes are the same in both encodings.
std::string S(std::string_view utf8) {
    return Sjis(utf8);
}

void Add(TTermList& glossary, std::string name, std::string reading = {}, std::string spell = {},
         std::string explanation = {}, std::string related = {}) {
    auto term = std::make_unique<TTerm>(std::move(name), std::move(reading), std::move(spell),
                                        std::move(explanation), std::move(related));
    // A refused term marks the test as failed but returns from this function alone, so the caller
    // goes on.
    ASSERT_TRUE(glossary.Add(term));
}

// Every hard case: CR LF and a lone CR, tabs, markup, kana, symbols, empty fields
// and related names, bytes Unicode cannot carry, and every property.
void FillHardGlossary(TTermList& g, bool controls) {
    Add(g, S("用語"), S("ようご"), "term", S("一行目\r\n二行目、\"引用\"とコンマ,\r\n\r\n"),
        S("HTML\r\nタグ\r\n"));
    Add(g, "HTML", S("えいちてぃーえむえる"), "HyperText Markup Language",
        "<B>bold</B> &amp; <a href=\"x_y.html\">*link*</a>", S("用語\r\n"));
    // This name and the next differ in case alone. Both must be accepted as separate terms and
    // come back as two.
    Add(g, "apple", "", "tab\there", "\tcell\t", "");
    Add(g, "APPLE", "", "", " padded ", "\r\n");
    Add(g, "a,b<&>\"'", "", "\"q\" <i>", "x\ry", S("未登録\r\n\r\nB\r\n"));
    Add(g, "b", "", "", "", "X\r\n\r\n");
    Add(g, S("ヴァイオリン"), S("ヴぁいおりん"), "violin", S("弦楽器。\r\n  字下げ"), "");
    Add(g, "\x87\x90", S("かく"), "\xB1\xB2", "\xED\x40\xEE\xEF\xFA\x40", "\xFA\x40\r\n");
    Add(g, "\x82\xA0\x80\xA0\xFD\xFE\xFF", "\x82\xA0", "\xA0", "x\xFD", "\x82\r\n");
    // XML 1.0 has no way to write NUL or 0x1A, not even as a character reference, so glossaries
    // meant for TBX are filled without this term. The s suffix keeps the text after the NUL.
    if (controls)
        Add(g, "#1", "", "", "nul\0and\x1A\x7F"s, "");
    TGlossaryProperties p;
    p.Title = S("題 <&>");
    p.HtmlFile = "/tmp/site/index.html";
    p.ShowEditor = false;
    p.Editor = S("編集者");
    p.EMail = "a@example.org";
    p.Summary = S("一行目\r\n二行目");
    p.ReturnLink = false;
    p.ReturnLabel = S("戻る");
    p.ReturnURL = "http://example.org/";
    p.ApplyTo(g);
}

// Pairs a writer with its reader, so one test can serve each format. They are plain function
// pointers, so functions that take other arguments, like those for CSV, need a wrapper with this
// signature.
struct FormatCase {
    const char* name;
    std::string (*write)(const TTermList&);
    size_t (*read)(std::string_view, TTermList&, const ImportProblemSink&, const CsvTextOptions&);
    bool allProperties; // else the title only, or none
    bool title;
    bool controls; // holds control characters
};

std::string WriteTsv(const TTermList& g) {
    return ExportCsv(g, CsvEncoding::Utf8, {}, '\t');
}

size_t ReadTsv(std::string_view tsv, TTermList& g, const ImportProblemSink& onProblem,
               const CsvTextOptions& text) {
    // A copy, as the caller's options are const. Its other settings are kept and the separator
    // alone is replaced.
    CsvTextOptions options = text;
    options.separator = '\t';
    return ImportCsv(
        std::string(tsv), CsvEncoding::Utf8, g,
        [&](const CsvProblem& p) {
            // ImportCsv reports problems in a type of its own. Line and message are passed on, so
            // the test sees one type for all formats.
            onProblem({p.line, p.message});
        },
        {}, {}, {}, options);
}

// TSV, like the CSV, holds no properties.
const FormatCase kFormats[] = {
    {"Tsv", WriteTsv, ReadTsv, false, false, true},
    {"Json", ExportJson, ImportJson, true, true, true},
    {"Tbx", ExportTbx, ImportTbx, false, true, false},
};

class FormatRoundTrip : public testing::TestWithParam<FormatCase> {};

// Exports, imports into an empty glossary and compares the two as glossary files.
TEST_P(FormatRoundTrip, ExportThenImportGivesTheSameGlossary) {
    const FormatCase& f = GetParam();
    TTermList original;
    FillHardGlossary(original, f.controls);
    const std::string text = f.write(original);
    TTermList imported;
    std::string told;
    const size_t problems =
        f.read(text, imported, [&](const ImportProblem& p) { told += p.message + "\n"; }, {});
    // Prints the collected messages, since the number of problems alone would not tell which field
    // was refused.
    ASSERT_EQ(problems, 0u) << told;
    EXPECT_EQ(imported.Count(), original.Count());
    if (!f.allProperties) {
        // Has to come before the copy below, which would put the original title in place and hide
        // that the format had lost it.
        if (f.title) {
            EXPECT_EQ(imported.Title, original.Title);
        }
        // Fills in the properties the format does not carry. Without this the comparison of bytes
        // would fail on them even when the terms are all right.
        TGlossaryProperties::Of(original).ApplyTo(imported);
    }
    // Compares the saved form, which covers the order of the terms, their fields and the
    // properties in one step.
    EXPECT_EQ(GlossaryFileBytes(imported), GlossaryFileBytes(original));
    // A second export has to give the same text, so repeated round trips do not drift.
    EXPECT_EQ(f.write(imported), text);
}

// The names become part of the test names, for which GoogleTest takes letters, digits and
// underscores and wants no duplicates. A new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Formats, FormatRoundTrip, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// The export has to throw instead of dropping the character or writing XML that no parser would
// take.
TEST(Tbx, RefusesControlCharactersXmlCannotHold) {
    TTermList g;
    Add(g, "A", "", "", "a\x01"s, "");
    EXPECT_THROW(ExportTbx(g), std::runtime_error);
}

TEST(Tbx, ValidatesAgainstTheSchemaOfWhatItWrites) {
    // The shell's status is other than 0 when it cannot find xmllint. The test is then skipped,
    // not failed.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    TTermList g;
    // Without the control characters, which TBX cannot hold.
    FillHardGlossary(g, false);
    const auto dir = std::filesystem::path(testing::TempDir()) / "formats-tbx-schema";
    std::filesystem::create_directories(dir);
    ReplaceFile(dir / "g.tbx", ExportTbx(g));
    // The line goes through a shell, so the paths stand in single quotes to survive spaces.
    // QM_TBX_SCHEMA must be defined as a string literal, as it is joined to its neighbours at
    // compile time. What xmllint complains about goes to a file and is shown if the check fails.
    const std::string command = "xmllint --noout --relaxng '" QM_TBX_SCHEMA "' '" +
                                (dir / "g.tbx").string() + "' 2>'" + (dir / "err").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir / "err");
}

struct Refusal {
    const char* name;
    bool json;
    std::string text;
    int line;
    std::string told; // a part of the message
};

// The JSON rows reach from text that is no JSON, through a wrong structure, to values a glossary
// cannot hold. The number 1E555 is valid in the grammar but beyond the range of a double, and is
// expected to count as unreadable.
const Refusal kRefusals[] = {
    {"JsonSyntax", true, "{\"terms\":[\n{\"name\":}\n]}", 2, "JSON として読めません"},
    {"JsonNoTerms", true, "{}", 0, "\"terms\""},
    {"JsonNumberTooLarge", true, "{\"terms\":[],\"n\":1E555}", 0, "JSON として読めません"},
    {"JsonUnknownMember", true, R"({"terms":[{"name":"A","reading":"","x":1}]})", 0,
     "terms の 1 番目（「A」）: 知らないメンバー \"x\""},
    {"JsonNoReading", true, R"({"terms":[{"name":"A"}]})", 0, "reading がありません"},
    {"JsonNotCp932", true, R"({"terms":[{"name":"A","reading":"","spell":"ō"}]})", 0, "spell 欄: "},
    {"JsonNoCategory", true, R"({"terms":[{"name":"","reading":""}]})", 0, "用語名が空です"},
    {"JsonBadProperty", true, R"({"properties":{"show-editor":"yes"},"terms":[]})", 0,
     "properties の \"show-editor\": true か false"},
    {"JsonRelatedNotArray", true, R"({"terms":[{"name":"A","reading":"","related":"B"}]})", 0,
     "related が用語名"},
    {"TbxSyntax", false, "<tbx>\n<text>\n</tbx>", 3, "XML として読めません"},
    {"TbxNotTbx", false, "<martif/>", 1, "TBX ではありません"},
    {"TbxNoJapaneseTerm", false,
     "<tbx><text><body>\n<conceptEntry id=\"c1\"><langSec xml:lang=\"en\"><termSec><term>A"
     "</term></termSec></langSec></conceptEntry></body></text></tbx>",
     2, "conceptEntry 1: 日本語"},
    {"TbxNotCp932", false,
     "<tbx><text><body>\n\n<conceptEntry id=\"c1\"><langSec xml:lang=\"ja\"><termSec><term>\xC5\x8D"
     "</term></termSec></langSec></conceptEntry></body></text></tbx>",
     3, "name 欄: "},
};

class FormatRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(FormatRefusal, NamesThePlaceAndLeavesTheGlossaryAlone) {
    const Refusal& r = GetParam();
    TTermList g;
    // Something to lose: the glossary is not empty, so an import that cleared it before failing
    // would be noticed.
    Add(g, "keep", "", "", "", "");
    std::vector<ImportProblem> told;
    const auto sink = [&](const ImportProblem& p) { told.push_back(p); };
    const size_t problems = r.json ? ImportJson(r.text, g, sink) : ImportTbx(r.text, g, sink);
    // One mistake may lead to further messages, so the number is left open and the first message
    // alone is compared below.
    ASSERT_GE(problems, 1u);
    // The returned count has to agree with the number of calls to the sink, as callers may rely on
    // either.
    ASSERT_EQ(told.size(), problems);
    EXPECT_EQ(told[0].line, r.line) << told[0].message;
    EXPECT_NE(told[0].message.find(r.told), std::string::npos) << told[0].message;
    // Still the one term from before: the old one is not gone and nothing of the refused input was
    // added.
    EXPECT_EQ(g.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Json, TakesCharacterReferencesWhereAsked) {
    TTermList g;
    const std::string json = R"({"terms":[{"name":"A","reading":"","explanation":"ō"}]})";
    // The letter is the one the JsonNotCp932 case has refused. With charRefs on it is kept as a
    // numeric reference instead: U+014D is 333 in decimal, hence the &#333; expected in the
    // export.
    ASSERT_EQ(ImportJson(json, g, [](const ImportProblem&) {}, {.charRefs = true}), 0u);
    EXPECT_NE(ExportJson(g).find(R"("explanation":"&#333;")"), std::string::npos);
}

TEST(Markdown, EscapesTextKeepsMarkupAndLinksRelatedTerms) {
    TTermList g;
    // One of the related names is a term and the other is not, which gives a link for the first
    // and plain text for the second.
    Add(g, "A*b_", "", "[x]", "<a href=\"x_y.html\">1. *y*</a>\r\nline", "B\r\nnone\r\n");
    Add(g, "B", "", "", "", "");
    const std::string md = ExportMarkdown(g);
    // The anchor numbers the terms by their place, so A is t1, and the link to B further down
    // leads to t2.
    EXPECT_NE(md.find("[A\\*b\\_]{#t1}"), std::string::npos) << md;
    EXPECT_NE(md.find("スペル: \\[x\\]"), std::string::npos) << md;
    // Tags pass through untouched, so the underscore in the address has no backslash, while the
    // text between them is escaped. The dot after 1 is escaped as well, or it could start a
    // numbered list. The line break becomes a backslash at the end of the line and an indent of
    // four spaces.
    EXPECT_NE(md.find("<a href=\"x_y.html\">1\\. \\*y\\*</a>\\\n    line"), std::string::npos)
        << md;
    EXPECT_NE(md.find("関連: [B](#t2)、none"), std::string::npos) << md;
}

TEST(Formats, ChosenByNameOrExtension) {
    EXPECT_EQ(FormatNamed("tbx"), GlossaryFormat::Tbx);
    // The name has to be that of the format itself: xml is not accepted for TBX although TBX is
    // XML.
    EXPECT_EQ(FormatNamed("xml"), std::nullopt);
    // The case of the extension does not matter.
    EXPECT_EQ(FormatOfPath("a/b.JSON"), GlossaryFormat::Json);
    // The dot belongs to the folder and the file has no extension, so the choice falls back to
    // CSV.
    EXPECT_EQ(FormatOfPath("a.b/c"), GlossaryFormat::Csv);
    EXPECT_EQ(FormatOfPath("t.md"), GlossaryFormat::Markdown);
    EXPECT_EQ(FormatOfPath("t.tsv"), GlossaryFormat::Tsv);
}

} // namespace
} // namespace qm::cli

// Through the program: the format named or taken from the extension, the
// file's properties under the options', and documents through pandoc.
namespace qm::cli {
namespace {

// Starts each test with a g.json that holds the hard glossary, written by the export function
// directly. The tests then take it through the program itself.
class FormatCommands : public testing::Test {
protected:
    void SetUp() override {
        // Each test its own folder: ctest runs them side by side.
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("formats-cli-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder has a fixed name and is not removed after the test, so what an earlier run
        // left there has to go first. The tests check that certain files do not exist.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        TTermList g;
        // Without the control characters, as one of the tests takes the glossary through TBX.
        FillHardGlossary(g, false);
        ReplaceFile(dir_ / "g.json", ExportJson(g));
    }
    test::Outcome Run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        return test::RunCli(std::move(args), dir_, std::move(env));
    }
    std::string P(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// Takes the glossary from JSON through a TBX file and back to JSON, then checks how options mix
// with the properties of a file.
TEST_F(FormatCommands, JsonThroughTbxAndBackKeepsTheTermsAndOptionsWin) {
    ASSERT_EQ(Run({"import", P("g.json"), P("a.qmd"), "--editor", "X"}).status, 0);
    auto o = Run({"export", P("a.qmd"), P("a.tbx")});
    ASSERT_EQ(o.status, 0) << o.err;
    // Names the format outright, while the export before it went by the extension. Both ways have
    // to lead to the same format.
    o = Run({"import", "--format", "tbx", P("a.tbx"), P("b.qmd")});
    ASSERT_EQ(o.status, 0) << o.err;
    // Cuts off what comes before the terms. TBX carries the title alone of the properties, so the
    // two texts could not be equal as a whole. This relies on the properties being written first.
    const auto terms = [](const std::string& json) { return json.substr(json.find("\"terms\"")); };
    const std::string original = ReadWholeFile(dir_ / "g.json");
    EXPECT_EQ(terms(Run({"export", "--format", "json", P("b.qmd"), "-"}).out), terms(original));
    ASSERT_EQ(Run({"export", P("a.qmd"), P("a.json")}).status, 0);
    const std::string a = ReadWholeFile(P("a.json"));
    // g.json names another editor, so the option has won. The return address still comes from the
    // file, which shows that options replace single properties and not the whole set.
    EXPECT_NE(a.find(R"("editor":"X")"), std::string::npos) << a;
    EXPECT_NE(a.find(R"("return-url":"http://example.org/")"), std::string::npos) << a;
}

TEST_F(FormatCommands, RefusalsNameTheFileAndWriteNothing) {
    ReplaceFile(dir_ / "bad.json", R"({"terms":[{"name":"A","reading":"","spell":"ō"}]})");
    const auto o = Run({"import", P("bad.json"), P("bad.qmd")});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(P("bad.json") + ": terms の 1 番目（「A」）: spell 欄: "),
              std::string::npos)
        << o.err;
    // The name of the output must stay free after the refusal, with no empty or partial glossary
    // under it.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.qmd"));
    ReplaceFile(dir_ / "bad.tsv", "name\treading\nA\t\n\"B\tC\"\tx\ny\n");
    const auto tsv = Run({"import", P("bad.tsv"), P("bad.qmd")});
    EXPECT_EQ(tsv.status, 1);
    EXPECT_NE(tsv.err.find(P("bad.tsv") + ":4: 表の 4 行目: 欄の数が 1 です"), std::string::npos)
        << tsv.err;
    // Markdown can be written but not read, so asking for it here is a wrong use of the command
    // and ends with 2. The refused contents above ended with 1.
    EXPECT_EQ(Run({"import", "--format", "md", P("g.json"), P("x.qmd")}).status, 2);
    EXPECT_EQ(Run({"export", P("g.json"), P("x.csv"), "--format", "xml"}).status, 2);
}

TEST_F(FormatCommands, PublishWithoutPandocNamesThePackage) {
    ASSERT_EQ(Run({"import", P("g.json"), P("a.qmd")}).status, 0);
    // PATH names just the test's own folder, where there is no pandoc, so the search fails even on
    // a machine that has it installed.
    const auto o = Run({"publish", P("a.qmd"), "--format", "docx", "--to", P("a.docx")},
                       {"PATH=" + dir_.string(), "HOME=" + dir_.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("pandoc パッケージ"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a.docx"));
}

TEST_F(FormatCommands, PublishesDocumentsThroughPandoc) {
    // pandoc is optional on the machine that runs the tests, so its absence skips this test.
    if (std::system("command -v pandoc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pandoc is not installed";
    ASSERT_EQ(Run({"import", P("g.json"), P("a.qmd")}).status, 0);
    for (const char* format : {"docx", "odt", "epub"}) {
        const std::string to = P("a.") + format;
        const auto o = Run({"publish", P("a.qmd"), "--format", format, "--to", to});
        // ASSERT, since the next step reads the output file and there may be none after a failure.
        ASSERT_EQ(o.status, 0) << format << ": " << o.err;
        const std::string bytes = ReadWholeFile(to);
        EXPECT_TRUE(bytes.starts_with("PK")) << format; // a zip, as all three are
        // The two letters at the start would also fit an archive that is empty or cut short, so a
        // lower bound on the size goes with them.
        EXPECT_GT(bytes.size(), 2000u) << format;
    }
}

} // namespace
} // namespace qm::cli
