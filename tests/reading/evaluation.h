// The share of exact readings a suggester gives on an evaluation list
// (data/readings/evaluation*.tsv: name<TAB>reading, UTF-8, # comments). A
// reading column may list several readings separated by ';' (EDICT gives
// several for many words): a suggestion equal to any of them is right.
#pragma once

#include "reading/suggester.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qm::reading {

struct TEvaluationItem {
    std::string name;    // UTF-8
    std::string reading; // UTF-8, the right reading or readings (a;b)
};

struct TEvaluationResult {
    size_t total = 0;
    size_t exact = 0;
    // Complete suggestions no Japanese word is read as (っ before a vowel, a
    // reading that begins with ん): these should be none.
    std::vector<std::pair<TEvaluationItem, std::string>> impossible;
    std::vector<std::pair<TEvaluationItem, std::string>> misses; // with the suggestion (UTF-8)

    double Share() const {
        return total ? static_cast<double>(exact) / static_cast<double>(total) : 0;
    }
};

// Whether a UTF-8 hiragana reading begins with っ, ん, ー or a small kana, or has
// っ before a vowel, な, ま, や, ら or わ row kana, ん, ー or a small kana.
bool ImpossibleReading(std::string_view utf8);

std::vector<TEvaluationItem> ReadEvaluationList(const std::filesystem::path& file);
TEvaluationResult Evaluate(const TReadingSuggester& suggester,
                           const std::vector<TEvaluationItem>& items);

} // namespace qm::reading
