/*
 * Builds hiragana readings of digit strings from small tables. NumberReading cuts an integer into
 * groups of four digits, has GroupReading say a group and adds the group's unit; DecimalReading
 * takes that result, alters its ending and appends the fraction digit by digit. Value does not
 * check its argument, so a character must have passed IsDigit before its value may index a table.
 */
#include "reading/numbers.h"

#include <array>

namespace qm::reading {

namespace {

int Value(char32_t c) {
    return c >= U'０' && c <= U'９' ? static_cast<int>(c - U'０') : static_cast<int>(c - U'0');
}

constexpr std::array<std::u32string_view, 10> kDigitNames = {
    U"ぜろ", U"いち", U"に", U"さん", U"よん", U"ご", U"ろく", U"なな", U"はち", U"きゅう"};

// 1–9999, with the sound changes of ひゃく and せん (さんびゃく, はっせん …).
std::u32string GroupReading(int n) {
    static constexpr std::array<std::u32string_view, 10> kThousands = {
        U"",       U"せん",     U"にせん",   U"さんぜん", U"よんせん",
        U"ごせん", U"ろくせん", U"ななせん", U"はっせん", U"きゅうせん"};
    static constexpr std::array<std::u32string_view, 10> kHundreds = {
        U"",         U"ひゃく",     U"にひゃく",   U"さんびゃく", U"よんひゃく",
        U"ごひゃく", U"ろっぴゃく", U"ななひゃく", U"はっぴゃく", U"きゅうひゃく"};
    std::u32string out;
    // A zero in any place adds nothing, so 0 gives an empty string. 350 takes さんびゃく here, then
    // ごじゅう below.
    out += kThousands[static_cast<size_t>(n / 1000)];
    out += kHundreds[static_cast<size_t>(n / 100 % 10)];
    if (const int tens = n / 10 % 10; tens > 0) {
        // Ten is じゅう without いち, while 20 is にじゅう.
        if (tens > 1)
            out += kDigitNames[static_cast<size_t>(tens)];
        out += U"じゅう";
    }
    if (const int ones = n % 10; ones > 0)
        out += kDigitNames[static_cast<size_t>(ones)];
    return out;
}

} // namespace

bool IsDigit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９');
}

std::u32string NumberReading(std::u32string_view digits) {
    if (digits.empty())
        return {};
    for (char32_t c : digits)
        if (!IsDigit(c))
            return {};
    std::u32string out;
    // kUnits has names for four groups, so a seventeenth digit would index past its end. The size
    // test lets a lone 0 go on to the grouping below.
    if ((digits.size() > 1 && Value(digits[0]) == 0) || digits.size() > 16) {
        for (char32_t c : digits)
            out += kDigitNames[static_cast<size_t>(Value(c))];
        return out;
    }
    static constexpr std::array<std::u32string_view, 4> kUnits = {U"", U"まん", U"おく", U"ちょう"};
    // Groups of four digits from the left; the first may be shorter.
    const size_t groups = (digits.size() + 3) / 4;
    size_t at = 0;
    for (size_t g = groups; g-- > 0;) {
        // What is left beyond the g groups still to come: 12345 makes two groups, the first of 5 -
        // 0 - 4 = 1 digit (いちまん), the second of 4 (2345).
        const size_t length = digits.size() - at - g * 4;
        int n = 0;
        for (size_t k = 0; k < length; ++k)
            n = n * 10 + Value(digits[at + k]);
        at += length;
        // An empty group drops its unit as well: 100000000 is いちおく, with no まん.
        if (n == 0)
            continue;
        if (g > 0 && n == 1)
            out += g == 3 ? U"いっ" : U"いち"; // いちまん, いちおく, いっちょう
        else
            out += GroupReading(n);
        out += kUnits[g];
    }
    // Every group was skipped, which here means the number is a lone 0.
    return out.empty() ? std::u32string(kDigitNames[0]) : out;
}

std::u32string DecimalReading(std::u32string_view whole, std::u32string_view fraction) {
    std::u32string out = NumberReading(whole);
    if (out.empty())
        return out;
    // The ending of the whole reading decides, so 21.5 changes as 1.5 does: にじゅういってんご. じゅう loses
    // its last kana in the same way, and other endings stay.
    for (std::u32string_view end : {U"いち", U"はち", U"じゅう"})
        if (out.ends_with(end)) {
            out.back() = U'っ'; // いっ, はっ, じゅっ
            break;
        }
    out += U"てん";
    // The fraction is not checked as the whole part is: the caller must pass digits alone.
    for (char32_t d : fraction)
        out += kDigitNames[static_cast<size_t>(Value(d))];
    return out;
}

std::u32string EnglishDigit(char32_t digit) {
    static constexpr std::array<std::u32string_view, 10> kEnglish = {
        U"ぜろ",     U"わん",     U"つー",   U"すりー", U"ふぉー",
        U"ふぁいぶ", U"しっくす", U"せぶん", U"えいと", U"ないん"};
    return IsDigit(digit) ? std::u32string(kEnglish[static_cast<size_t>(Value(digit))])
                          : std::u32string();
}

} // namespace qm::reading
