/*
 * Checks the romaji matcher against fixed pairs of a kana reading and a typed query, and against a
 * slow search written out here, over random readings. A reading becomes a string of units, one
 * byte each, and both searches work on that string. The slow one asks SpellingsOfRomajiUnit and
 * KindOfRomajiUnit for its spellings, so it cannot tell whether those are right; the fixed pairs
 * pin them. The random source has a fixed seed, so a failing round comes back on every run.
 */
#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/sjis.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qm {
namespace {

TEST(Romaji, HepburnKunreiAndWhatInputMethodsType) {
    struct Case {
        const char* reading;
        const char* query;
        bool atStart;
        bool anywhere;
    };
    const Case cases[] = {
        {"ちょさくけん", "chosakuken", true, true},
        {"ちょさくけん", "tyosakuken", true, true},
        {"チョサクケン", "cyosakuken", true, true},
        {"ちょさくけん", "chosak", true, true}, // still typing
        {"ちょさくけん", "sakuken", false, true},
        {"ちょさくけん", "akuken", false, false}, // not from inside a syllable
        {"し", "shi", true, true},
        {"し", "si", true, true},
        {"つ", "tsu", true, true},
        {"つ", "tu", true, true},
        {"ふじ", "fuji", true, true},
        {"ふじ", "huzi", true, true},
        {"はなぢ", "hanaji", true, true},
        {"はなぢ", "hanadi", true, true},
        {"しゃしん", "shashin", true, true},
        {"しゃしん", "syasin", true, true},
        {"じゅう", "juu", true, true},
        {"じゅう", "zyuu", true, true},
        {"じゅう", "jyuu", true, true},
        // ん: n, nn, n', and m before b, m, p
        {"しんぶん", "shinbun", true, true},
        {"しんぶん", "shimbun", true, true},
        {"しんぶん", "sinbun", true, true},
        {"かんい", "kan'i", true, true},
        {"かんい", "kanni", true, true},
        {"かんい", "kani", true, true},
        {"ほんや", "hon'ya", true, true},
        {"ほん", "honn", true, true},
        {"かんない", "kannai", true, true},
        {"かんない", "kanai", false, false},
        {"かんだ", "kamda", false, false}, // m only before b, m, p
        // っ: the next consonant doubled, t before ch
        {"けっか", "kekka", true, true},
        {"けっか", "keka", false, false},
        {"まっちゃ", "matcha", true, true},
        {"まっちゃ", "maccha", true, true},
        {"まっちゃ", "mattya", true, true},
        {"まっちゃ", "macha", false, false},
        {"まっちゃ", "mat", true, true},
        {"あっ", "axtu", true, true},
        {"ちぇっく", "chekku", true, true},
        // ー: the vowel before it, '-', or nothing
        {"さーばー", "saba", true, true},
        {"さーばー", "saabaa", true, true},
        {"さーばー", "sa-ba-", true, true},
        {"サーバー", "sa-baa", true, true},
        {"さーばー", "sabaaa", false, false},
        {"さーばー", "sabi", false, false},
        {"てぃー", "ti-", true, true},
        {"てぃー", "tii", true, true},
        // a long o or u written without its second vowel, or with h
        {"とうきょう", "tokyo", true, true},
        {"とうきょう", "toukyou", true, true},
        {"とうきょう", "tohkyoh", true, true},
        {"おおさか", "osaka", true, true},
        {"おおさか", "oosaka", true, true},
        {"くうき", "kuki", true, true},
        {"かう", "ka", true, true},
        {"かう", "kau", true, true},
        // sounds of loan words
        {"ふぁいる", "fairu", true, true},
        {"ヴァイオリン", "vaiorin", true, true},
        {"ヴァイオリン", "baiorin", false, false},
        {"でぃすく", "disuku", true, true},
        {"うぇぶ", "webu", true, true},
        // small kana alone, Latin letters, barriers
        {"ぁ", "xa", true, true},
        {"ｄｖｄ", "dvd", true, true},
        {"日本ご", "go", false, true},
        {"日本ご", "hongo", false, false},
        {"", "a", false, false},
    };
    for (const auto& c : cases) {
        const std::string units = RomajiUnitsOf(Sjis(c.reading));
        EXPECT_EQ(MatchRomaji(units, c.query, true), c.atStart) << c.reading << " " << c.query;
        EXPECT_EQ(MatchRomaji(units, c.query, false), c.anywhere) << c.reading << " " << c.query;
    }
}

TEST(Romaji, QueriesOfLatinLettersOnly) {
    EXPECT_TRUE(IsRomajiQuery("sa-ba-"));
    EXPECT_TRUE(IsRomajiQuery("kan'i"));
    // A hyphen is taken beside letters, as in the sa-ba- above, but hyphens alone are no query.
    EXPECT_FALSE(IsRomajiQuery("--"));
    EXPECT_FALSE(IsRomajiQuery("mp3"));
    EXPECT_FALSE(IsRomajiQuery("a b"));
    EXPECT_FALSE(IsRomajiQuery(""));
    EXPECT_FALSE(IsRomajiQuery(std::string(kMaxRomajiQuery + 1, 'a')));
    EXPECT_TRUE(IsRomajiQuery(std::string(kMaxRomajiQuery, 'a')));
}

TEST(Romaji, LocatesTheUnitsOfAMatch) {
    const std::string reading = Sjis("ちょさくけん");
    std::string folded, units;
    std::vector<uint32_t> starts;
    SearchFoldAppend(reading, folded, true);
    AppendRomajiUnits(folded, units, &starts);
    ASSERT_EQ(units.size(), 5u); // ちょ さ く け ん
    // Offsets are bytes of the folded text, two for each kana here. ちょ is one unit of two kana, so
    // さ starts at 4 and not at 2.
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 4, 6, 8, 10}));
    // Positions are units, the end one past the last. The query stops after the k of け, and the
    // unit only partly typed still counts, which makes the end 4.
    EXPECT_EQ(LocateRomaji(units, "sakuk"), (std::pair<size_t, size_t>{1, 4}));
    EXPECT_EQ(LocateRomaji(units, "kuken"), (std::pair<size_t, size_t>{2, 5}));
    EXPECT_FALSE(LocateRomaji(units, "kuka"));
    const std::string kekka = RomajiUnitsOf(Sjis("けっか"));
    EXPECT_EQ(LocateRomaji(kekka, "kka"), (std::pair<size_t, size_t>{1, 3}));
}

// The matcher against a plain search over every way of spelling the units.
bool ReferenceFrom(std::string_view units, size_t i, std::string_view q, size_t pos) {
    // The query is tested before the units, since a query used up exactly by the last unit arrives
    // here with both at their end and has to match.
    if (pos == q.size())
        return true;
    if (i == units.size())
        return false;
    const std::string_view rest = q.substr(pos);
    auto tryForm = [&](std::string_view form, size_t next) {
        // With less of the query left than the spelling is long, the query is still being typed:
        // "k" fits "ke" and no later unit matters. An empty spelling passes the line below without
        // using a letter, so its unit is skipped.
        if (rest.size() < form.size())
            return form.starts_with(rest);
        return rest.starts_with(form) && ReferenceFrom(units, next, q, pos + form.size());
    };
    const auto unit = static_cast<unsigned char>(units[i]);
    for (const std::string& s : SpellingsOfRomajiUnit(unit))
        if (tryForm(s, i + 1))
            return true;
    // A っ has its own spellings, tried above, and may also double the consonant of the unit after
    // it. Both units are then used up at once, hence i + 2: in けっか the form "kka" covers っ and か.
    if (KindOfRomajiUnit(unit) == RomajiKind::Sokuon && i + 1 < units.size()) {
        for (const std::string& s :
             SpellingsOfRomajiUnit(static_cast<unsigned char>(units[i + 1]))) {
            // Only a spelling that begins with a consonant can be doubled. The empty test comes
            // first so that s[0] is a real character.
            if (s.empty() || std::string_view("aiueo-'0123456789").find(s[0]) != std::string::npos)
                continue;
            if (tryForm(s.substr(0, 1) + s, i + 2))
                return true;
            // Doubling alone gives "ccha" for っちゃ; this adds "tcha", so both maccha and matcha are
            // found.
            if (s.starts_with("ch") && tryForm("t" + s, i + 2))
                return true;
        }
    }
    return false;
}

bool Reference(std::string_view units, std::string_view q, bool atStart) {
    for (size_t start = 0; start < (atStart ? 1 : units.size()); ++start)
        if (ReferenceFrom(units, start, q, 0))
            return true;
    return false;
}

// The random source of the test below: a 64-bit LCG.
struct Lcg {
    uint64_t state = 0x5EED;
    // Gives a number from 0 to n - 1, so n must not be 0. The upper bits are used because the low
    // bits of such a generator repeat after short periods.
    uint64_t operator()(uint64_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % n;
    }
};

// A likely match: the first spelling of a run of units, cut short.
std::string LikelyQuery(const std::string& units, Lcg& next) {
    std::string query;
    // Begins at a random unit, so that many queries can match only with atStart off; units must
    // not be empty.
    for (size_t k = next(units.size()); k < units.size(); ++k) {
        auto spellingOf = [&](size_t at) {
            const auto& s = SpellingsOfRomajiUnit(static_cast<unsigned char>(units[at]));
            return s.empty() ? std::string() : s[next(s.size())];
        };
        const bool sokuon =
            KindOfRomajiUnit(static_cast<unsigned char>(units[k])) == RomajiKind::Sokuon;
        // Three times in four a っ is written by doubling the next unit's spelling, and ++k uses
        // that unit up; otherwise it falls through to a spelling of its own.
        if (sokuon && k + 1 < units.size() && next(4) != 0) {
            const std::string s = spellingOf(++k);
            if (!s.empty())
                query += (s.starts_with("ch") && next(2) ? "t" : s.substr(0, 1)) + s;
            continue;
        }
        query += spellingOf(k);
    }
    // Keeps 1 to 12 characters, so the cut can fall inside a spelling, as when someone is still
    // typing. A query already empty stays empty, and the caller skips it.
    query.resize(std::min(query.size(), static_cast<size_t>(1 + next(12))));
    return query;
}

TEST(Romaji, MatcherAgreesWithEveryWayOfSpelling) {
    const char* const kana[] = {
        "あ", "い", "う", "お", "か", "き", "し", "ち", "つ", "ふ", "じ", "ぢ",
        "ん", "っ", "ー", "ゃ", "ょ", "ぁ", "ぃ", "を", "ば", "ぱ", "ま", "ヴ",
        "て", "で", "と", "な", "字", "ｂ", "っ", "っ", "ち", "ん"}; // the units that depend on
                                                                     // neighbours, more often
    const std::string letters = "aiueoknsthmbpyrjfcz-'";
    Lcg next;
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string reading;
        const size_t length = 1 + next(9);
        for (size_t k = 0; k < length; ++k)
            reading += Sjis(kana[next(std::size(kana))]);
        const std::string units = RomajiUnitsOf(reading);
        std::string query;
        // Even rounds ask for a likely match, odd rounds for 1 to 8 letters drawn blindly, so that
        // refusals are compared as well as matches.
        if (round % 2 == 0) {
            query = LikelyQuery(units, next);
        } else {
            for (size_t k = 0, n = 1 + next(8); k < n; ++k)
                query += letters[next(letters.size())];
        }
        if (query.empty())
            continue;
        for (bool atStart : {true, false}) {
            const bool got = MatchRomaji(units, query, atStart);
            matched += got;
            if (got) { // the quick test by letters never turns a match away
                ASSERT_EQ(RomajiLettersOfQuery(query) & ~RomajiLetters(units), 0u) << query;
            }
            ASSERT_EQ(got, Reference(units, query, atStart))
                << Cp932ToUtf8(reading) << " " << query << (atStart ? " at start" : " anywhere");
        }
    }
    EXPECT_GT(matched, 5000); // the likely matches did match, so both sides were tried
}

} // namespace
} // namespace qm
