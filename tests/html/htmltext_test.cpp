/*
 * Runs the small text functions behind the HTML pages over tables of inputs and exact results:
 * colours, version numbers, FONT tags, anchor names and line breaks. The functions take plain
 * values and share no state, so rows can be added freely. Several rows pin down that the work is
 * done byte by byte, even inside a two-byte CP932 character.
 */
#include "html/htmltext.h"
#include "htmltest.h"

namespace qm {
namespace {

using test::S;

TEST(HtmlText, ColorToHtmlHexReadsRedGreenBlue) {
    // Red is the lowest byte: 16711680 is 0xFF0000, whose low byte is 00, so it comes out as blue.
    const struct {
        int32_t color;
        const char* hex;
    } cases[] = {
        {255, "FF0000"},
        {16711680, "0000FF"},
        {8388608, "000080"},
        {16777215, "FFFFFF"},
        {0, "000000"},
        {0x563412, "123456"},
        {static_cast<int32_t>(0x8000000Fu), "0F0000"}, // a system colour: the top byte is ignored
        {-1, "FFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorToHtmlHex(c.color), c.hex) << c.color;
}

TEST(HtmlText, VersionToStrJoinsWithDots) {
    EXPECT_EQ(VersionToStr(1, 1, 0), "1.1.0");
    EXPECT_EQ(VersionToStr(1, 0, 2), "1.0.2");
    EXPECT_EQ(VersionToStr(-1, 20, 300), "-1.20.300");
}

TEST(HtmlText, FontTagAttributes) {
    // A tag appears once either attribute is set, even around empty text. Size 0 means no SIZE,
    // and positive sizes get a plus sign.
    const struct {
        const char* text;
        int32_t color;
        int32_t size;
        const char* result;
    } cases[] = {
        {"x", 0, 0, "<FONT COLOR=\"#000000\">x</FONT>"}, // black is a colour; only -1 is none
        {"x", -1, 7, "<FONT SIZE=\"+7\">x</FONT>"},
        {"x", -1, -2, "<FONT SIZE=\"-2\">x</FONT>"},
        {"x", -1, -1, "<FONT SIZE=\"-1\">x</FONT>"},
        {"x", 255, 3, "<FONT COLOR=\"#FF0000\" SIZE=\"+3\">x</FONT>"},
        {"x", -1, 0, "x"},
        {"", -1, 0, ""},
        {"", -1, 1, "<FONT SIZE=\"+1\"></FONT>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontTag(c.text, c.color, c.size), c.result) << c.color << " " << c.size;
}

TEST(HtmlText, MakeAnchorNameReplacesPunctuationBytes) {
    // The long row holds a space and 31 marks, hence 32 underscores. Different names can share an
    // anchor: A.B.C and A_B_C both give A_B_C.
    const struct {
        std::string text;
        std::string anchor;
    } cases[] = {
        {"A.B.C", "A_B_C"},
        {"Q&A Guide", "Q_A_Guide"},
        {"A+B / C", "A_B___C"},
        {"a_b", "a_b"},
        {"x..y", "x__y"},
        {"", ""},
        {" !\"#$%&'()-=^~\\|@`[{]}+*;:,.<>/?", std::string(32, '_')},
        {"AbZ09_\x7F", "AbZ09_\x7F"},
        {S("ソ"), S("ダ")}, // 83 5C: the second byte is a backslash
        {S("用語"), S("用語")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeAnchorName(c.text), c.anchor) << c.text;
}

TEST(HtmlText, ReplaceByUnderscoreKeepsTheLength) {
    EXPECT_EQ(ReplaceByUnderscore("a-b-c", '-'), "a_b_c");
    EXPECT_EQ(ReplaceByUnderscore("abc", '-'), "abc");
    EXPECT_EQ(ReplaceByUnderscore("", '-'), "");
    EXPECT_EQ(ReplaceByUnderscore("\x83\x5C", '\\'), "\x83_");
}

TEST(HtmlText, CrLfToBrMarksOnlyCrLf) {
    // The pair stays after the BR, and a lone CR or LF is passed through. In CR CR LF just the
    // second CR belongs to a pair.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"line1\r\nline2", "line1<BR>\r\nline2"},
        {"a\r\nb\r\n", "a<BR>\r\nb<BR>\r\n"},
        {"\r\n", "<BR>\r\n"},
        {"\r\r\n", "\r<BR>\r\n"},
        {"a\rb\nc", "a\rb\nc"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrLfToBr(c.text), c.result) << c.text;
}

} // namespace
} // namespace qm
