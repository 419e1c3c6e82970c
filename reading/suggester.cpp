#include "reading/suggester.h"

#include "model/sjis.h"
#include "reading/analyser.h"
#include "reading/counters.h"
#include "reading/kana.h"
#include "reading/numbers.h"

#include <algorithm>
#include <cstdlib>

namespace qm::reading {

namespace {

// UniDic reads web and computing terms best of Debian's MeCab dictionaries
// (see docs/manual.md: 95.8 % exact against 88.7 % for IPAdic on our evaluation
// list); IPAdic serves where only it is installed.
constexpr const char* kDictionaryFolder = "/var/lib/mecab/dic/unidic";
constexpr const char* kFallbackFolder = "/var/lib/mecab/dic/ipadic-utf8";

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
    // A long run's middle, unread, is a letter of it too (see AnalyseInPieces).
    auto letter = [](const TMorpheme& m) {
        const std::u32string s = DecodeUtf8(m.surface);
        return (s.size() == 1 || m.reading.empty()) && !s.empty() &&
               std::all_of(s.begin(), s.end(), IsLatinLetter);
    };
    for (size_t i = 0; i < morphemes.size();) {
        size_t end = i;
        bool lower = false;
        while (end < morphemes.size() && letter(morphemes[end])) {
            const std::u32string s = DecodeUtf8(morphemes[end].surface);
            lower = lower || std::any_of(s.begin(), s.end(), IsLowerLatin);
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

// The morphemes that make up exactly text[from, to) (UTF-8 offsets) give way
// to one read so; false where a morpheme crosses either end.
bool ReplaceSpan(std::vector<TMorpheme>& morphemes, size_t& hint, size_t from, size_t to,
                 std::string surface, std::u32string_view reading) {
    while (hint < morphemes.size() && morphemes[hint].offset < from)
        ++hint;
    size_t last = hint;
    while (last < morphemes.size() && morphemes[last].offset + morphemes[last].surface.size() <= to)
        ++last;
    if (hint == last || morphemes[hint].offset != from ||
        morphemes[last - 1].offset + morphemes[last - 1].surface.size() != to)
        return false;
    TMorpheme m;
    m.surface = std::move(surface);
    m.reading = EncodeUtf8(reading);
    m.offset = from;
    m.numeral = true;
    morphemes[hint] = std::move(m);
    for (size_t k = hint + 1; k < last; ++k)
        morphemes[k].surface.clear(); // removed by Compact
    return true;
}

// Drops the morphemes a replacement emptied, in one pass.
void Compact(std::vector<TMorpheme>& morphemes) {
    morphemes.erase(std::remove_if(morphemes.begin(), morphemes.end(),
                                   [](const TMorpheme& m) { return m.surface.empty(); }),
                    morphemes.end());
}

// 百, 千, 万, 億 and 兆 after digits, with the zeros each stands for.
size_t UnitZeros(char32_t c) {
    switch (c) {
    case U'百':
        return 2;
    case U'千':
        return 3;
    case U'万':
        return 4;
    case U'億':
        return 8;
    case U'兆':
        return 12;
    default:
        return 0;
    }
}

// The UTF-8 offset of each code point of text, and of its end.
std::vector<size_t> Utf8Offsets(std::u32string_view text) {
    std::vector<size_t> offsets;
    offsets.reserve(text.size() + 1);
    for (size_t i = 0, at = 0; i <= text.size(); ++i) {
        offsets.push_back(at);
        if (i < text.size())
            at += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : text[i] < 0x10000 ? 3 : 4;
    }
    return offsets;
}

bool LatinAt(std::u32string_view text, size_t i) {
    return i < text.size() && IsLatinLetter(text[i]);
}

size_t DigitsEnd(std::u32string_view text, size_t from) {
    size_t to = from;
    while (to < text.size() && IsDigit(text[to]))
        ++to;
    return to;
}

// A number as written at text[begin, end): its digits, with the zeros of a
// unit after them, and those after its point.
struct WrittenNumber {
    size_t begin = 0, end = 0;
    std::u32string whole, fraction;
};

WrittenNumber NumberAt(std::u32string_view text, size_t begin) {
    WrittenNumber n;
    n.begin = begin;
    size_t end = DigitsEnd(text, begin);
    n.whole = text.substr(begin, end - begin);
    if (n.whole.size() <= 3) // thousands: 1,000 and 12,345,678
        while (end + 4 <= text.size() && IsComma(text[end]) &&
               DigitsEnd(text, end + 1) == end + 4) {
            n.whole += text.substr(end + 1, 3);
            end += 4;
        }
    if (end + 1 < text.size() && IsPoint(text[end]) && IsDigit(text[end + 1])) {
        const size_t fractionEnd = DigitsEnd(text, end + 1);
        n.fraction = text.substr(end + 1, fractionEnd - end - 1);
        end = fractionEnd;
    }
    const bool code = n.whole.size() > 1 && (n.whole[0] == U'0' || n.whole[0] == U'０');
    if (const size_t zeros = end < text.size() ? UnitZeros(text[end]) : 0;
        zeros && n.fraction.empty() && !code && n.whole.size() <= (zeros < 4 ? 1 : 4)) {
        n.whole.append(zeros, U'0'); // 8百 as 800, 3万 as 30000
        ++end;
    }
    n.end = end;
    return n;
}

// How the number is said; japanese is false where it is said in English.
std::u32string SayNumber(std::u32string_view text, const WrittenNumber& n, bool& japanese) {
    japanese = true;
    if (!n.fraction.empty())
        return DecimalReading(n.whole, n.fraction);
    if (n.whole.size() > 1 ||
        !((n.begin > 0 && LatinAt(text, n.begin - 1)) || LatinAt(text, n.end)))
        return NumberReading(n.whole);
    japanese = false;
    const char32_t before = n.begin > 0 ? text[n.begin - 1] : 0;
    const bool paper = (before == U'A' || before == U'B' || before == U'Ａ' || before == U'Ｂ') &&
                       !(n.begin > 1 && LatinAt(text, n.begin - 2)) && !LatinAt(text, n.end);
    return paper ? NumberReading(n.whole) : EnglishDigit(n.whole[0]);
}

// Whether the analyser read the counter at UTF-8 offset `at` as one, or not
// at all: a counter it read as another word is none (3分の1: 分 as ぶん).
bool ReadAsCounter(const std::vector<TMorpheme>& morphemes, size_t hint, size_t at,
                   const TCounter& counter) {
    size_t k = hint;
    while (k < morphemes.size() && morphemes[k].offset < at)
        ++k;
    if (k == morphemes.size() || morphemes[k].offset != at ||
        DecodeUtf8(morphemes[k].surface) != counter.name || morphemes[k].lemmaReading.empty())
        return true;
    const std::u32string lemma = ToHiragana(DecodeUtf8(morphemes[k].lemmaReading));
    return std::find(counter.lemmas.begin(), counter.lemmas.end(), lemma) != counter.lemmas.end();
}

// Numbers read whole (2015 → にせんじゅうご, 1,000 → せん, 2.05 → にてんぜろご,
// 8百 → はっぴゃく), since the analyser reads them digit by digit, in odd pieces
// (UniDic takes 2,3 as にさん) or not at all; with the counter after them as
// the counters' table says (1本 いっぽん, 4日 よっか); and a lone digit beside
// Latin letters in English (HTML5, MP3, 3D, P2P), but for paper sizes (A4,
// B5). The numbers are found in the text, and the morphemes that make up each
// are replaced by one. One pass over text and morphemes.
void ReadNumbers(std::u32string_view text, std::vector<TMorpheme>& morphemes) {
    if (std::none_of(text.begin(), text.end(), IsDigit))
        return;
    const std::vector<size_t> offsets = Utf8Offsets(text);
    size_t hint = 0; // no morpheme before it starts before the number in hand
    for (size_t i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        const WrittenNumber n = NumberAt(text, i);
        bool japanese = true;
        const std::u32string said = SayNumber(text, n, japanese);
        i = n.end;
        if (said.empty())
            continue;
        if (japanese)
            if (const TCounter* counter = CounterAt(text, n.end);
                counter && ReadAsCounter(morphemes, hint, offsets[n.end], *counter)) {
                const size_t to = n.end + counter->name.size();
                if (ReplaceSpan(morphemes, hint, offsets[n.begin], offsets[to],
                                EncodeUtf8(text.substr(n.begin, to - n.begin)),
                                CountedReading(*counter, n.whole, n.fraction))) {
                    i = to;
                    continue;
                }
            }
        ReplaceSpan(morphemes, hint, offsets[n.begin], offsets[n.end],
                    EncodeUtf8(text.substr(n.begin, n.end - n.begin)), said);
    }
    Compact(morphemes);
}

// Kanji numerals with a counter the analyser read apart (一 イチ, 杯 ハイ):
// read as the counters' table says (一杯 いっぱい), where the analyser took the
// counter for one (分 as フン, not ブン as in 十分).
void ReadKanjiCounters(std::vector<TMorpheme>& morphemes) {
    for (size_t i = 0; i < morphemes.size(); ++i) {
        if (!morphemes[i].numeral || !morphemes[i].plainReading.size())
            continue;
        std::u32string numeral;
        size_t j = i;
        while (j < morphemes.size() && morphemes[j].numeral && !morphemes[j].plainReading.empty()) {
            numeral += DecodeUtf8(morphemes[j].surface);
            ++j;
        }
        const std::u32string digits = KanjiNumeralDigits(numeral);
        const std::u32string counterText =
            j < morphemes.size() ? DecodeUtf8(morphemes[j].surface) : std::u32string();
        const TCounter* counter = digits.empty() ? nullptr : CounterAt(counterText, 0);
        const std::u32string lemma =
            j < morphemes.size() ? ToHiragana(DecodeUtf8(morphemes[j].lemmaReading)) : U"";
        if (!counter || counter->name != counterText ||
            std::find(counter->lemmas.begin(), counter->lemmas.end(), lemma) ==
                counter->lemmas.end()) {
            // Digits written in kanji (四〇〇, 二〇二六) are a number all the same.
            if (!digits.empty() && numeral.find(U'〇') != std::u32string::npos && j > i + 1) {
                morphemes[i].surface = EncodeUtf8(numeral);
                morphemes[i].reading = EncodeUtf8(NumberReading(digits));
                for (size_t k = i + 1; k < j; ++k)
                    morphemes[k].surface.clear();
            }
            i = j - 1;
            continue;
        }
        TMorpheme m;
        m.surface = EncodeUtf8(numeral + counterText);
        m.reading = EncodeUtf8(CountedReading(*counter, digits));
        m.offset = morphemes[i].offset;
        m.numeral = true;
        morphemes[i] = std::move(m);
        for (size_t k = i + 1; k <= j; ++k)
            morphemes[k].surface.clear();
        i = j;
    }
    Compact(morphemes);
}

// MeCab reads a run of letters of one kind (Latin, digits, kana, symbols) by
// scanning from every place in it to the run's end: quadratic in the run's
// length (100,000 letters took 8 s). A run longer than any word, kLongRun
// characters, is no word: MeCab is given only its first and last kEdge
// characters, so that the words beside it and at its ends are read as
// before, and its middle (with a morpheme across the seam) becomes one
// morpheme: kana read as written, digits then read by ReadNumbers, anything
// else unread, as MeCab leaves such runs (but for capitals and Greek letters,
// which it would spell out one by one). Kanji and hiragana, whose words the
// dictionary knows and which MeCab does not scan so, stay whole.
constexpr size_t kLongRun = 256;
constexpr size_t kEdge = 32;

int RunKind(char32_t c) {
    if ((c >= 0x4E00 && c <= 0x9FFF) || c == U'々' || (c >= 0x3040 && c <= 0x309F))
        return 0; // kanji and hiragana, read through the dictionary's words
    if (IsLatinLetter(c))
        return 1;
    if (IsDigit(c))
        return 2;
    if (c >= 0x30A0 && c <= 0x30FF)
        return 3;
    return 4 + static_cast<int>(c >> 7); // by block
}

std::vector<TMorpheme> AnalyseInPieces(const TAnalyser& analyser, std::u32string_view text,
                                       bool whole) {
    if (whole || text.size() <= kLongRun)
        return analyser.Analyse(EncodeUtf8(text));
    // The text MeCab is given, with each long run's middle left out.
    struct Run {
        size_t at;     // of its stand-in in the text given, bytes
        size_t head;   // bytes of its first kEdge characters
        size_t tail;   // of its last kEdge characters
        size_t bytes;  // of the whole run
        size_t origin; // of the run in the whole text, bytes
    };
    std::vector<Run> runs;
    std::u32string given;
    size_t bytes = 0, givenBytes = 0; // of the whole text and the text given so far
    for (size_t i = 0; i < text.size();) {
        const int kind = RunKind(text[i]);
        size_t end = i + 1;
        while (end < text.size() && RunKind(text[end]) == kind)
            ++end;
        const std::u32string_view run = text.substr(i, end - i);
        const size_t runBytes = EncodeUtf8(run).size();
        if (kind != 0 && run.size() > kLongRun) {
            const size_t head = EncodeUtf8(run.substr(0, kEdge)).size();
            const size_t tail = EncodeUtf8(run.substr(run.size() - kEdge)).size();
            runs.push_back({givenBytes, head, tail, runBytes, bytes});
            given += run.substr(0, kEdge);
            given += run.substr(run.size() - kEdge);
            givenBytes += head + tail;
        } else {
            given += run;
            givenBytes += runBytes;
        }
        bytes += runBytes;
        i = end;
    }
    if (runs.empty())
        return analyser.Analyse(EncodeUtf8(text));
    const std::string utf8 = EncodeUtf8(text);
    // Places in the text given, in the whole text: the places asked for only
    // grow. A morpheme's end at a seam is the end of the run's head.
    struct Place {
        const std::vector<Run>& runs;
        bool ends;
        size_t next = 0, shift = 0;
        size_t operator()(size_t q) {
            while (next < runs.size() && q + (ends ? 0 : 1) > runs[next].at + runs[next].head) {
                shift += runs[next].bytes - runs[next].head - runs[next].tail;
                ++next;
            }
            return q + shift;
        }
    };
    Place placeStart{runs, false}, placeEnd{runs, true};
    std::vector<TMorpheme> out;
    size_t r = 0;          // the next run whose middle is not yet out
    bool absorbed = false; // a morpheme across run r's seam made its middle's morpheme
    auto middle = [&](size_t from, size_t to) {
        TMorpheme m;
        m.offset = from;
        m.surface = utf8.substr(from, to - from);
        if (IsKanaOnly(DecodeUtf8(m.surface)))
            m.reading = m.surface; // kana as written; else unread (digits: ReadNumbers)
        out.push_back(std::move(m));
    };
    auto middleOf = [&](const Run& run) {
        middle(run.origin + run.head, run.origin + run.bytes - run.tail);
    };
    for (TMorpheme& m : analyser.Analyse(EncodeUtf8(given))) {
        const size_t start = m.offset, end = m.offset + m.surface.size();
        while (r < runs.size() && start >= runs[r].at + runs[r].head) {
            if (!absorbed)
                middleOf(runs[r]);
            absorbed = false;
            ++r;
        }
        const size_t from = placeStart(start), to = placeEnd(end);
        if (r < runs.size() && end > runs[r].at + runs[r].head) { // across the seam
            middle(from, to);
            absorbed = true;
            continue;
        }
        m.offset = from;
        m.surface = utf8.substr(from, to - from);
        out.push_back(std::move(m));
    }
    for (; r < runs.size(); ++r, absorbed = false)
        if (!absorbed)
            middleOf(runs[r]);
    return out;
}

// Kana that a reading of a Japanese word cannot begin with.
bool CannotBegin(char32_t c) {
    static constexpr std::u32string_view kKana = U"っんーぁぃぅぇぉゃゅょゎヵヶ";
    return kKana.find(c) != std::u32string_view::npos;
}

// Kana that っ cannot stand before: vowels, な, ま, や, ら, わ rows, ん, ー and
// small kana (いっい, ぜっめつ, いっらん). Before は (ゴッホ) and voiced kana
// (バッグ) it stands in loanwords.
bool CannotFollowSmallTsu(char32_t c) {
    static constexpr std::u32string_view kKana =
        U"あいうえおぁぃぅぇぉなにぬねのまみむめもやゆよゃゅょらりるれろわをんゎーっ";
    return kKana.find(c) != std::u32string_view::npos;
}

// Whether a reading has っ before a kana that cannot follow it.
bool HasImpossibleSmallTsu(std::u32string_view reading) {
    for (size_t k = 0; k + 1 < reading.size(); ++k)
        if (reading[k] == U'っ' && CannotFollowSmallTsu(reading[k + 1]))
            return true;
    return false;
}

// The voiced form of a kana (か → が, は → ば), or 0.
char32_t Voiced(char32_t c) {
    static constexpr std::u32string_view kPlain = U"かきくけこさしすせそたちつてとはひふへほ";
    static constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
    const size_t at = kPlain.find(c);
    return at == std::u32string_view::npos ? 0 : kVoiced[at];
}

// The kana without its voicing marks (だ → た, ぷ → ふ), or itself.
char32_t Unvoiced(char32_t c) {
    static constexpr std::u32string_view kVoiced =
        U"がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ";
    static constexpr std::u32string_view kPlain =
        U"かきくけこさしすせそたちつてとはひふへほはひふへほ";
    const size_t at = kVoiced.find(c);
    return at == std::u32string_view::npos ? c : kPlain[at];
}

// The last character of a CP932 reading, 0 for none.
char32_t LastKana(std::string_view cp932) {
    if (cp932.empty())
        return 0;
    const size_t at = cp932.size() >= 2 && IsLeadByte(cp932[cp932.size() - 2]) ? cp932.size() - 2
                                                                               : cp932.size() - 1;
    const std::u32string c = DecodeUtf8(Cp932ToUtf8(cp932.substr(at)));
    return c.empty() ? 0 : c.back();
}

// The morphemes of a run as the suggestion reads them: old forms the
// dictionary lacks (寫, 莖) through their present ones, numbers whole, kanji
// numerals with their counters, Latin words it does not know unread.
std::vector<TMorpheme> MendedMorphemes(const TAnalyser& analyser, const std::u32string& text,
                                       bool whole) {
    std::vector<TMorpheme> morphemes = AnalyseInPieces(analyser, text, whole);
    auto lacking = [](const TMorpheme& m) {
        if (!m.reading.empty())
            return false;
        for (char32_t c : DecodeUtf8(m.surface))
            if (PresentForm(c))
                return true;
        return false;
    };
    // Each pair has the same UTF-8 length, so offsets and surfaces hold.
    if (std::any_of(morphemes.begin(), morphemes.end(), lacking)) {
        const std::string utf8 = EncodeUtf8(text);
        std::u32string present = text;
        for (char32_t& c : present)
            if (const char32_t p = PresentForm(c))
                c = p;
        morphemes = AnalyseInPieces(analyser, present, whole);
        for (TMorpheme& m : morphemes)
            m.surface = utf8.substr(m.offset, m.surface.size());
    }
    ReadNumbers(text, morphemes);
    ReadKanjiCounters(morphemes);
    UnspellWords(morphemes);
    return morphemes;
}

// Each morpheme's surface, and its reading in hiragana (empty where there is none).
void SayMorphemes(const std::vector<TMorpheme>& morphemes, bool analyserOnly,
                  std::vector<std::u32string>& surfaces, std::vector<std::u32string>& said) {
    said.assign(morphemes.size(), {});
    surfaces.assign(morphemes.size(), {});
    for (size_t k = 0; k < morphemes.size(); ++k) {
        const TMorpheme& m = morphemes[k];
        surfaces[k] = DecodeUtf8(m.surface);
        std::u32string r = DecodeUtf8(m.reading);
        if (!IsKanaOnly(r) || !Cp932Holds(ToHiragana(r)))
            r = IsKanaName(surfaces[k]) ? WithoutSilentMarks(surfaces[k]) : std::u32string();
        if (analyserOnly && r.empty() && !IsSilent(surfaces[k]))
            r = surfaces[k]; // as MeCab leaves it
        said[k] = ToHiragana(r);
    }
}

// The readings joined, what has none written as it stands and gathered into
// unread, a piece for each stretch of such morphemes.
void JoinReadings(const std::vector<std::u32string>& surfaces,
                  const std::vector<std::u32string>& said, std::u32string& reading,
                  std::vector<std::u32string>& unread) {
    bool lastUnread = false;
    for (size_t k = 0; k < surfaces.size(); ++k) {
        if (IsSilent(surfaces[k]))
            continue;
        if (!said[k].empty()) {
            reading += said[k];
            lastUnread = false;
            continue;
        }
        reading += surfaces[k];
        if (lastUnread)
            unread.back() += surfaces[k];
        else
            unread.push_back(surfaces[k]);
        lastUnread = true;
    }
}

// 々 the dictionary does not know as part of a word repeats the reading of
// the character before it (爽々 そうそう).
void RepeatIterationMarks(const TAnalyser& analyser, const std::vector<std::u32string>& surfaces,
                          std::vector<std::u32string>& said) {
    for (size_t k = 1; k < surfaces.size(); ++k) {
        if (surfaces[k] != U"々" || !said[k].empty() || said[k - 1].empty())
            continue;
        if (surfaces[k - 1].size() == 1) {
            said[k] = said[k - 1];
        } else if (!IsKana(surfaces[k - 1].back())) {
            const auto alone =
                analyser.Analyse(EncodeUtf8(surfaces[k - 1].substr(surfaces[k - 1].size() - 1)));
            if (alone.size() == 1 && IsKanaOnly(DecodeUtf8(alone[0].reading)))
                said[k] = ToHiragana(DecodeUtf8(alone[0].reading));
        }
    }
}

// Where the first word of the name is voiced by the sound change of a
// compound (短気 だんき), the first kana is said as its plain form says it.
void UnvoiceFirstWord(const std::vector<TMorpheme>& morphemes,
                      const std::vector<std::u32string>& surfaces,
                      std::vector<std::u32string>& said, char32_t before) {
    size_t first = 0;
    while (first < morphemes.size() && IsSilent(surfaces[first]))
        ++first;
    if (before == 0 && first < morphemes.size() && morphemes[first].voicedStart &&
        !said[first].empty()) {
        const std::u32string plain = ToHiragana(DecodeUtf8(morphemes[first].plainReading));
        if (!plain.empty() && plain[0] != said[first][0] && Unvoiced(said[first][0]) == plain[0])
            said[first][0] = plain[0];
    }
}

// A native noun after a noun or a verb's stem in a compound is voiced
// (登山靴 とざんぐつ, 夏霧 なつぎり, 留め風呂 とめぶろ) where UniDic marks it as
// one that compounds voice, unless it has a voiced kana already.
void VoiceCompounds(const std::vector<TMorpheme>& morphemes, std::vector<std::u32string>& said) {
    for (size_t k = 1; k < morphemes.size(); ++k) {
        if (!morphemes[k].voiceable || !(morphemes[k - 1].noun || morphemes[k - 1].verbStem) ||
            said[k].empty() || said[k - 1].empty())
            continue;
        if (std::any_of(said[k].begin(), said[k].end(),
                        [](char32_t c) { return Unvoiced(c) != c; }))
            continue;
        if (const char32_t v = Voiced(said[k][0]))
            said[k][0] = v;
    }
}

// っ before a kana it cannot stand before: the plain form where the
// analyser doubled a number or prefix before it (一覧 いちらん, not いっらん);
// else the morpheme is left unread, as is one that would begin the name's
// reading with っ, ん, ー or a small kana.
void MendSmallTsu(const std::vector<TMorpheme>& morphemes,
                  const std::vector<std::u32string>& surfaces, std::vector<std::u32string>& said,
                  char32_t before) {
    char32_t previous = before;   // 0 at the name's start, ? after what is unread
    size_t previousAt = SIZE_MAX; // the morpheme that ends in previous, if the analyser read it
    for (size_t k = 0; k < morphemes.size(); ++k) {
        if (said[k].empty()) {
            if (!IsSilent(surfaces[k])) {
                previous = U'?';
                previousAt = SIZE_MAX;
            }
            continue;
        }
        const bool written = IsKanaName(surfaces[k]); // as the author wrote it (パッラヴァ)
        const char32_t start = said[k][0];
        if (previous == 0 && CannotBegin(start)) {
            said[k].clear();
        } else if (previous == U'っ' && CannotFollowSmallTsu(start)) {
            if (previousAt != SIZE_MAX) {
                const std::u32string plain =
                    ToHiragana(DecodeUtf8(morphemes[previousAt].plainReading));
                if (morphemes[previousAt].doubledEnd && IsKanaOnly(plain) && plain.back() != U'っ')
                    said[previousAt] = plain;
                else
                    said[previousAt].clear();
            } else if (!written) {
                said[k].clear(); // the っ ends a word written so, or a glossary's or our own
            }
        }
        if (!written && HasImpossibleSmallTsu(said[k]))
            said[k].clear();
        if (said[k].empty()) {
            previous = U'?';
            previousAt = SIZE_MAX;
            continue;
        }
        previous = said[k].back();
        previousAt = written ? SIZE_MAX : k;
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

void TReadingSuggester::ReadRun(std::string_view run, char32_t before, std::u32string& reading,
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
    const std::vector<TMorpheme> morphemes =
        options_.analyserOnly ? AnalyseInPieces(*analyser_, text, options_.analyseWhole)
                              : MendedMorphemes(*analyser_, text, options_.analyseWhole);
    std::vector<std::u32string> said;
    std::vector<std::u32string> surfaces;
    SayMorphemes(morphemes, options_.analyserOnly, surfaces, said);
    if (!options_.analyserOnly)
        Repair(morphemes, surfaces, said, before);
    JoinReadings(surfaces, said, reading, unread);
}

void TReadingSuggester::Repair(const std::vector<TMorpheme>& morphemes,
                               const std::vector<std::u32string>& surfaces,
                               std::vector<std::u32string>& said, char32_t before) const {
    RepeatIterationMarks(*analyser_, surfaces, said);
    UnvoiceFirstWord(morphemes, surfaces, said, before);
    VoiceCompounds(morphemes, said);
    MendSmallTsu(morphemes, surfaces, said, before);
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
            ReadRun(name.substr(runStart, end - runStart), LastKana(out), pending, unread,
                    needAnalyser);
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
