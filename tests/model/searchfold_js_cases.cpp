// Prints, as one JSON object, the folding table and random texts with what
// the program folds them to, and random glossaries' site index keys with the
// program's search results, for searchfold_js_test.mjs to hold the browser's
// folding and ranking (data/search/searchfold.js) against.
#include "html/html5index.h"
#include "model/jsonstring.h"
#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/searchindex.h"
#include "model/sjis.h"
#include "model/termlist.h"
#include "tests/model/searchreference.h"

#include <cstdint>
#include <iostream>
#include <string>

namespace {

using namespace qm;

// Pieces are joined at random, so neighbours matter: ｶ followed by ﾞ folds to the single が, and ー
// folds differently at a word's end than inside it. ー is listed twice to be drawn twice as often.
// Each piece goes through Sjis, so it needs a CP932 code.
const char* const kPieces[] = {
    "ア", "カ", "ガ", "ハ", "パ", "ウ", "ヴ", "ヵ", "ヶ", "ァ", "ッ", "ャ", "ー", "ー", "ｰ",  "ｶ",
    "ﾊ",  "ｳ",  "ﾞ",  "ﾟ",  "ﾜ",  "ｯ",  "あ", "か", "っ", "ん", "ゝ", "ヽ", "ヾ", "字", "漢", "Ａ",
    "ｚ", "０", "＋", "～", "－", "＼", "＂", "　", "A",  "z",  "9",  "-",  "'",  " ",  "\\", "Ω",
    "ω",  "Я",  "。", "、", "ち", "し", "ゃ", "ょ", "う", "お", "と", "ば", "ま", "な", "ｎ"};

const char* const kKana[] = {"ア", "カ", "ガ", "パ", "ウ", "ヴ", "ァ", "ッ", "ッ", "チ", "ャ", "ー",
                             "ｰ",  "ｶ",  "ﾞ",  "あ", "か", "っ", "ん", "ち", "し", "ゃ", "ょ", "う",
                             "お", "と", "ば", "ま", "な", "ふ", "ぁ", "て", "ぃ", "ｎ", "字"};

// AppendFolds dereferences the conversion of each text unchecked, so a text added here must be one
// that SearchQueryFromUtf8 can take; an emoji, for instance, would give no value.
const char* const kUnicodeOnly[] = {"ゔぁいおりん", "か\u3099ー", "ハ\u309Aン", "〜１",
                                    "−ー",          "‖¥",         "ゕゖ"};

// The texts' random source: a 64-bit LCG, so the cases are the same everywhere.
struct Lcg {
    uint64_t state = 0x7A11E;
    // Gives 0 to n - 1, so n must not be 0. The product wraps modulo 2^64, and the shift drops the
    // low bits, which in such a generator repeat after short periods.
    uint64_t operator()(uint64_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % n;
    }
};

// The input and its CP932 form are passed apart because they differ for a Unicode-only text: the
// browser folds the first and must get what the program makes of the second. A row is the input,
// its folding, and its folding with word-end ー kept, so サーバー gives さーば and then さーばー.
void AppendFold(std::string& out, const std::string& input, const std::string& cp932, bool first) {
    std::string kept;
    SearchFoldAppend(cp932, kept, true);
    out += first ? "[" : ",[";
    AppendJsonString(out, input);
    out += ',';
    AppendJsonString(out, Cp932ToUtf8(SearchFold(cp932)));
    out += ',';
    AppendJsonString(out, Cp932ToUtf8(kept));
    out += ']';
}

// Random texts, and texts only Unicode can hold, with their foldings.
void AppendFolds(std::string& out, Lcg& next) {
    bool first = true;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (size_t k = 0, n = 1 + next(8); k < n; ++k)
            text += Sjis(kPieces[next(std::size(kPieces))]);
        // The text is built in CP932 and converted back, so the browser is given the very code
        // points the codec shows for those codes.
        AppendFold(out, Cp932ToUtf8(text), text, first);
        first = false;
    }
    for (const char* utf8 : kUnicodeOnly)
        AppendFold(out, utf8, *SearchQueryFromUtf8(utf8), false);
}

// A query likely to match: a spelling of a run of the units.
std::string LikelyRomajiQuery(const std::string& units, Lcg& next) {
    std::string query;
    // The run starts at a random unit and goes on to the last one. An empty units string must not
    // come in here, as next would take a remainder by zero.
    for (size_t k = next(units.size()); k < units.size(); ++k) {
        auto spellingOf = [&](size_t at) {
            const auto& s = SpellingsOfRomajiUnit(static_cast<unsigned char>(units[at]));
            return s.empty() ? std::string() : s[next(s.size())];
        };
        // A small っ is spelled by doubling the first letter of the next unit: っか becomes "kka",
        // and っち, when "chi" is drawn, becomes "cchi" or "tchi". The ++k uses up that next unit
        // too. At the end of the units nothing is left to double, so っ falls through to its own
        // spelling, if it has one.
        if (KindOfRomajiUnit(static_cast<unsigned char>(units[k])) == RomajiKind::Sokuon &&
            k + 1 < units.size()) {
            const std::string s = spellingOf(++k);
            if (!s.empty())
                query += (s.starts_with("ch") && next(2) ? "t" : s.substr(0, 1)) + s;
            continue;
        }
        query += spellingOf(k);
    }
    if (query.empty())
        query.push_back('a');
    return query;
}

// Random readings and queries in Latin letters, with whether they match.
void AppendRomaji(std::string& out, Lcg& next) {
    // The draw below uses the length of this string, 21, as a plain number; change both together.
    const char* const letters = "aiueoknsthmbpyrjfcz-'";
    for (int round = 0; round < 3000; ++round) {
        std::string reading;
        for (size_t k = 0, n = 1 + next(7); k < n; ++k)
            reading += Sjis(kKana[next(std::size(kKana))]);
        std::string kept, query;
        SearchFoldAppend(reading, kept, true);
        const std::string units = RomajiUnitsOf(reading);
        // Odd rounds string letters together blindly and even rounds spell part of the reading, so
        // the cases do not lean to one verdict only.
        if (round % 2) {
            for (size_t k = 0, n = 1 + next(6); k < n; ++k)
                query += letters[next(21)];
        } else {
            query = LikelyRomajiQuery(units, next);
        }
        out += round ? ",[" : "[";
        AppendJsonString(out, Cp932ToUtf8(kept));
        out += ',';
        AppendJsonString(out, query);
        out += MatchRomaji(units, query, true) ? ",true" : ",false";
        out += MatchRomaji(units, query, false) ? ",true]" : ",false]";
    }
}

std::string RandomSearchQuery(test::Random& rng) {
    std::string query;
    switch (rng.Below(3)) {
    case 0:
        query = test::Pieces(rng, test::kNamePieces, std::size(test::kNamePieces), 2);
        break;
    case 1:
        query = test::Pieces(rng, test::kReadingPieces, std::size(test::kReadingPieces), 3);
        break;
    default:
        for (size_t k = 0, n = 1 + rng.Below(3); k < n; ++k)
            query += rng.Pick(test::kRomaji);
    }
    if (query.empty())
        query = "a";
    return query;
}

// A random glossary's index keys and related counts, and queries with the
// program's results.
void AppendSearch(std::string& out, test::Random& rng, size_t terms) {
    const auto glossary = test::RandomGlossary(rng, terms);
    Html5IndexPart part;
    const std::vector<uint32_t> relatedBy = RelatedCounts(*glossary);
    // Runs on across the bins without restarting, because it indexes relatedBy and must equal the
    // order number that the hits report.
    size_t number = 0;
    for (int c = 0; c < glossary->BinCount(); ++c)
        for (const TTerm* t = glossary->Bin(c).Head(); t; t = t->Next(), ++number)
            AppendHtml5IndexEntry(part, *t, number, "", relatedBy[number]);
    const SearchIndex index(*glossary);
    AppendJsonString(out, part.keys);
    out += ",\"related\":";
    AppendJsonString(out, part.related);
    out += ",\"queries\":[";
    for (int round = 0; round < 40; ++round) {
        const std::string query = RandomSearchQuery(rng);
        SearchOptions options;
        // Explanations and related lists stay out: the browser's keys lack them, so a program hit
        // there could not be matched.
        options.fields = FieldBit(SearchField::Name) | FieldBit(SearchField::Reading) |
                         FieldBit(SearchField::Spell);
        // The limit shortens the list of hits but not the total, so both are written and the
        // browser's cut-off can be checked against each.
        options.limit = 1 + rng.Below(60);
        const SearchResult found = index.Search(SearchQuery::FromCp932(query), options);
        out += round ? ",[" : "[";
        AppendJsonString(out, Cp932ToUtf8(query));
        out += "," + std::to_string(options.limit) + "," + std::to_string(found.total) + ",[";
        for (size_t h = 0; h < found.hits.size(); ++h)
            out += (h ? "," : "") + std::to_string(found.hits[h].order);
        out += "]]";
    }
    // Closes the queries and also the object that main opened before the call.
    out += "]}";
}

} // namespace

int main() {
    // One generator serves the foldings and then the romaji, so an extra draw in the first shifts
    // the cases of the second.
    Lcg next;
    std::string out = "{\"table\":" + SearchFoldTableJson() + ",\"folds\":[";
    AppendFolds(out, next);
    out += "],\"romaji\":[";
    AppendRomaji(out, next);
    // The site's search: what the index holds (name, reading, spelling) ranked
    // as the program ranks it, over glossaries of many sizes.
    out += "],\"search\":[";
    test::Random rng(0x517E5);
    const size_t sizes[] = {1, 2, 6, 40, 300, 2000};
    bool firstSearch = true;
    for (size_t terms : sizes) {
        out += firstSearch ? "{\"keys\":" : ",{\"keys\":";
        firstSearch = false;
        AppendSearch(out, rng, terms);
    }
    out += "]}";
    std::cout << out;
    return 0;
}
