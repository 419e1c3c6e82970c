#include "model/searchfold.h"

#include "model/jsonstring.h"
#include "model/kanafold.h"
#include "model/romaji.h"
#include "model/sjis.h"
#include "model/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace qm {

namespace {

constexpr unsigned kLongVowel = 0x815B;        // ー
constexpr unsigned kHalfVoicedMark = 0xDE;     // ﾞ
constexpr unsigned kHalfSemiVoicedMark = 0xDF; // ﾟ

// The full-width forms of the half-width katakana 0xA1–0xDF, in code order.
constexpr std::string_view kHalfWidthForms =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    "マミムメモヤユヨラリルレロワン゛゜";
// Katakana that take the voiced mark (one code on), and the semi-voiced (two on).
constexpr std::string_view kVoicedBases = "カキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::string_view kSemiVoicedBases = "ハヒフヘホ";

bool IsKanaCode(unsigned code) {
    return (code >= 0x829F && code <= 0x82F1) || IsKatakanaOnlyCode(code) || code == 0x8154 ||
           code == 0x8155;
}

// The folded code of every byte (index < 0x100) and two-byte code; a folded
// value below 0x100 is one byte. Built once from the rules and the codec.
class FoldTables {
public:
    static const FoldTables& Get() {
        static const FoldTables tables;
        return tables;
    }

    uint16_t Fold(unsigned code) const { return fold_[code]; }
    // The folded code of half-width b followed by mark ﾞ or ﾟ, or 0.
    uint16_t Compose(unsigned b, unsigned mark) const {
        return (mark == kHalfVoicedMark ? voiced_ : semiVoiced_)[b - 0xA1];
    }

private:
    FoldTables() {
        for (unsigned code = 0; code < fold_.size(); ++code)
            fold_[code] = static_cast<uint16_t>(code);
        for (unsigned code = 0x8140; code < fold_.size(); ++code)
            fold_[code] = static_cast<uint16_t>(FoldTwoByte(code));
        for (unsigned b = 'A'; b <= 'Z'; ++b)
            fold_[b] = static_cast<uint16_t>(b + 0x20);
        // Full-width ASCII as the codec maps U+FF01–U+FF5E.
        for (char32_t cp = 0xFF01; cp <= 0xFF5E; ++cp) {
            std::string code;
            try {
                code = Utf8ToCp932(CodePointToUtf8(cp));
            } catch (const ConversionError&) {
                continue;
            }
            unsigned ascii = cp - 0xFEE0;
            if (ascii >= 'A' && ascii <= 'Z')
                ascii += 0x20;
            if (code.size() == 2)
                fold_[DoubleByteCode(code, 0)] = static_cast<uint16_t>(ascii);
        }
        fold_[0x8140] = ' '; // the ideographic space
        const std::string forms = Sjis(kHalfWidthForms);
        const std::string voiced = Sjis(kVoicedBases), semi = Sjis(kSemiVoicedBases);
        for (unsigned b = 0xA1; b <= 0xDF; ++b) {
            unsigned katakana = DoubleByteCode(forms, size_t{2} * (b - 0xA1));
            fold_[b] = fold_[katakana];
            voiced_[b - 0xA1] = semiVoiced_[b - 0xA1] = 0;
            if (Contains(voiced, katakana))
                voiced_[b - 0xA1] = fold_[katakana + 1];
            if (katakana == 0x8345) // ウ
                voiced_[b - 0xA1] = static_cast<uint16_t>(kVuCode);
            if (Contains(semi, katakana))
                semiVoiced_[b - 0xA1] = fold_[katakana + 2];
        }
    }

    static bool Contains(const std::string& codes, unsigned code) {
        for (size_t i = 0; i + 1 < codes.size(); i += 2)
            if (DoubleByteCode(codes, i) == code)
                return true;
        return false;
    }

    static unsigned FoldTwoByte(unsigned code) {
        if (CodeFoldsToHiragana(code))
            return HiraganaCode(code);
        if (code == 0x8152 || code == 0x8153)
            return code + 2; // ヽ ヾ → ゝ ゞ
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const std::string lower = FoldCase(std::string_view(bytes, 2));
        return DoubleByteCode(lower, 0);
    }

    std::array<uint16_t, 0x10000> fold_{};
    std::array<uint16_t, 0x3F> voiced_{};
    std::array<uint16_t, 0x3F> semiVoiced_{};
};

// Where FoldInto puts what it folds: bytes (with the source offset of each
// byte, or without) or whole characters with the source offset of each.
struct ByteSink {
    char* out;
    size_t Size() const { return size; }
    void Cut(size_t to) { size = to; }
    void Put(unsigned code, size_t) {
        if (code >= 0x100)
            out[size++] = static_cast<char>(code >> 8);
        out[size++] = static_cast<char>(code & 0xFF);
    }
    size_t size = 0;
};

struct ByteOriginSink {
    char* out;
    uint32_t* origin;
    size_t Size() const { return size; }
    void Cut(size_t to) { size = to; }
    void Put(unsigned code, size_t from) {
        origin[size] = origin[size + 1] = static_cast<uint32_t>(from);
        if (code >= 0x100)
            out[size++] = static_cast<char>(code >> 8);
        out[size++] = static_cast<char>(code & 0xFF);
    }
    size_t size = 0;
};

struct CharacterSink {
    uint16_t* code;
    uint32_t* origin;
    size_t Size() const { return size; }
    void Cut(size_t to) { size = to; }
    void Put(unsigned folded, size_t from) {
        code[size] = static_cast<uint16_t>(folded);
        origin[size++] = static_cast<uint32_t>(from);
    }
    size_t size = 0;
};

// Folds text into sink, which has room for 2 × text.size() bytes (half-width
// kana grow to two) or text.size() characters. One pass, one table look-up a
// character: the explanations of a large glossary go through here at every
// search.
template <typename Sink> void FoldInto(std::string_view text, Sink& sink, bool keepLongVowels) {
    const FoldTables& t = FoldTables::Get();
    constexpr size_t kNone = std::string::npos;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t run = kNone; // where a run of ー that follows a kana began in the sink
    bool afterKana = false;
    auto endRun = [&](bool kana) {
        if (run != kNone && !kana && !keepLongVowels)
            sink.Cut(run);
        run = kNone;
        afterKana = kana;
    };
    size_t i = 0;
    while (i < n) {
        const unsigned b = s[i];
        if (b < 0x80) {
            endRun(false);
            sink.Put(t.Fold(b), i);
            ++i;
            continue;
        }
        unsigned code;
        size_t length = 1;
        if (IsLeadByte(static_cast<unsigned char>(b)) && i + 1 < n) {
            code = t.Fold((b << 8) | s[i + 1]);
            length = 2;
        } else {
            code = t.Fold(b);
            if (b >= 0xA1 && b <= 0xDF && i + 1 < n &&
                (s[i + 1] == kHalfVoicedMark || s[i + 1] == kHalfSemiVoicedMark)) {
                if (unsigned composed = t.Compose(b, s[i + 1])) {
                    code = composed;
                    length = 2;
                }
            }
        }
        if (code == kLongVowel) {
            if (run == kNone && afterKana)
                run = sink.Size();
        } else {
            endRun(IsKanaCode(code));
        }
        sink.Put(code, i);
        i += length;
    }
    endRun(false);
}

} // namespace

void SearchFoldAppend(std::string_view text, std::string& out, bool keepLongVowels) {
    const size_t base = out.size();
    out.resize(base + 2 * text.size());
    ByteSink sink{out.data() + base};
    FoldInto(text, sink, keepLongVowels);
    out.resize(base + sink.Size());
}

std::string SearchFold(std::string_view text) {
    std::string out;
    SearchFoldAppend(text, out);
    return out;
}

FoldedText SearchFoldWithOrigins(std::string_view text, bool keepLongVowels) {
    FoldedText folded;
    folded.text.resize(2 * text.size());
    folded.origin.resize(2 * text.size() + 1);
    ByteOriginSink sink{folded.text.data(), folded.origin.data()};
    FoldInto(text, sink, keepLongVowels);
    folded.text.resize(sink.Size());
    folded.origin.resize(sink.Size());
    folded.origin.push_back(static_cast<uint32_t>(text.size()));
    return folded;
}

void SearchFoldCharacters(std::string_view text, std::vector<uint16_t>& codes,
                          std::vector<uint32_t>& origins) {
    const size_t base = codes.size();
    codes.resize(base + text.size());
    origins.resize(base + text.size());
    CharacterSink sink{codes.data() + base, origins.data() + base};
    FoldInto(text, sink, false);
    codes.resize(base + sink.Size());
    origins.resize(base + sink.Size());
}

namespace {

// memmem for the short texts of a glossary: glibc's memmem prepares a table
// at every call, which costs more than looking through a field of a few
// dozen bytes. Finds the needle's last byte, then compares the rest.
const char* FindBytes(const char* hay, size_t n, std::string_view needle) {
    const size_t m = needle.size();
    if (m == 0 || m > n)
        return m == 0 ? hay : nullptr;
    if (n > 1024)
        return static_cast<const char*>(memmem(hay, n, needle.data(), m));
    const char* const end = hay + n;
    const char* p = hay + m - 1;
    while (p < end) {
        p = static_cast<const char*>(memchr(p, needle[m - 1], static_cast<size_t>(end - p)));
        if (!p)
            return nullptr;
        if (std::memcmp(p - (m - 1), needle.data(), m - 1) == 0)
            return p - (m - 1);
        ++p;
    }
    return nullptr;
}

// Whether the last character of s is a lead byte without its second byte,
// which in a longer text would begin a double-byte character instead.
bool EndsInLoneLead(std::string_view s) {
    size_t i = 0;
    while (i + 1 < s.size())
        i += CharLength(s, i);
    return i + 1 == s.size() && IsLeadByte(s[i]);
}

} // namespace

bool StartsFolded(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && (text.size() == prefix.size() || !EndsInLoneLead(prefix));
}

size_t FindFolded(std::string_view haystack, std::string_view needle, size_t from) {
    if (needle.empty())
        return from <= haystack.size() ? from : std::string_view::npos;
    if (EndsInLoneLead(needle)) { // only whole at the very end
        const size_t pos = haystack.size() - std::min(haystack.size(), needle.size());
        if (haystack.size() < needle.size() || pos < from || !haystack.ends_with(needle))
            return std::string_view::npos;
        size_t boundary = from;
        while (boundary < pos)
            boundary += CharLength(haystack, boundary);
        return boundary == pos ? pos : std::string_view::npos;
    }
    size_t boundary = from; // a character boundary at or before every candidate
    while (from + needle.size() <= haystack.size()) {
        const char* hit = FindBytes(haystack.data() + from, haystack.size() - from, needle);
        if (!hit)
            break;
        const size_t pos = static_cast<size_t>(hit - haystack.data());
        while (boundary < pos)
            boundary += CharLength(haystack, boundary);
        if (boundary == pos)
            return pos;
        from = pos + 1; // inside a double-byte character: look further on
    }
    return std::string_view::npos;
}

namespace {

bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The separator (or line break) that [pos, pos + size) of the text is, or 0.
size_t SeparatorAt(std::string_view text, size_t pos) {
    const char c = text[pos];
    if (c == ';' || c == ',' || c == '/' || c == '\r' || c == '\n' || c == '\xA1' ||
        c == '\xA4') // ｡ ､ should a folding keep them half-width
        return 1;
    if (c == '\x81' && pos + 1 < text.size() &&
        (text[pos + 1] == '\x41' || text[pos + 1] == '\x42'))
        return 2; // 、 。
    return 0;
}

} // namespace

FoldedWordMatch FindFoldedWord(std::string_view haystack, std::string_view needle) {
    FoldedWordMatch found = FoldedWordMatch::None;
    if (needle.empty())
        return found;
    const bool wordFirst = IsWordByte(needle.front());
    size_t last = 0; // the needle's last character (a trail byte can look like a letter)
    for (size_t i = 0; i < needle.size(); i += CharLength(needle, i))
        last = i;
    const bool wordLast = IsWordByte(needle[last]);
    // Character starts are walked once, up to each match: the one before a
    // match, and whether only blanks and separators stand before it.
    size_t boundary = 0, previous = std::string_view::npos;
    bool itemStart = true; // at `boundary`: nothing but blanks since the text's or an item's start
    for (size_t pos = FindFolded(haystack, needle); pos != std::string_view::npos;
         pos = FindFolded(haystack, needle, pos + CharLength(haystack, pos))) {
        while (boundary < pos) {
            const size_t separator = SeparatorAt(haystack, boundary);
            const size_t size = separator ? separator : CharLength(haystack, boundary);
            itemStart = separator || (itemStart && IsBlank(haystack[boundary]));
            previous = boundary;
            boundary += size;
        }
        found = FoldedWordMatch::Inside;
        const bool startBounded =
            itemStart ||
            (wordFirst && (previous == std::string_view::npos || !IsWordByte(haystack[previous])));
        if (!startBounded)
            continue;
        size_t after = pos + needle.size();
        bool endBounded = wordLast && (after >= haystack.size() || !IsWordByte(haystack[after]));
        while (!endBounded && after < haystack.size() && IsBlank(haystack[after]))
            ++after;
        if (endBounded || after >= haystack.size() || SeparatorAt(haystack, after))
            return FoldedWordMatch::Whole;
    }
    return found;
}

namespace {

// Every byte form that folds to a character, by the folded character's code.
const std::unordered_map<unsigned, std::vector<std::string>>& Preimages() {
    static const auto table = [] {
        const FoldTables& t = FoldTables::Get();
        std::unordered_map<unsigned, std::vector<std::string>> forms;
        for (unsigned b = 0; b < 0x100; ++b)
            forms[t.Fold(b)].push_back(std::string(1, static_cast<char>(b)));
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const unsigned code = (lead << 8) | trail;
                forms[t.Fold(code)].push_back({static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
        for (unsigned b = 0xA1; b <= 0xDF; ++b)
            for (unsigned mark : {kHalfVoicedMark, kHalfSemiVoicedMark})
                if (unsigned composed = t.Compose(b, mark))
                    forms[composed].push_back({static_cast<char>(b), static_cast<char>(mark)});
        return forms;
    }();
    return table;
}

} // namespace

FoldedNeedleFilter::FoldedNeedleFilter(std::string_view needle) {
    const auto& preimages = Preimages();
    std::vector<unsigned> codes;
    ForEachCharCode(needle, [&](unsigned code, size_t) { codes.push_back(code); });
    auto formsOf = [&](unsigned code) {
        const auto found = preimages.find(code);
        return found == preimages.end() ? std::vector<std::string>{} : found->second;
    };
    // Two neighbours are neighbours in the text too, unless a kana and what
    // follows it, between which a word-end ー may have been dropped. The pair
    // with fewest forms turns most texts away (ap is rarer than a and p).
    constexpr size_t kMostPairForms = 16;
    size_t pair = codes.size(), pairForms = kMostPairForms + 1;
    for (size_t j = 0; j + 1 < codes.size(); ++j) {
        const unsigned a = codes[j], b = codes[j + 1];
        if (a == kLongVowel || b == kLongVowel || (IsKanaCode(a) && !IsKanaCode(b)))
            continue;
        const size_t count = formsOf(a).size() * formsOf(b).size();
        if (count < pairForms) {
            pair = j;
            pairForms = count;
        }
    }
    std::vector<unsigned> seen; // the pair's characters need no test of their own
    if (pair < codes.size())
        seen = {codes[pair], codes[pair + 1]};
    for (unsigned code : codes) {
        if (std::find(seen.begin(), seen.end(), code) != seen.end())
            continue;
        seen.push_back(code);
        parts_.push_back({formsOf(code), {}});
    }
    std::stable_sort(parts_.begin(), parts_.end(),
                     [](const Part& a, const Part& b) { return a.forms.size() < b.forms.size(); });
    if (pair < codes.size())
        parts_.push_back({formsOf(codes[pair + 1]), formsOf(codes[pair])});
    exact_ = codes.size() == 1 && codes[0] != kLongVowel;
    code_ = exact_ ? codes[0] : 0;
}

namespace {

// The bytes that fold as one character at i: two for a double-byte
// character and for a half-width kana with the mark it takes.
size_t UnitLength(std::string_view text, size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (i + 1 >= text.size())
        return 1;
    if (IsLeadByte(b))
        return 2;
    const auto mark = static_cast<unsigned char>(text[i + 1]);
    const bool composes = b >= 0xA1 && b <= 0xDF &&
                          (mark == kHalfVoicedMark || mark == kHalfSemiVoicedMark) &&
                          FoldTables::Get().Compose(b, mark);
    return composes ? 2 : 1;
}

// The next place of each form of a character, without allocating for the few
// forms most characters have (a scan runs on every explanation).
class SmallPositions {
public:
    explicit SmallPositions(size_t n) : n_(n) {
        if (n > kInline)
            more_.resize(n);
    }
    size_t* begin() { return n_ > kInline ? more_.data() : inline_.data(); }
    size_t* end() { return begin() + n_; }
    size_t& operator[](size_t i) { return begin()[i]; }

private:
    static constexpr size_t kInline = 16;
    size_t n_;
    std::array<size_t, kInline> inline_{};
    std::vector<size_t> more_;
};

// Whether a form found at pos of text, where a character that folds on its
// own begins (checked by the caller), is that whole character: a lone lead
// byte only at the end, a half-width kana only without a mark it takes.
bool WholeAt(std::string_view text, size_t pos, std::string_view form) {
    const auto first = static_cast<unsigned char>(form[0]);
    if (form.size() == 1 && IsLeadByte(first))
        return pos + 1 == text.size();
    if (form.size() == 1 && first >= 0xA1 && first <= 0xDF && pos + 1 < text.size()) {
        const auto mark = static_cast<unsigned char>(text[pos + 1]);
        if ((mark == kHalfVoicedMark || mark == kHalfSemiVoicedMark) &&
            FoldTables::Get().Compose(first, mark))
            return false;
    }
    return true;
}

} // namespace

bool FoldedNeedleFilter::ExactIn(std::string_view text) const {
    const std::vector<std::string>& forms = parts_[0].forms;
    if (forms.empty())
        return false;
    SmallPositions next(forms.size());
    auto find = [&](size_t k, size_t from) {
        const char* at = FindBytes(text.data() + from, text.size() - from, forms[k]);
        next[k] = at ? static_cast<size_t>(at - text.data()) : std::string_view::npos;
    };
    for (size_t k = 0; k < forms.size(); ++k)
        find(k, 0);
    size_t boundary = 0;
    while (true) {
        const auto k =
            static_cast<size_t>(std::min_element(next.begin(), next.end()) - next.begin());
        const size_t pos = next[k];
        if (pos == std::string_view::npos)
            return false;
        while (boundary < pos)
            boundary += UnitLength(text, boundary);
        if (boundary == pos && WholeAt(text, pos, forms[k]))
            return true;
        find(k, pos + 1);
    }
}

namespace {

// The folded code of the character at i of an unfolded text, as FoldInto
// reads it, and its length in the text.
unsigned FoldedCodeAt(std::string_view text, size_t i, size_t& length) {
    const FoldTables& t = FoldTables::Get();
    const auto b = static_cast<unsigned char>(text[i]);
    length = 1;
    if (b < 0x80)
        return t.Fold(b);
    if (CharLength(text, i) == 2) {
        length = 2;
        return t.Fold((unsigned{b} << 8) | static_cast<unsigned char>(text[i + 1]));
    }
    if (b >= 0xA1 && b <= 0xDF && i + 1 < text.size()) {
        const auto mark = static_cast<unsigned char>(text[i + 1]);
        if (mark == kHalfVoicedMark || mark == kHalfSemiVoicedMark) {
            if (const unsigned composed = t.Compose(b, mark)) {
                length = 2;
                return composed;
            }
        }
    }
    return t.Fold(b);
}

bool IsWordCode(unsigned code) {
    return code < 0x80 && IsWordByte(static_cast<char>(code));
}

bool IsSeparatorCode(unsigned code) {
    return code == ';' || code == ',' || code == '/' || code == '\r' || code == '\n' ||
           code == 0xA1 || code == 0xA4 || code == 0x8141 || code == 0x8142;
}

bool IsBlankCode(unsigned code) {
    return code == ' ' || code == '\t';
}

} // namespace

// The rules of FindFoldedWord, at the needle's forms as ExactIn finds them:
// only the characters around each are folded. With the one rule the folding
// adds: after a kana, a run of ー that ends the word is left out. (A ー left
// out before the needle follows a kana, which is neither a blank nor a
// separator nor a letter, as the ー is not: it changes nothing there.)
FoldedWordMatch FoldedNeedleFilter::ExactWordMatch(std::string_view text,
                                                   bool keepLongVowels) const {
    FoldedWordMatch found = FoldedWordMatch::None;
    if (!exact_ || parts_[0].forms.empty())
        return found;
    const std::vector<std::string>& forms = parts_[0].forms;
    const bool wordNeedle = IsWordCode(code_);
    const bool dropsLongVowels = !keepLongVowels && IsKanaCode(code_);
    const size_t n = text.size();
    constexpr size_t kNone = std::string_view::npos;
    SmallPositions next(forms.size());
    auto find = [&](size_t k, size_t from) {
        const char* at = FindBytes(text.data() + from, n - from, forms[k]);
        next[k] = at ? static_cast<size_t>(at - text.data()) : kNone;
    };
    for (size_t k = 0; k < forms.size(); ++k)
        find(k, 0);
    // The blanks fold from a space, a tab and the ideographic space.
    auto rawBlank = [&](size_t i) {
        return text[i] == ' ' || text[i] == '\t' ||
               (text[i] == '\x81' && i + 1 < n && text[i + 1] == '\x40');
    };
    size_t boundary = 0, previous = kNone, lastNonBlank = kNone, step = 0;
    while (true) {
        const auto k =
            static_cast<size_t>(std::min_element(next.begin(), next.end()) - next.begin());
        const size_t pos = next[k];
        if (pos == kNone)
            return found;
        while (boundary < pos) {
            previous = boundary;
            if (!rawBlank(boundary))
                lastNonBlank = boundary;
            boundary += UnitLength(text, boundary);
        }
        find(k, pos + 1);
        if (boundary != pos || !WholeAt(text, pos, forms[k]))
            continue;
        found = FoldedWordMatch::Inside;
        const bool itemStart =
            lastNonBlank == kNone || IsSeparatorCode(FoldedCodeAt(text, lastNonBlank, step));
        const bool wordStart =
            wordNeedle && (previous == kNone || !IsWordCode(FoldedCodeAt(text, previous, step)));
        if (!itemStart && !wordStart)
            continue;
        size_t j = pos + forms[k].size();
        const bool wordEnd = wordNeedle && (j >= n || !IsWordCode(FoldedCodeAt(text, j, step)));
        // A run of ー after it goes unless a kana follows, which ends no item
        // either way.
        while (!wordEnd && dropsLongVowels && j < n && FoldedCodeAt(text, j, step) == kLongVowel)
            j += step;
        while (!wordEnd && j < n && IsBlankCode(FoldedCodeAt(text, j, step)))
            j += step;
        if (wordEnd || j >= n || IsSeparatorCode(FoldedCodeAt(text, j, step)))
            return FoldedWordMatch::Whole;
    }
}

bool FoldedNeedleFilter::Part::In(std::string_view text) const {
    for (const std::string& form : forms) {
        for (const char* at = FindBytes(text.data(), text.size(), form); at;) {
            const auto pos = static_cast<size_t>(at - text.data());
            if (after.empty() || std::any_of(after.begin(), after.end(), [&](const std::string& a) {
                    return text.substr(0, pos).ends_with(a);
                }))
                return true;
            at = FindBytes(at + 1, text.size() - pos - 1, form);
        }
    }
    return false;
}

bool FoldedNeedleFilter::MayOccurIn(std::string_view text) const {
    if (exact_)
        return ExactIn(text);
    return std::all_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.In(text); });
}

bool EqualsFolded(std::string_view a, std::string_view b) {
    return SearchFold(a) == SearchFold(b);
}

namespace {

bool InU32(std::u32string_view set, char32_t cp) {
    return set.find(cp) != std::u32string_view::npos;
}

// What the UTF-8 side must do before CP932: code points CP932 lacks that
// fold to ones it has. Returns the replacement, or 0 to keep cp.
char32_t ComposeMark(char32_t base, char32_t mark) {
    static constexpr std::u32string_view kVoiced =
        U"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
    static constexpr std::u32string_view kSemi = U"はひふへほハヒフヘホ";
    if (mark == 0x3099) {
        if (base == U'う' || base == U'ウ')
            return kVu;
        if (InU32(kVoiced, base))
            return base + 1;
    } else if (InU32(kSemi, base)) {
        return base + 2;
    }
    return 0;
}

char32_t Substitute(char32_t cp) {
    switch (cp) {
    case 0x3099:
        return U'゛';
    case 0x309A:
        return U'゜';
    default:
        return KatakanaOnlyForm(cp); // ゔ ゕ ゖ
    }
}

} // namespace

std::optional<std::string> SearchQueryFromUtf8(std::string_view utf8) {
    std::string checked;
    try {
        checked = Utf8ToCp932(utf8);
        return checked;
    } catch (const ConversionError& e) {
        if (e.CodePoint() == 0xFFFFFFFF)
            throw; // not UTF-8 at all
    }
    std::u32string cps = DecodeUtf8(utf8), composed;
    for (char32_t cp : cps) {
        if ((cp == 0x3099 || cp == 0x309A) && !composed.empty()) {
            if (char32_t c = ComposeMark(composed.back(), cp)) {
                composed.back() = c;
                continue;
            }
        }
        composed.push_back(cp);
    }
    std::string rebuilt;
    for (char32_t cp : composed)
        rebuilt += CodePointToUtf8(Substitute(cp));
    try {
        return Utf8ToCp932(rebuilt);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

namespace {

// Code points that the codec maps onto a CP932 code which shows as another
// code point (U+301C 〜 is 0x8160, shown as U+FF5E ～): a search in Unicode
// must fold them as that code. The tests check the list against the codec.
constexpr char32_t kCodecVariants[] = {0x00A2, 0x00A3, 0x00A5, 0x00AC, 0x2014,
                                       0x2016, 0x203E, 0x2212, 0x301C};

std::string CodeBytes(unsigned code) {
    std::string s;
    if (code > 0xFF)
        s += static_cast<char>(code >> 8);
    s += static_cast<char>(code & 0xFF);
    return s;
}

void AppendEntry(std::string& out, bool& first, std::string_view key, std::string_view value) {
    out += first ? "" : ",";
    first = false;
    AppendJsonString(out, key);
    out += ':';
    AppendJsonString(out, value);
}

bool Shows(const std::string& utf8) {
    return !utf8.empty() && static_cast<unsigned char>(utf8[0]) != 0xF3; // not an escape
}

std::string BuildTableJson() {
    const FoldTables& t = FoldTables::Get();
    auto folded = [&](unsigned code) { return Cp932ToUtf8(CodeBytes(t.Fold(code))); };
    std::string out = "{\"map\":{";
    bool first = true;
    for (unsigned code = 0; code < 0x10000; ++code) {
        const bool twoByte = code > 0xFF;
        if (twoByte ? !IsLeadByte(static_cast<unsigned char>(code >> 8)) || (code & 0xFF) < 0x40 ||
                          (code & 0xFF) == 0x7F || (code & 0xFF) > 0xFC
                    : IsLeadByte(static_cast<unsigned char>(code)))
            continue;
        if (t.Fold(code) == code)
            continue;
        const std::string key = Cp932ToUtf8(CodeBytes(code));
        if (Shows(key))
            AppendEntry(out, first, key, folded(code));
    }
    for (char32_t cp : kCodecVariants) {
        const std::string code = Utf8ToCp932(CodePointToUtf8(cp));
        AppendEntry(out, first, CodePointToUtf8(cp), Cp932ToUtf8(SearchFold(code)));
    }
    std::vector<char32_t> substituted;
    for (const KatakanaOnlyKana& kana : kKatakanaOnlyKana)
        substituted.push_back(kana.hiragana);
    substituted.insert(substituted.end(), {char32_t{0x3099}, char32_t{0x309A}});
    for (char32_t cp : substituted)
        AppendEntry(out, first, CodePointToUtf8(cp),
                    Cp932ToUtf8(SearchFold(Utf8ToCp932(CodePointToUtf8(Substitute(cp))))));
    out += "},\"pairs\":{";
    first = true;
    for (unsigned b = 0xA1; b <= 0xDF; ++b)
        for (unsigned mark : {kHalfVoicedMark, kHalfSemiVoicedMark})
            if (unsigned composed = t.Compose(b, mark))
                AppendEntry(out, first, Cp932ToUtf8(CodeBytes(b) + CodeBytes(mark)),
                            Cp932ToUtf8(CodeBytes(composed)));
    for (char32_t base = 0x3041; base <= 0x30FA; ++base)
        for (char32_t mark : {char32_t{0x3099}, char32_t{0x309A}})
            if (char32_t composed = ComposeMark(base, mark)) {
                const std::string cp932 = Utf8ToCp932(CodePointToUtf8(composed));
                AppendEntry(out, first, CodePointToUtf8(base) + CodePointToUtf8(mark),
                            Cp932ToUtf8(SearchFold(cp932)));
            }
    out += "},\"kana\":[";
    first = true;
    unsigned rangeStart = 0, last = 0;
    auto flush = [&] {
        if (!rangeStart)
            return;
        out += first ? "[" : ",[";
        first = false;
        out += std::to_string(rangeStart) + "," + std::to_string(last) + "]";
    };
    for (unsigned code = 0x8140; code < 0x8400; ++code) {
        if (!IsKanaCode(code))
            continue;
        const std::u32string cp = DecodeUtf8(Cp932ToUtf8(CodeBytes(code)));
        if (rangeStart && cp[0] == last + 1) {
            last = cp[0];
            continue;
        }
        flush();
        rangeStart = last = cp[0];
    }
    flush();
    out += "],\"longVowel\":";
    AppendJsonString(out, Cp932ToUtf8(CodeBytes(kLongVowel)));
    out += ",\"romaji\":";
    AppendRomajiTableJson(out);
    out += '}';
    return out;
}

} // namespace

const std::string& SearchFoldTableJson() {
    static const std::string json = BuildTableJson();
    return json;
}

} // namespace qm
