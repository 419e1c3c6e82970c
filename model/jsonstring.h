// JSON strings for the machine-readable outputs: the command line's JSON
// (check --json, JSON Lines) and the search folding's table for the
// published site's script. Input text is UTF-8 as Cp932ToUtf8 gives it; the
// output is UTF-8.
//
// Escaped: the quote, the backslash, control characters (U+0000–U+001F and
// U+007F), U+2028 and U+2029 (which break JavaScript string literals), and
// the code points U+F0000 and above that stand for bytes CP932 cannot decode,
// written as surrogate pairs so that such a byte stays visible as "\udb80\udc80"
// instead of showing as an unprintable character. Bytes that are not UTF-8
// become \ufffd, so the output is always valid JSON.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Appends "utf8" with its quotes, escaped as above.
void AppendJsonString(std::string& out, std::string_view utf8);
// The same without the quotes. Escaping goes character by character, so the
// contents of pieces appended one after another are the contents of the
// pieces joined.
void AppendJsonStringContent(std::string& out, std::string_view utf8);

inline std::string JsonString(std::string_view utf8) {
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

} // namespace qm
