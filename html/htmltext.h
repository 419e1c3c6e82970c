// Small pieces of HTML the published pages are assembled from. All text is
// CP932 bytes; every position and search here counts bytes.
#pragma once

#include "settings/colorhex.h" // ColorToHtmlHex, for the page writers

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// "major.minor.release".
std::string VersionToStr(int32_t major, int32_t minor, int32_t release);

// The text inside <FONT COLOR="#…" SIZE="±n">…</FONT>; colour -1 and size 0
// mean no attribute, and with neither the text comes back unchanged.
std::string FontTag(std::string_view text, int32_t color, int32_t size);

// The two halves FontTag puts around a text, for writers that stream it.
struct FontTagParts {
    std::string open;  // empty when there is no element
    std::string close; // "</FONT>" or empty
};
FontTagParts MakeFontTagParts(int32_t color, int32_t size);

// The text with the 32 punctuation bytes an anchor cannot carry turned into
// "_". Works on bytes, so a double-byte character whose second byte is one of
// them changes too (ソ becomes ダ); the same text always gives the same name.
std::string MakeAnchorName(std::string_view text);
// Appends MakeAnchorName(text) to out.
void AppendAnchorName(std::string& out, std::string_view text);

// Every occurrence of the byte replaced by "_".
std::string ReplaceByUnderscore(std::string_view text, char byte);

// "<BR>" before every CR LF; lone CR and LF stay as they are.
std::string CrLfToBr(std::string_view text);

// CrLfToBr written piece by piece to out, which has append(std::string_view).
template <typename Out> void AppendCrLfToBr(Out& out, std::string_view text) {
    size_t start = 0;
    for (size_t i = text.find("\r\n"); i != std::string_view::npos; i = text.find("\r\n", i + 2)) {
        out.append(text.substr(start, i - start));
        out.append("<BR>");
        start = i;
    }
    out.append(text.substr(start));
}

} // namespace qm
