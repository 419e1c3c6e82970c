// Where a word begins and ends in Japanese text, for finding a term's name as
// a whole in an explanation: a run of Latin letters and digits, of katakana or
// of hiragana is one word, so "IP" is not found in "ZIP", nor データ in
// データベース, while サーバ is found in サーバーを and HTML in HTMLファイル.
// Kanji carry no such edges (熟語 are made of words), and ー belongs to the
// kana before it, so ブラウザ is found in ブラウザーの.
#pragma once

#include "model/sjis.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

enum class WordClass : uint8_t { Other, Alnum, Katakana, Hiragana, LongVowel };

namespace detail {

// The class of one CP932 code: a byte (a lead byte alone is Other), or
// lead << 8 | trail.
constexpr WordClass WordClassOfCode(unsigned code) {
    if (code < 0x100) {
        const unsigned b = code;
        if (b < 0x80)
            return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')
                       ? WordClass::Alnum
                       : WordClass::Other;
        if (b == 0xB0)
            return WordClass::LongVowel;
        return b >= 0xA6 && b <= 0xDF ? WordClass::Katakana : WordClass::Other;
    }
    if ((code >= 0x824F && code <= 0x8258) || (code >= 0x8260 && code <= 0x8279) ||
        (code >= 0x8281 && code <= 0x829A))
        return WordClass::Alnum;
    if ((code >= 0x829F && code <= 0x82F1) || code == 0x8154 || code == 0x8155)
        return WordClass::Hiragana;
    if ((code >= 0x8340 && code <= 0x8396) || code == 0x8152 || code == 0x8153)
        return WordClass::Katakana;
    if (code == 0x815B)
        return WordClass::LongVowel;
    return WordClass::Other;
}

// Every code's class, looked up once a character on long texts.
inline constexpr auto kWordClasses = [] {
    std::array<WordClass, 0x10000> table{};
    for (unsigned code = 0; code < table.size(); ++code)
        table[code] = WordClassOfCode(code);
    return table;
}();

constexpr bool IsWord(WordClass c) {
    return c == WordClass::Alnum || c == WordClass::Katakana || c == WordClass::Hiragana;
}

// The class of character c, a ー taking that of the character before it
// (looking no further back than `floor`).
inline WordClass Resolved(std::span<const WordClass> classes, size_t c, size_t floor) {
    while (classes[c] == WordClass::LongVowel) {
        if (c == floor)
            return WordClass::Other;
        --c;
    }
    return classes[c];
}

} // namespace detail

// The class of the CP932 character that begins at `at`: Alnum for ASCII and
// full-width letters and digits, Katakana (half-width too, ヽ ヾ), Hiragana
// (ゝ ゞ), LongVowel for ー and ｰ, else Other.
inline WordClass WordClassAt(std::string_view text, size_t at) {
    if (CharLength(text, at) == 2)
        return detail::kWordClasses[DoubleByteCode(text, at)];
    return detail::kWordClasses[static_cast<unsigned char>(text[at])];
}

// Whether characters [first, end) of a text whose characters have these
// classes stand as a whole: neither the character before the first nor the
// one after the last (past a ー after kana) is of the same word class as the
// character it touches.
bool IsWholeWord(std::span<const WordClass> classes, size_t first, size_t end);

// Whether a whole word may begin at character `first` (the first half of
// IsWholeWord).
inline bool MayBeginWord(std::span<const WordClass> classes, size_t first) {
    const WordClass head = classes[first];
    return first == 0 || !detail::IsWord(head) || detail::Resolved(classes, first - 1, 0) != head;
}

} // namespace qm
