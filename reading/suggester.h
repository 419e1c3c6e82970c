// Kana readings suggested from a term's name.
//
//   TReadingSuggester suggester;                 // opens the dictionary once
//   TLiveGlossaryReadings known(glossary);       // the glossary's own readings
//   TReadingSuggestion s = suggester.Suggest(name, &known);
//
// The rules, in order:
// 1. a name the glossary holds with a reading is read so;
// 2. a name in kana (with silent marks such as ・) is its own reading;
// 3. otherwise the name is read from left to right: where a glossary name of
//    two or more characters starts, the longest such is read as the glossary
//    reads it (文字化け対策 takes the reading of 文字化け); else where a word of
//    our own dictionary (data/readings/words.tsv) starts, the longest is read
//    so; the rest goes to MeCab.
// Latin letters and digits are read only where the dictionary knows them;
// what cannot be read stays in the reading as written and is named in Unread.
//
// Readings are CP932 hiragana. ー stays, and so do ヴ, ヵ and ヶ: CP932 has no
// ゔ, ゕ or ゖ.
//
// Without the MeCab dictionary the suggester still reads what needs no
// analyser (rules 1 and 2, and names made wholly of glossary and own words);
// for anything else it suggests nothing, and UnavailableReason() says why.
//
// Thread safety: Suggest is const and may be called from many threads at
// once (see analyser.h). The glossary readings given must not change while a
// Suggest reads them.
#pragma once

#include "reading/readingtable.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::reading {

class TAnalyser;
struct TMorpheme;

struct TReadingSuggestion {
    std::string Reading;             // CP932; empty when there is no suggestion
    std::vector<std::string> Unread; // CP932: parts of the name left in Reading as written

    bool Empty() const { return Reading.empty(); }
    // Some of the name could not be read; Reading is only a start.
    bool Partial() const { return !Unread.empty(); }
    // A reading that may be taken as it is.
    bool Complete() const { return !Reading.empty() && Unread.empty(); }
};

// The dictionary the program reads with: $QUILLMERE_MECAB_DICDIR when set
// (tests point it at a missing folder), else UniDic (kDictionaryPackage), or
// IPAdic (mecab-ipadic-utf8) where only that is installed.
std::filesystem::path DefaultDictionary();
extern const char* const kDictionaryPackage; // the Debian package that installs it

class TReadingSuggester {
public:
    struct Options {
        bool ownDictionary = true; // rule 3's words of our own
        bool analyserOnly = false; // MeCab's readings and nothing else (for measuring)
        bool analyseWhole = false; // long runs of letters given to MeCab too (the plain reference)
    };

    explicit TReadingSuggester(const std::filesystem::path& dictionary = DefaultDictionary());
    TReadingSuggester(const std::filesystem::path& dictionary, Options options);
    ~TReadingSuggester();
    TReadingSuggester(const TReadingSuggester&) = delete;
    TReadingSuggester& operator=(const TReadingSuggester&) = delete;

    // Whether MeCab and its dictionary could be opened.
    bool Available() const;
    // Why not, one Japanese sentence (UTF-8) naming the folder and the
    // package, for the window or the terminal to show once; empty when Available().
    const std::string& UnavailableReason() const { return unavailable_; }
    const std::filesystem::path& Dictionary() const { return dictionary_; }

    // The suggestion for a CP932 name; glossary (a TGlossaryReadings or a
    // TLiveGlossaryReadings) may be null.
    TReadingSuggestion Suggest(std::string_view name,
                               const TKnownReadings* glossary = nullptr) const;

private:
    // Reads a run the tables did not; before is the last kana read so far (0 at
    // the name's start).
    void ReadRun(std::string_view run, char32_t before, std::u32string& reading,
                 std::vector<std::u32string>& unread, bool& needAnalyser) const;
    // The sound changes the analyser gets wrong, and readings no Japanese word
    // has (empties what it cannot repair, which is then unread).
    void Repair(const std::vector<TMorpheme>& morphemes,
                const std::vector<std::u32string>& surfaces, std::vector<std::u32string>& said,
                char32_t before) const;

    std::filesystem::path dictionary_;
    Options options_;
    std::unique_ptr<TAnalyser> analyser_;
    std::string unavailable_;
};

// Our own dictionary, built from data/readings/words.tsv into the program.
const TReadingTable& OwnDictionary();

struct TOwnWord {
    std::string name;    // UTF-8
    std::string reading; // UTF-8 hiragana
    std::string reason;  // UTF-8
};
// Its entries as written, for tests and the evaluation.
const std::vector<TOwnWord>& OwnWords();

} // namespace qm::reading
