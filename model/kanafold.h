// Katakana folded to hiragana, and the three kana the folding leaves alone:
// ヴ ヵ ヶ, whose hiragana forms ゔ ゕ ゖ CP932 cannot hold. The one statement
// of the rule, by which the search folding (and the site's script, which its
// table drives), the index categories, the romanisation and the reading's
// kana all fold: ヴ ヵ ヶ stay katakana, ゔ ゕ ゖ met in Unicode text are taken
// as them, and ヴ is filed under あ, the row of its vowel.
#pragma once

#include <array>

namespace qm {

struct KatakanaOnlyKana {
    char32_t katakana; // the form CP932 holds
    char32_t hiragana; // the form it lacks
    unsigned code;     // the katakana's CP932 code
};
inline constexpr std::array<KatakanaOnlyKana, 3> kKatakanaOnlyKana = {{
    {U'ヴ', U'ゔ', 0x8394},
    {U'ヵ', U'ゕ', 0x8395},
    {U'ヶ', U'ゖ', 0x8396},
}};
inline constexpr char32_t kVu = kKatakanaOnlyKana[0].katakana;
inline constexpr unsigned kVuCode = kKatakanaOnlyKana[0].code;

// CP932: whether a two-byte code is a katakana that folds to hiragana (ァ–ン,
// 0x8340–0x8393 but 0x837F, which is no character), and its hiragana's code.
constexpr bool CodeFoldsToHiragana(unsigned code) {
    return code >= 0x8340 && code < kKatakanaOnlyKana.front().code && code != 0x837F;
}
constexpr unsigned HiraganaCode(unsigned katakana) {
    return katakana - (katakana < 0x837F ? 0xA1 : 0xA2);
}
// Whether a code is one of ヴ ヵ ヶ.
constexpr bool IsKatakanaOnlyCode(unsigned code) {
    return code >= kKatakanaOnlyKana.front().code && code <= kKatakanaOnlyKana.back().code;
}

// Unicode: ァ–ン fold to ぁ–ん, 0x60 below them.
constexpr bool KatakanaFoldsToHiragana(char32_t c) {
    return c >= U'ァ' && c < kKatakanaOnlyKana.front().katakana;
}
constexpr char32_t HiraganaOf(char32_t katakana) {
    return katakana - 0x60;
}
// ゔ ゕ ゖ as ヴ ヵ ヶ; any other code point as it is.
constexpr char32_t KatakanaOnlyForm(char32_t c) {
    for (const KatakanaOnlyKana& kana : kKatakanaOnlyKana)
        if (c == kana.hiragana)
            return kana.katakana;
    return c;
}

} // namespace qm
