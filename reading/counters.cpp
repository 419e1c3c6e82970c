/*
 * Works out how a number and the counter after it are read together, sound changes included, and
 * turns kanji numerals into digits and old character forms into present ones. Two embedded TSV
 * tables drive it; each is parsed on first use into a function-local static and only read
 * afterwards. CounterAt picks a table entry, whose forms CountedReading then merges with the plain
 * reading of the number. KanjiNumeralDigits yields ASCII digits, a form that CountedReading can
 * take.
 */
#include "reading/counters.h"

#include "reading/kana.h"
#include "reading/numbers.h"

#include <algorithm>
#include <stdexcept>

namespace qm::reading {

namespace {

#include "counters.inc" // constexpr std::string_view kCountersTsv, kOldFormsTsv

// Keeps empty pieces, so an empty text gives one empty piece and the result is never empty. The
// pieces are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (true) {
        const size_t to = text.find(by, from);
        parts.push_back(text.substr(from, to == std::string_view::npos ? to : to - from));
        if (to == std::string_view::npos)
            return parts;
        from = to + 1;
    }
}

// Lines of a table, without comments and blank lines.
std::vector<std::string_view> Lines(std::string_view tsv) {
    std::vector<std::string_view> lines;
    for (std::string_view line : Split(tsv, '\n')) {
        // The CR goes first, so that a blank line ending in CR LF still counts as empty.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() != '#')
            lines.push_back(line);
    }
    return lines;
}

// The fields are the name, the lemmas parted by ';', the forms for the last part said, and the
// whole readings as N=reading parted by spaces. A malformed line throws instead of being skipped.
std::vector<TCounter> ParseCounters(std::string_view tsv) {
    std::vector<TCounter> counters;
    for (std::string_view line : Lines(tsv)) {
        const auto fields = Split(line, '\t');
        if (fields.size() != 16)
            throw std::logic_error("counters.tsv: a line without 16 fields: " + std::string(line));
        TCounter c;
        c.name = DecodeUtf8(fields[0]);
        for (std::string_view lemma : Split(fields[1], ';'))
            c.lemmas.push_back(DecodeUtf8(lemma));
        for (size_t i = 0; i < c.forms.size(); ++i)
            c.forms[i] = DecodeUtf8(fields[2 + i]);
        // Split would give one empty piece for an empty field, and that would throw below for want
        // of a '='.
        if (!fields[15].empty())
            for (std::string_view whole : Split(fields[15], ' ')) {
                const size_t eq = whole.find('=');
                if (eq == std::string_view::npos)
                    throw std::logic_error("counters.tsv: not N=reading: " + std::string(whole));
                c.wholes.emplace_back(std::stoull(std::string(whole.substr(0, eq))),
                                      DecodeUtf8(whole.substr(eq + 1)));
            }
        counters.push_back(std::move(c));
    }
    return counters;
}

std::vector<std::pair<char32_t, char32_t>> ParseOldForms(std::string_view tsv) {
    std::vector<std::pair<char32_t, char32_t>> pairs;
    for (std::string_view line : Lines(tsv)) {
        const auto fields = Split(line, '\t');
        const std::u32string oldForm = DecodeUtf8(fields[0]);
        const std::u32string present = fields.size() == 2 ? DecodeUtf8(fields[1]) : U"";
        if (oldForm.size() != 1 || present.size() != 1)
            throw std::logic_error("oldforms.tsv: not two characters: " + std::string(line));
        pairs.emplace_back(oldForm[0], present[0]);
    }
    // PresentForm's binary search relies on this order.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Takes full-width and ASCII digits alike and does not check for anything else, so callers must
// pass digits only.
int DigitValue(char32_t c) {
    return c >= U'０' && c <= U'９' ? static_cast<int>(c - U'０') : static_cast<int>(c - U'0');
}

constexpr std::array<std::u32string_view, 10> kDigitNames = {
    U"ぜろ", U"いち", U"に", U"さん", U"よん", U"ご", U"ろく", U"なな", U"はち", U"きゅう"};

} // namespace

// The vector lives until the program ends, so the pointers CounterAt hands out stay valid.
const std::vector<TCounter>& Counters() {
    static const std::vector<TCounter> counters = ParseCounters(kCountersTsv);
    return counters;
}

// The longest name that matches at this position wins: with 時 and 時間 both listed, 時間 is taken
// where it fits. Null when none matches; a position past the end of text throws std::out_of_range.
const TCounter* CounterAt(std::u32string_view text, size_t at) {
    const TCounter* best = nullptr;
    for (const TCounter& c : Counters())
        if (text.substr(at, c.name.size()) == c.name &&
            (!best || c.name.size() > best->name.size()))
            best = &c;
    return best;
}

std::u32string CountedReading(const TCounter& counter, std::u32string_view digits,
                              std::u32string_view fraction) {
    std::u32string said =
        fraction.empty() ? NumberReading(digits) : DecimalReading(digits, fraction);
    if (said.empty())
        return {};
    // Which part of the number is said last: a digit, じゅう, ひゃく, せん or まん.
    const bool code = digits.size() > 16 || (digits.size() > 1 && DigitValue(digits[0]) == 0);
    size_t form = 0; // index into forms, or 13 for none (ぜろ, おく, ちょう)
    std::u32string_view last;
    const std::u32string_view tail = fraction.empty() ? digits : fraction;
    if (!fraction.empty() || code) {
        const int d = DigitValue(tail.back());
        form = d == 0 ? 13 : static_cast<size_t>(d - 1);
        last = kDigitNames[static_cast<size_t>(d)];
    } else {
        // At most 16 digits get here, so the value cannot overflow 64 bits.
        uint64_t value = 0;
        for (char32_t d : digits)
            value = value * 10 + static_cast<uint64_t>(DigitValue(d));
        // A whole reading covers number and counter together and goes before the forms, so it
        // replaces what was said so far.
        for (const auto& [number, reading] : counter.wholes)
            if (number == value)
                return reading;
        size_t zeros = 0;
        while (zeros < digits.size() && DigitValue(digits[digits.size() - 1 - zeros]) == 0)
            ++zeros;
        static constexpr std::array<std::u32string_view, 5> kPlaces = {U"", U"じゅう", U"ひゃく",
                                                                       U"せん", U"まん"};
        // Zero and numbers ending in eight or more zeros have no form; the lemma simply follows
        // them.
        if (value == 0 || zeros >= 8) {
            form = 13;
        } else if (zeros == 0) {
            const int d = DigitValue(digits.back());
            form = static_cast<size_t>(d - 1);
            last = kDigitNames[static_cast<size_t>(d)];
        } else {
            // Forms 0 to 8 belong to the digits 1 to 9, and 9 to 12 to じゅう, ひゃく, せん and まん. Four
            // to seven zeros all end in まん: 300 gives form 10, 200000 form 12.
            const size_t place = std::min<size_t>(zeros, 4);
            form = 8 + place;
            last = kPlaces[place];
        }
    }
    if (form == 13)
        return said + counter.lemmas.front();
    // The form's own start of the part (い of いっぽん, ひゃ of ひゃっぽん) stands
    // as the number says it (さんびゃ…); the rest replaces the part's end.
    const std::u32string& f = counter.forms[form];
    // For 300 with the form ひゃっぽん, ひゃく shares two characters with it; さんびゃく loses its く and gains
    // っぽん, giving さんびゃっぽん.
    size_t common = 0;
    while (common < last.size() && common < f.size() && last[common] == f[common])
        ++common;
    // Keeps the subtraction below from wrapping round.
    if (said.size() < last.size())
        return said + counter.lemmas.front();
    said.resize(said.size() - (last.size() - common));
    return said + f.substr(common);
}

// Gives ASCII digits, or an empty string for what is not a single number or needs more than 16
// digits. Without positional digits, 二千三百万五 collects 2300 in section, 万 moves 23000000 into total,
// and the last 五 makes 23000005.
std::u32string KanjiNumeralDigits(std::u32string_view text) {
    static constexpr std::u32string_view kDigits = U"〇一二三四五六七八九";
    if (text.empty())
        return {};
    // 二〇一五 and 一九八四 digit by digit; 二三 is "two or three", not 23.
    const bool positional =
        text.find(U'〇') != std::u32string_view::npos ||
        (text.size() > 2 && text.find_first_not_of(kDigits) == std::u32string_view::npos);
    std::u32string out;
    if (positional) {
        for (char32_t c : text) {
            // A digit's index in kDigits is its value, as 〇 stands first. A unit such as 十 among
            // positional digits rejects the text.
            const size_t d = kDigits.find(c);
            if (d == std::u32string_view::npos)
                return {};
            out += static_cast<char32_t>(U'0' + d);
        }
        return out.size() > 16 ? std::u32string() : out;
    }
    uint64_t total = 0, section = 0, digit = 0;
    bool anyDigit = false;
    uint64_t lastUnit = UINT64_MAX;
    for (char32_t c : text) {
        if (const size_t d = kDigits.find(c); d != std::u32string_view::npos) {
            if (anyDigit)
                return {}; // 二三 is "two or three"
            digit = d;
            anyDigit = true;
            continue;
        }
        uint64_t small = 0, large = 0;
        switch (c) {
        case U'十':
            small = 10;
            break;
        case U'百':
            small = 100;
            break;
        case U'千':
            small = 1000;
            break;
        case U'万':
            large = 10000;
            break;
        case U'億':
            large = 100000000;
            break;
        case U'兆':
            large = 1000000000000;
            break;
        default:
            return {};
        }
        if (small) {
            // A unit without a digit before it counts once: 十 is 10, 二十 is 20.
            section += (anyDigit ? digit : 1) * small;
        } else {
            // Large units must strictly descend, so 一万二億 and a repeated 万 are refused.
            if (large >= lastUnit)
                return {};
            lastUnit = large;
            const uint64_t part = section + (anyDigit ? digit : 0);
            total += (part ? part : 1) * large;
            section = 0;
        }
        digit = 0;
        anyDigit = false;
    }
    total += section + (anyDigit ? digit : 0);
    out = DecodeUtf8(std::to_string(total));
    return out.size() > 16 ? std::u32string() : out;
}

const std::vector<std::pair<char32_t, char32_t>>& OldForms() {
    static const std::vector<std::pair<char32_t, char32_t>> pairs = ParseOldForms(kOldFormsTsv);
    return pairs;
}

// Returns 0, not c itself, when the table has no present form for c.
char32_t PresentForm(char32_t c) {
    const auto& pairs = OldForms();
    // A second member of 0 sorts before any real pair with the same old form, so the search lands
    // on the first such pair.
    const auto it =
        std::lower_bound(pairs.begin(), pairs.end(), std::pair<char32_t, char32_t>{c, 0});
    return it != pairs.end() && it->first == c ? it->second : 0;
}

} // namespace qm::reading
