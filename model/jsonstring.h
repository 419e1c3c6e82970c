// JSON strings for the machine-readable outputs (JSON Lines of the command
// line, the folding table of the published site's search).
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Appends utf8 as a JSON string, quotes included: " \ and control
// characters escaped, everything else as it is.
void AppendJsonString(std::string& out, std::string_view utf8);

inline std::string JsonString(std::string_view utf8) {
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

} // namespace qm
