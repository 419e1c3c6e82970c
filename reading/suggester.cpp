#include "reading/suggester.h"

#include "model/sjis.h"
#include "reading/analyser.h"
#include "reading/kana.h"
#include "reading/numbers.h"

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

bool IsComma(char32_t c) {
    return c == U',' || c == U'，';
}
bool IsPoint(char32_t c) {
    return c == U'.' || c == U'．';
}

// Numbers read whole (2015 → にせんじゅうご, 1,000 → せん, 2.05 → にてんぜろご),
// since the analyser reads them digit by digit, in odd pieces (UniDic takes
// 2,3 as にさん) or not at all; and a lone digit beside Latin letters in
// English (HTML5, MP3, 3D, P2P), but for paper sizes (A4, B5). The numbers are
// found in the text, and the morphemes that make up each are replaced by one.
void ReadNumbers(std::u32string_view text, std::vector<TMorpheme>& morphemes) {
    if (std::none_of(text.begin(), text.end(), IsDigit))
        return;
    std::vector<size_t> offsets; // UTF-8 offset of each code point, and of the end
    for (size_t i = 0, at = 0; i <= text.size(); ++i) {
        offsets.push_back(at);
        if (i < text.size())
            at += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : text[i] < 0x10000 ? 3 : 4;
    }
    auto latin = [&](size_t i) { return i < text.size() && IsLatinLetter(text[i]); };
    for (size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        auto run = [&](size_t from) {
            size_t to = from;
            while (to < text.size() && IsDigit(text[to]))
                ++to;
            return to;
        };
        const size_t begin = i;
        size_t end = run(i);
        std::u32string whole(text.substr(begin, end - begin));
        if (whole.size() <= 3) // thousands: 1,000 and 12,345,678
            while (end + 4 <= text.size() && IsComma(text[end]) && run(end + 1) == end + 4) {
                whole += text.substr(end + 1, 3);
                end += 4;
            }
        std::u32string said;
        if (end + 1 < text.size() && IsPoint(text[end]) && IsDigit(text[end + 1])) {
            const size_t fractionEnd = run(end + 1);
            said = NumberReading(whole) + U"てん";
            for (size_t k = end + 1; k < fractionEnd; ++k)
                said += NumberReading(text.substr(k, 1));
            end = fractionEnd;
        } else if (whole.size() > 1) {
            said = NumberReading(whole);
        } else if ((begin > 0 && latin(begin - 1)) || latin(end)) {
            const char32_t before = begin > 0 ? text[begin - 1] : 0;
            const bool paper =
                (before == U'A' || before == U'B' || before == U'Ａ' || before == U'Ｂ') &&
                !(begin > 1 && latin(begin - 2)) && !latin(end);
            if (!paper)
                said = EnglishDigit(whole[0]);
        }
        i = end;
        if (said.empty())
            continue;
        // The morphemes that make up exactly this number give way to one.
        const size_t from = offsets[begin], to = offsets[end];
        auto first = std::find_if(morphemes.begin(), morphemes.end(),
                                  [&](const TMorpheme& m) { return m.offset >= from; });
        auto last = first;
        while (last != morphemes.end() && last->offset + last->surface.size() <= to)
            ++last;
        if (first == last || first->offset != from ||
            std::prev(last)->offset + std::prev(last)->surface.size() != to)
            continue;
        TMorpheme number{EncodeUtf8(text.substr(begin, end - begin)), EncodeUtf8(said), from};
        first = morphemes.erase(first, last);
        morphemes.insert(first, std::move(number));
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
    if (!options_.analyserOnly) {
        ReadNumbers(text, morphemes);
        UnspellWords(morphemes);
    }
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
