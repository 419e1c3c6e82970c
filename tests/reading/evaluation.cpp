/*
 * Reads tab-separated evaluation lists and counts how many names a suggester reads exactly as
 * listed. The lists are UTF-8 while the suggester works in CP932, so Evaluate converts each name
 * on the way in and the reading on the way out.
 */
#include "tests/reading/evaluation.h"

#include "model/sjis.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::reading {

std::vector<TEvaluationItem> ReadEvaluationList(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::vector<TEvaluationItem> items;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first tab splits the line; a further one would stay in the reading.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            throw std::runtime_error(file.string() + ": no tab in: " + line);
        items.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return items;
}

TEvaluationResult Evaluate(const TReadingSuggester& suggester,
                           const std::vector<TEvaluationItem>& items) {
    TEvaluationResult result;
    for (const auto& item : items) {
        ++result.total;
        const auto s = suggester.Suggest(Utf8ToCp932(item.name));
        const std::string got = Cp932ToUtf8(s.Reading);
        // A partial suggestion is a miss even when its text agrees, and exact plus misses.size()
        // equals total.
        if (got == item.reading && !s.Partial())
            ++result.exact;
        else
            result.misses.push_back({item, got});
    }
    return result;
}

} // namespace qm::reading
