/*
 * Sorts text into index categories by its first one or two CP932 bytes, and supplies each
 * category's caption and anchor name. A key is cut from a name or reading first, then classified:
 * folding brings katakana and hiragana to the same codes and capitals to small letters, so that
 * one set of ranges serves all. NoCategory equals CategoryCount, so a result must be tested before
 * it is used as an array index.
 */
#include "model/indexcategory.h"

#include "model/kanafold.h"
#include "model/sjis.h"

#include <array>

namespace qm {

namespace {

struct KanaRow {
    unsigned first; // the row's first kana, also its caption
    const char* label;
};

// The order is the category order: entry r belongs to category FirstKanaCategory + r, so the last
// one is 36.
constexpr std::array<KanaRow, 10> kKanaRows = {{
    {0x82A0, "AGYOU_LABEL"},
    {0x82A9, "KAGYOU_LABEL"},
    {0x82B3, "SAGYOU_LABEL"},
    {0x82BD, "TAGYOU_LABEL"},
    {0x82C8, "NAGYOU_LABEL"},
    {0x82CD, "HAGYOU_LABEL"},
    {0x82DC, "MAGYOU_LABEL"},
    {0x82E2, "YAGYOU_LABEL"},
    {0x82E7, "RAGYOU_LABEL"},
    {0x82ED, "WAGYOU_LABEL"},
}};

// The two-byte codes the kana rows accept, after folding to hiragana.
int KanaCategory(unsigned code) {
    // This code lies above the hiragana range, so it has to be caught before the range test below.
    if (code == kVuCode)
        return 27; // ヴ stays katakana: filed by its vowel
    if (code < 0x82A0 || code > 0x82F1)
        return NoCategory;
    // Rows that mix full-size and small kana are listed code by code; the small ones between them,
    // such as 0x82A1 or 0x82E1, match nothing and end as NoCategory.
    switch (code) {
    case 0x82A0:
    case 0x82A2:
    case 0x82A4:
    case 0x82A6:
    case 0x82A8:
        return 27;
    case 0x82E2:
    case 0x82E4:
    case 0x82E6:
        return 34;
    case 0x82ED:
    case 0x82F0:
    case 0x82F1:
        return 36;
    default:
        break;
    }
    if (code >= 0x82A9 && code <= 0x82B2)
        return 28;
    if (code >= 0x82B3 && code <= 0x82BC)
        return 29;
    if (code >= 0x82BD && code <= 0x82C7 && code != 0x82C1)
        return 30; // not the small っ
    if (code >= 0x82C8 && code <= 0x82CC)
        return 31;
    if (code >= 0x82CD && code <= 0x82DB)
        return 32;
    if (code >= 0x82DC && code <= 0x82E0)
        return 33;
    if (code >= 0x82E7 && code <= 0x82EB)
        return 35;
    return NoCategory;
}

bool IsAsciiSymbolOrDigit(unsigned char b) {
    // The printable ASCII characters other than letters; the space, 0x20, is left out and so gets
    // no category.
    return (b >= 0x21 && b <= 0x40) || (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
}

struct Labels {
    std::array<std::string, CategoryCount> captions;
    std::array<std::string, CategoryCount> names;
    Labels() {
        captions[0] = "\x90\x94"; // 数
        names[0] = "NUM_LABEL";
        for (size_t i = 1; i <= 26; ++i) {
            captions[i] = {'\x82', static_cast<char>(0x60 + i - 1)}; // full-width Ａ..Ｚ
            names[i] = std::string(1, static_cast<char>('A' + i - 1)) + "_LABEL";
        }
        for (size_t r = 0; r < kKanaRows.size(); ++r) {
            // The code is split into its two bytes, high byte first, as CP932 text stores it.
            captions[FirstKanaCategory + r] = {static_cast<char>(kKanaRows[r].first >> 8),
                                               static_cast<char>(kKanaRows[r].first & 0xFF)};
            names[FirstKanaCategory + r] = kKanaRows[r].label;
        }
    }
};

} // namespace

std::string CategoryKey(std::string_view name, std::string_view reading) {
    // A double-byte name with an empty reading gives an empty key, which ClassifyKey turns into
    // NoCategory.
    if (!name.empty() && IsLeadByte(name[0]))
        return std::string(reading.substr(0, 2));
    return std::string(name.substr(0, 1));
}

std::string NameKey(std::string_view name) {
    if (!name.empty() && IsLeadByte(name[0]))
        return std::string(name.substr(0, 2));
    return std::string(name.substr(0, 1));
}

int ClassifyKey(std::string_view key) {
    // Kana must be folded before the letters: ア is 83 41, and its second byte is also 'A'. Folded
    // first it becomes 82 A0, category 27; lowercased first it would be 83 61, which folds to 82
    // C0, category 30.
    std::string folded = KatakanaToHiragana(key);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    auto b1 = folded.empty() ? 0u : static_cast<unsigned char>(folded[0]);
    auto b2 = folded.size() < 2 ? 0u : static_cast<unsigned char>(folded[1]);
    // A missing second byte counts as 0, so this branch takes the one-byte keys: 'B' becomes 'b',
    // 0x62, and gives 2.
    if (b2 == 0) {
        if (IsAsciiSymbolOrDigit(static_cast<unsigned char>(b1)))
            return 0;
        if (b1 >= 'a' && b1 <= 'z')
            return static_cast<int>(b1 - 0x60);
        return NoCategory;
    }
    return KanaCategory((b1 << 8) | b2);
}

bool HasKatakanaUnit(std::string_view text) {
    // Steps over the same units as KatakanaToHiragana; the two loops must stay alike for the
    // answer to hold.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        if (CodeFoldsToHiragana(DoubleByteCode(text, i)))
            return true;
    return false;
}

std::string KatakanaToHiragana(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        unsigned v = DoubleByteCode(out, i);
        if (!CodeFoldsToHiragana(v))
            continue;
        v = HiraganaCode(v);
        out[i] = static_cast<char>(v >> 8);
        out[i + 1] = static_cast<char>(v & 0xFF);
    }
    return out;
}

const std::string& CategoryLabel(int category, int kind) {
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid.
    static const Labels labels;
    static const std::string empty;
    if (category < 0 || category >= CategoryCount)
        return empty;
    if (kind == 0)
        return labels.captions[static_cast<size_t>(category)];
    if (kind == 1)
        return labels.names[static_cast<size_t>(category)];
    return empty;
}

} // namespace qm
