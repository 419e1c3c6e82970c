/*
 * Checks how a term is filed in the index: 0 for digits and signs, 1 to 26 for Latin letters, 27
 * to 36 for the ten kana rows, or NoCategory. The first test goes through a whole TTerm; the next
 * two take the steps apart, from picking the key character to classing it and turning katakana
 * into hiragana. The last ties the category numbers to their labels. Literals with Japanese text
 * pass through S, because the functions work on code page 932 bytes.
 */
#include "model/indexcategory.h"
#include "model/term.h"
#include "testutil.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::S;

int CategoryOf(std::string_view name, std::string_view reading) {
    TTerm term(S(name), S(reading));
    return term.IndexCategory();
}

TEST(IndexCategory, ClassifiesByNameOrReading) {
    struct Case {
        const char* name;
        const char* reading;
        int category;
    };
    // A name beginning with a one-byte character decides alone: "Apple" is 1 despite its kana
    // reading, and half-width kana gets nothing even with one. For a double-byte name the reading
    // decides, so ぢ, in the fourth kana row, gives 27 + 3 = 30.
    const Case cases[] = {
        {"ABC", "", 1},
        {"abc", "", 1},
        {"Apple", "ようご", 1},
        {"zip", "", 26},
        {"3D", "", 0},
        {"#1", "", 0},
        {"_x", "", 0},
        {"~", "", 0},
        {"@", "", 0},
        {"[", "", 0},
        {" a", "", NoCategory},
        {"ｱｲｳ", "あ", NoCategory},
        {"", "", NoCategory},
        {"\t", "", NoCategory},
        {"用語", "ようご", 34},
        {"用語", "ヨウゴ", 34},
        {"用語", "ヴァイオリン", 27},
        {"用語", "ぢ", 30},
        {"用語", "っ", NoCategory},
        {"用語", "ー", NoCategory},
        {"用語", "ゐ", NoCategory},
        {"用語", "ヵ", NoCategory},
        {"用語", "ゎ", NoCategory},
        {"用語", "ゃ", NoCategory},
        {"漢字", "a", 1},
        {"漢字", "ab", NoCategory},
        {"漢字", "", NoCategory},
        {"漢字", "漢", NoCategory},
        {"ＰＣ", "ぴーしー", 32},
        {"ＰＣ", "", NoCategory},
        {"ＰＣ", "P", 16},
        {"用語", "あ", 27},
        {"用語", "お", 27},
        {"用語", "ご", 28},
        {"用語", "ぞ", 29},
        {"用語", "ど", 30},
        {"用語", "の", 31},
        {"用語", "ぽ", 32},
        {"用語", "も", 33},
        {"用語", "よ", 34},
        {"用語", "ろ", 35},
        {"用語", "わ", 36},
        {"用語", "を", 36},
        {"用語", "ン", 36},
        {"用語", "ガ", 28},
        {"用語", "パ", 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CategoryOf(c.name, c.reading), c.category) << c.name << " / " << c.reading;
    }
}

TEST(IndexCategory, KeysAndOneByteRules) {
    EXPECT_EQ(CategoryKey("Apple", S("あ")), "A");
    EXPECT_EQ(CategoryKey(S("用語"), S("ようご")), S("よ"));
    EXPECT_EQ(CategoryKey(S("用語"), "a"), "a");
    EXPECT_EQ(CategoryKey("", "abc"), "");
    EXPECT_EQ(NameKey(S("用語")), S("用"));
    EXPECT_EQ(NameKey("Zoo"), "Z");
    EXPECT_EQ(NameKey(""), "");
    EXPECT_EQ(ClassifyKey(""), NoCategory);
    EXPECT_EQ(ClassifyKey("a"), 1);
    EXPECT_EQ(ClassifyKey("ab"), NoCategory); // two-byte key beginning with ASCII
    // A lead byte without its trail byte is not a character.
    EXPECT_EQ(ClassifyKey("\x82"), NoCategory);
}

TEST(IndexCategory, KatakanaToHiraganaWorksOnAlignedUnits) {
    EXPECT_EQ(KatakanaToHiragana(S("カタカナ")), S("かたかな"));
    EXPECT_EQ(KatakanaToHiragana(S("ヴィ")), S("ヴぃ"));
    EXPECT_EQ(KatakanaToHiragana(S("Aア")), S("Aア")); // units straddle after a single byte
    // Katakana skips trail byte 7F, so the shift changes between ミ and ム: ミ (837E) lies 3E past ァ,
    // ム (8380) lies 40 past it but must land at 3F, right after み.
    EXPECT_EQ(KatakanaToHiragana(S("ァミムン")), S("ぁみむん"));
    EXPECT_EQ(KatakanaToHiragana("\x83\x7F"), "\x83\x7F");
    EXPECT_EQ(KatakanaToHiragana(S("ヵヶ")), S("ヵヶ"));
    EXPECT_EQ(KatakanaToHiragana(S("カ") + "x"), S("か") + "x"); // odd last byte copied
    EXPECT_EQ(KatakanaToHiragana(""), "");
}

TEST(IndexCategory, Labels) {
    EXPECT_EQ(CategoryLabel(0, 0), S("数"));
    EXPECT_EQ(CategoryLabel(1, 0), S("Ａ"));
    EXPECT_EQ(CategoryLabel(26, 0), S("Ｚ"));
    EXPECT_EQ(CategoryLabel(27, 0), S("あ"));
    EXPECT_EQ(CategoryLabel(36, 0), S("わ"));
    EXPECT_EQ(CategoryLabel(0, 1), "NUM_LABEL");
    EXPECT_EQ(CategoryLabel(1, 1), "A_LABEL");
    EXPECT_EQ(CategoryLabel(36, 1), "WAGYOU_LABEL");
    EXPECT_EQ(CategoryLabel(31, 1), "NAGYOU_LABEL");
    EXPECT_EQ(CategoryLabel(37, 0), "");
    EXPECT_EQ(CategoryLabel(37, 1), "");
    EXPECT_EQ(CategoryLabel(-1, 0), "");
    EXPECT_EQ(CategoryLabel(5, 2), "");
    // Each kana takes three bytes in UTF-8, so row r starts at byte 3 * r: r = 4 gives な, the
    // label of 31.
    const char* rows = "あかさたなはまやらわ";
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(CategoryLabel(27 + r, 0),
                  S(std::string(rows + 3 * static_cast<ptrdiff_t>(r), 3)));
}

} // namespace
} // namespace qm
