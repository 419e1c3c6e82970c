/*
 * Assembles version strings, FONT elements, anchor names and line breaks by plain byte operations,
 * without escaping the text given. FontTag is built on MakeFontTagParts and MakeAnchorName on
 * AppendAnchorName, so the streamed and whole-string forms agree byte for byte.
 */
#include "html/htmltext.h"

#include <array>

namespace qm {

namespace {

// The bytes an anchor name cannot carry.
constexpr std::string_view kAnchorPunctuation = " !\"#$%&'()-=^~\\|@`[{]}+*;:,.<>/?";

constexpr std::array<bool, 256> MakePunctuationTable() {
    std::array<bool, 256> table{};
    for (char c : kAnchorPunctuation)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kIsPunctuation = MakePunctuationTable();

} // namespace

std::string VersionToStr(int32_t major, int32_t minor, int32_t release) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

FontTagParts MakeFontTagParts(int32_t color, int32_t size) {
    std::string attributes;
    // Only -1 means no colour; 0 is a colour and gets its attribute.
    if (color != -1)
        attributes += " COLOR=\"#" + ColorToHtmlHex(color) + "\"";
    if (size < 0)
        attributes += " SIZE=\"" + std::to_string(size) + "\"";
    // to_string writes no plus sign, and without one SIZE would be absolute instead of relative: 2
    // gives "+2", while -1 already carries its sign.
    if (size > 0)
        attributes += " SIZE=\"+" + std::to_string(size) + "\"";
    if (attributes.empty())
        return {};
    return {"<FONT" + attributes + ">", "</FONT>"};
}

std::string FontTag(std::string_view text, int32_t color, int32_t size) {
    FontTagParts parts = MakeFontTagParts(color, size);
    std::string out;
    out.reserve(parts.open.size() + text.size() + parts.close.size());
    out += parts.open;
    out += text;
    out += parts.close;
    return out;
}

void AppendAnchorName(std::string& out, std::string_view text) {
    size_t start = out.size();
    out += text;
    // Starts at the old end of out, so what the caller had already written keeps its punctuation.
    // The cast stops bytes from 0x80 up from becoming negative indexes.
    for (size_t i = start; i < out.size(); ++i)
        if (kIsPunctuation[static_cast<unsigned char>(out[i])])
            out[i] = '_';
}

std::string MakeAnchorName(std::string_view text) {
    std::string out;
    AppendAnchorName(out, text);
    return out;
}

std::string ReplaceByUnderscore(std::string_view text, char byte) {
    std::string out(text);
    for (char& c : out)
        if (c == byte)
            c = '_';
    return out;
}

std::string CrLfToBr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendCrLfToBr(out, text);
    return out;
}

} // namespace qm
