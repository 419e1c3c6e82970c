// A CSV file read for the window's import (ﾌｧｲﾙ → CSVから読み込み), as
// `quillmere-cli import` reads it: the same reader, the same refusals, the
// same guessed readings. It runs on any thread; the glossary it makes is no
// one's until the window takes it.
#pragma once

#include "model/csv.h"
#include "model/glossarycsv.h"
#include "model/progress.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace qm {

class TTermList;

struct CsvImportChoices {
    CsvEncoding encoding = CsvEncoding::Utf8;
    bool intoOpen = false;      // into the open glossary, else a new untitled one
    bool relate = false;        // import --relate
    bool guessReadings = false; // import --guess-readings
    bool charRefs = false;      // import --char-refs
};

struct CsvImportResult {
    std::unique_ptr<TTermList> glossary; // none when a row was refused
    std::vector<CsvProblem> problems;    // every refused row, in line order
    size_t readingsGuessed = 0;
};

// Reads the file and its records. For a new glossary with relate, its links
// are made mutual here too (into the open one, that is the document's work).
// Throws std::runtime_error, in Japanese, when the file cannot be read.
CsvImportResult ReadCsvFile(const std::filesystem::path& path, const CsvImportChoices& choices,
                            const Progress& progress = {});

// The file's bytes in one read.
std::string ReadCsvBytes(const std::filesystem::path& path);

} // namespace qm
