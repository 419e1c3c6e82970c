/*
 * Builds synthetic glossaries from a seed. Generator::Make first creates the terms, choosing a
 * category, a name and reading to fit it, an optional spelling and an explanation; a second pass
 * fills in the related names, which may point at terms made later. These steps share the random
 * stream, the set of names in use and the last kanji name, so adding, dropping or moving a draw
 * changes what follows it. The free functions turn the terms into a filed glossary or into file
 * bytes, including a file in creation order.
 */
#include "bench/generate.h"

#include "model/binaryio.h"
#include "model/indexcategory.h"
#include "model/sjis.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qm::bench {

namespace {

using Code = uint16_t;

constexpr Code kLongVowel = 0x815B; // ー
constexpr Code kVu = 0x8394;        // ヴ, katakana only
constexpr Code kComma = 0x8141;     // 、
constexpr Code kPeriod = 0x8142;    // 。

// The hiragana a reading of each kana row (categories 27..36) may begin with.
const std::array<std::vector<Code>, 10>& RowKana() {
    static const std::array<std::vector<Code>, 10> rows = [] {
        auto range = [](Code from, Code to) {
            std::vector<Code> v;
            for (Code c = from; c <= to; ++c)
                v.push_back(c);
            return v;
        };
        std::array<std::vector<Code>, 10> r;
        r[0] = {0x82A0, 0x82A2, 0x82A4, 0x82A6, 0x82A8};
        r[1] = range(0x82A9, 0x82B2);
        r[2] = range(0x82B3, 0x82BC);
        // Split in two to step over 0x82C1, the small っ, which is not to begin a reading. The あ
        // and や rows are listed singly because small kana lie between their codes.
        r[3] = range(0x82BD, 0x82C0);
        for (Code c = 0x82C2; c <= 0x82C7; ++c)
            r[3].push_back(c);
        r[4] = range(0x82C8, 0x82CC);
        r[5] = range(0x82CD, 0x82DB);
        r[6] = range(0x82DC, 0x82E0);
        r[7] = {0x82E2, 0x82E4, 0x82E6};
        r[8] = range(0x82E7, 0x82EB);
        r[9] = {0x82ED, 0x82F0, 0x82F1};
        return r;
    }();
    return rows;
}

// Full-size hiragana of every row, for the inside of readings and texts.
const std::vector<Code>& BodyKana() {
    static const std::vector<Code> body = [] {
        std::vector<Code> v;
        for (const auto& row : RowKana())
            v.insert(v.end(), row.begin(), row.end());
        return v;
    }();
    return body;
}

constexpr std::array<Code, 4> kSmallKana{0x82C1, 0x82E1, 0x82E3, 0x82E5}; // っ ゃ ゅ ょ

// Relative frequencies of the 37 categories: a Japanese glossary is mostly
// kana rows, with a good share of Latin names and a few digits and symbols.
constexpr std::array<int, CategoryCount> kCategoryWeight{
    30,                                                 // digits and symbols
    18, 12,  20,  14, 10, 10, 8,  9,  10, 6, 6, 10, 14, // A..M
    8,  8,   18,  3,  12, 24, 16, 6,  7,  9, 4, 3,  2,  // N..Z
    90, 110, 100, 80, 40, 80, 50, 25, 25, 10};          // あ か さ た な は ま や ら わ

constexpr std::string_view kSymbols = "!\"#$%&'()*+,-./:;<=>?@[]^_`{|}~";
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

void Put(std::string& s, Code c) {
    s.push_back(static_cast<char>(c >> 8));
    s.push_back(static_cast<char>(c & 0xFF));
}

Code ToKatakana(Code h) {
    if (h < 0x829F || h > 0x82F1)
        return h; // ー, ヴ and the rest stay
    // Katakana codes run parallel to hiragana but skip 0x837F, as 0x7F is no valid trail byte. So
    // み, 0x82DD, becomes 0x837E, while む, 0x82DE, needs one more and becomes 0x8380.
    return static_cast<Code>(h <= 0x82DD ? h + 0xA1 : h + 0xA2);
}

// Works on pairs of bytes, so the input must be double-byte characters throughout; a single ASCII
// byte would shift the pairing of the rest.
std::string KatakanaOf(std::string_view hiragana) {
    std::string out;
    out.reserve(hiragana.size());
    for (size_t i = 0; i + 1 < hiragana.size(); i += 2) {
        auto c = static_cast<Code>((static_cast<unsigned char>(hiragana[i]) << 8) |
                                   static_cast<unsigned char>(hiragana[i + 1]));
        Put(out, ToKatakana(c));
    }
    return out;
}

// Meant for one Make call: seen_ keeps views into the terms that call returned, and a second call
// could compare against names already freed. The functions below create a fresh Generator for each
// glossary.
class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed) {}

    std::vector<std::unique_ptr<TTerm>> Make(size_t count, int fixedCategory) {
        // The file holds the number of terms as an int32, see GenerateRandomOrderFile.
        if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw std::length_error("too many terms for one glossary");
        std::vector<std::unique_ptr<TTerm>> terms;
        terms.reserve(count);
        seen_.reserve(count * 2);
        for (size_t i = 0; i < count; ++i) {
            int category = fixedCategory >= 0 ? fixedCategory : PickCategory();
            terms.push_back(MakeTerm(category));
            // The view refers to the name inside the term on the heap, so it outlives the move
            // into the vector. The name must not change while the generator is in use.
            seen_.insert(terms.back()->Name);
        }
        // Has to wait for the last term: related names are drawn from the whole list, and
        // Unregistered needs the complete seen_ to tell that a name is free.
        for (auto& term : terms)
            term->Related = MakeRelated(*term, terms);
        return terms;
    }

private:
    // Both overloads need a non-empty set, since Below requires n > 0. A string_view matches both
    // equally well and the plain function then wins over the template, so the result stays a char.
    char Pick(std::string_view chars) { return chars[rng_.Below(chars.size())]; }
    template <typename C> Code Pick(const C& codes) { return codes[rng_.Below(codes.size())]; }

    int PickCategory() {
        static const int total = [] {
            int sum = 0;
            for (int w : kCategoryWeight)
                sum += w;
            return sum;
        }();
        int r = static_cast<int>(rng_.Below(static_cast<uint64_t>(total)));
        for (int c = 0; c < CategoryCount; ++c) {
            // The weights add up to 907. With r = 35, taking off 30 for category 0 leaves 5, and
            // taking off 18 for category 1 gives -13, so category 1 is chosen. As r starts below
            // the total, the loop finds a category before it runs out.
            r -= kCategoryWeight[static_cast<size_t>(c)];
            if (r < 0)
                return c;
        }
        return CategoryCount - 1;
    }

    // 2..12, most often around 7.
    int NameLength() { return 2 + static_cast<int>(rng_.Below(6) + rng_.Below(6)); }

    Code Kanji() {
        // Leads 0x89..0x97 are rows of JIS level 1 filled with kanji throughout.
        auto lead = static_cast<Code>(0x89 + rng_.Below(15));
        auto t = static_cast<Code>(rng_.Below(188));
        // The 188 trail bytes are 0x40..0x7E and 0x80..0xFC, with a gap at 0x7F: t = 62 gives 0x7E
        // and t = 63 gives 0x80.
        return static_cast<Code>((lead << 8) | (t < 63 ? 0x40 + t : 0x80 + (t - 63)));
    }

    // Reading calls this from the second character on, so a small kana (6%) or a long vowel mark
    // (4%) does not start a reading.
    Code InnerKana() {
        uint64_t r = rng_.Below(100);
        if (r < 6)
            return Pick(kSmallKana);
        if (r < 10)
            return kLongVowel;
        return Pick(BodyKana());
    }

    // A hiragana reading of `length` characters starting with a kana of the row.
    std::string Reading(int row, int length) {
        std::string s;
        Code first = row == 0 && rng_.Chance(3) ? kVu : Pick(RowKana()[static_cast<size_t>(row)]);
        Put(s, first);
        for (int i = 1; i < length; ++i)
            Put(s, InnerKana());
        return s;
    }

    std::string AnyReading() { return Reading(static_cast<int>(rng_.Below(10)), NameLength()); }

    void PutDoubleByteTail(std::string& s, int chars) {
        bool kanji = rng_.Chance(50);
        for (int i = 0; i < chars; ++i)
            Put(s, kanji ? Kanji() : ToKatakana(Pick(BodyKana())));
    }

    // Expects category 1..26, where 1 is A; 0 would wrap around to a huge index. Each style begins
    // the name with the category's letter.
    std::string LatinName(int category) {
        const char lower = kLower[static_cast<size_t>(category - 1)];
        const char upper = kUpper[static_cast<size_t>(category - 1)];
        std::string s;
        uint64_t style = rng_.Below(10);
        if (style < 3) { // acronym: CPU, HTML5
            int length = rng_.Between(2, 6);
            s += upper;
            for (int i = 1; i < length; ++i)
                s += rng_.Chance(85) ? Pick(kUpper) : Pick(kDigits);
        } else if (style < 8) { // word: Apache, make-file
            int length = NameLength();
            s += rng_.Chance(60) ? upper : lower;
            for (int i = 1; i < length; ++i) {
                uint64_t r = rng_.Below(100);
                // The test on i keeps a space or hyphen out of the last place. There a roll of 2
                // fails both conditions and drops through to the digit branch.
                if (r < 3 && i + 1 < length)
                    s += ' ';
                else if (r < 6 && i + 1 < length)
                    s += '-';
                else if (r < 10)
                    s += Pick(kDigits);
                else
                    s += Pick(kLower);
            }
        } else { // Latin head, Japanese tail: Java仮想マシン
            int head = rng_.Between(1, 4);
            s += upper;
            for (int i = 1; i < head; ++i)
                s += Pick(kUpper);
            // Head and tail together make 2..12 characters: a head of 4 leaves 1..8 for the tail.
            PutDoubleByteTail(s, rng_.Between(std::max(1, 2 - head), 12 - head));
        }
        return s;
    }

    std::string SymbolName() {
        std::string s;
        uint64_t style = rng_.Below(10);
        s += style < 7 ? Pick(kDigits) : Pick(kSymbols);
        int rest = NameLength() - 1;
        if (style < 4) { // 3D, 2ch, 10BASE-T
            for (int i = 0; i < rest; ++i)
                s += rng_.Chance(50) ? Pick(kDigits) : Pick(kUpper);
        } else if (style < 7) { // 1次関数
            PutDoubleByteTail(s, std::min(rest, 6));
        } else { // #define, .NET
            for (int i = 0; i < rest; ++i)
                s += rng_.Chance(70) ? Pick(kLower) : Pick(kUpper);
        }
        return s;
    }

    struct NameAndReading {
        std::string name;
        std::string reading;
        bool shared = false; // another term's name, kept on purpose
    };

    // The row, 0..9, shapes the reading. Kanji are drawn without regard to how they are read, so a
    // name containing them need not match its reading.
    NameAndReading KanaRowTerm(int row) {
        NameAndReading t;
        uint64_t style = rng_.Below(100);
        if (style < 45) { // kanji
            int k = 2 + static_cast<int>(rng_.Below(3) + rng_.Below(3));
            for (int i = 0; i < k; ++i)
                Put(t.name, Kanji());
            // One to about two kana per kanji, at most 12: k = 2 gives 2..5, and k = 6 gives 6..12
            // where 2 * k + 1 would be 13.
            t.reading = Reading(row, rng_.Between(k, std::min(12, 2 * k + 1)));
            if (!lastKanjiName_.empty() && rng_.Below(1000) < 3) {
                // The new reading stays, so the two terms share a name but not necessarily a
                // reading. While terms are being made, lastKanjiName_ is a name some term bears,
                // because MakeTerm drops an attempt only if its name is already taken.
                t.name = lastKanjiName_;
                t.shared = true;
            }
            lastKanjiName_ = t.name;
        } else if (style < 75) { // katakana, read as written
            t.reading = Reading(row, NameLength());
            t.name = KatakanaOf(t.reading);
        } else if (style < 85) { // hiragana, read as written
            t.reading = Reading(row, NameLength());
            t.name = t.reading;
        } else { // kanji with kana: 書き換え
            int k = rng_.Between(1, 3);
            int kana = rng_.Between(1, 3);
            for (int i = 0; i < k; ++i)
                Put(t.name, Kanji());
            for (int i = 0; i < kana; ++i)
                Put(t.name, Pick(BodyKana()));
            t.reading = Reading(row, std::min(12, rng_.Between(k, 2 * k) + kana));
        }
        // Comes last because the katakana and hiragana styles derive the name from the reading.
        if (rng_.Chance(15))
            t.reading = KatakanaOf(t.reading);
        return t;
    }

    NameAndReading NameFor(int category) {
        // A braced list is evaluated from left to right, so the name takes its numbers from the
        // stream before the reading does.
        if (category == 0)
            return {SymbolName(), AnyReading()};
        if (category < FirstKanaCategory)
            return {LatinName(category), AnyReading()};
        return KanaRowTerm(category - FirstKanaCategory);
    }

    std::string Spell() {
        std::string s;
        uint64_t r = rng_.Below(100);
        int words = r < 70 ? 1 : r < 95 ? 2 : 3;
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                s += ' ';
            int length = rng_.Between(3, 10);
            for (int i = 0; i < length; ++i)
                s += Pick(kLower);
        }
        if (rng_.Chance(40))
            s[0] = static_cast<char>(s[0] - 'a' + 'A');
        return s;
    }

    std::string Explanation() {
        const auto target = static_cast<size_t>(rng_.Between(40, 300));
        const int breaks = rng_.Chance(25) ? rng_.Between(1, 3) : 0;
        bool markup = rng_.Chance(5);
        int done = 0;
        // Breaks divide the text evenly: with target 200 and 3 breaks, nextBreak is 50, then 100,
        // then 150.
        size_t nextBreak = breaks ? target / static_cast<size_t>(breaks + 1) : target;
        std::string s;
        s.reserve(target);
        // Each pass starts with at least two bytes free, enough for a double-byte character or a
        // CR LF, so the text cannot grow past target or end in half a character.
        while (s.size() + 2 <= target) {
            const size_t room = target - s.size();
            if (done < breaks && s.size() >= nextBreak) {
                s += "\r\n";
                ++done;
                nextBreak =
                    target * static_cast<size_t>(done + 1) / static_cast<size_t>(breaks + 1);
                continue;
            }
            // The markup takes 3 + 5 + 4 = 12 bytes, hence the test on room. Clearing the flag
            // limits it to one per text.
            if (markup && s.size() > target / 3 && room >= 12) {
                s += "<b>";
                for (int i = 0; i < 5; ++i)
                    s += Pick(kLower);
                s += "</b>";
                markup = false;
                continue;
            }
            uint64_t r = rng_.Below(100);
            if (r < 45) {
                Put(s, Pick(BodyKana()));
            } else if (r < 75) {
                Put(s, Kanji());
            } else if (r < 82) {
                Put(s, ToKatakana(Pick(BodyKana())));
            } else if (r < 88) {
                Put(s, rng_.Chance(60) ? kComma : kPeriod);
            } else {
                size_t length = std::min(room, static_cast<size_t>(rng_.Between(2, 8)));
                for (size_t i = 0; i < length; ++i)
                    s += rng_.Chance(80) ? Pick(kLower) : Pick(kDigits);
                if (s.size() < target)
                    s += ' ';
            }
        }
        // The loop ends at target or one byte short of it, so this adds at most one full stop and
        // makes the length exact.
        s.append(target - s.size(), '.');
        return s;
    }

    std::unique_ptr<TTerm> MakeTerm(int category) {
        NameAndReading nr;
        // After four tries the last name is kept even if taken. Names can therefore repeat, but
        // the loop also ends in a category with few possible names. A shared name is accepted at
        // once.
        for (int attempt = 0; attempt < 4; ++attempt) {
            nr = NameFor(category);
            if (nr.shared || !seen_.contains(nr.name))
                break;
        }
        auto term = std::make_unique<TTerm>(std::move(nr.name), std::move(nr.reading));
        if (rng_.Chance(30))
            term->Spell = Spell();
        term->Explanation = Explanation();
        return term;
    }

    // A name that no generated term bears.
    std::string Unregistered() {
        // Draws from the mixed weights even for a glossary of one category. After eight taken
        // names it gives up with an empty string, which MakeRelated skips.
        for (int attempt = 0; attempt < 8; ++attempt) {
            NameAndReading nr = NameFor(PickCategory());
            if (!seen_.contains(nr.name))
                return nr.name;
        }
        return {};
    }

    std::string MakeRelated(const TTerm& self, const std::vector<std::unique_ptr<TTerm>>& all) {
        const int count = static_cast<int>(rng_.Below(6));
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            std::string name = rng_.Chance(80) ? all[rng_.Below(all.size())]->Name : Unregistered();
            // Compares names, not terms, so a term does not list a namesake either. A skipped
            // candidate is not replaced, which makes count an upper bound.
            if (name.empty() || name == self.Name)
                continue;
            if (std::find(names.begin(), names.end(), name) != names.end())
                continue;
            names.push_back(std::move(name));
        }
        std::string related;
        for (const auto& name : names)
            related += name + "\r\n";
        return related;
    }

    SplitMix64 rng_;
    // Views of the names of the terms made so far; the terms stay put on the heap.
    std::unordered_set<std::string_view> seen_;
    std::string lastKanjiName_;
};

// Shared by FileTerms and GenerateRandomOrderFile, so that both kinds of file carry the same
// properties.
void DescribeGlossary(TTermList& list) {
    list.Title = Sjis("ベンチマーク用語集");
    list.Editor = Sjis("生成器");
    list.EMail = "bench@example.invalid";
    list.Summary = Sjis("自動生成された用語集です。\r\n性能測定に使います。");
    list.ReturnLabel = Sjis("戻る");
    list.ReturnURL = "../index.html";
}

} // namespace

std::vector<std::unique_ptr<TTerm>> GenerateTerms(size_t terms, uint64_t seed) {
    return Generator(seed).Make(terms, -1);
}

std::vector<std::unique_ptr<TTerm>> GenerateSingleBinTerms(size_t terms, int category,
                                                           uint64_t seed) {
    // Make would take a negative category for the mixed mode, and one past the end would index
    // beyond RowKana.
    if (category < 0 || category >= CategoryCount)
        throw std::out_of_range("no such index category");
    return Generator(seed).Make(terms, category);
}

std::unique_ptr<TTermList> FileTerms(std::vector<std::unique_ptr<TTerm>>& terms) {
    auto list = std::make_unique<TTermList>();
    DescribeGlossary(*list);
    for (auto& term : terms)
        if (!list->Add(term))
            throw std::logic_error("generated a term of no category");
    list->Modified = false;
    return list;
}

std::unique_ptr<TTermList> GenerateGlossary(size_t terms, uint64_t seed) {
    auto made = GenerateTerms(terms, seed);
    return FileTerms(made);
}

std::unique_ptr<TTermList> GenerateSingleBinGlossary(size_t terms, int category, uint64_t seed) {
    auto made = GenerateSingleBinTerms(terms, category, seed);
    return FileTerms(made);
}

std::string GenerateRandomOrderFile(size_t terms, uint64_t seed) {
    auto made = GenerateTerms(terms, seed);
    TTermList properties;
    DescribeGlossary(properties);
    StringSink sink;
    BinaryWriter out(sink);
    // The fields must go out in the order in which loading reads them, as LoadRandomOrder in the
    // benchmarks loads this file. A change of the format has to be repeated here.
    for (int32_t word : properties.HeaderWords)
        out.WriteInt32(word);
    out.WriteText(properties.Title);
    out.WriteText(properties.HtmlFile);
    out.WriteBool(properties.ShowEditor);
    out.WriteText(properties.Editor);
    out.WriteText(properties.EMail);
    out.WriteText(properties.Summary);
    out.WriteBool(properties.ReturnLink);
    out.WriteText(properties.ReturnLabel);
    out.WriteText(properties.ReturnURL);
    out.WriteInt32(static_cast<int32_t>(made.size()));
    for (const auto& term : made)
        term->WriteTo(out);
    // Passes on what the writer still holds before the sink's bytes are taken. The std::move below
    // avoids a copy, since a member of a local object is not moved implicitly.
    out.Flush();
    return std::move(sink.bytes);
}

std::string FileBytes(TTermList& glossary) {
    StringSink sink;
    BinaryWriter writer(sink);
    glossary.SaveToStream(writer);
    return std::move(sink.bytes);
}

std::unique_ptr<TTermList> LoadBytes(const std::string& bytes) {
    auto list = std::make_unique<TTermList>();
    MemorySource source(bytes);
    BinaryReader reader(source, bytes.size());
    list->LoadFromStream(reader);
    return list;
}

} // namespace qm::bench
