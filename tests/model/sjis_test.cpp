#include "model/sjis.h"
#include "model/stringlist.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace qm {
namespace {

TEST(Cp932, RoundTripsJapaneseAndVariants) {
    struct Case {
        const char* utf8;
        const char* sjis;
    };
    const Case cases[] = {
        {"用語", "\x97\x70\x8C\xEA"},
        {"ｱｲｳ", "\xB1\xB2\xB3"},
        {"\\~", "\x5C\x7E"},              // CP932 keeps ASCII: no yen sign, no overline
        {"\x1A\x1C\x7F", "\x1A\x1C\x7F"}, // control bytes stay themselves
        {"〜", "\x81\x60"},               // U+301C wave dash
        {"～", "\x81\x60"},               // U+FF5E
        {"−", "\x81\x7C"},                // U+2212
        {"－", "\x81\x7C"},               // U+FF0D
        {"‖", "\x81\x61"},                // U+2016
        {"∥", "\x81\x61"},                // U+2225
        {"①", "\x87\x40"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.sjis) << c.utf8;
    }
    EXPECT_EQ(Cp932ToUtf8("\x97\x70\x8C\xEA"), "用語");
    EXPECT_EQ(Cp932ToUtf8("\x81\x60"), "～");
}

TEST(Cp932, RefusesWhatItCannotHoldNamingTheCharacter) {
    try {
        Utf8ToCp932("ok😀");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.CodePoint(), U'\U0001F600');
        EXPECT_NE(std::string(e.what()).find("U+1F600"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Utf8ToCp932("\xC3"), ConversionError);         // truncated UTF-8
    EXPECT_THROW(Utf8ToCp932("\xED\xA0\x80"), ConversionError); // surrogate
    EXPECT_THROW(Utf8ToCp932("\xF3\xB0\x81\x81"),
                 ConversionError); // U+F0041: not an escape we make
}

TEST(Cp932, NamesEveryCharacterItCannotHoldAndWritesThemAsReferences) {
    struct Case {
        const char* utf8;
        std::vector<char32_t> unheld;
        const char* withRefs; // UTF-8 here: the references are ASCII
    };
    const Case cases[] = {
        {"Tōkyō; née ™", {0x14D, 0xE9, 0x2122}, "T&#333;ky&#333;; n&#233;e &#8482;"},
        {"用語", {}, "用語"},
        {"", {}, ""},
        {"😀x😀", {0x1F600}, "&#128512;x&#128512;"},
        {"ゔ〜", {0x3094}, "&#12436;〜"},             // the wave dash CP932 holds
        {"\xF3\xB0\x81\x81", {0xF0041}, "&#983105;"}, // plane 15, not an escape Cp932ToUtf8 makes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(CharactersNotInCp932(c.utf8), c.unheld);
        EXPECT_EQ(Utf8ToCp932WithCharRefs(c.utf8), Utf8ToCp932(c.withRefs));
    }
    EXPECT_EQ(
        NotInCp932Message({0x14D, 0xE9, 0x2122}),
        "「ō」(U+014D)、「é」(U+00E9)、「™」(U+2122) は Shift_JIS (CP932) で表せない文字です");
    EXPECT_EQ(NotInCp932Message({0x1B}), "U+001B は Shift_JIS (CP932) で表せない文字です");
    for (const char* bad : {"\xC3", "a\xED\xA0\x80", "\xFF"}) { // no UTF-8: still refused
        EXPECT_THROW(CharactersNotInCp932(bad), ConversionError);
        EXPECT_THROW(Utf8ToCp932WithCharRefs(bad), ConversionError);
    }
}

TEST(Cp932, SmallKanaBecomeTheKatakanaItHolds) {
    const std::pair<const char*, const char*> cases[] = {
        {"ゔぁいおりん", "ヴぁいおりん"},
        {"ゕゖ", "ヵヶ"},
        {"ヴ", "ヴ"},
        {"ぐ", "ぐ"},     // E3 81 90: not one of the three
        {"ざ", "ざ"},     // E3 81 96
        {"ゐゑ", "ゐゑ"}, // E3 82 90, E3 82 91
        {"ゔ", "ヴ"},
        {"a\xE3\x82", "a\xE3\x82"}, // cut short: left for the conversion to refuse
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(KanaCp932Holds(in), out) << in;
    EXPECT_EQ(Utf8ToCp932(KanaCp932Holds("ゔゕゖ")), "\x83\x94\x83\x95\x83\x96");
}

TEST(Cp932, ShowingNeverChangesBytes) {
    // Undecodable bytes, lone lead bytes and codes that would come back as
    // another code (NEC and IBM duplicates) all survive the trip through UTF-8.
    const std::string samples[] = {
        "\x80",
        "\xA0",
        "\xFD\xFE\xFF",
        "a\x81",
        "\x81\x0D\x0A",
        "\x87\x90",         // ≒ in NEC row 13, canonically 0x81E0
        "\xED\x40",         // NEC-selected IBM 纊, canonically 0xFA5C
        "\xEE\xF9\xFA\x54", // ¬ twice more
        "\xFA\x5C",         // the canonical one
        std::string("\x00\x01", 2),
    };
    for (const auto& s : samples) {
        std::string shown = Cp932ToUtf8(s);
        EXPECT_EQ(Utf8ToCp932(shown), s);
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(all)), all);
}

// What a conversion gives: its bytes, or the error's code point and message.
std::string Outcome(std::string (*convert)(std::string_view), std::string_view utf8) {
    try {
        return "ok " + convert(utf8);
    } catch (const ConversionError& e) {
        return "error " + std::to_string(e.CodePoint()) + " " + e.what();
    }
}

TEST(Cp932, TheFastConversionAgreesWithTheOneByOneOnEveryCharacterAndOnRandomBytes) {
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::string utf8 = CodePointToUtf8(cp);
        ASSERT_EQ(Outcome(Utf8ToCp932, utf8), Outcome(Utf8ToCp932OneByOne, utf8))
            << static_cast<unsigned>(cp);
    }
    // Well-formed sequences of every length, escapes, and what is no UTF-8:
    // lone and missing continuation bytes, overlong forms, surrogates.
    const std::string pieces[] = {"a",
                                  "\x7F",
                                  "é",
                                  "用",
                                  "語",
                                  "〜",
                                  "\xEF\xBD\x9E",
                                  "😀",
                                  Cp932ToUtf8("\x80"),
                                  Cp932ToUtf8("\xED\x40"),
                                  "\x80",
                                  "\xC3",
                                  "\xE3\x81",
                                  "\xC0\x80",
                                  "\xED\xA0\x80",
                                  "\xE0\x80\x80",
                                  "\xF4\x90\x80\x80",
                                  "\xFF"};
    std::mt19937 random(99);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    for (size_t length = 0; length < 40; ++length) {
        for (int round = 0; round < 200; ++round) {
            std::string utf8;
            for (size_t k = 0; k < length; ++k) {
                // Mostly text that converts, so that errors come late in it too.
                size_t p = pick(random);
                if (p >= 10 && pick(random) < 12)
                    p %= 8;
                utf8 += pieces[p];
            }
            ASSERT_EQ(Outcome(Utf8ToCp932, utf8), Outcome(Utf8ToCp932OneByOne, utf8))
                << testing::PrintToString(utf8);
        }
    }
}

TEST(FoldCase, FoldsCharactersNotBytes) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"ABC xyz", "abc xyz"},
        {"\x82\x60\x82\x79", "\x82\x81\x82\x9A"}, // Ａ Ｚ → ａ ｚ
        {"\x83\x9F\x83\xB6", "\x83\xBF\x83\xD6"}, // Α Ω → α ω
        {"\x84\x40\x84\x4E\x84\x4F\x84\x60",
         "\x84\x70\x84\x7E\x84\x80\x84\x91"}, // Cyrillic skips 0x847F
        {"\x83\x41", "\x83\x41"},             // ア: its second byte is 'A' but is not folded
        {"\x82\x41", "\x82\x41"},
        {"Z\x82", "z\x82"}, // a lone lead byte at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldCase(c.in), c.out) << c.in;
    EXPECT_TRUE(EqualsIgnoreCase("Apple", "aPPLE"));
    EXPECT_TRUE(EqualsIgnoreCase("\x82\x60", "\x82\x81"));
    EXPECT_FALSE(EqualsIgnoreCase("\x83\x41", "\x83\x61")); // ア vs ッ
    EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
}

TEST(StringList, ReadsEveryLineEndAndWritesCrLf) {
    EXPECT_EQ(ReadLines(""), TStringList{});
    EXPECT_EQ(ReadLines("a\r\nb\r\n"), (TStringList{"a", "b"}));
    EXPECT_EQ(ReadLines("a\rb\nc"), (TStringList{"a", "b", "c"}));
    EXPECT_EQ(ReadLines("a\r\n\r\nb"), (TStringList{"a", "", "b"}));
    EXPECT_EQ(ReadLines("\r\n"), (TStringList{""}));
    EXPECT_EQ(WriteLines({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(WriteLines({}), "");
}

} // namespace
} // namespace qm
