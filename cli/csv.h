// CSV as RFC 4180 writes it: fields separated by commas, a field holding a
// comma, a double quote, CR or LF enclosed in double quotes with its quotes
// doubled. The text is taken as bytes, which serves UTF-8 and CP932 alike:
// neither puts a comma, quote, CR or LF inside a multi-byte character.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::cli {

// Something wrong with the record that starts on a (1-based, physical) line.
struct CsvProblem {
    int line = 0;
    std::string message; // UTF-8
};

struct CsvRecord {
    int line = 0; // the physical line the record starts on
    std::vector<std::string> fields;
};

struct CsvTable {
    std::vector<CsvRecord> records; // the well-formed ones, in order
    std::vector<CsvProblem> problems;
};

// Records end at CR LF or LF, the last one also at the end of the text.
// Line breaks inside quoted fields are kept as they are. Empty lines between
// records are skipped. A quote that is never closed takes the rest of the
// text, so it is the last problem reported.
CsvTable ParseCsv(std::string_view text);

// Appends one record ended by CR LF.
void AppendCsvRecord(std::string& out, std::span<const std::string> fields);

} // namespace qm::cli
