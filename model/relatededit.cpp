#include "model/relatededit.h"

namespace qm {

std::vector<LineSpan> LineSpans(std::string_view text) {
    std::vector<LineSpan> spans;
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        size_t next = end;
        if (next < n)
            next += text[next] == '\r' && next + 1 < n && text[next + 1] == '\n' ? 2 : 1;
        spans.push_back({start, end, next});
        start = next;
    }
    return spans;
}

std::string WithLineAppended(std::string_view text, std::string_view name) {
    std::string out(text);
    if (!out.empty() && out.back() != '\r' && out.back() != '\n')
        out += "\r\n";
    out.append(name).append("\r\n");
    return out;
}

std::string WithLineReplaced(std::string_view text, size_t index, std::string_view name) {
    const LineSpan span = LineSpans(text).at(index);
    std::string out(text.substr(0, span.begin));
    out.append(name).append(text.substr(span.end));
    return out;
}

std::string WithLineRemoved(std::string_view text, size_t index) {
    const LineSpan span = LineSpans(text).at(index);
    size_t from = span.begin, to = span.next;
    // A lone CR before and an LF after would become one line end and take an
    // empty entry with them: let this entry's line end end the one before.
    if (from > 0 && text[from - 1] == '\r' && to < text.size() && text[to] == '\n') {
        from -= 1;
        to = span.end;
    }
    std::string out(text.substr(0, from));
    out.append(text.substr(to));
    return out;
}

} // namespace qm
