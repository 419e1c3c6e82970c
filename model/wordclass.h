// Where a word begins and ends in Japanese text, for finding a term's name as
// a whole in an explanation: a run of Latin letters and digits, of katakana or
// of hiragana is one word, so "IP" is not found in "ZIP", nor データ in
// データベース, while サーバ is found in サーバーを and HTML in HTMLファイル.
// Kanji carry no such edges (熟語 are made of words), and ー belongs to the
// kana before it, so ブラウザ is found in ブラウザーの.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

enum class WordClass : uint8_t { Other, Alnum, Katakana, Hiragana, LongVowel };

// The class of the CP932 character that begins at `at`: Alnum for ASCII and
// full-width letters and digits, Katakana (half-width too, ヽ ヾ), Hiragana
// (ゝ ゞ), LongVowel for ー and ｰ, else Other.
WordClass WordClassAt(std::string_view text, size_t at);

// Whether characters [first, end) of a text whose characters have these
// classes stand as a whole: neither the character before the first nor the
// one after the last (past a ー after kana) is of the same word class as the
// character it touches.
bool IsWholeWord(std::span<const WordClass> classes, size_t first, size_t end);

// Whether a whole word may begin at character `first` (the first half of
// IsWholeWord).
bool MayBeginWord(std::span<const WordClass> classes, size_t first);

} // namespace qm
