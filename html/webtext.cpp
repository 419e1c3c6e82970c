/*
 * Converts glossary text for web pages: CP932 to UTF-8, markup to plain text, plain text to
 * escaped text, ids and link fragments. ReadReference decodes character references for PlainText,
 * ShownText and DecodeReferencesCp932, while StartsReference only recognises their form, for
 * AppendWebTextEscaped. AppendEscaped and AppendAttribute share one replacing loop and differ in
 * the bytes they replace. An id made by IdFromText goes through AppendFragment when it is put into
 * a link. The functions that take an out string add to its end and keep what it holds.
 */
#include "html/webtext.h"

#include "model/sjis.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace qm {

namespace {

// The name is stored without "&" and ";" and compared exactly, case included, so "&AMP;" is not
// found and stays as written.
struct NamedReference {
    std::string_view name;
    char32_t cp;
};

// The references authors of Japanese pages write most; others stay as written.
constexpr NamedReference kNamed[] = {
    {"amp", U'&'},      {"lt", U'<'},      {"gt", U'>'},     {"quot", U'"'},    {"apos", U'\''},
    {"nbsp", 0xA0},     {"copy", 0xA9},    {"reg", 0xAE},    {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014},  {"ndash", 0x2013}, {"laquo", 0xAB},  {"raquo", 0xBB},   {"middot", 0xB7},
    {"times", 0xD7},    {"divide", 0xF7},  {"deg", 0xB0},    {"yen", 0xA5},     {"larr", 0x2190},
    {"rarr", 0x2192},   {"uarr", 0x2191},  {"darr", 0x2193}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"bull", 0x2022}, {"ensp", 0x2002},  {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"sect", 0xA7},    {"para", 0xB6},   {"plusmn", 0xB1},  {"micro", 0xB5},
    {"frac12", 0xBD},   {"euro", 0x20AC},  {"pound", 0xA3},  {"cent", 0xA2},
};

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The code point of a reference starting at text[i] == '&', and its length; 0 for none.
size_t ReadReference(std::string_view text, size_t i, char32_t& cp) {
    const size_t semi = text.find(';', i + 1);
    // A semicolon more than 32 bytes on is not taken as the end, so a lone "&" in prose does not
    // pair with some later one.
    if (semi == std::string_view::npos || semi - i > 32)
        return 0;
    std::string_view body = text.substr(i + 1, semi - i - 1);
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        std::string_view digits = body.substr(hex ? 2 : 1);
        uint32_t value = 0;
        auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        // Every character must be a digit of the base: "#x" alone, a sign or a stray letter is
        // refused. So is a number that overflows 32 bits, which then stays as written, whereas
        // 0x110000 parses and becomes U+FFFD below.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
            return 0;
        // What browsers put in place of a code point that is no character.
        cp = (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) ? 0xFFFD
                                                                                      : value;
        // The length covers both "&" and ";": for "&#65;" semi - i is 4 and the result 5.
        return semi - i + 1;
    }
    for (const auto& ref : kNamed) {
        if (ref.name == body) {
            cp = ref.cp;
            return semi - i + 1;
        }
    }
    return 0;
}

// The end of a tag or comment starting at text[i] == '<', or npos when none ends.
size_t TagEnd(std::string_view text, size_t i) {
    // Inside a comment neither quotes nor a single ">" count; only "-->" ends it.
    if (text.substr(i, 4) == "<!--") {
        const size_t close = text.find("-->", i + 4);
        return close == std::string_view::npos ? close : close + 3;
    }
    // Holds the quote character that opened an attribute value, or 0 outside one. A ">" within
    // quotes does not end the tag, so <a title="x>y"> ends at its second ">"; a quote left open
    // gives npos.
    char quote = 0;
    for (size_t k = i + 1; k < text.size(); ++k) {
        const char c = text[k];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return k + 1;
        }
    }
    return std::string_view::npos;
}

// Whether text[i] == '&' begins a reference a browser reads as one: "&#"
// digits ";", "&#x" hex digits ";" or "&" a letter and letters or digits ";".
// One it does not know it shows as written, never as markup.
bool StartsReference(std::string_view text, size_t i) {
    // Unlike ReadReference this checks the form alone, with no name table and no length limit:
    // "&foo;" counts here although it cannot be decoded.
    size_t k = i + 1;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    if (k < text.size() && text[k] == '#') {
        ++k;
        const bool hex = k < text.size() && (text[k] == 'x' || text[k] == 'X');
        if (hex)
            ++k;
        const size_t first = k;
        while (k < text.size() && (hex ? isHex(text[k]) : isDigit(text[k])))
            ++k;
        // At least one digit is required, so "&#;" and "&#x;" are not references.
        return k > first && k < text.size() && text[k] == ';';
    }
    if (k >= text.size() || !IsAsciiLetter(text[k]))
        return false;
    while (k < text.size() && (IsAsciiLetter(text[k]) || isDigit(text[k])))
        ++k;
    return k < text.size() && text[k] == ';';
}

void AppendCodePoint(std::string& out, char32_t cp) {
    out += CodePointToUtf8(cp);
}

// True for the bytes AppendFragment copies unchanged: printable ASCII except the characters
// listed. Blank, control characters and DEL stay false.
constexpr std::array<bool, 128> MakeFragmentTable() {
    std::array<bool, 128> keep{};
    for (int c = 0x21; c < 0x7F; ++c)
        keep[static_cast<size_t>(c)] = true;
    for (char c : std::string_view("\"#%&<>`[]{}|\\^"))
        keep[static_cast<unsigned char>(c)] = false;
    return keep;
}
constexpr std::array<bool, 128> kFragmentKeeps = MakeFragmentTable();

// Appends the text with each byte that entity(byte) names replaced by it.
template <typename Entity>
void AppendReplaced(std::string& out, std::string_view utf8, Entity entity) {
    // start is the first byte not yet copied, so unchanged stretches go over in one piece: "a<b"
    // is added as "a", "&lt;" and "b". Looking at single bytes is enough, as UTF-8 uses no ASCII
    // byte inside a longer character.
    size_t start = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char* rep = entity(utf8[i]);
        if (!rep)
            continue;
        out.append(utf8.substr(start, i - start));
        out += rep;
        start = i + 1;
    }
    out.append(utf8.substr(start));
}

} // namespace

std::string WebText(std::string_view sjis) {
    std::string out;
    AppendShownUtf8(out, sjis);
    return out;
}

void AppendWebText(std::string& out, std::string_view sjis) {
    AppendShownUtf8(out, sjis);
}

// Only the pair CR LF becomes a break; a text ending in one ends with "<br>" and a line feed.
// Searching the CP932 bytes directly works because neither CR nor LF can be the second byte of a
// character.
void AppendWebLines(std::string& out, std::string_view sjis) {
    size_t start = 0;
    for (size_t i = sjis.find("\r\n"); i != std::string_view::npos; i = sjis.find("\r\n", start)) {
        AppendShownUtf8(out, sjis.substr(start, i - start));
        out += "<br>\n";
        start = i + 2;
    }
    AppendShownUtf8(out, sjis.substr(start));
}

// Works in one pass, so decoded characters are not looked at again: "&lt;b&gt;" gives the text
// "<b>", and "&amp;lt;" gives "&lt;". The result can therefore contain "<" and "&" and needs
// escaping before it goes back into markup.
std::string PlainText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        // A "<" begins a tag only before a letter, "/", "!" or "?", so "a < b" keeps its sign.
        if (c == '<' && i + 1 < html.size() &&
            (IsAsciiLetter(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!' ||
             html[i + 1] == '?')) {
            const size_t end = TagEnd(html, i);
            if (end == std::string_view::npos)
                break; // a tag the text ends in shows nothing
            i = end;
            continue;
        }
        if (c == '&') {
            char32_t cp = 0;
            if (size_t n = ReadReference(html, i, cp)) {
                AppendCodePoint(out, cp);
                i += n;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Decodes references like PlainText but leaves tags in place.
std::string ShownText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        char32_t cp = 0;
        if (utf8[i] == '&') {
            if (const size_t n = ReadReference(utf8, i, cp)) {
                AppendCodePoint(out, cp);
                // One less than the length, because the loop adds the last step itself.
                i += n - 1;
                continue;
            }
        }
        out += utf8[i];
    }
    return out;
}

std::string DecodeReferencesCp932(std::string_view sjis) {
    std::string out;
    out.reserve(sjis.size());
    // '&' and ';' are never the second byte of a CP932 character.
    for (size_t i = 0; i < sjis.size(); ++i) {
        char32_t cp = 0;
        if (sjis[i] == '&') {
            if (const size_t n = ReadReference(sjis, i, cp)) {
                try {
                    // The conversion comes before i moves: if CP932 has no such character it
                    // throws with i still at "&", which is then copied as it is, and the rest of
                    // the reference follows byte by byte.
                    out += Utf8ToCp932(CodePointToUtf8(cp));
                    i += n - 1;
                    continue;
                } catch (const ConversionError&) {
                }
            }
        }
        out += sjis[i];
    }
    return out;
}

// Makes tags visible as text but leaves well-formed references working: "<b> &copy; & c" becomes
// "&lt;b&gt; &copy; &amp; c". The buffer is kept per thread to reuse its memory, so it must be
// cleared on each call.
void AppendWebTextEscaped(std::string& out, std::string_view sjis) {
    thread_local std::string shown;
    shown.clear();
    AppendShownUtf8(shown, sjis);
    size_t start = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        const char* rep = c == '<'                                 ? "&lt;"
                          : c == '>'                               ? "&gt;"
                          : c == '"'                               ? "&quot;"
                          : c == '&' && !StartsReference(shown, i) ? "&amp;"
                                                                   : nullptr;
        if (!rep)
            continue;
        out.append(shown, start, i - start);
        out += rep;
        start = i + 1;
    }
    out.append(shown, start);
}

// For text that is already plain: every "&" is escaped, even one that looks like a reference, so
// "&lt;" becomes "&amp;lt;" and shows as typed. Quotes stay, so attribute values need
// AppendAttribute.
void AppendEscaped(std::string& out, std::string_view utf8) {
    AppendReplaced(out, utf8, [](char c) {
        return c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
    });
}

// The value must stand between double quotes in the page, as a single quote is not replaced.
void AppendAttribute(std::string& out, std::string_view utf8) {
    AppendReplaced(out, utf8, [](char c) {
        return c == '&' ? "&amp;" : c == '"' ? "&quot;" : nullptr;
    });
}

// Each blank gives its own "_", so two in a row give "__". Different texts can give the same id,
// such as "a b" and "a_b", and an empty text gives an empty id.
std::string IdFromText(std::string_view plainUtf8) {
    std::string out;
    out.reserve(plainUtf8.size());
    for (size_t i = 0; i < plainUtf8.size(); ++i) {
        if (IsAsciiBlank(plainUtf8[i])) {
            out += '_';
        } else if (plainUtf8.substr(i, 3) == "\xE3\x80\x80") { // U+3000
            out += '_';
            // U+3000 takes three bytes; the loop steps over the third.
            i += 2;
        } else {
            out += plainUtf8[i];
        }
    }
    return out;
}

void AppendFragment(std::string& out, std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : id) {
        const auto b = static_cast<unsigned char>(c);
        // The test for 0x80 comes first because the table has only 128 entries. Bytes of longer
        // UTF-8 characters pass unchanged, while "a#b" becomes "a%23b" and "%" itself "%25".
        if (b >= 0x80 || kFragmentKeeps[b]) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
}

} // namespace qm
