// TAnalyser: MeCab over one dictionary, as a list of morphemes with their
// readings. The only file that sees MeCab.
//
// Thread safety: one MeCab model and tagger serve every thread (MeCab makes
// both safe to share); each calling thread keeps a lattice of its own. So
// Analyse may be called from any number of threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace MeCab {
class Model;
class Tagger;
class Lattice;
} // namespace MeCab

namespace qm::reading {

struct TMorpheme {
    std::string surface; // UTF-8, as it stands in the text given
    std::string reading; // UTF-8 katakana as the dictionary gives it; empty when it gives none
    size_t offset = 0;   // of the surface in the text given, in bytes
    // What UniDic tells beside the reading (empty or false with other dictionaries):
    std::string lemmaReading; // katakana of the lemma, the word as listed (分: フン or ブン)
    std::string
        plainReading; // katakana of the form before sound changes (ダンキ: タンキ, イッ: イチ)
    bool voicedStart = false; // the first kana is voiced by a compound (濁音形, 半濁音形)
    bool doubledEnd = false;  // the last kana became っ before the next word (促音形)
    bool numeral = false;     // a numeral (数詞)
    bool noun = false;        // a noun (名詞) of any kind
    // A native noun (和語) in its plain form that compounds may voice (靴 クツ, 登山靴 とざんぐつ).
    bool voiceable = false;
    bool verbStem = false; // a verb's 連用形, which begins compounds (留め風呂 とめぶろ)
};

class TAnalyser {
public:
    // Opens the MeCab dictionary in the folder (sys.dic, matrix.bin, dicrc …),
    // in UTF-8 (mecab-ipadic-utf8, unidic-mecab, mecab-naist-jdic). The
    // user's mecabrc is not read, so what the program reads does not depend
    // on the system's default dictionary.
    explicit TAnalyser(const std::filesystem::path& dictionary);
    ~TAnalyser();
    TAnalyser(const TAnalyser&) = delete;
    TAnalyser& operator=(const TAnalyser&) = delete;

    bool Ok() const { return model_ != nullptr; }
    // Why it could not be opened (MeCab's own words); empty when Ok().
    const std::string& Error() const { return error_; }

    // The morphemes of a UTF-8 text, in order; spaces between them are left out.
    std::vector<TMorpheme> Analyse(std::string_view utf8) const;

private:
    MeCab::Lattice* ThreadLattice() const;

    uint64_t id_ = 0; // tells this analyser's lattices from others' in a thread
    std::unique_ptr<MeCab::Model> model_;
    std::unique_ptr<MeCab::Tagger> tagger_;
    std::string error_;
};

} // namespace qm::reading
