/*
 * Scores a reading suggester against lists of names with their accepted readings. A list file is
 * parsed into items, each name is put to the suggester, and the answer is compared with the
 * alternatives given for it. Separately from being right or wrong, a complete answer is tested
 * against kana spelling rules that no real reading breaks.
 */
#include "tests/reading/evaluation.h"

#include "model/sjis.h"
#include "reading/kana.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::reading {

bool ImpossibleReading(std::string_view utf8) {
    // Written apart from the suggester's own rules, so that the two check each other.
    static constexpr std::u32string_view kNoStart = U"っんーぁぃぅぇぉゃゅょゎヵヶ";
    static constexpr std::u32string_view kNoTsuBefore =
        U"あいうえおぁぃぅぇぉなにぬねのまみむめもやゆよゃゅょらりるれろわをんゎーっ";
    const std::u32string r = DecodeUtf8(utf8);
    if (r.empty())
        return false;
    if (kNoStart.find(r[0]) != std::u32string_view::npos)
        return true;
    // Looks at pairs, so "かっあ" is impossible and "かった" is not; a っ at the very end has no
    // successor and passes. Writing i + 1 < size avoids unsigned wrap-around.
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i] == U'っ' && kNoTsuBefore.find(r[i + 1]) != std::u32string_view::npos)
            return true;
    return false;
}

std::vector<TEvaluationItem> ReadEvaluationList(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::vector<TEvaluationItem> items;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first tab separates; whatever follows it, semicolons included, stays in the
        // reading.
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
        bool right = false;
        // Walks the alternatives between semicolons. For "a;bc" it compares bytes 0 to 1, then 2
        // to 4, then from becomes 5 and the loop ends. An empty reading still gets one pass.
        for (size_t from = 0; from <= item.reading.size() && !right;) {
            size_t to = item.reading.find(';', from);
            if (to == std::string::npos)
                to = item.reading.size();
            // A partial suggestion never counts as right, even if its text matches.
            right = !s.Partial() && got == std::string_view(item.reading).substr(from, to - from);
            from = to + 1;
        }
        // Independent of the score below, so one item can be in both impossible and misses.
        if (s.Complete() && ImpossibleReading(got))
            result.impossible.push_back({item, got});
        if (right)
            ++result.exact;
        else
            result.misses.push_back({item, got});
    }
    return result;
}

} // namespace qm::reading
