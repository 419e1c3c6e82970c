// What the parts of the link report (model/linkreport.cpp) share.
#pragma once

#include "model/hash.h"
#include "model/linkreport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm::linkdetail {

constexpr uint32_t kNone = UINT32_MAX;
// How many explanations the longest pass reads between looks at the stop flag.
constexpr size_t kStopCheckTerms = 256;

inline size_t HashOf(std::string_view text) {
    return HashName(text);
}

// CP932 for the window, UTF-8 for the command line's text, and for its JSON
// the inside of a JSON string.
enum class Encoding { Cp932, Utf8, Json };

} // namespace qm::linkdetail
