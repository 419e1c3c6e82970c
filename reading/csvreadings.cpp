#include "reading/csvreadings.h"

#include "model/parallel.h"
#include "model/sjis.h"
#include "model/term.h"

#include <algorithm>
#include <thread>

namespace qm::reading {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Suggestions are made in parallel from this many names on.
constexpr size_t kThreadsFrom = 2048;

} // namespace

ReadingGuesser::ReadingGuesser(std::string_view csv, CsvEncoding encoding,
                               const Progress& progress) {
    if (encoding == CsvEncoding::Utf8 && csv.starts_with(kBom))
        csv.remove_prefix(kBom.size());
    const CsvTable table = ParseCsv(csv);
    // The header is the first record with a field that is not empty; with
    // problems, the import reports them and makes nothing.
    auto header = std::find_if(table.records.begin(), table.records.end(), [](const CsvRecord& r) {
        return std::any_of(r.fields.begin(), r.fields.end(),
                           [](const std::string& f) { return !f.empty(); });
    });
    if (header == table.records.end() ||
        (!table.problems.empty() && table.problems.front().line < header->line))
        return; // the header itself is malformed
    CsvColumns columns;
    const std::vector<std::string_view> names(header->fields.begin(), header->fields.end());
    if (!ReadCsvHeader(names, encoding, columns).empty())
        return;
    const size_t nameAt = columns[CsvColumn::Name], readingAt = columns[CsvColumn::Reading];
    TGlossaryReadings known;
    for (auto it = header + 1; it != table.records.end(); ++it) {
        const CsvRecord& record = *it;
        if (record.fields.size() != columns.fields || record.fields[nameAt].empty())
            continue;
        std::string name, reading;
        try {
            name = encoding == CsvEncoding::Utf8 ? Utf8ToCp932(record.fields[nameAt])
                                                 : record.fields[nameAt];
            reading = encoding == CsvEncoding::Utf8 ? Utf8ToCp932(record.fields[readingAt])
                                                    : record.fields[readingAt];
        } catch (const ConversionError&) {
            continue; // the import reports it
        }
        if (!reading.empty())
            known.Add(name, reading);
        else if (IsLeadByte(name[0]))
            guesses_.push_back({record.line, record.row, std::move(name), {}, false});
    }

    // The analyser is busy on the processor only, so every hardware thread helps.
    const unsigned threads =
        guesses_.size() < kThreadsFrom ? 1 : std::max(1u, std::thread::hardware_concurrency());
    // Followed, in waves, so that the calling thread can tell how far they are.
    const size_t n = guesses_.size();
    const size_t wave = progress ? std::max<size_t>(kThreadsFrom, size_t{threads} * 256) : n;
    ReportProgress(progress, 0, n);
    for (size_t first = 0; first < n; first += wave) {
        const size_t count = std::min(wave, n - first);
        RunInParallel(count, threads, [&](size_t i) {
            Guess& guess = guesses_[first + i];
            guess.suggestion = suggester_.Suggest(guess.name, &known);
        });
        ReportProgress(progress, first + count, n);
    }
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

} // namespace qm::reading
