/*
 * Finds readings for CSV records that have a full-width name but no reading. The constructor reads
 * the whole CSV, gathers the readings it does give and makes a suggestion for each name without
 * one. Complete then hands these out term by term, matched by line number, so it must be called
 * with lines of the same text.
 */
#include "cli/guessreadings.h"

#include "model/parallel.h"
#include "model/sjis.h"
#include "model/term.h"

#include <algorithm>
#include <thread>

namespace qm::cli {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Suggestions are made in parallel from this many names on.
constexpr size_t kThreadsFrom = 2048;

} // namespace

ReadingGuesser::ReadingGuesser(std::string_view csv, CsvEncoding encoding) {
    if (encoding == CsvEncoding::Utf8 && csv.starts_with(kBom))
        csv.remove_prefix(kBom.size());
    const CsvTable table = ParseCsv(csv);
    reading::TGlossaryReadings known;
    for (size_t i = 1; i < table.records.size(); ++i) { // the first is the header
        const CsvRecord& record = table.records[i];
        if (record.fields.size() < 2 || record.fields[0].empty())
            continue;
        std::string name, reading;
        try {
            name = encoding == CsvEncoding::Utf8 ? Utf8ToCp932(record.fields[0]) : record.fields[0];
            reading =
                encoding == CsvEncoding::Utf8 ? Utf8ToCp932(record.fields[1]) : record.fields[1];
        } catch (const ConversionError&) {
            continue; // the import reports it
        }
        // Known readings are all collected before the first suggestion is made, so a record can
        // help a name that stands above it.
        if (!reading.empty())
            known.Add(name, reading);
        else if (IsLeadByte(name[0]))
            guesses_.push_back({record.line, std::move(name), {}, false});
    }

    // The analyser is busy on the processor only, so every hardware thread helps.
    const unsigned threads =
        guesses_.size() < kThreadsFrom ? 1 : std::max(1u, std::thread::hardware_concurrency());
    // Each call writes only its own element and the vector no longer grows, so the guesses need no
    // lock.
    RunInParallel(guesses_.size(), threads, [&](size_t i) {
        guesses_[i].suggestion = suggester_.Suggest(guesses_[i].name, &known);
    });
}

void ReadingGuesser::Complete(int line, TTerm& term) {
    if (!term.Reading.empty() || term.Name.empty() || !IsLeadByte(term.Name[0]))
        return;
    auto it = std::lower_bound(guesses_.begin(), guesses_.end(), line,
                               [](const Guess& g, int l) { return g.line < l; });
    if (it == guesses_.end() || it->line != line || !it->suggestion.Complete())
        return;
    term.Reading = it->suggestion.Reading;
    it->taken = true;
}

} // namespace qm::cli
