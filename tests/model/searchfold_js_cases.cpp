// Prints, as one JSON object, the folding table and random texts with what
// the program folds them to, for searchfold_js_test.mjs to hold the browser's
// folding (data/search/searchfold.js) against.
#include "model/jsonstring.h"
#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/sjis.h"

#include <cstdint>
#include <iostream>
#include <string>

namespace {

using namespace qm;

// Drawn from at random and joined, so that marks land behind kana they can join and kana they
// can't. The full-width long-vowel mark is listed twice to come up twice as often, since what
// happens to it depends on its neighbours.
const char* const kPieces[] = {
    "ア", "カ", "ガ", "ハ", "パ", "ウ", "ヴ", "ヵ", "ヶ", "ァ", "ッ", "ャ", "ー", "ー", "ｰ",  "ｶ",
    "ﾊ",  "ｳ",  "ﾞ",  "ﾟ",  "ﾜ",  "ｯ",  "あ", "か", "っ", "ん", "ゝ", "ヽ", "ヾ", "字", "漢", "Ａ",
    "ｚ", "０", "＋", "～", "－", "＼", "＂", "　", "A",  "z",  "9",  "-",  "'",  " ",  "\\", "Ω",
    "ω",  "Я",  "。", "、", "ち", "し", "ゃ", "ょ", "う", "お", "と", "ば", "ま", "な", "ｎ"};

const char* const kKana[] = {"ア", "カ", "ガ", "パ", "ウ", "ヴ", "ァ", "ッ", "ッ", "チ", "ャ", "ー",
                             "ｰ",  "ｶ",  "ﾞ",  "あ", "か", "っ", "ん", "ち", "し", "ゃ", "ょ", "う",
                             "お", "と", "ば", "ま", "な", "ふ", "ぁ", "て", "ぃ", "ｎ", "字"};

// These go through SearchQueryFromUtf8 instead of Sjis. Its result is dereferenced unchecked
// below, so an entry added here must be one it can convert.
const char* const kUnicodeOnly[] = {"ゔぁいおりん", "か\u3099ー", "ハ\u309Aン", "〜１",
                                    "−ー",          "‖¥",         "ゕゖ"};

} // namespace

int main() {
    // The seed is fixed, so each run draws the same texts.
    uint64_t state = 0x7A11E;
    auto next = [&](uint64_t n) {
        // The product wraps modulo 2^64, which is defined for unsigned numbers. The low bits of
        // such a generator repeat soon, so only the top 31 are used. n must not be 0.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % n;
    };
    std::string out = "{\"table\":" + SearchFoldTableJson() + ",\"folds\":[";
    // Appends one triple: the input as UTF-8, its folding, and its folding with word-end long
    // vowels kept.
    auto addFold = [&](const std::string& input, const std::string& cp932, bool first) {
        std::string kept;
        SearchFoldAppend(cp932, kept, true);
        out += first ? "[" : ",[";
        AppendJsonString(out, input);
        out += ',';
        AppendJsonString(out, Cp932ToUtf8(SearchFold(cp932)));
        out += ',';
        AppendJsonString(out, Cp932ToUtf8(kept));
        out += ']';
    };
    bool first = true;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (size_t k = 0, n = 1 + next(8); k < n; ++k)
            text += Sjis(kPieces[next(std::size(kPieces))]);
        addFold(Cp932ToUtf8(text), text, first);
        first = false;
    }
    for (const char* utf8 : kUnicodeOnly)
        addFold(utf8, *SearchQueryFromUtf8(utf8), false);
    out += "],\"romaji\":[";
    // The draw below uses next(21), the number of characters here; change both together.
    const char* const letters = "aiueoknsthmbpyrjfcz-'";
    for (int round = 0; round < 3000; ++round) {
        std::string reading;
        for (size_t k = 0, n = 1 + next(7); k < n; ++k)
            reading += Sjis(kKana[next(std::size(kKana))]);
        std::string kept, query;
        SearchFoldAppend(reading, kept, true);
        const std::string units = RomajiUnitsOf(reading);
        if (round % 2) {
            for (size_t k = 0, n = 1 + next(6); k < n; ++k)
                query += letters[next(21)];
        } else { // likely to match: a spelling of a run of units
            for (size_t k = next(units.size()); k < units.size(); ++k) {
                auto spellingOf = [&](size_t at) {
                    const auto& s = SpellingsOfRomajiUnit(static_cast<unsigned char>(units[at]));
                    return s.empty() ? std::string() : s[next(s.size())];
                };
                // A sokuon is written by doubling the next unit's first letter, so ++k takes that
                // unit as well: "ka" gives "kka", and "chi" gives "cchi" or, half the time,
                // "tchi". A sokuon at the very end has nothing to double and is spelled like other
                // units.
                if (KindOfRomajiUnit(static_cast<unsigned char>(units[k])) == RomajiKind::Sokuon &&
                    k + 1 < units.size()) {
                    const std::string s = spellingOf(++k);
                    if (!s.empty())
                        query += (s.starts_with("ch") && next(2) ? "t" : s.substr(0, 1)) + s;
                    continue;
                }
                query += spellingOf(k);
            }
            // Units without a spelling add nothing, so the query can still be empty here.
            if (query.empty())
                query.push_back('a');
        }
        out += round ? ",[" : "[";
        AppendJsonString(out, Cp932ToUtf8(kept));
        out += ',';
        AppendJsonString(out, query);
        // The flag asks for a match at the start of the reading (true) or anywhere in it (false).
        out += MatchRomaji(units, query, true) ? ",true" : ",false";
        out += MatchRomaji(units, query, false) ? ",true]" : ",false]";
    }
    out += "]}";
    std::cout << out;
    return 0;
}
