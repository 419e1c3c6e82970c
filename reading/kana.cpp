/*
 * Classifies and folds kana one code point at a time, with UTF-8 conversion at either end. Text is
 * decoded first, half-width katakana are widened, and the result can then be folded to hiragana,
 * which leaves half-width forms alone. The functions share only constant tables and keep no state.
 */
#include "reading/kana.h"

namespace qm::reading {

namespace {

// The range starts after the half-width middle dot U+FF65, which counts as a silent mark and not
// as kana.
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

// The gaps are deliberate to the result: U+30FB ・ falls between two ranges and is left to
// IsSilentMark.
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

// Voicing marks are joined by looking back at the last character written, so a full-width カ
// followed by ﾞ also becomes ガ.
std::u32string WidenKatakana(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= kHalfFirst && c <= kHalfLast) {
            // ｶ is U+FF76, 0x10 past the first, and entry 16 of the table is カ. The table must
            // keep one entry for each code in the range.
            out += kHalfToFull[c - kHalfFirst];
        } else if (c == kHalfVoiced && !out.empty() && out.back() == U'ウ') {
            // ヴ does not follow ウ in code order, so adding one would not reach it.
            out.back() = U'ヴ';
        } else if (c == kHalfVoiced && !out.empty() &&
                   kVoiceable.find(out.back()) != std::u32string_view::npos) {
            out.back() += 1;
        } else if (c == kHalfSemiVoiced && !out.empty() &&
                   kSemiVoiceable.find(out.back()) != std::u32string_view::npos) {
            // ハ U+30CF plus 2 is パ U+30D1.
            out.back() += 2;
        } else if (c == kHalfVoiced) {
            // A mark with nothing to join, at the start or after ア for example, stays as a
            // character of its own.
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
    for (char32_t& c : out) {
        // ァ U+30A1 less 0x60 is ぁ U+3041. The range ends at ン, just before ヴ.
        if (c >= U'ァ' && c <= U'ン')
            c -= 0x60;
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

// A byte that cannot start a character, or a character cut off by the end, gives U+FFFD and
// decoding resumes at the next byte. Continuation bytes are masked without a check of their top
// bits.
std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= utf8.size())) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes. あ, E3 81 82, goes 0x3, 0xC1, 0x3042.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        out += c;
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    // Three bytes suit kana and kanji; longer output merely grows the string.
    out.reserve(text.size() * 3);
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace qm::reading
