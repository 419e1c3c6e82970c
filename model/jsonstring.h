// JSON strings, the one escaper of the program: the command line's JSON
// (check --json, JSON Lines), the search folding's table, and the strings
// of the published site's scripts. Input text is UTF-8 as Cp932ToUtf8 gives
// it; the output is UTF-8.
//
// Escaped in either form: the quote, the backslash, control characters
// (U+0000–U+001F and U+007F), and U+2028 and U+2029 (which break JavaScript
// string literals).
#pragma once

#include <string>
#include <string_view>

namespace qm {

enum class JsonForm {
    // Data: also the code points U+F0000 and above that stand for bytes CP932
    // cannot decode, written as surrogate pairs so that such a byte stays
    // visible as "\udb80\udc80" instead of showing as an unprintable
    // character; and bytes that are not UTF-8 become \ufffd, so the output is
    // always valid JSON. \b and \f are written so.
    Data,
    // Script: for a string inside an HTML <script> element or a page's .js
    // file, whose text is what the pages show. Also "</" as "<\/", so that no
    // "</script>" in the text ends the element; every control but \n \r \t
    // as \u00XX; any other byte passes as it is.
    Script,
};

// Appends "utf8" with its quotes, escaped as above.
void AppendJsonString(std::string& out, std::string_view utf8, JsonForm form = JsonForm::Data);
// The same without the quotes. Escaping goes character by character, so the
// contents of pieces appended one after another are the contents of the
// pieces joined (in the script form, so long as no piece ends in "<").
void AppendJsonStringContent(std::string& out, std::string_view utf8,
                             JsonForm form = JsonForm::Data);

inline std::string JsonString(std::string_view utf8) {
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

} // namespace qm
