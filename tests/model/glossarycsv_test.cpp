/*
 * Checks that a glossary survives the way out to CSV and back, in UTF-8 and in CP932, and that
 * import refuses what a glossary cannot hold. Terms are held as CP932 bytes, so test texts pass
 * through S, and whole glossaries are compared by the bytes GlossaryFileBytes gives, which cover
 * order and properties as well as terms. ExportCsv is the yardstick for WriteCsv and
 * WriteCsvFromFile, whose results must not depend on run size or threads. In the same way an
 * import in one chunk on one thread is the yardstick for imports cut into many.
 */
#include "model/binaryio.h"
#include "model/glossarycsv.h"
#include "model/glossaryfile.h"
#include "model/glossaryheader.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>

namespace qm {
namespace {

using namespace std::string_literals;

// Literals here are UTF-8 while TTerm holds CP932, so readable text goes through this. Raw byte
// escapes such as "\xED\x40" are already CP932 and must not.
std::string S(std::string_view utf8) {
    return Sjis(utf8);
}

// A failed ASSERT_TRUE leaves only this helper, not the test that called it, so the test goes on
// with the term missing and its later comparisons fail too. The macro also requires the function
// to return void.
void Add(TTermList& glossary, std::string name, std::string reading = {}, std::string spell = {},
         std::string explanation = {}, std::string related = {}) {
    auto term = std::make_unique<TTerm>(std::move(name), std::move(reading), std::move(spell),
                                        std::move(explanation), std::move(related));
    ASSERT_TRUE(glossary.Add(term));
}

// Texts in the forms the program writes (CR LF line breaks, related names each
// followed by CR LF), with bytes that Unicode cannot carry as they are.
// A UTF-8 CSV gives each NEC and IBM duplicate back as the code CP932
// encodes its character to (canonical), a CP932 one as it is.
void FillAwkwardGlossary(TTermList& g, bool canonical = false) {
    // The explanation has quotes, a comma and a trailing empty line, so its field must be quoted
    // and its last line breaks must not be trimmed.
    Add(g, S("用語"), S("ようご"), "term", S("一行目\r\n二行目、\"引用\"とコンマ,\r\n\r\n"),
        S("HTML\r\nタグ\r\n"));
    Add(g, "HTML", S("えいちてぃーえむえる"), "HyperText Markup Language", "<B>bold</B>",
        S("用語\r\n"));
    Add(g, "apple", "", "", "", "");
    Add(g, "APPLE", "", "", " padded ", "\r\n"); // equal sort keys keep their order
    Add(g, "a,b", "", "\"q\"", "x\ry", S("未登録\r\n\r\nB\r\n")); // lone CR, an empty related name
    Add(g, "b", "", "", "", "X\r\n\r\n");                         // the last related name empty
    // The s suffix keeps the bytes after the NUL, which a plain literal turned into a std::string
    // would lose.
    Add(g, "#1", "", "", "nul\0and\x1A\x7F"s, "");
    // NEC and IBM duplicates that decode to the same character as another code.
    if (canonical)
        Add(g, "\x81\xE0", S("かく"), "\xB1\xB2", "\xFA\x5C\xFA\x40\xFA\x40", "\xFA\x40\r\n");
    else
        Add(g, "\x87\x90", S("かく"), "\xB1\xB2", "\xED\x40\xEE\xEF\xFA\x40", "\xFA\x40\r\n");
    // A kanji name takes its place in the index from its reading, which here starts with an ASCII
    // letter instead of kana.
    Add(g, S("漢字"), "a", "", "", "");
}

// Bytes that are no CP932 at all: undecodable ones and a lone lead byte. The
// glossary holds them, and UTF-8 carries them as escapes.
void AddUndecodableBytes(TTermList& g) {
    // Each field but the reading has a byte that CP932 import refuses, so this term can make the
    // round trip in UTF-8 alone. The related name is a lead byte followed directly by its line
    // break, which must not be taken for its second byte.
    Add(g, "\x82\xA0\x80\xA0\xFD\xFE\xFF", "\x82\xA0", "\xA0", "x\xFD", "\x82\r\n");
}

class RoundTrip : public testing::TestWithParam<CsvEncoding> {};

TEST_P(RoundTrip, ExportThenImportGivesTheSameFileByteForByte) {
    const bool utf8 = GetParam() == CsvEncoding::Utf8;
    TTermList original, expected;
    FillAwkwardGlossary(original);
    // What comes back differs from the original only in UTF-8, where duplicates return as their
    // canonical codes. For CP932 both glossaries are filled alike.
    FillAwkwardGlossary(expected, utf8);
    if (utf8) {
        AddUndecodableBytes(original);
        AddUndecodableBytes(expected);
    }
    const std::string before = GlossaryFileBytes(expected);
    const std::string csv = ExportCsv(original, GetParam());

    TTermList imported;
    auto problems = ImportCsv(csv, GetParam(), imported);
    // The message after << is evaluated only when the assertion fails, so front() is not called on
    // an empty list.
    ASSERT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().message;
    EXPECT_EQ(imported.Count(), original.Count());
    EXPECT_EQ(GlossaryFileBytes(imported), before);
    // A second export must give the same text although the UTF-8 import changed some codes,
    // because the changed codes stand for the same characters.
    EXPECT_EQ(ExportCsv(imported, GetParam()), csv);
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, RoundTrip,
                         testing::Values(CsvEncoding::Utf8, CsvEncoding::Cp932),
                         [](const auto& info) {
                             // Without this function the tests would be named by index. GoogleTest
                             // accepts only letters, digits and underscores in such names, hence
                             // no "UTF-8".
                             return info.param == CsvEncoding::Utf8 ? "Utf8" : "Cp932";
                         });

TEST(ExportCsv, WritesTheHeaderQuotesLfBreaksAndNoBom) {
    TTermList g;
    Add(g, S("用語"), S("ようご"), "term", S("一行目\r\n二行目"), S("HTML\r\nタグ\r\n"));
    Add(g, "CSV", S("しーえすぶい"), "", S("a,b と \"c\""), "");
    // Three rules show here: CR LF inside a field is written as LF while records end in CR LF, the
    // break after the last related name is dropped, and terms come in glossary order, so CSV
    // precedes the term added before it.
    EXPECT_EQ(ExportCsv(g, CsvEncoding::Utf8),
              "name,reading,spell,explanation,related\r\n"
              "CSV,しーえすぶい,,\"a,b と \"\"c\"\"\",\r\n"
              "用語,ようご,term,\"一行目\n二行目\",\"HTML\nタグ\"\r\n");
    EXPECT_EQ(ExportCsv(g, CsvEncoding::Cp932),
              S("name,reading,spell,explanation,related\r\n"
                "CSV,しーえすぶい,,\"a,b と \"\"c\"\"\",\r\n"
                "用語,ようご,term,\"一行目\n二行目\",\"HTML\nタグ\"\r\n"));
}

// The NEC and IBM duplicates go out as the characters a browser shows and come
// back as the code CP932 encodes that character to; other codes as they were.
TEST(ExportCsv, Utf8WritesDuplicatesAsShownAndImportGivesTheirCanonicalCode) {
    // The three texts are the bytes the glossary holds, what the UTF-8 CSV shows for them, and the
    // bytes it holds after import.
    struct Case {
        std::string cp932, utf8, back;
    };
    const Case cases[] = {
        {"\xED\x40", "纊", "\xFA\x5C"},          // NEC-selected IBM extension → IBM extension
        {"\xFA\x5C", "纊", "\xFA\x5C"},          // IBM extension, as it is
        {"\xEE\xEF", "ⅰ", "\xFA\x40"},           // NEC-selected small roman numeral
        {"\x87\x90", "≒", "\x81\xE0"},           // NEC special character → JIS X 0208
        {"\x87\x54", "Ⅰ", "\x87\x54"},           // NEC special character, as it is
        {"\xFA\x4A", "Ⅰ", "\x87\x54"},           // IBM extension → NEC special character
        {"\xFA\x54", "￢", "\x81\xCA"},          // IBM extension → JIS X 0208
        {"\xEE\xF9", "￢", "\x81\xCA"},          // NEC-selected IBM extension → JIS X 0208
        {"\xFA\x5B", "∵", "\x81\xE6"},           // IBM extension → JIS X 0208
        {"\x81\xCA", "￢", "\x81\xCA"},          // JIS X 0208, as it is
        {S("用語"), "用語", S("用語")},          // ordinary text
        {"\x81\x60", "～", "\x81\x60"},          // the wave dash CP932 writes as U+FF5E
        {"\xB1", "ｱ", "\xB1"},                   // half-width katakana
        {"x\x80", "x\xF3\xB0\x82\x80", "x\x80"}, // an undecodable byte stays an escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cp932));
        TTermList g;
        // The same bytes go into the explanation and a related name, so both columns are checked.
        // The CR LF ends the related name; export drops it and import puts it back.
        Add(g, "t", "", "", c.cp932, c.cp932 + "\r\n");
        const std::string csv = ExportCsv(g, CsvEncoding::Utf8);
        EXPECT_EQ(csv, "name,reading,spell,explanation,related\r\nt,,," + c.utf8 + "," + c.utf8 +
                           "\r\n");
        TTermList back;
        ASSERT_TRUE(ImportCsv(csv, CsvEncoding::Utf8, back).empty());
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.FindByName("t")->Explanation, c.back);
        EXPECT_EQ(back.FindByName("t")->Related, c.back + "\r\n");
    }
}

// Over every two-byte code: the UTF-8 a CSV holds is what a browser shows,
// import keeps the character, and only the duplicates change their bytes.
TEST(ExportCsv, Utf8KeepsEveryCodesCharacter) {
    size_t changed = 0;
    for (unsigned code = 0x8140; code <= 0xFCFC; ++code) {
        const std::string cp932{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        // Leaves out high bytes that are no lead byte, such as 0xB1, where the two bytes would be
        // two half-width characters, and pairs that CP932 does not define.
        if (!IsLeadByte(cp932[0]) || FindInvalidCp932(cp932) != std::string_view::npos)
            continue;
        SCOPED_TRACE(code);
        std::string shown;
        // This appends to its first argument, so shown and backShown are made anew for each code.
        AppendShownUtf8(shown, cp932);
        ASSERT_EQ(Cp932ToShownUtf8(cp932), shown);
        const std::string back = Utf8ToCp932(shown);
        std::string backShown;
        AppendShownUtf8(backShown, back);
        // The character is compared, not the code: ED 40 may come back as FA 5C, as both show the
        // same kanji.
        EXPECT_EQ(backShown, shown);
        if (back != cp932) {
            EXPECT_NE(Cp932ToUtf8(cp932), shown); // a duplicate, escaped before
            ++changed;
        }
    }
    // An exact count catches a mapping that changes too few codes as well as one that changes too
    // many.
    EXPECT_EQ(changed, 398u); // 9 NEC row 13, 374 NEC-selected, 15 IBM
}

TEST(ExportCsv, PropertiesStayBehindAndImportStartsFromDefaults) {
    TTermList g;
    // The properties are set to values unlike the defaults; had they travelled with the CSV, the
    // comparison with a fresh list below would fail.
    g.Title = S("私の用語集");
    g.ShowEditor = false;
    g.Summary = S("紹介");
    g.ReturnLink = false;
    g.ReturnURL = "../";
    Add(g, "CSS");
    TTermList back;
    ASSERT_TRUE(ImportCsv(ExportCsv(g, CsvEncoding::Utf8), CsvEncoding::Utf8, back).empty());
    TTermList fresh;
    Add(fresh, "CSS");
    EXPECT_EQ(back.Title, TTermList::DefaultTitle());
    EXPECT_EQ(back.Summary, TTermList::DefaultSummary());
    EXPECT_TRUE(back.ShowEditor);
    EXPECT_TRUE(back.ReturnLink);
    // Comparing whole files also covers properties that are not named one by one above.
    EXPECT_EQ(GlossaryFileBytes(back), GlossaryFileBytes(fresh));
}

// WriteCsv's runs on threads against ExportCsv's one walk, on random
// glossaries of many sizes, every bin and run boundary among them.
TEST(WriteCsv, RunsOnThreadsGiveExportCsvsBytes) {
    static const std::string kNames[] = {"A", "b",     "Zed",    S("あ"), S("カ"), S("さくら"),
                                         "1", S("ヴ"), "x\r\ny", "\"q\"", "a,b"};
    static const std::string kTexts[] = {
        "",         "plain",       "two\r\nlines", S("説明、\"引用\""),
        "lone\rcr", "Rel\r\n\r\n", "\x81\x40",     "\xED\x40\x87\x90\xFA\x54",
        "x\x80"};
    std::mt19937 random(77);
    std::uniform_int_distribution<size_t> name(0, std::size(kNames) - 1);
    std::uniform_int_distribution<size_t> text(0, std::size(kTexts) - 1);
    for (size_t terms : {0, 1, 2, 3, 4, 7, 16, 50, 200, 700}) {
        TTermList g;
        for (size_t i = 0; i < terms; ++i) {
            auto term = std::make_unique<TTerm>(kNames[name(random)] + std::to_string(i),
                                                kTexts[text(random)], kTexts[text(random)],
                                                kTexts[text(random)], kTexts[text(random)]);
            // The result is not looked at, so the glossary may hold fewer terms than asked for.
            // The checks below therefore go by g.Count() and not by terms.
            g.Add(term); // a name met before is refused
        }
        for (CsvEncoding encoding : {CsvEncoding::Utf8, CsvEncoding::Cp932}) {
            const std::string expected = ExportCsv(g, encoding);
            // Runs of 1 put a boundary after each term, while 2048 is more than the largest
            // glossary here, 700 terms.
            for (size_t run : {1u, 2u, 3u, 7u, 2048u}) {
                for (unsigned threads : {1u, 2u, 3u}) {
                    SCOPED_TRACE(std::to_string(terms) + " terms, runs of " + std::to_string(run) +
                                 " on " + std::to_string(threads));
                    StringSink sink;
                    uint64_t last = 0;
                    WriteCsv(g, encoding, sink,
                             [&](uint64_t done, uint64_t total) {
                                 // Progress may not go backwards, even where several threads write
                                 // runs, and the total must be the same in each call.
                                 EXPECT_GE(done, last);
                                 EXPECT_EQ(total, static_cast<uint64_t>(g.Count()));
                                 last = done;
                             },
                             {.runTerms = run, .threads = threads});
                    EXPECT_EQ(sink.bytes, expected);
                    // The last report has to reach the full count. For an empty glossary this also
                    // holds if nothing is reported at all.
                    EXPECT_EQ(last, static_cast<uint64_t>(g.Count()));
                }
            }
        }
    }
}

// WriteCsvFromFile on the file, both encodings, runs and threads of several
// sizes: where it takes the file, the bytes of a load and ExportCsv.
void ExpectAsLoaded(const std::string& file, size_t& taken, size_t& refused) {
    // Indexed by the encoding's number. An entry stays empty when the load throws or drops a term,
    // and then WriteCsvFromFile must not take the file.
    std::optional<std::string> expected[2];
    try {
        TTermList loaded;
        TStringList dropped;
        LoadGlossaryBytes(loaded, file, "x", &dropped);
        if (dropped.empty())
            for (CsvEncoding e : {CsvEncoding::Utf8, CsvEncoding::Cp932})
                expected[static_cast<int>(e)] = ExportCsv(loaded, e);
    } catch (const std::runtime_error&) {
    }
    for (CsvEncoding e : {CsvEncoding::Utf8, CsvEncoding::Cp932}) {
        // Five run sizes, two thread counts and two encodings make 20 calls for one file; the
        // caller relies on that number.
        for (size_t run : {1u, 2u, 3u, 7u, 2048u}) {
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(testing::PrintToString(file) + " runs of " + std::to_string(run) +
                             " on " + std::to_string(threads));
                StringSink sink;
                // False is an allowed answer and only counted. What is checked is that an accepted
                // file gives exactly the bytes of the slower way through a load.
                const bool ok =
                    WriteCsvFromFile(file, e, sink, {}, {.runTerms = run, .threads = threads});
                if (ok) {
                    // Stops here when a file is taken that a load would reject or shorten, as
                    // there are no expected bytes to compare with.
                    ASSERT_TRUE(expected[static_cast<int>(e)].has_value());
                    EXPECT_EQ(sink.bytes, *expected[static_cast<int>(e)]);
                }
                (ok ? taken : refused)++;
            }
        }
    }
}

// Export straight from a file's records against loading it and ExportCsv: on
// saved files (always taken) and on the same records shuffled, cut or with a
// term a load drops (taken only where the bytes are the same).
TEST(WriteCsvFromFile, GivesWhatALoadAndExportCsvGive) {
    static const std::string kNames[] = {"A", "b",     "Zed",   S("あ"), S("カ"),  S("さくら"),
                                         "1", S("ヴ"), "\"q\"", "a,b",   S("漢字")};
    static const std::string kTexts[] = {
        "",         S("あ"),       S("カタ"),  "two\r\nlines",
        "lone\rcr", "Rel\r\n\r\n", "\x81\x40", "\xED\x40\x87\x90\xFA\x54"};
    // Four bytes, lowest first, the form of the lengths and counts in the file: 300 becomes 2C 01
    // 00 00.
    auto word = [](size_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    std::mt19937 random(91);
    std::uniform_int_distribution<size_t> name(0, std::size(kNames) - 1);
    std::uniform_int_distribution<size_t> text(0, std::size(kTexts) - 1);
    size_t taken = 0, refused = 0;
    for (size_t terms : {0, 1, 2, 3, 5, 9, 30, 120, 400}) {
        // Records of random texts (names repeat, some have no category).
        std::vector<std::string> records;
        // A record is five texts in the order name, reading, spell, explanation, related, each
        // preceded by its length as a word.
        for (size_t i = 0; i < terms; ++i) {
            std::string r;
            for (const std::string& t :
                 {kNames[name(random)], kTexts[text(random)], kTexts[text(random)],
                  kTexts[text(random)], kTexts[text(random)]})
                r += word(t.size()) + t;
            records.push_back(r);
        }
        TTermList g;
        {
            // Before the records come 42 bytes, zero but for the first, and then the number of
            // records as a word.
            std::string file =
                std::string(12, '\0') + std::string(7 * 4 + 2, '\0') + word(records.size());
            file[0] = 1;
            for (const std::string& r : records)
                file += r;
            TStringList dropped;
            // The list of dropped terms is passed because repeated names and names without a
            // category are expected here. What is left in g is a glossary that can be saved, while
            // records still holds them all.
            LoadGlossaryBytes(g, file, "x", &dropped);
        }
        const std::string saved = GlossaryFileBytes(g);
        TTermList properties;
        MemorySource source(saved);
        // The header is read into a list of its own merely to learn where the records start; g
        // stays as it is.
        const auto at = ReadGlossaryHeader(source, saved.size(), properties);
        ASSERT_TRUE(at.has_value());
        // The word just before the records is their count. It is cut off so that a variant can put
        // its own count there.
        const std::string head = saved.substr(0, static_cast<size_t>(at->offset) - 4);
        // Variant 0 is the saved file, 1 has all generated records in shuffled order, 2 is a
        // shuffled file short of its last byte, and 3 is the saved file with one byte too many.
        for (int variant = 0; variant < 4; ++variant) {
            std::string file = saved;
            if (variant == 1 || variant == 2) { // the records in the order they were made
                // Shuffled in place, so variant 2 starts from the order variant 1 left and gets
                // yet another one.
                std::shuffle(records.begin(), records.end(), random);
                file = head + word(records.size());
                for (const std::string& r : records)
                    file += r;
            }
            if (variant == 2 && !file.empty())
                file.pop_back();
            if (variant == 3)
                file += "x";
            const size_t before = taken;
            ExpectAsLoaded(file, taken, refused);
            if (variant == 0) {
                // 20 is the number of calls ExpectAsLoaded makes for one file: a single refusal
                // among them fails the test.
                EXPECT_EQ(taken, before + 20); // a saved file is always taken
            }
        }
    }
    // The nine saved files alone account for 180 taken calls. The bound on refusals shows that the
    // damaged variants do reach the refusing path, so the test does not pass by taking or refusing
    // everything.
    EXPECT_GT(taken, 100u);
    EXPECT_GT(refused, 100u);
}

TEST(ImportCsv, TurnsLineBreaksIntoTheGlossarysForms) {
    const std::string csv = "\xEF\xBB\xBF"
                            "name,reading,spell,explanation,related\n"
                            "A,,,\"1\n2\r\n3\",\"x\r\ny\"\n"
                            "B,,,,\"z\n\"\r\n"
                            "C,,,\"lone\rcr\",";
    TTermList g;
    ASSERT_TRUE(ImportCsv(csv, CsvEncoding::Utf8, g).empty());
    ASSERT_EQ(g.Count(), 3);
    const TTerm* a = g.FindByName("A");
    // LF and CR LF both become CR LF, and an existing CR LF is not doubled. A CR without LF is
    // text and stays, as the term C shows.
    EXPECT_EQ(a->Explanation, "1\r\n2\r\n3");
    // A related list gets a line break after its last name if it lacks one. An empty field is no
    // related name at all and stays empty.
    EXPECT_EQ(a->Related, "x\r\ny\r\n");
    EXPECT_EQ(g.FindByName("B")->Related, "z\r\n");
    EXPECT_EQ(g.FindByName("C")->Explanation, "lone\rcr");
    EXPECT_EQ(g.FindByName("C")->Related, "");
}

TEST(ImportCsv, Cp932TakesTheBytesAsTheyAre) {
    // 表 (95 5C) and ソ (83 5C) end in a backslash byte; ED 40 is an NEC duplicate.
    const std::string csv = "name,reading,spell,explanation,related\r\n" + S("表") + "," +
                            S("ひょう") + ",\xB1\xB2,\xED\x40" + S("ソ") + ",\r\n";
    TTermList g;
    ASSERT_TRUE(ImportCsv(csv, CsvEncoding::Cp932, g).empty());
    const TTerm* t = g.FindByName(S("表"));
    ASSERT_NE(t, nullptr);
    // Through UTF-8 the code ED 40 would come back as FA 5C. The CP932 path must not go through
    // Unicode in that way, so the bytes are compared as written.
    EXPECT_EQ(t->Explanation, "\xED\x40" + S("ソ"));
    EXPECT_EQ(t->Spell, "\xB1\xB2");
}

TEST(ImportCsv, Cp932RefusesBytesThatAreNoCp932) {
    TTermList original;
    AddUndecodableBytes(original);
    TTermList g;
    auto problems = ImportCsv(ExportCsv(original, CsvEncoding::Cp932), CsvEncoding::Cp932, g);
    // Five columns but four problems: the reading is valid. For each other field the first bad
    // byte is named, with its position counted from 1, so 0x80 after the two bytes of あ is byte 3.
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].message,
              "name 欄: Shift_JIS (CP932) として正しくないバイト 0x80 があります（3 バイト目）");
    EXPECT_EQ(problems[1].message,
              "spell 欄: Shift_JIS (CP932) として正しくないバイト 0xA0 があります（1 バイト目）");
    EXPECT_EQ(
        problems[2].message,
        "explanation 欄: Shift_JIS (CP932) として正しくないバイト 0xFD があります（2 バイト目）");
    EXPECT_EQ(problems[3].message,
              "related 欄: Shift_JIS (CP932) として正しくないバイト 0x82 があります（1 バイト目）");
    for (const auto& p : problems)
        EXPECT_EQ(p.line, 2);
    EXPECT_EQ(g.Count(), 0);
}

TEST(EncodingNamed, KnowsTwoNames) {
    EXPECT_EQ(EncodingNamed("utf-8"), CsvEncoding::Utf8);
    EXPECT_EQ(EncodingNamed("UTF-8"), CsvEncoding::Utf8);
    EXPECT_EQ(EncodingNamed("cp932"), CsvEncoding::Cp932);
    EXPECT_EQ(EncodingNamed("CP932"), CsvEncoding::Cp932);
    // A near miss gives nullopt and is not matched to the closest encoding.
    EXPECT_EQ(EncodingNamed("utf8"), std::nullopt);
    EXPECT_EQ(EncodingNamed("shift_jis"), std::nullopt);
}

struct Accepted {
    const char* what;
    std::string csv;
    // The five texts are name, reading, spell, explanation and related, whatever the order of the
    // columns in csv.
    std::vector<std::array<std::string, 5>> terms; // in the order of the glossary, UTF-8
};

std::vector<Accepted> AcceptedCases() {
    const std::string head = "name,reading,spell,explanation,related\r\n";
    // A related field holding only a line break means one empty related name and is kept as CR LF,
    // unlike an empty field, which means none. Blank rows are skipped whatever their width, so
    // they are not refused for a wrong number of fields.
    return {
        {"columns in any order",
         "related,explanation,spell,reading,name\r\n\"B\nC\",説明,sp,よみ,読み\r\n",
         {{"読み", "よみ", "sp", "説明", "B\r\nC\r\n"}}},
        {"name and reading alone", "reading,name\nかんじ,漢字\n", {{"漢字", "かんじ", "", "", ""}}},
        {"column names in any letter case",
         "NAME,Reading,Related\nA,,B\n",
         {{"A", "", "", "", "B\r\n"}}},
        {"related names with and without a line break after the last",
         "name,reading,related\nA,,\"B\nC\"\nD,,\"B\r\nC\r\n\"\nE,,\"\n\"\n",
         {{"A", "", "", "", "B\r\nC\r\n"},
          {"D", "", "", "", "B\r\nC\r\n"},
          {"E", "", "", "", "\r\n"}}},
        {"blank rows at the end, as spreadsheets leave them",
         head + "A,,,,\r\n,,,,\r\n,,,,\r\n",
         {{"A", "", "", "", ""}}},
        {"blank rows in the middle, of any width, quoted or not",
         head + "A,,,,\r\n,,,,\r\n\"\",\"\",,,\r\n,,\r\n,,,,,,,\r\n\r\nB,,,,\r\n",
         {{"A", "", "", "", ""}, {"B", "", "", "", ""}}},
        {"a blank row before the header", ",,,,\r\n" + head + "A,,,,", {{"A", "", "", "", ""}}},
    };
}

TEST(ImportCsv, TakesColumnsInAnyOrderAndSkipsBlankRows) {
    for (const auto& c : AcceptedCases()) {
        SCOPED_TRACE(c.what);
        TTermList expected;
        for (const auto& t : c.terms)
            Add(expected, S(t[0]), S(t[1]), S(t[2]), S(t[3]), S(t[4]));
        for (CsvEncoding encoding : {CsvEncoding::Utf8, CsvEncoding::Cp932}) {
            TTermList g;
            const auto problems =
                ImportCsv(encoding == CsvEncoding::Utf8 ? c.csv : S(c.csv), encoding, g);
            ASSERT_TRUE(problems.empty())
                << problems.front().line << ": " << problems.front().message;
            EXPECT_EQ(GlossaryFileBytes(g), GlossaryFileBytes(expected));
        }
    }
}

TEST(ImportCsv, NamesTheRowAsASpreadsheetShowsItBesideTheLine) {
    const std::string head = "name,reading,spell,explanation,related\r\n";
    struct Case {
        const char* what;
        std::string csv;
        int line, row;
    } cases[] = {
        {"a record of two lines is one row", head + "\"A\nB\",,,,\r\n ,,,,\r\n", 4, 3},
        {"an empty line is a row", head + "\r\nA,,,,\r\n ,,,,\r\n", 4, 4},
        {"a blank row is a row", head + ",,,,\r\n ,,,,\r\n", 3, 3},
        {"the header", "\r\nname,reading,x\r\n", 2, 2},
        {"a record after a header that follows a blank row", ",,,,\r\n" + head + " ,,,,", 3, 3},
        {"a record of three lines, after one of two", head + "\"A\nB\",,,,\r\n\"x\n\ny\",,\r\n", 4,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither number may depend on how the text is cut. At 1 MiB a case fits in one chunk;
        // sizes 1 and 5 ask for many, whose own counts must be joined correctly, also where a
        // quoted field spans a cut.
        for (size_t chunk : {size_t{1} << 20, size_t{1}, size_t{5}}) {
            TTermList g;
            const auto problems =
                ImportCsv(c.csv, CsvEncoding::Utf8, g, {}, {.chunkBytes = chunk, .threads = 2});
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].line, c.line) << problems[0].message;
            EXPECT_EQ(problems[0].row, c.row) << problems[0].message;
        }
    }
}

struct Refusal {
    const char* what;
    std::string csv;
    CsvEncoding encoding;
    std::vector<std::pair<int, std::string>> problems; // line, part of the message
};

const std::string kHead = "name,reading,spell,explanation,related\r\n";

std::vector<Refusal> Refusals() {
    // A bad header ends the import: the row " ,," after an unknown column adds no problem of its
    // own. A bad record does not, so later ones are reported too, in line order. An unclosed quote
    // takes in all that follows, and the record for C in that case is never judged. In one field,
    // bytes that are not UTF-8 are reported in place of the characters CP932 lacks.
    return {
        {"an empty file",
         "",
         CsvEncoding::Utf8,
         {{1, "見出し行 name,reading,spell,explanation,related がありません"}}},
        {"a missing header", "CSS,,,,\r\n", CsvEncoding::Utf8, {{1, "見出し行が"}}},
        {"a BOM read as CP932",
         "\xEF\xBB\xBF" + kHead,
         CsvEncoding::Cp932,
         {{1, "見出し行が UTF-8 の BOM で始まっています"}}},
        {"an unknown column, named, and nothing read after the header",
         "name,reading,explanaton\r\n ,,\r\n",
         CsvEncoding::Utf8,
         {{1, "見出し行の欄名「explanaton」（3 番目の欄）は使えません"}}},
        {"an unknown column in CP932",
         S("name,reading,説明\r\n"),
         CsvEncoding::Cp932,
         {{1, "見出し行の欄名「説明」（3 番目の欄）は使えません"}}},
        {"an unnamed column",
         "name,,reading\r\n",
         CsvEncoding::Utf8,
         {{1, "2 番目の欄に欄名がありません"}}},
        {"a column twice, in any letter case",
         "name,reading,Name\r\n",
         CsvEncoding::Utf8,
         {{1, "見出し行に欄名 name が 2 度あります（1 番目と 3 番目の欄）"}}},
        {"no reading column",
         "name,spell\r\n",
         CsvEncoding::Utf8,
         {{1, "欄名 reading がありません"}}},
        {"no name column and an unknown one",
         "reading,nam\r\n",
         CsvEncoding::Utf8,
         {{1, "欄名「nam」"}, {1, "欄名 name がありません"}}},
        {"a malformed header",
         "\"name\"x,reading\r\nA,\r\n",
         CsvEncoding::Utf8,
         {{1, "見出し行: 閉じた引用符"}}},
        {"too few fields for a header of two",
         "name,reading\r\nA\r\n",
         CsvEncoding::Utf8,
         {{2, "欄の数が 1 です（2 つ必要です）"}}},
        {"too few fields",
         kHead + "A,,,,\r\nB,,,\r\n",
         CsvEncoding::Utf8,
         {{3, "欄の数が 4 です（5 つ必要です）"}}},
        {"too many fields", kHead + "A,,,,,\r\n", CsvEncoding::Utf8, {{2, "欄の数が 6 です"}}},
        {"an unterminated quote after a record of three lines",
         kHead + "A,,,\"1\n2\n3\",\r\nB,,,\"open,\r\nC,,,,\r\n",
         CsvEncoding::Utf8,
         {{5, "引用符 (\") が閉じられていません"}}},
        {"text after a closing quote",
         kHead + "\"A\"x,,,,\r\n",
         CsvEncoding::Utf8,
         {{2, "文字が続いています"}}},
        {"a character CP932 cannot hold",
         kHead + "A,,,絵文字😀です,\r\n",
         CsvEncoding::Utf8,
         {{2, "explanation 欄: 「😀」(U+1F600) は Shift_JIS (CP932) で表せない文字です"}}},
        {"every such character of a field, each once, in order",
         kHead + "A,,Tōkyō; née ™,,\r\n",
         CsvEncoding::Utf8,
         {{2,
           "spell 欄: 「ō」(U+014D)、「é」(U+00E9)、「™」(U+2122) は Shift_JIS (CP932) で表せない"
           "文字です"}}},
        {"such characters and then bytes that are not UTF-8",
         kHead + "A,,,ō\xFF,\r\n",
         CsvEncoding::Utf8,
         {{2, "explanation 欄: UTF-8 として正しくないバイト列"}}},
        {"two such characters in one record",
         kHead + "Aé,,,,한\r\n",
         CsvEncoding::Utf8,
         {{2, "name 欄: 「é」"}, {2, "related 欄: 「한」"}}},
        {"bytes that are not UTF-8",
         kHead + "A,,,\x82\xA0,\r\n",
         CsvEncoding::Utf8,
         {{2, "explanation 欄: UTF-8 として正しくないバイト列"}}},
        {"an empty name", kHead + ",x,,,\r\n", CsvEncoding::Utf8, {{2, "用語名が空です"}}},
        {"a name beginning with a space",
         kHead + " A,,,,\r\n",
         CsvEncoding::Utf8,
         {{2, "用語「 "
              "A」は先頭の文字が英数字・記号でも全角の文字でもないため、索引のどの分類にも入りませ"
              "ん"}}},
        {"a kanji name without a reading",
         kHead + "漢字,,,,\r\n",
         CsvEncoding::Utf8,
         {{2, "読みが空のため"}}},
        {"a kanji name whose reading starts with a kanji",
         kHead + "漢字,漢,,,\r\n",
         CsvEncoding::Utf8,
         {{2, "読み「漢」の先頭の文字では分類が決まらないため"}}},
        {"every bad record, in line order",
         kHead + "ok,,,,\r\n\"x\n\ny\",,,\r\n ,,,,\r\nok2,,,,\r\nB,,,,,\r\nC,,,\"open",
         CsvEncoding::Utf8,
         {{3, "欄の数が 4"}, {6, "用語「 」"}, {8, "欄の数が 6"}, {9, "閉じられていません"}}},
    };
}

TEST(ImportCsv, RefusesWhatTheGlossaryCannotHoldNamingTheLines) {
    for (const auto& r : Refusals()) {
        SCOPED_TRACE(r.what);
        TTermList g;
        // A term already there shows that a refused import leaves the glossary untouched, even
        // when some of the CSV's records were good.
        Add(g, "kept");
        auto problems = ImportCsv(r.csv, r.encoding, g);
        ASSERT_EQ(problems.size(), r.problems.size());
        for (size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, r.problems[i].first) << problems[i].message;
            EXPECT_NE(problems[i].message.find(r.problems[i].second), std::string::npos)
                << problems[i].message;
        }
        EXPECT_EQ(g.Count(), 1);
        EXPECT_NE(g.FindByName("kept"), nullptr);
    }
}

TEST(ImportCsv, TheFirstRefusalOfSuchCharactersTellsOfCharRefs) {
    TTermList g;
    const auto problems = ImportCsv(kHead + "Aé,,,,\r\nB,,ō,,\r\nC,,,™,\r\n", CsvEncoding::Utf8, g);
    ASSERT_EQ(problems.size(), 3u);
    // The hint about the option comes with the first such problem alone, so a file with many of
    // them does not repeat it.
    EXPECT_NE(problems[0].message.find("--char-refs"), std::string::npos) << problems[0].message;
    EXPECT_EQ(problems[1].message.find("--char-refs"), std::string::npos) << problems[1].message;
    EXPECT_EQ(problems[2].message.find("--char-refs"), std::string::npos) << problems[2].message;
    // Told once however the rows are cut into chunks and threads.
    for (size_t chunk : {1, 7, 64}) {
        TTermList h;
        // Threads meet such characters independently, so a hint given by each chunk on its first
        // one would appear several times. Comparing whole messages also checks that it stays on
        // the first problem in file order.
        const auto again = ImportCsv(kHead + "Aé,,,,\r\nB,,ō,,\r\nC,,,™,\r\n", CsvEncoding::Utf8, h,
                                     {}, CsvImportTuning{chunk, 3});
        ASSERT_EQ(again.size(), 3u);
        for (size_t i = 0; i < again.size(); ++i)
            EXPECT_EQ(again[i].message, problems[i].message);
    }
}

TEST(ImportCsv, CharRefsWriteTheExplanationsAndSpellingsCharactersAsReferences) {
    struct Case {
        const char* row;
        const char* spell;       // UTF-8 of what is held
        const char* explanation; // UTF-8 of what is held
    };
    // The number is the character's code point in decimal: ō is U+014D, hence &#333;. The wave
    // dash has a CP932 code and is stored as that, and a reference typed in the CSV is stored as
    // typed, without escaping its ampersand.
    const Case cases[] = {
        {"A,,Tōkyō,née ™ 〜,", "T&#333;ky&#333;", "n&#233;e &#8482; 〜"},
        {"B,,,\"a😀\nb\",", "", "a&#128512;\r\nb"},
        {"C,,plain,&#333; as typed,", "plain", "&#333; as typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TTermList g;
        const auto problems = ImportCsv(kHead + c.row + "\r\n", CsvEncoding::Utf8, g, {}, {},
                                        CsvTextOptions{.charRefs = true});
        ASSERT_TRUE(problems.empty()) << problems[0].message;
        ASSERT_EQ(g.Count(), 1);
        // The single term is looked for bin by bin, so the cases need not say where it is filed.
        // The loop stops as soon as a bin has a head.
        const TTerm* t = g.Bin(0).Head();
        for (int b = 0; !t && b < g.BinCount(); ++b)
            t = g.Bin(b).Head();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Spell, S(c.spell));
        EXPECT_EQ(t->Explanation, S(c.explanation));
    }
    // Names, readings and related names are still refused, naming every character.
    const std::pair<const char*, const char*> refused[] = {
        {"Aé™,,,,", "name 欄: 「é」(U+00E9)、「™」(U+2122)"},
        {"A,ō,,,", "reading 欄: 「ō」(U+014D)"},
        {"A,,,,Bé", "related 欄: 「é」(U+00E9)"},
    };
    // The option is on here as well, yet each row must still give exactly one problem.
    for (const auto& [row, message] : refused) {
        TTermList g;
        const auto problems = ImportCsv(kHead + row + "\r\n", CsvEncoding::Utf8, g, {}, {},
                                        CsvTextOptions{.charRefs = true});
        ASSERT_EQ(problems.size(), 1u) << row;
        EXPECT_NE(problems[0].message.find(message), std::string::npos) << problems[0].message;
    }
}

TEST(ImportCsv, ReadingsWithSmallKanaCp932LacksAreTakenAsKatakana) {
    const std::pair<const char*, const char*> cases[] = {
        {"ゔぁいおりん", "ヴぁいおりん"},
        {"いっゕげつ、ゖ", "いっヵげつ、ヶ"},
        {"ヴ", "ヴ"},
    };
    // Only the letters CP932 lacks are replaced, ゔ by ヴ, ゕ by ヵ and ゖ by ヶ. The hiragana around
    // them is kept, so a reading may end up mixing both scripts.
    for (const auto& [reading, held] : cases) {
        TTermList g;
        const auto problems =
            ImportCsv(kHead + "楽器," + reading + ",,,\r\n", CsvEncoding::Utf8, g);
        ASSERT_TRUE(problems.empty()) << problems[0].message;
        const TTerm* t = g.FindByName(S("楽器"));
        ASSERT_NE(t, nullptr) << reading;
        EXPECT_EQ(t->Reading, S(held));
    }
    // Only readings: elsewhere ゔ is a character CP932 cannot hold.
    TTermList g;
    // The reading う is fine, so the two problems come from the name and the explanation, in column
    // order.
    const auto problems = ImportCsv(kHead + "ゔ,う,,ゔ,\r\n", CsvEncoding::Utf8, g);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].message.find("name 欄: 「ゔ」(U+3094)"), std::string::npos);
    EXPECT_NE(problems[1].message.find("explanation 欄: 「ゔ」(U+3094)"), std::string::npos);
}

// A random CSV of records good and bad, as import meets them.
std::string RandomImport(std::mt19937& random, size_t records) {
    // The Japanese texts are CP932 bytes and "\x80" is valid in neither encoding, so a UTF-8
    // import of the same CSV meets many encoding problems where a CP932 one meets few.
    static const std::string kFields[] = {
        "A",         "apple",      "",  "\"q\"\"uoted\"", "\"two\nlines\"", "\"a,b\"", S("用語"),
        S("ようご"), "\"x\r\ny\"", " ", "\"open",         "a\"b",           "\"c\"d",  "\x80",
        "z\rz",      S("漢字")};
    std::uniform_int_distribution<size_t> field(0, std::size(kFields) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    // About one text in twenty has no header, which brings in the case where the first record is
    // judged as one.
    std::string csv = percent(random) < 95 ? "name,reading,spell,explanation,related\r\n" : "";
    for (size_t r = 0; r < records; ++r) {
        const int shape = percent(random);
        // Shapes 0 to 2 give four fields and 3 to 4 give six, both refused when the row is read as
        // a record. The rest give the five that the header asks for.
        const int count = shape < 3 ? 4 : shape < 5 ? 6 : 5;
        const bool blank = shape >= 95; // a row of empty fields, skipped
        for (int f = 0; f < count; ++f) {
            if (f > 0)
                csv += ',';
            if (blank)
                continue;
            // Mostly well-formed: an unclosed or stray quote now and then.
            size_t k = field(random);
            // An open quote swallows the rows after it up to the next quote, so frequent ones
            // would leave few records to compare. Nine times in ten such a field is drawn again.
            while (percent(random) < 90 && (kFields[k] == "\"open" || kFields[k] == "\"c\"d"))
                k = field(random);
            csv += kFields[k];
        }
        // Each test draws a new number, so the shares are 50% CR LF, 40% LF and 10% LF with an
        // empty line after it. The last moves line and row numbers on without adding a record.
        csv += percent(random) < 50 ? "\r\n" : percent(random) < 80 ? "\n" : "\n\n";
    }
    return csv;
}

TEST(ImportCsv, ChunksOnThreadsGiveWhatOneReadGives) {
    // Every other kanji name without a reading gets one, by its line, as
    // import --guess-readings gives them: on the reading threads.
    const CompleteTerm complete = [](int line, TTerm& term) {
        if (term.Reading.empty() && term.Name == S("漢字") && line % 2 == 0)
            term.Reading = S("かんじ");
    };
    std::mt19937 random(4242);
    for (size_t records : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20, 30, 40, 60, 100, 150}) {
        const std::string csv = RandomImport(random, records);
        for (CsvEncoding encoding : {CsvEncoding::Utf8, CsvEncoding::Cp932}) {
            TTermList whole;
            // One byte more than the text has makes it a single chunk, read on one thread. This is
            // the result the others must match.
            const auto expected = ImportCsv(csv, encoding, whole, complete,
                                            {.chunkBytes = csv.size() + 1, .threads = 1});
            for (size_t chunk : {1u, 7u, 64u, 333u}) {
                SCOPED_TRACE(testing::PrintToString(csv) + " in chunks of " +
                             std::to_string(chunk));
                TTermList chunked;
                const auto problems = ImportCsv(csv, encoding, chunked, complete,
                                                {.chunkBytes = chunk, .threads = 3});
                // Problems have to come out in file order with the same numbers, no matter which
                // thread finished first.
                ASSERT_EQ(problems.size(), expected.size());
                for (size_t i = 0; i < problems.size(); ++i) {
                    EXPECT_EQ(problems[i].line, expected[i].line);
                    EXPECT_EQ(problems[i].row, expected[i].row);
                    EXPECT_EQ(problems[i].message, expected[i].message);
                }
                // Compared for refused texts too: both glossaries must then have been left as they
                // were created.
                EXPECT_EQ(GlossaryFileBytes(chunked), GlossaryFileBytes(whole));
            }
        }
    }
}

TEST(ImportCsv, AcceptsAHeaderAloneAndEmptyLines) {
    TTermList g;
    // Shows that an accepted import replaces what the glossary held and does not add to it: with
    // no records in the CSV the old term is gone. A header without records is accepted, while an
    // entirely empty file is refused.
    Add(g, "old");
    ASSERT_TRUE(ImportCsv("\n" + kHead + "\r\n", CsvEncoding::Utf8, g).empty());
    EXPECT_EQ(g.Count(), 0);
}

} // namespace
} // namespace qm
