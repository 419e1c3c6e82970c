/*
 * Runs ParseCsv over a table of byte strings and AppendCsvRecord over a table of field lists. A
 * parse case lists the records and problems it expects, both with a line number, so the counting
 * of lines is tested along with the splitting into fields. The writing test parses its own output
 * again and expects the same fields, which ties the two functions together.
 */
#include "cli/csv.h"

#include <gtest/gtest.h>

namespace qm::cli {
namespace {

using Fields = std::vector<std::string>;

struct ParseCase {
    const char* what;
    // A std::string and not a pointer, because one case has a NUL in the middle: the s literal
    // keeps what follows it.
    std::string text;
    std::vector<std::pair<int, Fields>> records;
    std::vector<std::pair<int, std::string>> problems; // line, part of the message
};

std::vector<ParseCase> ParseCases() {
    using namespace std::string_literals;
    return {
        {"CR LF ends", "a,b\r\nc,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}, {}},
        {"LF ends and a last record without one",
         "a,b\nc,d",
         {{1, {"a", "b"}}, {2, {"c", "d"}}},
         {}},
        {"empty fields", ",,\r\n", {{1, {"", "", ""}}}, {}},
        {"a quoted comma", "\"a,b\",c\r\n", {{1, {"a,b", "c"}}}, {}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\r\n", {{1, {"say \"hi\"", "\""}}}, {}},
        {"a quoted empty field", "\"\",x", {{1, {"", "x"}}}, {}},
        {"line breaks inside quotes are kept and counted",
         "\"1\r\n2\n3\",x\r\nnext\r\n",
         {{1, {"1\r\n2\n3", "x"}}, {4, {"next"}}},
         {}},
        {"empty lines are skipped but counted", "\r\na\n\n\r\nb\r\n", {{2, {"a"}}, {5, {"b"}}}, {}},
        {"a lone CR and a quote inside an unquoted field are text",
         "a\rb,c\"d\r\n",
         {{1, {"a\rb", "c\"d"}}},
         {}},
        {"spaces belong to the field", " a , b \r\n", {{1, {" a ", " b "}}}, {}},
        {"CP932 trail bytes that look like ASCII",
         "\x95\x5C,\x83\x7C\x83\x5E\r\n",
         {{1, {"\x95\x5C", "\x83\x7C\x83\x5E"}}},
         {}},
        {"NUL is a byte like any other", "a\0b,c"s, {{1, {"a\0b"s, "c"}}}, {}},
        {"an unterminated quote takes the rest",
         "a\r\n\"b,\r\nc\r\nd",
         {{1, {"a"}}},
         {{2, "閉じられていません"}}},
        {"text after a closing quote",
         "\"a\"b,c\r\nok\r\n",
         {{2, {"ok"}}},
         {{1, "文字が続いています"}}},
        {"nothing at all", "", {}, {}},
    };
}

TEST(Csv, ParsesTheTableOfCases) {
    for (const auto& c : ParseCases()) {
        SCOPED_TRACE(c.what);
        CsvTable table = ParseCsv(c.text);
        // ASSERT, since the loop indexes the parsed records by the expected count and would run
        // past the end of a shorter result.
        ASSERT_EQ(table.records.size(), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(table.records[i].line, c.records[i].first);
            EXPECT_EQ(table.records[i].fields, c.records[i].second);
        }
        ASSERT_EQ(table.problems.size(), c.problems.size());
        for (size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(table.problems[i].line, c.problems[i].first);
            EXPECT_NE(table.problems[i].message.find(c.problems[i].second), std::string::npos)
                << table.problems[i].message;
        }
    }
}

TEST(Csv, WritesQuotesOnlyWhereNeeded) {
    // A record of one empty field must be written as a pair of quotes: a bare line break would be
    // an empty line, which the parser skips, and the record would be lost on the way back.
    struct Case {
        Fields fields;
        std::string written;
    } cases[] = {
        {{"a", "b"}, "a,b\r\n"},
        {{"", ""}, ",\r\n"},
        {{""}, "\"\"\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"1\n2", "x\ry", "p\r\nq"}, "\"1\n2\",\"x\ry\",\"p\r\nq\"\r\n"},
        {{" padded ", "\x95\x5C"}, " padded ,\x95\x5C\r\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCsvRecord(out, c.fields);
        EXPECT_EQ(out, c.written);
        CsvTable back = ParseCsv(out);
        ASSERT_EQ(back.records.size(), 1u);
        EXPECT_EQ(back.records[0].fields, c.fields);
    }
}

} // namespace
} // namespace qm::cli
