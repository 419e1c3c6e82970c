/*
 * Turns a text of lines into a vector of strings and back, leaving the cutting to ForEachLine.
 */
#include "model/stringlist.h"

namespace qm {

TStringList ReadLines(std::string_view text) {
    TStringList lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string WriteLines(const TStringList& lines) {
    // Summed first so that the text is allocated once.
    size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace qm
