// Readings in Latin letters, the way a reader types them.
//
// A reading, folded by SearchFoldAppend with its ー kept, is cut into units:
// a syllable (か, きゃ, ふぁ …) with every spelling a reader may use for it,
// Hepburn and Kunrei alike (し shi si, ちょ cho tyo cyo, ふ fu hu, じ ji zi …),
// and a few units whose spelling depends on their neighbours:
// - ん: n, nn or n'; before b, m or p also m (shimbun);
// - っ: the first consonant of the next syllable doubled (kekka; t before ch,
//   matcha), or xtu, ltu, xtsu, ltsu;
// - ー: the vowel before it, '-', or nothing (saabaa, sa-ba-, saba);
// - う after an o-syllable, お after an o-syllable: the vowel, h, or nothing
//   (toukyou, tohkyoh, tokyo), う after a u-syllable: u or nothing;
// - ASCII letters and digits spell themselves, '-' and '\'' too; anything
//   else (kanji, symbols, a space) is a barrier that no spelling crosses.
// A query matches when a run of units, spelt one way each, begins with it;
// the query may end inside a unit's spelling, so "chosak" finds ちょさくけん
// while the user is still typing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// Longest query that romanisation matches (the matcher's bit set).
constexpr size_t kMaxRomajiQuery = 63;

// Appends the units (one byte each) of a reading that SearchFoldAppend folded
// with keepLongVowels. With starts, the offset in the folded reading where
// each unit begins is appended as well.
void AppendRomajiUnits(std::string_view foldedReading, std::string& units,
                       std::vector<uint32_t>* starts = nullptr);

// The units of a reading as stored (folds it first).
std::string RomajiUnitsOf(std::string_view reading);

// Whether a folded query is for romanisation: only ASCII letters, '-' and
// '\'', at least one letter, at most kMaxRomajiQuery bytes.
bool IsRomajiQuery(std::string_view foldedQuery);

// The letters (a–z as bits 0–25, '-' 26, '\'' 27) that some spelling of the
// units uses. A query with a letter outside them cannot match: a quick test
// before MatchRomaji.
uint32_t RomajiLetters(std::string_view units);
uint32_t RomajiLettersOfQuery(std::string_view query);

// Whether some spelling of the units begins with the query (atStart), or of a
// run of them beginning at any unit (otherwise).
bool MatchRomaji(std::string_view units, std::string_view query, bool atStart);

// How much of the units a match must cover: a run of them anywhere, a run
// from the first, or all of them (each spelt in full, the query ending with
// the last: "tokyo" is とうきょう, "toky" only begins it).
enum class RomajiSpan : uint8_t { Anywhere, Prefix, Whole };
// MatchRomaji with the span; with spellLongVowels a ー must be spelt (as its
// vowel or '-'), not left out: "sakura" then does not find さーくら.
bool MatchRomajiSpan(std::string_view units, std::string_view query, RomajiSpan span,
                     bool spellLongVowels = false);

// The units [first, last) of the leftmost match (the shortest from there), for
// showing it; nullopt when there is none.
std::optional<std::pair<size_t, size_t>> LocateRomaji(std::string_view units,
                                                      std::string_view query);

// What a unit is, for tests and for other implementations of the matcher.
enum class RomajiKind : uint8_t { Barrier, Spelled, Sokuon };
RomajiKind KindOfRomajiUnit(unsigned char unit);
const std::vector<std::string>& SpellingsOfRomajiUnit(unsigned char unit);

// The table as one JSON object (part of SearchFoldTableJson).
void AppendRomajiTableJson(std::string& out);

} // namespace qm
