#include "model/sjis.h"
#include "model/stringlist.h"

#include <gtest/gtest.h>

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
