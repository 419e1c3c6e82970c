/*
 * Escapes UTF-8 text for JSON by decoding one code point at a time and either copying its source
 * bytes or writing an escape. The decoder reports a malformed byte as kInvalid and moves on by one
 * byte, so the loop always advances and picks up again at the next good character. The quoted form
 * wraps the unquoted one.
 */
#include "model/jsonstring.h"

#include <cstdio>

namespace qm {

namespace {

constexpr char32_t kInvalid = 0xFFFD;

// The code point at text[i], advancing i; kInvalid (one byte on) for a byte
// that does not begin a well-formed sequence.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    // char may be signed; the range tests below need values 0 to 255.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t cp = 0, min = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // min is the smallest code point that needs this length; a smaller result is an overlong
        // form. Leads 0xC0 and 0xC1 could begin nothing else, so they are refused outright.
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    if (i + length > text.size()) {
        ++i;
        return kInvalid;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Skips the lead alone, not the bytes after it: E3 41 gives kInvalid and then 'A'.
            ++i;
            return kInvalid;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), values beyond Unicode and
    // UTF-16 surrogates (ED A0 80 decodes to 0xD800).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kInvalid;
    }
    i += length;
    return cp;
}

void AppendEscape(std::string& out, unsigned unit) {
    // Six characters and the terminator fit as long as unit is at most 0xFFFF.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
    out += buffer;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    AppendJsonStringContent(out, utf8);
    out += '"';
}

void AppendJsonStringContent(std::string& out, std::string_view utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t start = i;
        const char32_t cp = NextCodePoint(utf8, i);
        switch (cp) {
        case '"':
            out += "\\\"";
            // continue goes on with the while loop, past the general handling below the switch.
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        // A genuine U+FFFD in the input took three bytes, so i - start is 3 and it is copied as it
        // stands; a malformed byte advanced by one and is escaped.
        if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029 ||
            (cp == kInvalid && i - start == 1 && static_cast<unsigned char>(utf8[start]) >= 0x80)) {
            AppendEscape(out, cp);
        } else if (cp >= 0xF0000) {
            // U+F0080 gives v = 0xE0080: v >> 10 is 0x380, making 0xDB80, and the low ten bits are
            // 0x80, making 0xDC80.
            const char32_t v = cp - 0x10000;
            AppendEscape(out, 0xD800 + (v >> 10));
            AppendEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
}

} // namespace qm
