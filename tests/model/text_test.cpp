// The one walk over CP932 text, the one UTF-8 codec, the one cut of a list
// into lines and the one JSON escaper, against plain references written out
// here.
#include "model/jsonstring.h"
#include "model/relatededit.h"
#include "model/sjis.h"
#include "model/stringlist.h"
#include "model/utf8.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qm {
namespace {

// Random bytes of every kind the walk tells apart: ASCII, lead bytes (so
// pairs and a lone lead at the end), trail-only bytes and half-width kana.
std::string RandomCp932Bytes(std::mt19937& random, size_t size) {
    // The values sit on both sides of each edge of the two lead ranges: 0x80 and 0x81, 0x9F and
    // 0xA0, 0xDF and 0xE0, 0xFC and 0xFD. A comparison that is off by one in the walk therefore
    // shows up within a few texts.
    static constexpr unsigned char kBytes[] = {'A',  'z',  ' ',  0x00, 0x40, 0x7F, 0x80, 0x81,
                                               0x9F, 0xA0, 0xB1, 0xDF, 0xE0, 0xFC, 0xFD, 0xFF};
    std::uniform_int_distribution<size_t> pick(0, std::size(kBytes) - 1);
    std::uniform_int_distribution<unsigned> any(0, 255);
    std::string text(size, '\0');
    // About one byte in sixteen is drawn from the full range 0 to 255, so values outside the table
    // turn up too; the others come from the table by a second draw.
    for (char& c : text)
        c = static_cast<char>(pick(random) == 0 ? any(random) : kBytes[pick(random)]);
    return text;
}

TEST(CharWalk, StepsAsThePlainRuleOnRandomBytesOfManySizes) {
    // The seed is fixed, so a failure comes back with the same texts on the next run of the same
    // build.
    std::mt19937 random(7);
    // Size 0 has to give no step at all, and size 1 can only hold a lone byte, lead or not. The
    // longer sizes let pairs begin at even and odd offsets.
    for (size_t size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 64, 255, 1000}) {
        for (int round = 0; round < 60; ++round) {
            const std::string text = RandomCp932Bytes(random, size);
            std::vector<std::pair<unsigned, size_t>> expected;
            // The reference keeps (code, offset) pairs. For the bytes 41 81 40 81 it gives (0x41,
            // 0), (0x8140, 1) and (0x81, 3).
            for (size_t i = 0; i < text.size();) {
                const auto b = static_cast<unsigned char>(text[i]);
                const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
                // Only the presence of a second byte counts, not its value: 81 00 is one character
                // of code 0x8100. A lead byte that ends the text has no partner and goes to the
                // other branch as a character of one byte.
                if (lead && i + 1 < text.size()) {
                    expected.emplace_back(b << 8 | static_cast<unsigned char>(text[i + 1]), i);
                    i += 2;
                } else {
                    expected.emplace_back(b, i);
                    i += 1;
                }
            }
            std::vector<std::pair<unsigned, size_t>> walked;
            // The callback gets the offset of the character's first byte, so comparing pairs
            // catches a walk that finds the right codes at wrong places.
            ForEachCharCode(text, [&](unsigned code, size_t at) { walked.emplace_back(code, at); });
            ASSERT_EQ(walked, expected) << testing::PrintToString(text);
            std::vector<std::pair<unsigned, size_t>> stepped;
            // The same walk made by hand: CharLength gives the step, and DoubleByteCode is asked
            // only where the length is 2, so it is not called on a lone lead byte. Both ways have
            // to agree with the reference, and so with each other.
            for (size_t i = 0; i < text.size(); i += CharLength(text, i))
                stepped.emplace_back(CharLength(text, i) == 2 ? DoubleByteCode(text, i)
                                                              : static_cast<unsigned char>(text[i]),
                                     i);
            ASSERT_EQ(stepped, expected) << testing::PrintToString(text);
        }
    }
}

// UTF-8 by the definition: the bytes of a code point, its shortest form.
std::string PlainUtf8(char32_t cp) {
    // ASCII is its own single byte. Everything above goes through the loop below at least once, as
    // 0x80 is already more than the starting room of 0x3F.
    if (cp < 0x80)
        return std::string(1, static_cast<char>(cp));
    std::string tail;
    unsigned room = 0x3F; // what the first byte can still hold
    unsigned mark = 0x80;
    // Each turn moves the low six bits into a continuation byte at the front of the tail, while
    // the first byte loses one bit of room and gains one mark bit. U+3042 leaves 0x82, then 0x81,
    // and ends with cp 3, room 0x0F and mark 0xE0, which gives E3 81 82.
    while (cp > room) {
        tail.insert(tail.begin(), static_cast<char>(0x80 | (cp & 0x3F)));
        cp >>= 6;
        room >>= 1;
        mark = (mark >> 1) | 0x80;
    }
    return static_cast<char>(mark | cp) + tail;
}

// The code point of the well-formed sequence at text[i] and its length, or
// {kNotUtf8, 1}: the one length whose bytes are a scalar value's shortest form.
std::pair<char32_t, size_t> PlainDecodeAt(std::string_view text, size_t i) {
    // Lengths are tried from the shortest, and none reaches past the end of the text, so a
    // sequence cut off there matches nothing.
    for (size_t length = 1; length <= 4 && i + length <= text.size(); ++length) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The mask leaves the bits a first byte of that length can carry: 0x1F for two bytes, 0x0F
        // for three, 0x07 for four. The mark bits are dropped unchecked here; the comparison below
        // finds a wrong one.
        char32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        for (size_t k = 1; k < length; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        const bool scalar = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        // Encoding the value again and comparing the bytes refuses wrong marks and overlong forms
        // in one test. C0 80 read as two bytes gives 0, whose form is the single byte 00, so it
        // does not match. Surrogates such as ED A0 80 and values above 0x10FFFF such as F4 90 80
        // 80 fail the scalar test instead.
        if (scalar && PlainUtf8(cp) == text.substr(i, length))
            return {cp, length};
    }
    // Only one byte is passed over, so the next call looks at the byte after it: a cut-off E3 81
    // counts as two errors, not one.
    return {kNotUtf8, 1};
}

TEST(Utf8, DecodesAsTheDefinitionOnRandomBytesOfManySizes) {
    // Pieces of every kind: whole characters of each length, the escapes of
    // bytes CP932 cannot decode, and what is no UTF-8.
    static const std::string_view kPieces[] = {"a",
                                               "\x7F",
                                               "\xC2\x80",
                                               "\xDF\xBF",
                                               "\xE3\x81\x82",
                                               "\xEF\xBF\xBD",
                                               "\xE2\x80\xA8",
                                               "\xF0\x9F\x98\x80",
                                               "\xF3\xB0\x82\x80",
                                               "\xF4\x8F\xBF\xBF",
                                               "\x80",
                                               "\xBF",
                                               "\xC0\x80",
                                               "\xC1\xBF",
                                               "\xC3",
                                               "\xE0\x80\x80",
                                               "\xE0\x9F\xBF",
                                               "\xED\xA0\x80",
                                               "\xE3\x81",
                                               "\xF0\x8F\xBF\xBF",
                                               "\xF4\x90\x80\x80",
                                               "\xF5\x80\x80\x80",
                                               "\xF8",
                                               "\xFF"};
    std::mt19937 random(11);
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<unsigned> any(0, 255);
    for (size_t pieces : {0, 1, 2, 3, 5, 8, 13, 40, 200}) {
        for (int round = 0; round < 80; ++round) {
            // Every fourth round is made of single random bytes, the others of whole pieces.
            // Pieces placed side by side also form new sequences, as C3 followed by 80 makes a
            // valid U+00C0.
            std::string text;
            for (size_t k = 0; k < pieces; ++k)
                text += round % 4 == 0 ? std::string(1, static_cast<char>(any(random)))
                                       : std::string(kPieces[pick(random)]);
            std::u32string expected;
            for (size_t i = 0; i < text.size();) {
                // NextUtf8 moves the offset it is given, so it works on a copy and i still marks
                // the start of the sequence for the reference and for the messages.
                size_t next = i;
                const char32_t cp = NextUtf8(text, next);
                const auto [plain, length] = PlainDecodeAt(text, i);
                ASSERT_EQ(cp, plain) << testing::PrintToString(text) << " at " << i;
                ASSERT_EQ(next, i + length) << testing::PrintToString(text) << " at " << i;
                // DecodeUtf8 has to put one U+FFFD for each byte that NextUtf8 reports as
                // kNotUtf8, where the stepping function itself returns the marker.
                expected += plain == kNotUtf8 ? U'\uFFFD' : plain;
                i = next;
            }
            ASSERT_EQ(DecodeUtf8(text), expected) << testing::PrintToString(text);
        }
    }
}

TEST(Utf8, EncodesEveryScalarValueAsTheDefinitionAndBack) {
    // Each code point below 0x20000 is tried, and every 61st from there on, which keeps the run
    // short. As 61 shares no factor with 64, the last byte still goes through all its values.
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x20000 ? 1 : 61) {
        // Surrogates are no scalar values and have no UTF-8 form, so there is nothing to compare
        // for them.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::string utf8;
        AppendUtf8(utf8, cp);
        ASSERT_EQ(utf8, PlainUtf8(cp)) << static_cast<unsigned>(cp);
        ASSERT_EQ(DecodeUtf8(utf8), std::u32string(1, cp)) << static_cast<unsigned>(cp);
    }
    // One literal with characters of one, three and four bytes checks the encoder on a whole
    // string, not just on one code point at a time.
    EXPECT_EQ(EncodeUtf8(U"用語 ｶﾅ \U0001F600"), "用語 ｶﾅ \xF0\x9F\x98\x80");
}

// Lines by the rule, character by character: CR LF, a lone CR and a lone LF
// each end a line; text after the last line end is a line too.
std::vector<std::string> PlainLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    // Set while there is text after the last line end. It keeps an empty text at no lines and
    // "a\n" at one, with no empty line added at the end.
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // The LF of a CR LF is stepped over here, so the pair ends one line. LF CR is two line
            // ends: "a\n\rb" gives "a", an empty line and "b".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(line);
            line.clear();
            open = false;
        } else {
            line += text[i];
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

TEST(Lines, EveryCutAgreesWithThePlainRuleOnRandomTextsOfManySizes) {
    std::mt19937 random(5);
    // Half of the characters are line ends, so pairs, empty lines and a CR at the very end of the
    // text are common even in short texts.
    static constexpr char kChars[] = {'\r', '\n', 'a', 'b'};
    std::uniform_int_distribution<size_t> pick(0, std::size(kChars) - 1);
    for (size_t size : {0, 1, 2, 3, 4, 5, 6, 8, 11, 30, 100}) {
        for (int round = 0; round < 100; ++round) {
            std::string text(size, '\0');
            for (char& c : text)
                c = kChars[pick(random)];
            const std::vector<std::string> expected = PlainLines(text);
            std::vector<std::string> lines;
            ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
            ASSERT_EQ(lines, expected) << testing::PrintToString(text);
            ASSERT_EQ(ReadLines(text), expected) << testing::PrintToString(text);
            // IsWrittenForm has to say yes exactly when writing the lines back gives the same
            // bytes. Both answers are checked, so neither a constant true nor a constant false can
            // pass.
            ASSERT_EQ(IsWrittenForm(text), WriteLines(expected) == text)
                << testing::PrintToString(text);
            // The spans are the same lines, and with their line ends they tile the text.
            const std::vector<LineSpan> spans = LineSpans(text);
            ASSERT_EQ(spans.size(), expected.size()) << testing::PrintToString(text);
            // Holds where the next span has to begin. For "a\r\nb" the spans (begin, end, next)
            // are (0, 1, 3) and (3, 4, 4).
            size_t at = 0;
            for (size_t k = 0; k < spans.size(); ++k) {
                const LineSpan& s = spans[k];
                ASSERT_EQ(s.begin, at);
                ASSERT_EQ(text.substr(s.begin, s.end - s.begin), expected[k]);
                // What lies between end and next is the line end alone. It may be empty only where
                // the span reaches the end of the text, that is for a last line that is not
                // closed.
                const std::string_view end = std::string_view(text).substr(s.end, s.next - s.end);
                ASSERT_TRUE(end == "\r\n" || end == "\r" || end == "\n" ||
                            (end.empty() && s.next == text.size()))
                    << testing::PrintToString(text);
                at = s.next;
            }
            // Together with the check of each begin this proves that no byte is left out or
            // covered twice; for an empty text there are no spans and both sides are 0.
            ASSERT_EQ(at, text.size()) << testing::PrintToString(text);
        }
    }
}

std::string Hex4(unsigned unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(unit >> shift) & 0xF];
    return out;
}

// JSON's data form by the definition, a code point at a time.
std::string PlainJsonData(std::string_view utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        const auto [cp, length] = PlainDecodeAt(utf8, i);
        const std::string_view named[] = {"\\b", "\\t", "\\n", "", "\\f", "\\r"};
        if (cp == '"' || cp == '\\')
            out += '\\', out += static_cast<char>(cp);
        else if (cp >= '\b' && cp <= '\r' && !named[cp - '\b'].empty())
            out += named[cp - '\b'];
        else if (cp == kNotUtf8)
            out += Hex4(0xFFFD);
        else if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029)
            out += Hex4(cp);
        else if (cp >= 0xF0000)
            out += Hex4(0xD800 + ((cp - 0x10000) >> 10)) + Hex4(0xDC00 + ((cp - 0x10000) & 0x3FF));
        else
            out += utf8.substr(i, length);
        i += length;
    }
    return out + "\"";
}

// The script form a byte at a time, as the site's script strings were first
// written: no byte is decoded, "</" and the two line separators are looked for.
std::string PlainJsonScript(std::string_view utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b == '"' || b == '\\')
            out += '\\', out += static_cast<char>(b);
        else if (b == '\n')
            out += "\\n";
        else if (b == '\r')
            out += "\\r";
        else if (b == '\t')
            out += "\\t";
        else if (b == '/' && i > 0 && utf8[i - 1] == '<')
            out += "\\/";
        else if (b < 0x20 || b == 0x7F)
            out += Hex4(b);
        else if (utf8.substr(i, 3) == "\xE2\x80\xA8" || utf8.substr(i, 3) == "\xE2\x80\xA9")
            out += Hex4(utf8[i + 2] == '\xA8' ? 0x2028 : 0x2029), i += 2;
        else
            out += static_cast<char>(b);
    }
    return out + "\"";
}

TEST(JsonString, BothFormsAgreeWithThePlainOnesOnRandomTextsOfManySizes) {
    // The zero byte needs its length given, as a literal without one would end before it. "<" and
    // "/" are also there apart, so that "</" can arise where two pieces meet.
    static const std::string_view kPieces[] = {"a",
                                               "/",
                                               "<",
                                               "</",
                                               "\"",
                                               "\\",
                                               "\b",
                                               "\f",
                                               "\n",
                                               "\r",
                                               "\t",
                                               std::string_view("\0", 1),
                                               "\x1F",
                                               "\x7F",
                                               "用語",
                                               "\xE2\x80\xA8",
                                               "\xE2\x80\xA9",
                                               "\xE2\x80",
                                               "\xF3\xB0\x82\x80",
                                               "\xF4\x8F\xBF\xBF",
                                               "\xEF\xBF\xBD",
                                               "\xC0\xAF",
                                               "\xED\xA0\x80",
                                               "\xFF",
                                               "\x80"};
    std::mt19937 random(3);
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
    for (size_t pieces : {0, 1, 2, 3, 4, 7, 12, 50, 300}) {
        for (int round = 0; round < 80; ++round) {
            std::string text;
            for (size_t k = 0; k < pieces; ++k)
                text += kPieces[pick(random)];
            ASSERT_EQ(JsonString(text), PlainJsonData(text)) << testing::PrintToString(text);
            // The same text goes through the other form, appended to an empty string, so the two
            // forms are compared with their own references and not with each other.
            std::string script;
            AppendJsonString(script, text, JsonForm::Script);
            ASSERT_EQ(script, PlainJsonScript(text)) << testing::PrintToString(text);
            // Cut between two characters, the contents of the pieces are those of the whole.
            std::vector<size_t> bounds{0};
            // Collects the offset of every character and the end of the text. PlainDecodeAt gives
            // a length of at least 1, so the loop comes to its end, and a bad byte counts as a
            // character of its own.
            while (bounds.back() < text.size())
                bounds.push_back(bounds.back() + PlainDecodeAt(text, bounds.back()).second);
            // The cut may fall on 0 or on the end, which makes one of the two pieces empty.
            const size_t cut = bounds[random() % bounds.size()];
            // AppendJsonStringContent adds no quotes, so they are put around the joined pieces
            // here. A cut inside a character would turn its bytes into replacements on both sides,
            // which is why only the offsets collected above are used.
            std::string joined = "\"";
            AppendJsonStringContent(joined, std::string_view(text).substr(0, cut));
            AppendJsonStringContent(joined, std::string_view(text).substr(cut));
            ASSERT_EQ(joined + '"', PlainJsonData(text)) << testing::PrintToString(text) << cut;
        }
    }
}

} // namespace
} // namespace qm
