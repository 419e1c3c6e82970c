// Numbers with counters (1本 いっぽん, 3杯 さんばい, 4日 よっか, 1人 ひとり) and
// old kanji forms read through their present ones (寫 as 写), from the tables
// data/readings/counters.tsv and oldforms.tsv compiled into the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::reading {

struct TCounter {
    std::u32string name;                // 本
    std::vector<std::u32string> lemmas; // the counter alone, as the analyser may read it: ほん
    // Said after the last part of a number: 1–9, 10, 100, 1000, 10000 (いっぽん … まんぼん).
    std::array<std::u32string, 13> forms;
    std::vector<std::pair<uint64_t, std::u32string>> wholes; // numbers said otherwise: 1 ひとり
};

// The table's counters in its order.
const std::vector<TCounter>& Counters();

// The longest counter of the table that starts at text[at], or null.
const TCounter* CounterAt(std::u32string_view text, size_t at);

// The reading of a number followed by the counter: digits (half or full
// width) and the digits after a decimal point (empty for none). 21本 →
// にじゅういっぽん, 300本 → さんびゃっぽん, 2人 → ふたり, 1.5本 → いってんごほん.
std::u32string CountedReading(const TCounter& counter, std::u32string_view digits,
                              std::u32string_view fraction = {});

// A number in kanji numerals as digits: 三百五十 → 350, 二〇一五 → 2015, 十 → 10;
// empty for anything else or beyond 16 digits.
std::u32string KanjiNumeralDigits(std::u32string_view text);

// The present form of an old or variant kanji (寫 → 写), or 0.
char32_t PresentForm(char32_t c);
// The table's pairs, for tests.
const std::vector<std::pair<char32_t, char32_t>>& OldForms();

} // namespace qm::reading
