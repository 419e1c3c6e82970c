#include "model/relatededit.h"

namespace qm {

std::vector<LineSpan> LineSpans(std::string_view text) {
    std::vector<LineSpan> spans;
    ForEachLineSpan(text, [&](const LineSpan& span) { spans.push_back(span); });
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
