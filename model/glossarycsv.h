// The glossary's terms as CSV, one record per term under a header row that
// names the columns: name, reading, spell, explanation, related.
//
// Export writes all five in that order. Import takes them in any order, and
// spell, explanation and related may be left out (their texts are empty);
// a row whose fields are all empty, as spreadsheets leave them, is skipped.
//
// Inside a field a line break is LF, where the glossary holds CR LF; the
// related names stand one per line, with no line break after the last (but
// where the last name is empty), and import takes them with or without one.
// In UTF-8 the texts go out through Cp932ToUtf8 and come back through
// Utf8ToCp932, which undo each other, so a glossary exported and imported
// again is the same glossary byte for byte (its properties aside: the CSV
// holds terms only).
#pragma once

#include "model/csv.h"
#include "model/progress.h"
#include "model/stringlist.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class ByteSink;
class TTerm;
class TTermList;

enum class CsvEncoding {
    Utf8,  // UTF-8; a byte order mark is accepted on import, none is written
    Cp932, // the glossary's own bytes, unconverted
};

// "utf-8" or "cp932" in any letter case.
std::optional<CsvEncoding> EncodingNamed(std::string_view name);

// The header row and one record per term, bin 0 to 36, each bin in list
// order; progress counts the terms.
// separator: ',' for CSV, '\t' for TSV (the same quoting).
std::string ExportCsv(const TTermList& glossary, CsvEncoding encoding,
                      const Progress& progress = {}, char separator = ',');

// How WriteCsv shares its work: runs of runTerms terms made on up to `threads`
// threads (0: as many as the glossary deserves), written in order. Tests make
// both small, so that every path runs on small glossaries.
struct CsvExportTuning {
    size_t runTerms = 2048;
    unsigned threads = 0;
};

// The same bytes as ExportCsv, written to out a run of terms at a time, so
// that the whole CSV is never held; the runs are made on threads.
void WriteCsv(const TTermList& glossary, CsvEncoding encoding, ByteSink& out,
              const Progress& progress = {}, const CsvExportTuning& tuning = {});

// The CSV of a glossary file's bytes, made straight from its records without
// making terms of them, where the file holds them as a load would list them
// (bin by bin, each bin's in order, as a save leaves them) and a load would
// take them all: then the bytes are those of loading it and ExportCsv. False
// otherwise, with part of the CSV perhaps written (the caller discards it and
// loads the file); progress counts the records.
bool WriteCsvFromFile(std::string_view file, CsvEncoding encoding, ByteSink& out,
                      const Progress& progress = {}, const CsvExportTuning& tuning = {});

// The columns of a CSV, in the order export writes them.
enum class CsvColumn { Name, Reading, Spell, Explanation, Related };
inline constexpr size_t kCsvColumnCount = 5;

// Where the header puts each column.
struct CsvColumns {
    static constexpr size_t kAbsent = static_cast<size_t>(-1);
    std::array<size_t, kCsvColumnCount> field{kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
    size_t fields = 0; // how many the header has, and so every record

    size_t operator[](CsvColumn c) const { return field[static_cast<size_t>(c)]; }
};

// Reads a header record's column names (ASCII, in any letter case). Returns
// what is wrong with it, in UTF-8: an unknown or duplicated column (named),
// a missing name or reading column; nothing when columns can be used.
std::vector<std::string> ReadCsvHeader(std::span<const std::string_view> names,
                                       CsvEncoding encoding, CsvColumns& columns);

// How import shares its work: the CSV is read in chunks of about chunkBytes,
// on up to `threads` threads (0: as many as the machine and the chunks allow).
// Tests make both small, so that every path runs on small texts.
struct CsvImportTuning {
    size_t chunkBytes = size_t{1} << 20;
    unsigned threads = 0;
};

// How import takes what CP932 cannot hold, from a UTF-8 CSV.
struct CsvTextOptions {
    // Such characters in an explanation or a spelling become character
    // references (ō as "&#333;"), which the published pages show as the
    // character; in names, readings and related names they are refused.
    bool charRefs = false;
    // Between fields: ',' for CSV, '\t' for TSV.
    char separator = ',';
};

using CsvProblemSink = std::function<void(const CsvProblem&)>;

// Fills `glossary` with a new glossary (default properties) holding the CSV's
// terms, but only if every record can be held; the text is freed before the
// terms are filed. Otherwise `glossary` is left alone, and every problem goes
// to onProblem as it is found, in line order, on the calling thread; returns
// how many there were. A header with problems is reported alone: its records
// cannot be read. In CP932 every field must be valid CP932; in UTF-8 every
// character must have a CP932 code (a refusal names every character that has
// none), but for what `text` allows; a reading's ゔ, ゕ and ゖ are taken as
// ヴ, ヵ and ヶ, which CP932 holds. `complete`, when given, sees each
// record's term (and the record's line) before it is filed, and may fill in
// what it lacks (import --guess-readings); it is called on the reading
// threads, for different records at once, and once more for a refused one.
// progress counts the lines of the text read.
using CompleteTerm = std::function<void(int line, TTerm& term)>;
size_t ImportCsv(std::string csv, CsvEncoding encoding, TTermList& glossary,
                 const CsvProblemSink& onProblem, const CompleteTerm& complete = {},
                 const CsvImportTuning& tuning = {}, const Progress& progress = {},
                 const CsvTextOptions& text = {});

// One record of another format (JSON, TBX) as import takes a UTF-8 CSV
// record: its fields by CsvColumn, in UTF-8, with LF line breaks and the
// related names one per line. A term ready to file (its key set), or nothing,
// with each problem ("name 欄: …", the category) in problems.
std::unique_ptr<TTerm> TermFromUtf8Fields(const std::array<std::string, kCsvColumnCount>& fields,
                                          const CsvTextOptions& text,
                                          std::vector<std::string>& problems);

// The text of a term's field as export writes it, in UTF-8: LF line breaks,
// the related names one per element.
std::string Utf8Field(std::string_view cp932);
TStringList RelatedNames(const TTerm& term);

// The same, with the problems returned.
std::vector<CsvProblem> ImportCsv(std::string csv, CsvEncoding encoding, TTermList& glossary,
                                  const CompleteTerm& complete = {},
                                  const CsvImportTuning& tuning = {},
                                  const CsvTextOptions& text = {});

} // namespace qm
