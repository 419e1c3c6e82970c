/*
 * Sorts code points into kana, silent marks and the rest, and brings kana spellings together as
 * full-width hiragana. ToHiragana changes code points one for one and cannot join a half-width
 * voicing mark to its kana, so text that may hold half-width katakana has to pass through
 * WidenKatakana first.
 */
#include "reading/kana.h"

#include "model/kanafold.h"

namespace qm::reading {

namespace {

constexpr char32_t kHalfFirst = 0xFF66; // ｦ
constexpr char32_t kHalfLast = 0xFF9D;  // ﾝ
constexpr char32_t kHalfVoiced = 0xFF9E;
constexpr char32_t kHalfSemiVoiced = 0xFF9F;

// ｦ … ﾝ in code order.
constexpr std::u32string_view kHalfToFull =
    U"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
    U"ヤユヨラリルレロワン";

// The voiced form of each is the next code point, the semi-voiced the one after.
constexpr std::u32string_view kVoiceable = U"カキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view kSemiVoiceable = U"ハヒフヘホ";

} // namespace

bool IsKana(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || // ぁ … ゖ
           (c >= 0x309D && c <= 0x309E) || // ゝ ゞ
           (c >= 0x30A1 && c <= 0x30FA) || // ァ … ヺ
           (c >= 0x30FC && c <= 0x30FE) || // ー ヽ ヾ
           (c >= kHalfFirst && c <= kHalfSemiVoiced && c != 0xFF65);
}

bool IsSilentMark(char32_t c) {
    static constexpr std::u32string_view kMarks =
        U" \t\u3000・、。，．,.：；:;！？!?「」『』（）()［］[]｛｝{}【】〔〕〈〉《》"
        U"‘’“”\"'／/＼\\｜|‐－-―‒–—_＿～〜~･｡｢｣､";
    return kMarks.find(c) != std::u32string_view::npos;
}

std::u32string WidenKatakana(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= kHalfFirst && c <= kHalfLast) {
            // The table has an entry for each code point from ｦ to ﾝ, 56 in all, so the offset
            // stays in range: ｱ (FF71) gives 11, which is ア.
            out += kHalfToFull[c - kHalfFirst];
        } else if (c == kHalfVoiced && !out.empty() && out.back() == U'ウ') {
            // ヴ does not follow ウ in Unicode; adding 1 as below would give the small ェ.
            out.back() = kVu;
        } else if (c == kHalfVoiced && !out.empty() &&
                   kVoiceable.find(out.back()) != std::u32string_view::npos) {
            out.back() += 1;
        } else if (c == kHalfSemiVoiced && !out.empty() &&
                   kSemiVoiceable.find(out.back()) != std::u32string_view::npos) {
            // ハ (30CF) becomes パ (30D1). The mark joins whatever stands last in out, so a
            // full-width ハ before a half-width mark is joined too.
            out.back() += 2;
        } else if (c == kHalfVoiced) {
            // A mark with nothing to join, at the start or after ン, becomes a spacing mark. IsKana
            // does not accept that one, so IsKanaOnly then refuses the text.
            out += U'゛';
        } else if (c == kHalfSemiVoiced) {
            out += U'゜';
        } else {
            out += c;
        }
    }
    return out;
}

std::u32string ToHiragana(std::u32string_view text) {
    std::u32string out(text);
    // The iteration marks keep the same distance as the letters: ヽ (30FD) becomes ゝ (309D).
    for (char32_t& c : out) {
        if (KatakanaFoldsToHiragana(c))
            c = HiraganaOf(c);
        else if (c == U'ヽ' || c == U'ヾ')
            c -= 0x60;
    }
    return out;
}

bool IsKanaOnly(std::u32string_view text) {
    if (text.empty())
        return false;
    for (char32_t c : text)
        if (!IsKana(c))
            return false;
    return true;
}

} // namespace qm::reading
