/*
 * Matches romanised queries against Japanese readings without converting either side into one
 * fixed spelling. A folded Shift JIS reading becomes a string of one-byte unit ids, each standing
 * for a syllable, a special sound, an ASCII character or a barrier, and a table built on first use
 * gives each id its accepted spellings. The matcher then walks the units, tracking how much of the
 * query could have been consumed at each boundary. Unit strings hold plain table indices, so they
 * mean something only together with the table that made them.
 */
#include "model/romaji.h"

#include "model/jsonstring.h"
#include "model/searchfold.h"
#include "model/sjis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

namespace qm {

namespace {

// The first spelling has a special role: VowelOf takes the syllable's vowel from its last letter,
// and IsLabialStart looks at its first letter. Further spellings only add ways to match. A kana
// with a small one must come after the entry of its first kana, whose id the table constructor
// needs.
struct SyllableDef {
    std::string_view kana; // UTF-8 hiragana, one kana or a kana and a small one
    std::string_view spellings;
};

// Every syllable with its spellings, separated by blanks. Hepburn first, then
// Kunrei, then what input methods accept.
constexpr SyllableDef kSyllables[] = {
    {"あ", "a"},
    {"い", "i"},
    {"う", "u"},
    {"え", "e"},
    {"お", "o"},
    {"か", "ka"},
    {"き", "ki"},
    {"く", "ku"},
    {"け", "ke"},
    {"こ", "ko"},
    {"が", "ga"},
    {"ぎ", "gi"},
    {"ぐ", "gu"},
    {"げ", "ge"},
    {"ご", "go"},
    {"さ", "sa"},
    {"し", "shi si"},
    {"す", "su"},
    {"せ", "se"},
    {"そ", "so"},
    {"ざ", "za"},
    {"じ", "ji zi"},
    {"ず", "zu"},
    {"ぜ", "ze"},
    {"ぞ", "zo"},
    {"た", "ta"},
    {"ち", "chi ti"},
    {"つ", "tsu tu"},
    {"て", "te"},
    {"と", "to"},
    {"だ", "da"},
    {"ぢ", "ji zi di"},
    {"づ", "zu du"},
    {"で", "de"},
    {"ど", "do"},
    {"な", "na"},
    {"に", "ni"},
    {"ぬ", "nu"},
    {"ね", "ne"},
    {"の", "no"},
    {"は", "ha"},
    {"ひ", "hi"},
    {"ふ", "fu hu"},
    {"へ", "he"},
    {"ほ", "ho"},
    {"ば", "ba"},
    {"び", "bi"},
    {"ぶ", "bu"},
    {"べ", "be"},
    {"ぼ", "bo"},
    {"ぱ", "pa"},
    {"ぴ", "pi"},
    {"ぷ", "pu"},
    {"ぺ", "pe"},
    {"ぽ", "po"},
    {"ま", "ma"},
    {"み", "mi"},
    {"む", "mu"},
    {"め", "me"},
    {"も", "mo"},
    {"や", "ya"},
    {"ゆ", "yu"},
    {"よ", "yo"},
    {"ら", "ra"},
    {"り", "ri"},
    {"る", "ru"},
    {"れ", "re"},
    {"ろ", "ro"},
    {"わ", "wa"},
    {"ゐ", "i wi"},
    {"ゑ", "e we"},
    {"を", "o wo"},
    {"ゔ", "vu"},
    {"ゕ", "ka"},
    {"ゖ", "ke ka"},
    {"ぁ", "a xa la"},
    {"ぃ", "i xi li"},
    {"ぅ", "u xu lu"},
    {"ぇ", "e xe le"},
    {"ぉ", "o xo lo"},
    {"ゃ", "ya xya lya"},
    {"ゅ", "yu xyu lyu"},
    {"ょ", "yo xyo lyo"},
    {"ゎ", "wa xwa lwa"},
    {"きゃ", "kya"},
    {"きゅ", "kyu"},
    {"きょ", "kyo"},
    {"ぎゃ", "gya"},
    {"ぎゅ", "gyu"},
    {"ぎょ", "gyo"},
    {"しゃ", "sha sya"},
    {"しゅ", "shu syu"},
    {"しょ", "sho syo"},
    {"じゃ", "ja zya jya"},
    {"じゅ", "ju zyu jyu"},
    {"じょ", "jo zyo jyo"},
    {"ちゃ", "cha tya cya"},
    {"ちゅ", "chu tyu cyu"},
    {"ちょ", "cho tyo cyo"},
    {"ぢゃ", "ja zya dya"},
    {"ぢゅ", "ju zyu dyu"},
    {"ぢょ", "jo zyo dyo"},
    {"にゃ", "nya"},
    {"にゅ", "nyu"},
    {"にょ", "nyo"},
    {"ひゃ", "hya"},
    {"ひゅ", "hyu"},
    {"ひょ", "hyo"},
    {"びゃ", "bya"},
    {"びゅ", "byu"},
    {"びょ", "byo"},
    {"ぴゃ", "pya"},
    {"ぴゅ", "pyu"},
    {"ぴょ", "pyo"},
    {"みゃ", "mya"},
    {"みゅ", "myu"},
    {"みょ", "myo"},
    {"りゃ", "rya"},
    {"りゅ", "ryu"},
    {"りょ", "ryo"},
    {"しぇ", "she sye"},
    {"ちぇ", "che tye"},
    {"じぇ", "je zye jye"},
    {"つぁ", "tsa"},
    {"つぃ", "tsi"},
    {"つぇ", "tse"},
    {"つぉ", "tso"},
    {"てぃ", "ti thi"},
    {"でぃ", "di dhi"},
    {"てゅ", "tyu thu"},
    {"でゅ", "dyu dhu"},
    {"とぅ", "tu twu"},
    {"どぅ", "du dwu"},
    {"ふぁ", "fa"},
    {"ふぃ", "fi"},
    {"ふぇ", "fe"},
    {"ふぉ", "fo"},
    {"ふゅ", "fyu"},
    {"うぃ", "wi"},
    {"うぇ", "we"},
    {"うぉ", "wo"},
    {"ゔぁ", "va"},
    {"ゔぃ", "vi"},
    {"ゔぇ", "ve"},
    {"ゔぉ", "vo"},
    {"ゔゅ", "vyu"},
    {"いぇ", "ye"},
    {"くぁ", "kwa qa"},
    {"くぃ", "kwi qi"},
    {"くぇ", "kwe qe"},
    {"くぉ", "kwo qo"},
    {"ぐぁ", "gwa"},
};

// The order matters: the index in this string is added to kLongA to pick the ー unit, and the
// constructor adds the long-vowel units by looping over it. After u, index 2 gives kLongA + 2 =
// kLongU.
constexpr std::string_view kVowels = "aiueo";
constexpr std::string_view kSokuonAlone = "xtu ltu xtsu ltsu";
// The bare n is accepted before a vowel too, so "kinen" finds both きねん (ki ne n) and きんえん (ki n e
// n).
constexpr std::string_view kHatsuon = "n' nn n";
constexpr std::string_view kLabials = "bmp";

// Shift JIS codes of the kana whose unit is not simply looked up. っ, ん and ー have no entry in
// kSyllables; う and お have one, but are tested here first because their spelling depends on the
// vowel before them.
constexpr unsigned kSokuonCode = 0x82C1;  // っ
constexpr unsigned kHatsuonCode = 0x82F1; // ん
constexpr unsigned kLongVowelCode = 0x815B;
constexpr unsigned kUCode = 0x82A4; // う
constexpr unsigned kOCode = 0x82A8; // お

// Unit ids with a fixed meaning; the syllables follow.
enum : uint8_t {
    // The values are indices into units_, so their order must equal the order of the Add calls in
    // the RomajiTable constructor. The range kLongA to kLongNone must also stay contiguous, as
    // Step tests it as a range.
    kBarrier = 0,
    kSokuon,
    kHatsuonUnit,
    kHatsuonLabial,
    kLongA, // ー after a, i, u, e, o, after none of them
    kLongI,
    kLongU,
    kLongE,
    kLongO,
    kLongNone,
    kUAfterO, // う, お after an o-syllable, う after a u-syllable
    kOAfterO,
    kUAfterU,
    kFirstAscii, // a–z, 0–9, '-', '\''
};
// The position in this string, added to kFirstAscii, is the unit id. A character outside it
// becomes a barrier.
constexpr std::string_view kAsciiUnits = "abcdefghijklmnopqrstuvwxyz0123456789-'";

// Splits at single blanks. An empty input gives no words, but two blanks in a row would give an
// empty word, which as a spelling would let the unit be skipped.
std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find(' ', i);
        if (j == std::string_view::npos)
            j = s.size();
        words.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return words;
}

// The vowel a following ー, う or お would lengthen, read from the first spelling: "kya" gives 'a',
// "n'" gives 0.
char VowelOf(const std::vector<std::string>& spellings) {
    if (spellings.empty() || spellings[0].empty())
        return 0;
    const char last = spellings[0].back();
    return kVowels.find(last) != std::string_view::npos ? last : 0;
}

class RomajiTable {
public:
    // Built at the first call and shared from then on. The constructor must not reach Get() again,
    // directly or through a helper; it calls RomajiLettersOfQuery, which therefore has to work
    // without the table.
    static const RomajiTable& Get() {
        static const RomajiTable table;
        return table;
    }

    struct Unit {
        RomajiKind kind = RomajiKind::Barrier;
        // The vowel the unit leaves behind for the next one, 0 if none. It is not always the last
        // letter of a spelling: う after an o-syllable is spelt "u" but keeps 'o'.
        char vowel = 0;
        uint32_t letters = 0; // of all its spellings, as RomajiLetters counts them
        std::vector<std::string> spellings;
        std::string kana; // UTF-8, for the exported table
    };

    // The id is not checked against the table size, so unit strings must come from
    // AppendRomajiUnits.
    const Unit& At(unsigned char id) const { return units_[id]; }

    // The unit of a single folded code (0 for none), and of a code followed
    // by a small kana (0 for none).
    uint8_t Single(unsigned code) const {
        return code >= kBase && code < kBase + kSpan ? single_[code - kBase] : 0;
    }
    // Rows are indexed by the unit id of the first kana, not by its code. A first kana without a
    // syllable has id 0 and ends here, so row 0 is not read.
    uint8_t Pair(unsigned first, unsigned second) const {
        const int small = SmallIndex(second);
        const uint8_t one = Single(first);
        return small < 0 || one == 0 ? 0 : pair_[one][static_cast<size_t>(small)];
    }

    // Writes the syllables from the table, but the special sounds as rules, since their unit ids
    // depend on context. The elision triples (vowel before, kana, spellings), the "m" before
    // labials and the long vowel spellings are written out by hand and must be changed together
    // with the matching Add calls in the constructor.
    void AppendJson(std::string& out) const {
        out += "{\"syllables\":{";
        bool first = true;
        for (size_t id = kFirstSyllable; id < units_.size(); ++id) {
            out += first ? "" : ",";
            first = false;
            AppendJsonString(out, units_[id].kana);
            out += ':';
            AppendSpellings(out, units_[id].spellings);
        }
        out += "},\"sokuon\":";
        AppendJsonString(out, "っ");
        out += ",\"sokuonAlone\":";
        AppendSpellings(out, Words(kSokuonAlone));
        out += ",\"hatsuon\":";
        AppendJsonString(out, "ん");
        out += ",\"hatsuonSpellings\":";
        AppendSpellings(out, Words(kHatsuon));
        out += ",\"hatsuonBeforeLabial\":[\"m\"],\"labials\":";
        AppendJsonString(out, kLabials);
        out += ",\"longVowel\":";
        AppendJsonString(out, "ー");
        out += ",\"longVowelSpellings\":[\"<vowel>\",\"-\",\"\"]";
        out += ",\"elision\":[[\"o\",\"う\",[\"u\",\"h\",\"\"]],[\"o\",\"お\",[\"o\",\"h\",\"\"]],"
               "[\"u\",\"う\",[\"u\",\"\"]]],\"ascii\":";
        AppendJsonString(out, kAsciiUnits);
        out += '}';
    }

private:
    // The window of double-byte codes that single_ covers, 0x8100 to 0x83FF. Each syllable of one
    // kana must have its code in it, because the constructor subtracts kBase without a check.
    static constexpr unsigned kBase = 0x8100;
    static constexpr unsigned kSpan = 0x300;
    static constexpr size_t kFirstSyllable = kFirstAscii + kAsciiUnits.size();

    // Column of pair_ for a small kana, -1 for any other code. The eight results fill the eight
    // columns, so a ninth small kana needs a wider array as well.
    static int SmallIndex(unsigned code) {
        switch (code) {
        case 0x829F: // ぁ ぃ ぅ ぇ ぉ
            return 0;
        case 0x82A1:
            return 1;
        case 0x82A3:
            return 2;
        case 0x82A5:
            return 3;
        case 0x82A7:
            return 4;
        case 0x82E1: // ゃ ゅ ょ
            return 5;
        case 0x82E3:
            return 6;
        case 0x82E5:
            return 7;
        default:
            return -1;
        }
    }

    static void AppendSpellings(std::string& out, const std::vector<std::string>& spellings) {
        out += '[';
        for (size_t i = 0; i < spellings.size(); ++i) {
            out += i ? "," : "";
            AppendJsonString(out, spellings[i]);
        }
        out += ']';
    }

    // Appends a unit and returns its id, which is its index. Ids are one byte, here and in the
    // unit strings, so the table can hold at most 256 units. The vowel and letters are worked out
    // before the spellings are moved away.
    uint8_t Add(RomajiKind kind, std::vector<std::string> spellings, std::string kana = {}) {
        Unit unit;
        unit.kind = kind;
        unit.vowel = VowelOf(spellings);
        for (const std::string& spelling : spellings)
            unit.letters |= RomajiLettersOfQuery(spelling);
        unit.spellings = std::move(spellings);
        unit.kana = std::move(kana);
        units_.push_back(std::move(unit));
        return static_cast<uint8_t>(units_.size() - 1);
    }

    RomajiTable() {
        // From here to the ASCII loop, each call creates the id of the same rank in the enum;
        // inserting or moving one shifts all that follow.
        Add(RomajiKind::Barrier, {});
        Add(RomajiKind::Sokuon, Words(kSokuonAlone));
        Add(RomajiKind::Spelled, Words(kHatsuon));
        std::vector<std::string> labial = Words(kHatsuon);
        labial.emplace_back("m");
        Add(RomajiKind::Spelled, labial);
        for (char v : kVowels)
            Add(RomajiKind::Spelled, {std::string(1, v), "-", ""});
        Add(RomajiKind::Spelled, {"-", ""});
        // "xtu" would give っ the vowel 'u', and a ー after it would then be taken for a long u.
        units_[kSokuon].vowel = units_[kLongNone].vowel = 0;
        Add(RomajiKind::Spelled, {"u", "h", ""});
        Add(RomajiKind::Spelled, {"o", "h", ""});
        Add(RomajiKind::Spelled, {"u", ""});
        // Derived from "u", the vowel would be 'u'. Keeping 'o' makes the unit transparent: in こうー
        // the ー is still a long o.
        units_[kUAfterO].vowel = units_[kOAfterO].vowel = 'o';
        units_[kUAfterU].vowel = 'u';
        for (char c : kAsciiUnits)
            Add(RomajiKind::Spelled, {std::string(1, c)});
        for (const SyllableDef& def : kSyllables) {
            // As the search folds them: ゔ ゕ ゖ are ヴ ヵ ヶ (model/kanafold.h).
            std::string kana = KanaCp932Holds(std::string(def.kana));
            const std::string sjis = Sjis(kana);
            const uint8_t id = Add(RomajiKind::Spelled, Words(def.spellings), std::move(kana));
            const unsigned first = DoubleByteCode(sjis, 0);
            if (sjis.size() == 2) {
                // Also provides the row number that later pairs starting with this kana use.
                single_[first - kBase] = id;
            } else {
                const unsigned second = DoubleByteCode(sjis, 2);
                // The second kana must be one that SmallIndex knows: its -1 would turn into a huge
                // index here.
                pair_[single_[first - kBase]][static_cast<size_t>(SmallIndex(second))] = id;
            }
        }
    }

    std::vector<Unit> units_;
    std::array<uint8_t, kSpan> single_{};
    std::array<std::array<uint8_t, 8>, 256> pair_{};
};

bool IsLabialStart(const RomajiTable& table, uint8_t unit) {
    const auto& spellings = table.At(unit).spellings;
    return !spellings.empty() && !spellings[0].empty() &&
           kLabials.find(spellings[0][0]) != std::string_view::npos;
}

bool IsConsonant(char c) {
    return c >= 'a' && c <= 'z' && kVowels.find(c) == std::string_view::npos;
}

// The matcher: the query positions reachable at each unit boundary as a bit
// set. A unit's spellings move each position on; a position from which the
// rest of the query is a proper prefix of a spelling is a match that ends
// inside the unit. っ with the next unit moves positions two boundaries on.
class RomajiMatcher {
public:
    // Positions 0 to query.size() each take one bit of a uint64_t, so the query must be shorter
    // than 64 characters; the callers check its length first. Both strings are held as views and
    // must outlive the matcher.
    RomajiMatcher(std::string_view units, std::string_view query, bool whole = false,
                  bool spellLongVowels = false)
        : table_(RomajiTable::Get()), units_(units), query_(query),
          done_(uint64_t{1} << query.size()), whole_(whole), spellLong_(spellLongVowels) {}

    // The boundary after the unit where a match from `start` ends (prefix
    // match from start), or from any boundary at or after it (anywhere); 0 when
    // none. A match ending inside unit i ends at i + 1.
    size_t Run(size_t start, bool anywhere) const {
        // cur holds the positions reached at the boundary before unit i. next1 holds those already
        // reached one boundary further, by a っ at i - 1 that was spelt together with unit i.
        uint64_t next1 = 0, next2 = 0;
        uint64_t cur = 1;
        for (size_t i = start; i < units_.size(); ++i) {
            // Setting bit 0 at each boundary lets the query begin at this unit too, so one pass
            // covers all starts.
            if (anywhere)
                cur |= 1;
            if ((cur & done_) && !whole_)
                return i;
            size_t end = 0;
            uint64_t reach1 = next1, reach2 = next2;
            if (Step(i, cur, reach1, reach2, end))
                return end;
            cur = reach1;
            next1 = reach2;
            next2 = 0;
            // An anchored match is lost only when no position is left at either boundary: after っ,
            // cur may be empty while next1 still carries the doubled spelling.
            if (!anywhere && cur == 0 && next1 == 0)
                return 0;
        }
        // Whole matches are decided here, after the last unit. As a match covers at least one
        // unit, 0 cannot be mistaken for an end.
        return (cur & done_) ? units_.size() : 0;
    }

private:
    // Moves the positions of `cur` over unit i; true (with end) on a match.
    bool Step(size_t i, uint64_t cur, uint64_t& reach1, uint64_t& reach2, size_t& end) const {
        const auto id = static_cast<unsigned char>(units_[i]);
        const auto& unit = table_.At(id);
        // Only the ー units lose their empty spelling. A う or お that lengthens the vowel before it
        // may still be left out.
        const bool spellAll = spellLong_ && id >= kLongA && id <= kLongNone;
        // Visits the set bits from the lowest up; bits &= bits - 1 clears the one just handled.
        for (uint64_t bits = cur; bits; bits &= bits - 1) {
            const size_t pos = static_cast<size_t>(std::countr_zero(bits));
            for (const std::string& s : unit.spellings)
                if ((!spellAll || !s.empty()) && Advance(pos, s, reach1)) {
                    end = i + 1;
                    return true;
                }
            // Besides its own spellings such as "xtu", っ may double the first consonant of the
            // next unit. This consumes both units at once, so the result goes to reach2, two
            // boundaries on.
            if (unit.kind == RomajiKind::Sokuon && i + 1 < units_.size()) {
                for (const std::string& s :
                     table_.At(static_cast<unsigned char>(units_[i + 1])).spellings) {
                    // A vowel cannot be doubled for っ, and an empty spelling has no first letter
                    // to look at.
                    if (s.empty() || !IsConsonant(s[0]))
                        continue;
                    // Before "ch" either letter may be doubled: っち matches "cchi" and also "tchi",
                    // where the t is consumed first and "chi" follows from the next position.
                    if (Doubled(pos, s[0], s, reach2) ||
                        (s.starts_with("ch") && Doubled(pos, 't', s, reach2))) {
                        end = i + 2;
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // Spelling s from query position pos: on to pos + |s| in reach, or true
    // when the query ends inside s.
    bool Advance(size_t pos, std::string_view s, uint64_t& reach) const {
        // With the query "kyo" at position 0, "kyo" sets bit 3 and completes the match, "ki"
        // fails, and for the query "k" both match as the query ends inside them. In a whole match
        // nothing is reported here; a completed query stays as a bit and can pass later units by
        // their empty spelling, so "toukyo" still covers the last う of とうきょう.
        const std::string_view rest = query_.substr(pos);
        if (rest.size() >= s.size()) {
            if (rest.starts_with(s)) {
                reach |= uint64_t{1} << (pos + s.size());
                return !whole_ && pos + s.size() == query_.size();
            }
            return false;
        }
        return !whole_ && s.starts_with(rest);
    }

    // One c, then the full spelling s. A query ending right after the c already matches unless it
    // must match whole, so "k" finds っか.
    bool Doubled(size_t pos, char c, std::string_view s, uint64_t& reach) const {
        if (pos >= query_.size() || query_[pos] != c)
            return false;
        return (!whole_ && pos + 1 == query_.size()) || Advance(pos + 1, s, reach);
    }

    const RomajiTable& table_;
    std::string_view units_;
    std::string_view query_;
    uint64_t done_;
    bool whole_;     // the query must end exactly with the last unit, spelt in full
    bool spellLong_; // a ー may not be spelt as nothing
};

} // namespace

// Turns folded Shift JIS text into units, appended to what `units` holds. If given, starts
// receives for each new unit the byte offset in folded where it begins, which maps a match back to
// the text. Context does not carry over from earlier content: the vowel starts at 0 and an earlier
// ん is left as it is.
void AppendRomajiUnits(std::string_view folded, std::string& units, std::vector<uint32_t>* starts) {
    const RomajiTable& table = RomajiTable::Get();
    const size_t firstUnit = units.size();
    char vowel = 0;
    size_t i = 0;
    while (i < folded.size()) {
        const auto b = static_cast<unsigned char>(folded[i]);
        uint8_t unit = kBarrier;
        size_t length = 1;
        if (CharLength(folded, i) == 2) {
            const unsigned code = DoubleByteCode(folded, i);
            length = 2;
            // The longer reading wins: きゃ is one unit of 4 bytes, not き and ゃ. The next character
            // must be complete and double-byte before its code is read; if the table has no such
            // pair, as for かぁ, the two become separate units.
            if (i + 3 < folded.size() && IsLeadByte(folded[i + 2])) {
                if (uint8_t pair = table.Pair(code, DoubleByteCode(folded, i + 2))) {
                    unit = pair;
                    length = 4;
                }
            }
            // The context cases must come before Single, which would give う and お their ordinary
            // units and make them obligatory in the query.
            if (length == 2) {
                if (code == kSokuonCode)
                    unit = kSokuon;
                else if (code == kHatsuonCode)
                    unit = kHatsuonUnit;
                else if (code == kLongVowelCode)
                    unit = static_cast<uint8_t>(vowel ? kLongA + kVowels.find(vowel)
                                                      : size_t{kLongNone});
                else if (code == kUCode && vowel == 'o')
                    unit = kUAfterO;
                else if (code == kOCode && vowel == 'o')
                    unit = kOAfterO;
                else if (code == kUCode && vowel == 'u')
                    unit = kUAfterU;
                else
                    unit = table.Single(code);
            }
        } else if (size_t k = kAsciiUnits.find(static_cast<char>(b));
                   b < 0x80 && k != std::string_view::npos) {
            unit = static_cast<uint8_t>(kFirstAscii + k);
        }
        const size_t at = units.size();
        // Whether ん may be spelt "m" is known only once the next unit is, so the one already
        // written is exchanged. In しんぶん the ぶ starts with b, and "shimbun" matches as well as
        // "shinbun"; the final ん keeps its n spellings.
        if (unit != kBarrier && at > firstUnit &&
            units[at - 1] == static_cast<char>(kHatsuonUnit) && IsLabialStart(table, unit))
            units[at - 1] = static_cast<char>(kHatsuonLabial);
        units.push_back(static_cast<char>(unit));
        if (starts)
            starts->push_back(static_cast<uint32_t>(i));
        // A barrier has the vowel 0, so a ー after it becomes kLongNone and う its ordinary unit.
        vowel = table.At(unit).vowel;
        i += length;
    }
}

// One bit for each kind of character: bits 0 to 25 for a to z, then '-', the apostrophe and the
// digits. Other characters set nothing. The table constructor uses this for spellings too, so both
// sides of a comparison count alike.
uint32_t RomajiLettersOfQuery(std::string_view query) {
    uint32_t letters = 0;
    for (char c : query) {
        if (c >= 'a' && c <= 'z')
            letters |= 1u << (c - 'a');
        else if (c == '-')
            letters |= 1u << 26;
        else if (c == '\'')
            letters |= 1u << 27;
        else if (c >= '0' && c <= '9')
            letters |= 1u << 28; // digits together: a digit in a query is no romanisation
    }
    return letters;
}

// The union over all units. A query that matches can have no bit missing here, which allows a
// cheap test before the matcher; even the t of "tchi" is covered, by the spellings of っ. The
// reverse does not hold, as order is not recorded.
uint32_t RomajiLetters(std::string_view units) {
    const RomajiTable& table = RomajiTable::Get();
    uint32_t letters = 0;
    for (char unit : units)
        letters |= table.At(static_cast<unsigned char>(unit)).letters;
    return letters;
}

std::string RomajiUnitsOf(std::string_view reading) {
    std::string folded, units;
    SearchFoldAppend(reading, folded, true);
    AppendRomajiUnits(folded, units);
    return units;
}

// Expects lower case: a capital, a digit or a blank makes the answer false. At least one letter is
// required, so "-" alone is no query.
bool IsRomajiQuery(std::string_view q) {
    if (q.empty() || q.size() > kMaxRomajiQuery)
        return false;
    bool letter = false;
    for (char c : q) {
        if (c >= 'a' && c <= 'z')
            letter = true;
        else if (c != '-' && c != '\'')
            return false;
    }
    return letter;
}

bool MatchRomaji(std::string_view units, std::string_view query, bool atStart) {
    if (query.empty() || query.size() > kMaxRomajiQuery || units.empty())
        return false;
    return RomajiMatcher(units, query).Run(0, !atStart) != 0;
}

// Whole anchors the query at both ends, Anywhere at neither, and any other span at the start only.
// Except for Whole, the query may stop in the middle of a spelling.
bool MatchRomajiSpan(std::string_view units, std::string_view query, RomajiSpan span,
                     bool spellLongVowels) {
    if (query.empty() || query.size() > kMaxRomajiQuery || units.empty())
        return false;
    const bool whole = span == RomajiSpan::Whole;
    return RomajiMatcher(units, query, whole, spellLongVowels)
               .Run(0, span == RomajiSpan::Anywhere) != 0;
}

// Returns the first match as a half-open range of unit indices, not of bytes. Each start is tried
// anchored, because a run from anywhere yields the end of a match but not its start.
std::optional<std::pair<size_t, size_t>> LocateRomaji(std::string_view units,
                                                      std::string_view query) {
    if (query.empty() || query.size() > kMaxRomajiQuery)
        return std::nullopt;
    RomajiMatcher matcher(units, query);
    auto silent = [&](size_t unit) { // a ー or a long vowel that may be written as nothing
        const auto& spellings = SpellingsOfRomajiUnit(static_cast<unsigned char>(units[unit]));
        return std::find(spellings.begin(), spellings.end(), "") != spellings.end();
    };
    for (size_t start = 0; start < units.size(); ++start) {
        size_t end = matcher.Run(start, false);
        if (!end)
            continue;
        // A silent unit at the front may have matched as nothing and would widen the range. For
        // "kyo" in とうきょう the first hit is units 1 to 3, with う skipped; starting at 2 still
        // matches, so the result is {2, 3}. For "ukyo" the later start fails and う stays in.
        while (start + 1 < end && silent(start)) {
            const size_t later = matcher.Run(start + 1, false);
            if (!later)
                break;
            ++start;
            end = later;
        }
        return std::pair{start, end};
    }
    return std::nullopt;
}

RomajiKind KindOfRomajiUnit(unsigned char unit) {
    return RomajiTable::Get().At(unit).kind;
}

// The reference points into the shared table and stays valid while the program runs normally. A
// barrier has an empty list, whereas a unit that may be left out has an empty string in its list.
const std::vector<std::string>& SpellingsOfRomajiUnit(unsigned char unit) {
    return RomajiTable::Get().At(unit).spellings;
}

void AppendRomajiTableJson(std::string& out) {
    RomajiTable::Get().AppendJson(out);
}

} // namespace qm
