// Readings guessed for a CSV before it is imported (quillmere-cli import
// --guess-readings, and the window's import): suggestions for the records
// whose name begins with a double-byte character (so the glossary needs a
// reading) and whose reading is empty.
#pragma once

#include "model/glossarycsv.h"
#include "reading/suggester.h"

#include <string>
#include <string_view>
#include <vector>

namespace qm::reading {

class ReadingGuesser {
public:
    struct Guess {
        int line = 0;
        int row = 0;
        std::string name; // CP932
        TReadingSuggestion suggestion;
        bool taken = false; // a complete suggestion filled into the term
    };

    // Reads the CSV's names and readings once more: the records with readings
    // are the glossary whose terms come first; the records without get their
    // suggestions, made on several threads. Records the import will refuse
    // for other reasons are simply left out here. progress counts the
    // suggestions made.
    ReadingGuesser(std::string_view csv, CsvEncoding encoding, const Progress& progress = {});

    // The hook for ImportCsv: fills an empty reading with a complete suggestion.
    void Complete(int line, TTerm& term);

    const std::vector<Guess>& Guesses() const { return guesses_; }
    const TReadingSuggester& Suggester() const { return suggester_; }

private:
    TReadingSuggester suggester_;
    std::vector<Guess> guesses_; // in line order
};

} // namespace qm::reading
