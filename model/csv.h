// CSV as RFC 4180 writes it: fields separated by commas, a field holding a
// comma, a double quote, CR or LF enclosed in double quotes with its quotes
// doubled. The text is taken as bytes, which serves UTF-8 and CP932 alike:
// neither puts a comma, quote, CR or LF inside a multi-byte character.
//
// Records end at CR LF or LF, the last one also at the end of the text.
// Line breaks inside quoted fields are kept as they are. Empty lines between
// records are skipped. A quote that is never closed takes the rest of the
// text, so it is the last problem reported.
//
// A record is placed both by its line in the file and by its row as a
// spreadsheet shows the file: every record is one row, whatever line breaks
// its fields hold, and so is every empty line.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Something wrong with the record that starts on a (1-based, physical) line
// and stands in a (1-based) row.
struct CsvProblem {
    int line = 0;
    std::string message; // UTF-8
    int row = 0;
};

// Reads records one at a time, without copying a field that needs no
// unquoting. It may start at any record's start, given that record's line,
// which is 1 + the number of LF bytes before it.
class CsvReader {
public:
    // separator: ',' for CSV, '\t' for TSV (the same quoting, tabs between fields).
    explicit CsvReader(std::string_view text, size_t position = 0, int line = 1,
                       char separator = ',');

    // Reads the next record if one starts before limit; false when none does
    // or when an unclosed quote has ended the text.
    bool Next(size_t limit = std::string_view::npos);

    int Line() const { return recordLine_; } // where the record read starts
    // The rows before the record read, and before Position(), counted from
    // where the reader started.
    int RowsBefore() const { return recordRows_; }
    int RowsAtPosition() const { return rows_; }
    // Its fields, valid until the next call.
    std::span<const std::string_view> Fields() const { return fields_; }
    // Empty for a well-formed record; else why it is not (and Fields() is empty).
    const std::string& Problem() const { return problem_; }

    // Where reading stopped, and the line there.
    size_t Position() const { return pos_; }
    int LineAtPosition() const { return line_; }
    bool Unclosed() const { return unclosed_; }

private:
    bool AtLineEnd() const;
    bool SkipLineEnd();
    bool AtFieldEnd() const;
    bool ReadRecord();
    bool ReadQuoted(std::string& field, bool& unquoted);

    struct Piece {
        size_t start = 0; // into text_, unless copied
        size_t length = 0;
        bool copied = false; // in copies_[length] instead
    };

    std::string_view text_;
    size_t pos_;
    int line_;
    char separator_;
    const std::array<bool, 256>* stops_; // the bytes at which an unquoted field may end
    int recordLine_ = 0;
    int rows_ = 0;
    int recordRows_ = 0;
    bool unclosed_ = false;
    std::string problem_;
    std::vector<Piece> pieces_;
    std::vector<std::string> copies_;
    size_t copiesUsed_ = 0;
    std::vector<std::string_view> fields_;
};

struct CsvRecord {
    int line = 0; // the physical line the record starts on
    std::vector<std::string> fields;
    int row = 0;
};

struct CsvTable {
    std::vector<CsvRecord> records; // the well-formed ones, in order
    std::vector<CsvProblem> problems;
};

// The whole text at once.
CsvTable ParseCsv(std::string_view text);

// Appends one record ended by CR LF, its fields between separators.
void AppendCsvRecord(std::string& out, std::span<const std::string> fields, char separator = ',');

} // namespace qm
