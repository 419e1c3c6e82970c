/*
 * Checks the reading and writing of CSV text by three means: tables of expected results, records
 * written with AppendCsvRecord and parsed again, and a second parser, PlainReader, run beside
 * ParseCsv on random texts. PlainReader keeps one position and one line number, and its helpers
 * move both forward as they consume bytes, so a record's start has to be noted before its fields
 * are read. The last test starts CsvReader in the middle of a text and stops another one at a
 * limit.
 */
#include "model/csv.h"

#include <gtest/gtest.h>
#include <random>

namespace qm {
namespace {

using Fields = std::vector<std::string>;

struct ParseCase {
    const char* what;
    std::string text;
    std::vector<std::pair<int, Fields>> records;
    std::vector<std::pair<int, std::string>> problems; // line, part of the message
};

std::vector<ParseCase> ParseCases() {
    using namespace std::string_literals;
    // The s suffix matters for the NUL case: a std::string made from a plain literal would end at
    // the first NUL, while "a\0b,c"s keeps all five bytes.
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
        // The sizes are asserted, not merely expected, because the loop below indexes both lists
        // together.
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
    // A record of one empty field has to be written as "" since a bare CR LF would be read back as
    // an empty line and skipped. With two empty fields the comma already shows that there is a
    // record, so no quotes are needed.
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

// The reader as first written, a byte at a time: the reference for the one
// that skips through the text.
class PlainReader {
public:
    explicit PlainReader(std::string_view text) : text_(text) {}

    CsvTable Parse() {
        CsvTable table;
        // Counts empty lines and records alike, so it differs from line_ once a quoted field holds
        // a line break: a record over three lines adds one row but three lines.
        int rows = 0;
        while (pos_ < text_.size()) {
            if (SkipLineEnd()) {
                ++rows;
                continue;
            }
            // line_ is copied before ReadFields moves it on, so a record or problem names the line
            // where the record starts, not where it ends.
            CsvRecord record{line_, {}, ++rows};
            std::string problem;
            if (!ReadFields(record, problem)) {
                table.problems.push_back(
                    {record.line, "引用符 (\") が閉じられていません", record.row});
                // An open quote has consumed the text to its end, so nothing is left to read. The
                // records found before it stay in the table.
                return table;
            }
            // A record with stray text after a closing quote is replaced by a problem, but reading
            // goes on with the next record.
            if (problem.empty())
                table.records.push_back(std::move(record));
            else
                table.problems.push_back({record.line, problem, record.row});
        }
        return table;
    }

private:
    // Reads text_[pos_] unchecked, so callers must first make sure that pos_ is inside the text. A
    // CR counts only together with the LF after it; alone it is text.
    bool AtLineEnd() const {
        return text_[pos_] == '\n' ||
               (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
    }
    bool SkipLineEnd() {
        if (!AtLineEnd())
            return false;
        pos_ += text_[pos_] == '\r' ? 2 : 1;
        ++line_;
        return true;
    }
    bool AtFieldEnd() const { return pos_ >= text_.size() || text_[pos_] == ',' || AtLineEnd(); }

    // The fields of one record, and the first problem of one; false where a
    // quote is left open.
    bool ReadFields(CsvRecord& record, std::string& problem) {
        for (;;) {
            std::string field;
            // A quote opens a quoted field only as the first byte of the field; in c"d it is
            // picked up as text by the loop below.
            if (pos_ < text_.size() && text_[pos_] == '"') {
                if (!ReadQuoted(field))
                    return false;
                if (!AtFieldEnd() && problem.empty())
                    problem =
                        "閉じた引用符 (\") の後に、区切りのコンマも改行もなく文字が続いています";
            }
            // After a quoted field this normally adds nothing. Where stray text follows the
            // closing quote it is consumed here, which brings the reader to the next comma or line
            // end.
            while (!AtFieldEnd())
                field += text_[pos_++];
            record.fields.push_back(field);
            // A comma promises another field even at the end of the text, so "a," gives two
            // fields, the second empty.
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size())
                SkipLineEnd();
            return true;
        }
    }
    // From an opening quote past its closing one; false where there is none.
    bool ReadQuoted(std::string& field) {
        ++pos_;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            // Of two quotes in a row one is kept and both are passed. For """" the first opens,
            // the next two give one quote, and the last, with nothing after it, closes.
            if (c == '"' && pos_ < text_.size() && text_[pos_] == '"') {
                field += '"';
                ++pos_;
            } else if (c == '"') {
                return true;
            } else {
                // Only the LF is counted, so CR LF inside quotes is one line and a lone CR none.
                line_ += c == '\n';
                field += c;
            }
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

CsvTable PlainParse(std::string_view text) {
    return PlainReader(text).Parse();
}

// Texts made mostly of the bytes that matter to a CSV reader.
std::string RandomCsv(std::mt19937& random, size_t length) {
    static constexpr std::string_view kPieces[] = {",",  "\"", "\"\"", "\r\n",     "\n",
                                                   "\r", "a",  "bc",   "\x95\x5C", " "};
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
    std::string text;
    // Pieces are at most two bytes long, so the text may be one byte longer than asked; length 0
    // gives an empty text.
    while (text.size() < length)
        text += kPieces[pick(random)];
    return text;
}

TEST(Csv, AgreesWithTheByteAtATimeReaderOnRandomTexts) {
    // A fixed seed gives the same sequence of engine values on each run.
    std::mt19937 random(12345);
    for (size_t length = 0; length < 300; ++length) {
        for (int round = 0; round < 20; ++round) {
            const std::string text = RandomCsv(random, length);
            SCOPED_TRACE(testing::PrintToString(text));
            const CsvTable fast = ParseCsv(text);
            const CsvTable plain = PlainParse(text);
            ASSERT_EQ(fast.records.size(), plain.records.size());
            for (size_t i = 0; i < fast.records.size(); ++i) {
                EXPECT_EQ(fast.records[i].line, plain.records[i].line);
                EXPECT_EQ(fast.records[i].row, plain.records[i].row);
                EXPECT_EQ(fast.records[i].fields, plain.records[i].fields);
            }
            ASSERT_EQ(fast.problems.size(), plain.problems.size());
            for (size_t i = 0; i < fast.problems.size(); ++i) {
                EXPECT_EQ(fast.problems[i].line, plain.problems[i].line);
                EXPECT_EQ(fast.problems[i].row, plain.problems[i].row);
                EXPECT_EQ(fast.problems[i].message, plain.problems[i].message);
            }
        }
    }
}

TEST(Csv, AReaderStartedAtARecordReadsWhatTheWholeReadGivesFromThere) {
    const std::string text = "a,b\r\n\"x\ny\",z\n\n\"\"\"q\"\r\nlast";
    CsvReader from(text, 13, 4); // the empty line before the third record
    ASSERT_TRUE(from.Next());
    EXPECT_EQ(from.Line(), 5);
    EXPECT_EQ(std::vector<std::string_view>(from.Fields().begin(), from.Fields().end()),
              std::vector<std::string_view>{"\"q"});
    // A limit stops it before a record that starts at or after it.
    CsvReader limited(text);
    EXPECT_TRUE(limited.Next(1));
    EXPECT_FALSE(limited.Next(5));
    EXPECT_EQ(limited.Position(), 5u);
    EXPECT_EQ(limited.LineAtPosition(), 2);
}

} // namespace
} // namespace qm
