// The share of exact readings a suggester gives on an evaluation list
// (data/readings/evaluation*.tsv: name<TAB>reading, UTF-8, # comments).
#pragma once

#include "reading/suggester.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qm::reading {

struct TEvaluationItem {
    std::string name;    // UTF-8
    std::string reading; // UTF-8, the hand-checked one
};

struct TEvaluationResult {
    size_t total = 0;
    size_t exact = 0;
    std::vector<std::pair<TEvaluationItem, std::string>> misses; // with the suggestion (UTF-8)

    double Share() const {
        return total ? static_cast<double>(exact) / static_cast<double>(total) : 0;
    }
};

std::vector<TEvaluationItem> ReadEvaluationList(const std::filesystem::path& file);
TEvaluationResult Evaluate(const TReadingSuggester& suggester,
                           const std::vector<TEvaluationItem>& items);

} // namespace qm::reading
