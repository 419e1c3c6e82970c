// Shift_JIS (CP932) text: character walking, case folding and the one
// conversion pair between CP932 and UTF-8 that every edge of the program uses.
//
// Glossary text is a std::string of CP932 bytes throughout the core; UTF-8
// appears only where text leaves for a widget, a terminal or a file name.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A byte that begins a two-byte character: 0x81–0x9F or 0xE0–0xFC.
constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsLeadByte(char b) {
    return IsLeadByte(static_cast<unsigned char>(b));
}

// The code of a two-byte character from its lead and trail bytes (0x8140…).
constexpr unsigned DoubleByteCode(unsigned char lead, unsigned char trail) {
    return static_cast<unsigned>(lead) << 8 | trail;
}
constexpr unsigned DoubleByteCode(std::string_view text, size_t i) {
    return DoubleByteCode(static_cast<unsigned char>(text[i]),
                          static_cast<unsigned char>(text[i + 1]));
}

// How many bytes the character at text[at] takes: two for a lead byte with a
// byte after it, else one (a lead byte at the very end stands alone). Every
// walk over CP932 text steps so.
constexpr size_t CharLength(std::string_view text, size_t at) {
    return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

// Calls fn(code, at) for each character of the text in order, stepping as
// CharLength does: code is the byte, or DoubleByteCode of a pair (so a code
// above 0xFF took two bytes).
template <typename Fn> void ForEachCharCode(std::string_view text, Fn&& fn) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        if (IsLeadByte(b[i]) && i + 1 < n) {
            fn(DoubleByteCode(b[i], b[i + 1]), i);
            i += 2;
        } else {
            fn(static_cast<unsigned>(b[i]), i);
            ++i;
        }
    }
}

// Lower-cases character by character: ASCII A–Z, and the double-byte capitals
// of full-width Latin, Greek and Cyrillic. The second byte of a double-byte
// character is never folded on its own. The result has the input's length.
std::string FoldCase(std::string_view text);

// Whether FoldCase would change the text.
bool FoldCaseChanges(std::string_view text);

// Equality "without regard to letter case", by the folding above.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Thrown when Unicode text holds a character that CP932 cannot hold, or is
// not valid UTF-8. what() is UTF-8 and names the character.
class ConversionError : public std::runtime_error {
public:
    ConversionError(char32_t codePoint, const std::string& message)
        : std::runtime_error(message), codePoint_(codePoint) {}
    char32_t CodePoint() const { return codePoint_; }

private:
    char32_t codePoint_;
};

// CP932 → UTF-8. Never fails and never loses a byte: bytes that CP932 cannot
// decode, a lone lead byte, and codes that would not come back unchanged
// (the NEC and IBM duplicates) become code points of plane 15's private use
// area, U+F0000 + the byte or the two-byte code, which Utf8ToCp932 turns back.
std::string Cp932ToUtf8(std::string_view sjis);
// The same, appended to out.
void AppendCp932AsUtf8(std::string& out, std::string_view sjis);

// Cp932ToUtf8 for text that other programs read (a UTF-8 CSV): the NEC and
// IBM duplicates become the character a browser shows for them (0xED40 and
// 0xFA5C both 纊, 0x8790 ≒), which Utf8ToCp932 gives back as the one code
// CP932 encodes it to (0xFA5C, 0x81E0); only undecodable bytes are escaped.
std::string Cp932ToShownUtf8(std::string_view sjis);

// The UTF-8 a published page shows for one CP932 code (a single byte, or
// lead << 8 | trail): what a browser shows for it in a Shift_JIS page. The NEC
// and IBM duplicates show as the character they stand for; a byte CP932
// cannot decode (0x80, 0xA0, 0xFD–0xFF, a lead byte alone or before a byte
// that cannot follow it) shows as U+FFFD. Unlike Cp932ToUtf8 this is not
// reversible; it is for readers, never for text that comes back.
struct ShownChar {
    char bytes[4];
    unsigned char size;
};
const ShownChar& ShownUtf8(unsigned code);

// Appends the shown UTF-8 of a CP932 text, code by code as ShownUtf8 has it.
void AppendShownUtf8(std::string& out, std::string_view sjis);

// UTF-8 → CP932, strict: a character CP932 cannot hold throws ConversionError.
// The usual variants map as glibc's CP932 maps them (U+301C → 0x8160 …).
std::string Utf8ToCp932(std::string_view utf8);
// The same, a character at a time with nothing taken short: the reference
// that tests hold the fast form to.
std::string Utf8ToCp932OneByOne(std::string_view utf8);

// Where the text stops being CP932: the offset of the first byte that begins
// no character CP932 can decode (0x80, 0xA0, 0xFD–0xFF, a lead byte without
// its second byte, an unassigned code), or npos when all of it is CP932.
size_t FindInvalidCp932(std::string_view text);

// Every character of the UTF-8 text that CP932 cannot hold, each once, in the
// order they first come (empty when Utf8ToCp932 would take the text). Throws
// ConversionError, as Utf8ToCp932 does, for bytes that are no UTF-8.
std::vector<char32_t> CharactersNotInCp932(std::string_view utf8);

// The message naming them all: "「ō」(U+014D)、「é」(U+00E9) は Shift_JIS
// (CP932) で表せない文字です".
std::string NotInCp932Message(const std::vector<char32_t>& characters);

// Utf8ToCp932 with each character CP932 cannot hold written as a decimal
// character reference (ō as "&#333;"), which a page shows as the character.
// Throws ConversionError only for bytes that are no UTF-8.
std::string Utf8ToCp932WithCharRefs(std::string_view utf8);

// The kana CP932 lacks as the katakana it has (model/kanafold.h), as a
// reading needs them: ゔ (what converters give for ヴ folded to hiragana) as
// ヴ, ゕ as ヵ, ゖ as ヶ. UTF-8 in, UTF-8 out; everything else is left as it is.
std::string KanaCp932Holds(std::string utf8);

// A CP932 constant written readably in the source: Sjis("用語") is the CP932
// form of the UTF-8 literal. Use it for captions and messages, not in loops.
inline std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

// The UTF-8 form of one code point (for messages naming a character).
std::string CodePointToUtf8(char32_t cp);

} // namespace qm
