// The 37 index categories a term is filed under: 0 digits and symbols,
// 1–26 the Latin letters, 27–36 the kana rows あ か さ た な は ま や ら わ.
#pragma once

#include "model/sjis.h"

#include <string>
#include <string_view>

namespace qm {

constexpr int CategoryCount = 37;
constexpr int NoCategory = 37;
constexpr int FirstKanaCategory = 27;

// The key a term is classified by: the first byte of a name that begins with
// a single-byte character, else the first two bytes of the reading.
std::string CategoryKey(std::string_view name, std::string_view reading);

// The key a bare name is classified by when looked up by name alone.
std::string NameKey(std::string_view name);

// The category of a key, 0..36, or NoCategory.
int ClassifyKey(std::string_view key);

// Folds katakana to hiragana on two-byte units aligned to the text's start
// (not on characters: after a single-byte character the units straddle).
std::string KatakanaToHiragana(std::string_view text);

// Whether KatakanaToHiragana would change the text.
bool HasKatakanaUnit(std::string_view text);

enum class LabelKind { Caption = 0, Name = 1 };

// Kind 0: the caption ("数", "Ａ"…, "あ"…); kind 1: the anchor label name
// ("NUM_LABEL", "A_LABEL"…, "AGYOU_LABEL"…). Empty outside 0..36 or for any
// other kind. Captions are CP932.
const std::string& CategoryLabel(int category, int kind);
inline const std::string& CategoryLabel(int category, LabelKind kind) {
    return CategoryLabel(category, static_cast<int>(kind));
}

} // namespace qm
