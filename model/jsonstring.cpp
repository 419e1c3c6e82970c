/*
 * Turns UTF-8 text into JSON string contents, appended to the caller's buffer. One loop sends
 * ASCII bytes to a shared escaper and the rest to a step chosen by the form: the script form looks
 * at bytes, the data form decodes whole characters. Each step must move the index past what it
 * wrote, or the loop would not end.
 */
#include "model/jsonstring.h"

#include "model/utf8.h"

#include <cstdio>

namespace qm {

namespace {

void AppendEscape(std::string& out, unsigned unit) {
    // An escape of a unit up to 0xFFFF is six characters and the terminating zero, so larger code
    // points must be split by the caller.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
    out += buffer;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view utf8, JsonForm form) {
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    AppendJsonStringContent(out, utf8, form);
    out += '"';
}

namespace {

// The ASCII byte at i - 1 (already stepped over), as JSON writes it.
inline void AppendAscii(std::string& out, std::string_view utf8, size_t i, bool script) {
    const auto b = static_cast<unsigned char>(utf8[i - 1]);
    switch (b) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\b':
    case '\f':
        if (!script) {
            out += b == '\b' ? "\\b" : "\\f";
            return;
        }
        break;
    case '/':
        // Looks back at the input byte before the slash; i >= 2 guards a slash that opens the
        // text.
        out += script && i >= 2 && utf8[i - 2] == '<' ? "\\/" : "/";
        return;
    default:
        break;
    }
    if (b < 0x20 || b == 0x7F)
        AppendEscape(out, b);
    else
        out += static_cast<char>(b);
}

// The text is what the pages show: only U+2028 and U+2029 need looking at,
// byte by byte.
inline void AppendScriptByte(std::string& out, std::string_view utf8, size_t& i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b == 0xE2 && i + 2 < utf8.size() && utf8[i + 1] == '\x80' &&
        (utf8[i + 2] == '\xA8' || utf8[i + 2] == '\xA9')) {
        out += utf8[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
        i += 3;
    } else {
        // A multi-byte character's remaining bytes come through here one by one, each copied
        // unchanged.
        out += utf8[i++];
    }
}

inline void AppendDataCharacter(std::string& out, std::string_view utf8, size_t& i) {
    const size_t start = i;
    const char32_t cp = NextUtf8(utf8, i);
    if (cp == kNotUtf8) {
        AppendEscape(out, 0xFFFD);
    } else if (cp == 0x2028 || cp == 0x2029) {
        AppendEscape(out, cp);
    } else if (cp >= 0xF0000) {
        // Splits the code point into a surrogate pair: U+F0080 leaves 0xE0080, whose upper bits
        // give 0xDB80 and lower ten bits 0xDC80.
        const char32_t v = cp - 0x10000;
        AppendEscape(out, 0xD800 + (v >> 10));
        AppendEscape(out, 0xDC00 + (v & 0x3FF));
    } else {
        out.append(utf8.substr(start, i - start));
    }
}

} // namespace

void AppendJsonStringContent(std::string& out, std::string_view utf8, JsonForm form) {
    const bool script = form == JsonForm::Script;
    size_t i = 0;
    while (i < utf8.size()) {
        // i is advanced before the call, so AppendAscii finds its byte at i - 1.
        if (static_cast<unsigned char>(utf8[i]) < 0x80)
            AppendAscii(out, utf8, ++i, script);
        else if (script)
            AppendScriptByte(out, utf8, i);
        else
            AppendDataCharacter(out, utf8, i);
    }
}

} // namespace qm
