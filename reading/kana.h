// Kana in readings: what counts as kana, the folding of katakana into
// hiragana, and the marks a reader passes over in silence. Code points, so
// that the analyser's UTF-8 and the glossary's CP932 meet in one place.
#pragma once

#include "model/utf8.h" // DecodeUtf8, EncodeUtf8

#include <string>
#include <string_view>

namespace qm::reading {

// Hiragana, katakana (full and half width) and the long-vowel mark ー.
bool IsKana(char32_t c);

// Spaces and punctuation that are not pronounced: ・ 、 。 brackets, quotes,
// slashes, hyphens and the like (full and half width). ー is kana, not this.
bool IsSilentMark(char32_t c);

// Half-width katakana to full width, with ﾞ and ﾟ joined to the kana before
// them (ｳﾞｪﾌﾞ → ヴェブ); everything else unchanged.
std::u32string WidenKatakana(std::u32string_view text);

// Katakana to hiragana by model/kanafold.h. ー stays; so do ヴ, ヵ and ヶ,
// whose hiragana forms (ゔ ゕ ゖ) CP932 cannot hold, so a reading could not be
// stored with them.
std::u32string ToHiragana(std::u32string_view text);

// Whether the text is kana only and not empty (after WidenKatakana).
bool IsKanaOnly(std::u32string_view text);

} // namespace qm::reading
