// Lists of names held as one text, in the line form of the platform's string
// lists: written with CR LF after every line, the last one included; read by
// cutting at each CR LF, lone CR or lone LF, a last unterminated line counting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

using TStringList = std::vector<std::string>;

// Calls fn(line) for every line of the read form, without allocating.
template <typename Fn> void ForEachLine(std::string_view text, Fn&& fn) {
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        fn(text.substr(start, end - start));
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

TStringList ReadLines(std::string_view text);
std::string WriteLines(const TStringList& lines);

} // namespace qm
