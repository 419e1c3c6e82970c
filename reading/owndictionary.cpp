// Our own dictionary: data/readings/words.tsv, compiled in (ownwords.inc).
#include "model/sjis.h"
#include "reading/suggester.h"

#include <stdexcept>
#include <string_view>

namespace qm::reading {

namespace {

#include "ownwords.inc" // constexpr std::string_view kOwnWordsTsv

// Lines "name<TAB>reading<TAB>reason"; blank lines and lines starting with # are skipped.
std::vector<TOwnWord> ParseOwnWords(std::string_view tsv) {
    std::vector<TOwnWord> words;
    size_t start = 0;
    while (start < tsv.size()) {
        size_t end = tsv.find('\n', start);
        // The last line may lack a newline; start then passes the end and the loop stops.
        if (end == std::string_view::npos)
            end = tsv.size();
        std::string_view line = tsv.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const size_t tab1 = line.find('\t');
        // Without a first tab npos is handed on, so one test below catches either tab missing.
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos)
            throw std::logic_error("words.tsv: a line without three fields: " + std::string(line));
        // Only the first two tabs split the line; a further tab stays in the reason.
        words.push_back({std::string(line.substr(0, tab1)),
                         std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                         std::string(line.substr(tab2 + 1))});
    }
    return words;
}

} // namespace

const std::vector<TOwnWord>& OwnWords() {
    // Built on the first call, by one thread while others wait.
    static const std::vector<TOwnWord> words = ParseOwnWords(kOwnWordsTsv);
    return words;
}

const TReadingTable& OwnDictionary() {
    static const TReadingTable table = [] {
        TReadingTable t;
        // Add passes over a name already held, so of two lines with one name the first counts; a
        // reading that is not kana drops out without an error.
        for (const auto& w : OwnWords())
            t.Add(Utf8ToCp932(w.name), Utf8ToCp932(w.reading));
        return t;
    }();
    return table;
}

} // namespace qm::reading
