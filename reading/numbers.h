// Numbers in names, read as a Japanese reader says them. The analyser reads
// a number digit by digit (UniDic gives 2015 as に・ぜろ・いち・ご) or not at
// all (IPAdic); these give the reading of the whole number instead.
#pragma once

#include <string>
#include <string_view>

namespace qm::reading {

// Whether c is a digit 0–9, half or full width.
bool IsDigit(char32_t c);

// The hiragana reading of an integer written in digits (half or full width):
// 2015 → にせんじゅうご, 300 → さんびゃく, 10000 → いちまん. A number with a
// leading zero (007) or of more than 16 digits is read digit by digit, as
// people read codes. Empty for a text that is not all digits.
std::u32string NumberReading(std::u32string_view digits);

// A number with digits after its point, as said: 2.05 → にてんぜろご, with the
// sound change before てん (1.5 → いってんご, 8.2 → はってんに, 10.1 → じゅってんいち).
std::u32string DecimalReading(std::u32string_view whole, std::u32string_view fraction);

// A single digit as said in English, as in HTML5, MP3, IPv6 or P2P: ふぁいぶ …
std::u32string EnglishDigit(char32_t digit);

} // namespace qm::reading
