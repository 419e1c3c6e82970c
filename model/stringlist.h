// Lists of names held as one text, in the line form of the platform's string
// lists: written with CR LF after every line, the last one included; read by
// cutting at each CR LF, lone CR or lone LF, a last unterminated line counting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

using TStringList = std::vector<std::string>;

// One line of the read form: its text is [begin, end), its line end
// [end, next) (CR LF, CR, LF, or nothing after a last unterminated line).
struct LineSpan {
    size_t begin;
    size_t end;
    size_t next;
};

// Calls fn(span) for every line of the read form, in order: the one place
// where the rule of line ends is written, which every reading of a list and
// every edit of one in place (model/relatededit.h) cut by.
template <typename Fn> void ForEachLineSpan(std::string_view text, Fn&& fn) {
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        size_t next = end;
        if (next < n)
            next += text[next] == '\r' && next + 1 < n && text[next + 1] == '\n' ? 2 : 1;
        fn(LineSpan{start, end, next});
        start = next;
    }
}

// Calls fn(line) for every line of the read form, without allocating.
template <typename Fn> void ForEachLine(std::string_view text, Fn&& fn) {
    ForEachLineSpan(
        text, [&](const LineSpan& span) { fn(text.substr(span.begin, span.end - span.begin)); });
}

// Whether the text is already what WriteLines(ReadLines(text)) gives: every
// line ends in CR LF, and there is no lone CR or LF.
inline bool IsWrittenForm(std::string_view text) {
    if (text.empty())
        return true;
    if (!text.ends_with("\r\n"))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && text[++i] != '\n'))
            return false;
    }
    return true;
}

TStringList ReadLines(std::string_view text);
std::string WriteLines(const TStringList& lines);

} // namespace qm
