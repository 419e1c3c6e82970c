#include "reading/suggester.h"

#include "model/sjis.h"
#include "reading/analyser.h"
#include "reading/kana.h"

#include <algorithm>
#include <cstdlib>

namespace qm::reading {

namespace {

// UniDic reads web and computing terms best of Debian's MeCab dictionaries
// (see README: 95.8 % exact against 88.7 % for IPAdic on our evaluation
// list); IPAdic serves where only it is installed.
constexpr const char* kDictionaryFolder = "/var/lib/mecab/dic/unidic";
constexpr const char* kFallbackFolder = "/var/lib/mecab/dic/ipadic-utf8";

size_t CharLength(std::string_view text, size_t at) {
    return IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the last character of text[from, end) is an ASCII letter (a
// trailing byte of a double-byte character may look like one).
bool EndsInLetter(std::string_view text, size_t from, size_t end) {
    size_t last = from;
    for (size_t p = from; p < end; p += CharLength(text, p))
        last = p;
    return end - last == 1 && IsAsciiLetter(text[last]);
}

bool IsSilent(std::u32string_view text) {
    for (char32_t c : text)
        if (!IsSilentMark(c))
            return false;
    return true;
}

// Kana with silent marks, at least one kana: a name that reads itself.
bool IsKanaName(std::u32string_view text) {
    bool kana = false;
    for (char32_t c : text) {
        if (IsKana(c))
            kana = true;
        else if (!IsSilentMark(c))
            return false;
    }
    return kana;
}

std::u32string WithoutSilentMarks(std::u32string_view text) {
    std::u32string out;
    for (char32_t c : text)
        if (!IsSilentMark(c))
            out += c;
    return out;
}

// Whether the CP932 form can hold the text (MeCab may give ヷ and the like).
bool Cp932Holds(std::u32string_view text) {
    try {
        Utf8ToCp932(EncodeUtf8(text));
        return true;
    } catch (const ConversionError&) {
        return false;
    }
}

bool IsLatinLetter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'Ａ' && c <= U'Ｚ') ||
           (c >= U'ａ' && c <= U'ｚ');
}

bool IsLowerLatin(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'ａ' && c <= U'ｚ');
}

// UniDic spells a Latin word it does not know letter by letter (Zyxwv →
// ぜっとわいえっくす…). A Japanese reader does that only with capitals (SSL,
// HTML); a run of single-letter morphemes with a small letter in it is a word
// the dictionary does not know, and so is left unread.
void UnspellWords(std::vector<TMorpheme>& morphemes) {
    auto letter = [](const TMorpheme& m) {
        const std::u32string s = DecodeUtf8(m.surface);
        return s.size() == 1 && IsLatinLetter(s[0]);
    };
    for (size_t i = 0; i < morphemes.size();) {
        size_t end = i;
        bool lower = false;
        while (end < morphemes.size() && letter(morphemes[end])) {
            lower = lower || IsLowerLatin(DecodeUtf8(morphemes[end].surface)[0]);
            ++end;
        }
        if (end - i >= 2 && lower)
            for (size_t k = i; k < end; ++k)
                morphemes[k].reading.clear();
        i = std::max(end, i + 1);
    }
}

} // namespace

const char* const kDictionaryPackage = "unidic-mecab";

std::filesystem::path DefaultDictionary() {
    if (const char* dir = std::getenv("QUILLMERE_MECAB_DICDIR"))
        return dir;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(kDictionaryFolder) / "sys.dic", ec) &&
        std::filesystem::exists(std::filesystem::path(kFallbackFolder) / "sys.dic", ec))
        return kFallbackFolder;
    return kDictionaryFolder;
}

TReadingSuggester::TReadingSuggester(const std::filesystem::path& dictionary)
    : TReadingSuggester(dictionary, Options{}) {}

TReadingSuggester::TReadingSuggester(const std::filesystem::path& dictionary, Options options)
    : dictionary_(dictionary), options_(options),
      analyser_(std::make_unique<TAnalyser>(dictionary)) {
    if (!analyser_->Ok())
        unavailable_ = "MeCab の辞書 " + dictionary.string() +
                       " を開けないため、漢字を含む名前の読みは候補を出せません（Debian の " +
                       kDictionaryPackage + " パッケージで入ります。MeCab: " + analyser_->Error() +
                       "）";
}

TReadingSuggester::~TReadingSuggester() = default;

bool TReadingSuggester::Available() const {
    return analyser_->Ok();
}

void TReadingSuggester::ReadRun(std::string_view run, std::u32string& reading,
                                std::vector<std::u32string>& unread, bool& needAnalyser) const {
    const std::u32string text = WidenKatakana(DecodeUtf8(Cp932ToUtf8(run)));
    if (!options_.analyserOnly && IsKanaName(text)) {
        reading += ToHiragana(WithoutSilentMarks(text));
        return;
    }
    if (!analyser_->Ok()) {
        needAnalyser = true;
        return;
    }
    std::vector<TMorpheme> morphemes = analyser_->Analyse(EncodeUtf8(text));
    if (!options_.analyserOnly)
        UnspellWords(morphemes);
    bool lastUnread = false;
    for (const TMorpheme& m : morphemes) {
        const std::u32string surface = DecodeUtf8(m.surface);
        if (IsSilent(surface))
            continue;
        std::u32string said = DecodeUtf8(m.reading);
        if (!IsKanaOnly(said) || !Cp932Holds(ToHiragana(said)))
            said = IsKanaName(surface) ? WithoutSilentMarks(surface) : std::u32string();
        if (options_.analyserOnly && said.empty())
            said = surface; // as MeCab leaves it
        if (!said.empty()) {
            reading += ToHiragana(said);
            lastUnread = false;
            continue;
        }
        reading += surface;
        if (lastUnread)
            unread.back() += surface;
        else
            unread.push_back(surface);
        lastUnread = true;
    }
}

TReadingSuggestion TReadingSuggester::Suggest(std::string_view name,
                                              const TKnownReadings* glossary) const {
    TReadingSuggestion result;
    if (name.empty())
        return result;
    const TKnownReadings* known = options_.analyserOnly ? nullptr : glossary;
    if (known) {
        if (auto whole = known->Whole(name)) {
            result.Reading = std::move(*whole);
            return result;
        }
    }
    if (!options_.analyserOnly) {
        const std::u32string text = WidenKatakana(DecodeUtf8(Cp932ToUtf8(name)));
        if (IsKanaName(text)) {
            result.Reading = Utf8ToCp932(EncodeUtf8(ToHiragana(WithoutSilentMarks(text))));
            return result;
        }
    }
    const TReadingTable* own =
        options_.ownDictionary && !options_.analyserOnly ? &OwnDictionary() : nullptr;

    // The reading is built as CP932 pieces from the tables and code points
    // from the analyser, joined in order.
    std::string out;
    std::u32string pending;
    std::vector<std::u32string> unread;
    bool needAnalyser = false;
    size_t runStart = 0;
    auto flush = [&](size_t end) {
        if (end > runStart) {
            pending.clear();
            ReadRun(name.substr(runStart, end - runStart), pending, unread, needAnalyser);
            out += Utf8ToCp932(EncodeUtf8(pending));
        }
    };
    size_t i = 0;
    bool afterLetter = false; // the character before i is an ASCII letter
    // A Latin name is no match inside a longer Latin word (Git in Digit).
    auto fits = [&](size_t length) {
        const size_t end = i + length;
        return !(afterLetter && IsAsciiLetter(name[i])) &&
               !(end < name.size() && IsAsciiLetter(name[end]) && EndsInLetter(name, i, end));
    };
    while (i < name.size()) {
        size_t length = 0;
        std::string reading;
        if (auto m = known ? known->LongestAt(name, i, 2) : std::nullopt; m && fits(m->length)) {
            length = m->length;
            reading = std::move(m->reading);
        } else if (auto o = own ? own->LongestAt(name, i, 2) : std::nullopt; o && fits(o->length)) {
            length = o->length;
            reading = o->reading;
        }
        if (length == 0) {
            const size_t step = CharLength(name, i);
            afterLetter = step == 1 && IsAsciiLetter(name[i]);
            i += step;
            continue;
        }
        afterLetter = EndsInLetter(name, i, i + length);
        flush(i);
        out += reading;
        i += length;
        runStart = i;
    }
    flush(name.size());
    if (needAnalyser || out.empty())
        return result;
    result.Reading = std::move(out);
    for (const auto& piece : unread)
        result.Unread.push_back(Utf8ToCp932(EncodeUtf8(piece)));
    return result;
}

} // namespace qm::reading
