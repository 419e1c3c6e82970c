/*
 * Turns a CSV file into a fresh glossary: the bytes are read whole, readings are guessed from them
 * when asked, the records are imported, and links are made mutual last. One refused row is enough
 * to return the problems and no glossary.
 */
#include "ui/csvimport.h"

#include "model/termlist.h"
#include "reading/csvreadings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qm {

std::string ReadCsvBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) {
        std::error_code ec;
        // The size only spares reallocations; when it cannot be had, the read goes on without it.
        const uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec)
            bytes.reserve(static_cast<size_t>(size));
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!in && !in.eof())
        throw std::runtime_error("「" + path.string() + "」を読み込めませんでした（" +
                                 std::strerror(errno) + "）");
    return bytes;
}

CsvImportResult ReadCsvFile(const std::filesystem::path& path, const CsvImportChoices& choices,
                            const Progress& progress) {
    std::string csv = ReadCsvBytes(path);
    // The guesser must be given the text before ImportCsv below takes it by move.
    std::optional<reading::ReadingGuesser> guesser;
    if (choices.guessReadings)
        guesser.emplace(csv, choices.encoding, progress);
    CsvImportResult result;
    auto glossary = std::make_unique<TTermList>();
    ImportCsv(
        std::move(csv), choices.encoding, *glossary,
        [&](const CsvProblem& p) { result.problems.push_back(p); },
        guesser ? CompleteTerm([&](int line, TTerm& term) { guesser->Complete(line, term); })
                : CompleteTerm(),
        {}, progress, CsvTextOptions{.charRefs = choices.charRefs});
    if (!result.problems.empty())
        return result;
    // Guesses not taken stay out of the count: three guesses with two taken give 2.
    if (guesser)
        for (const auto& g : guesser->Guesses())
            result.readingsGuessed += g.taken ? 1 : 0;
    if (choices.relate && !choices.intoOpen)
        glossary->RelateAll({}, progress);
    result.glossary = std::move(glossary);
    return result;
}

} // namespace qm
