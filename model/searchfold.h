// The folding by which a Japanese reader's query finds a text: what such a
// reader does not tell apart is made the same before texts are compared.
//
// SearchFold works on CP932 text, one character at a time:
// - letter case: ASCII A–Z, full-width Latin, Greek and Cyrillic capitals
//   become small (the folding of FoldCase);
// - width: full-width ASCII (！ to ～, digits, letters) and the ideographic
//   space become ASCII; half-width katakana become full-width, a following
//   ﾞ or ﾟ composed with it (ｶﾞ is ガ, ﾊﾟ is パ, ｳﾞ is ヴ);
// - kana: katakana become hiragana (ヽ ヾ too); small kana stay small; ヴ ヵ ヶ,
//   which CP932 has in katakana only, stay as they are;
// - the long-vowel mark: a run of ー after a kana, at the end of a word (the
//   end of the text, or a character that is neither kana nor ー), is dropped,
//   so ブラウザー and ブラウザ fold alike while ブラウザーの keeps its ー.
// Everything else is kept byte for byte. The result is never longer than the
// text except where half-width katakana grow to two bytes.
//
// Matching is then byte comparison of folded texts, with one care: a match
// must start on a character boundary (the second byte of a double-byte
// character can look like ASCII), which FindFolded takes.
//
// The tables behind it are exported as data for a search written in another
// language (SearchFoldTableJson), so that there is one folding, not copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The folded form of a CP932 text.
std::string SearchFold(std::string_view text);

// Appends the folded form to out. With keepLongVowels the word-end ー are
// kept (romanisation reads them); everything else is folded.
void SearchFoldAppend(std::string_view text, std::string& out, bool keepLongVowels = false);

// Folded text that remembers where each of its bytes came from.
struct FoldedText {
    std::string text;
    // origin[i]: the offset in the source of the character that gave byte i;
    // origin[text.size()] is the source's size.
    std::vector<uint32_t> origin;

    // The source bytes [first, last) that folded bytes [pos, pos + len) came
    // from (a dropped ー between them included).
    std::pair<size_t, size_t> SourceSpan(size_t pos, size_t len) const {
        return {origin[pos], origin[pos + len]};
    }
};
FoldedText SearchFoldWithOrigins(std::string_view text, bool keepLongVowels = false);

// The folded form as characters, appended: the code of each (a byte, or lead
// << 8 | trail, as the folded bytes read), and the source offset of the
// character it came from. For a scan over many texts that works on
// characters: nothing is allocated once the vectors have grown.
void SearchFoldCharacters(std::string_view text, std::vector<uint16_t>& codes,
                          std::vector<uint32_t>& origins);

// Where the folded needle occurs in the folded haystack at or after `from`,
// as whole characters (starting on a character boundary, and a needle that
// ends in a lone lead byte only at the haystack's end); npos when nowhere.
// `from` must itself be a boundary. An empty needle is found at `from`.
size_t FindFolded(std::string_view haystack, std::string_view needle, size_t from = 0);

// Whether folded `text` begins with folded `prefix`, as whole characters.
bool StartsFolded(std::string_view text, std::string_view prefix);

// How a folded needle stands in a folded text, for ranking explanations: as a
// whole word somewhere, only inside words, or not at all. An end of a match is
// a word's end when the needle's character there is a letter or digit (ASCII,
// as folded) and the text's character beyond it is not one; or when only
// blanks lie between it and the text's end, a line break or a separator
// (; , / 、 。): "computer" is a whole word in "a computer." and 東京 in
// "東京、日本の首都", not in "東京都".
enum class FoldedWordMatch : uint8_t { None, Inside, Whole };
FoldedWordMatch FindFoldedWord(std::string_view haystack, std::string_view needle);

// A quick look at an unfolded text for whether its folded form can hold a
// folded needle: every character of the needle must occur in the text in a
// form that folds to it (か as か, カ or ｶ). Never false where FindFolded on
// the folded text would find the needle; a needle of no characters passes all.
class FoldedNeedleFilter {
public:
    FoldedNeedleFilter() = default;
    explicit FoldedNeedleFilter(std::string_view foldedNeedle);
    bool MayOccurIn(std::string_view text) const;
    // For a needle of one character (other than ー) the answer is exact: its
    // forms are looked for on character boundaries, so no folding is needed.
    bool Exact() const { return exact_; }
    // For such a needle, FindFoldedWord(SearchFold(text, keepLongVowels),
    // needle) without folding the text: one walk over its characters.
    FoldedWordMatch ExactWordMatch(std::string_view text, bool keepLongVowels = false) const;

private:
    // A character of the needle that must occur in one of its forms, and
    // for a pair of neighbours, right after one of the forms of the first.
    struct Part {
        std::vector<std::string> forms;
        std::vector<std::string> after; // empty for a single character
        bool In(std::string_view text) const;
    };
    // The characters with fewest forms (kanji, most likely absent) first,
    // the pair, which turns most texts away but costs most, last.
    bool ExactIn(std::string_view text) const;
    std::vector<Part> parts_;
    bool exact_ = false;
    unsigned code_ = 0; // the folded character of an exact needle
};

// Whether two texts are equal after folding (the link report's near miss).
bool EqualsFolded(std::string_view a, std::string_view b);

// A query typed as UTF-8 made into CP932, with what CP932 lacks but folds to
// a CP932 character put in its place first: ゔ as ヴ, ゕ ゖ as ヵ ヶ, a kana with a
// combining (semi-)voiced mark U+3099/U+309A as the composed kana. nullopt
// when a character remains that no glossary text can hold (the query can
// match nothing). The result is not yet folded.
std::optional<std::string> SearchQueryFromUtf8(std::string_view utf8);

// The folding as data for a search written in another language (the
// published site's script), UTF-8 JSON; see the notes of the search for the
// algorithm that reads it. Keys:
//   "map":   one character → its folded form (only characters that change);
//   "pairs": two characters (half-width kana and mark, or kana and combining
//            mark) → the folded form of the composed character, tried first;
//   "kana":  the folded characters that count as kana for the ー rule, as
//            [first, last] code point ranges; "longVowel": "ー";
//   "romaji": the romanisation table (see romaji.h).
const std::string& SearchFoldTableJson();

// The same folding in JavaScript for the browser (data/search/searchfold.js):
// a script defining QuillmereFold(table), to be called with the table above.
// A test holds it against this implementation.
const std::string& SearchFoldScript();

} // namespace qm
