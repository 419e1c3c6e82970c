// The reading suggester: kana names, the glossary's own terms first, our own
// dictionary, what the analyser cannot read, and the program without MeCab's
// dictionary.
#include "model/indexcategory.h"
#include "model/kanafold.h"
#include "model/romaji.h"
#include "model/searchfold.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "reading/counters.h"
#include "reading/kana.h"
#include "reading/numbers.h"
#include "reading/suggester.h"
#include "tests/reading/evaluation.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace qm::reading {
namespace {

// A directory that does not exist, so a suggester given it has no analyser to work with.
const std::filesystem::path kMissing = "/nonexistent/quillmere-test-dictionary";

// The tests are written in UTF-8 while names and readings pass through the suggester in CP932: S
// converts on the way in, U on the way out.
std::string S(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}
std::string U(std::string_view cp932) {
    return Cp932ToUtf8(cp932);
}

// Built once, at the first call, and shared by the tests that need the analyser; C++ makes the
// initialisation of a local static thread-safe.
const TReadingSuggester& WithDictionary() {
    static const TReadingSuggester suggester;
    return suggester;
}

// GTEST_SKIP returns from the function it stands in, so this must be used in the test body itself;
// inside a helper only the helper would end. The caller supplies the closing semicolon.
#define REQUIRE_DICTIONARY()                                                                       \
    if (!WithDictionary().Available())                                                             \
    GTEST_SKIP() << WithDictionary().UnavailableReason()

TGlossaryReadings Glossary(std::initializer_list<std::pair<const char*, const char*>> terms) {
    TGlossaryReadings g;
    for (auto [name, reading] : terms)
        g.Add(S(name), S(reading));
    return g;
}

// Kana names need no analyser, so these hold without the dictionary.
TEST(ReadingKana, KanaNamesReadThemselves) {
    const TReadingSuggester without(kMissing);
    struct Case {
        const char* name;
        const char* reading;
    } cases[] = {
        {"カタカナ", "かたかな"},
        {"ひらがな", "ひらがな"},
        {"サーバー", "さーばー"},                             // ー kept
        {"ヴァイオリン", "ヴぁいおりん"},                     // CP932 has no ゔ
        {"ヵヶ", "ヵヶ"},                                     // nor ゕ ゖ
        {"ワールド・ワイド・ウェブ", "わーるどわいどうぇぶ"}, // silent marks
        {"ｳﾞｪﾌﾞ", "ヴぇぶ"},                                  // half width, voiced marks joined
        {"ｶﾞｼﾞﾂﾞﾃﾞﾄﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟﾊﾞ", "がじづでどぱぴぷぺぽば"},
        {"ﾃﾞｰﾀ", "でーた"},
        {"「ログイン」", "ろぐいん"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = without.Suggest(S(c.name));
        EXPECT_EQ(U(s.Reading), c.reading);
        EXPECT_TRUE(s.Complete());
    }
    EXPECT_TRUE(without.Suggest("").Empty());
    EXPECT_TRUE(without.Suggest(S("・「」")).Empty());
}

TEST(ReadingKana, FoldingAndClasses) {
    // ヴ, ヵ and ヶ stay katakana and ー stays as it is, while ヽ turns into its hiragana partner ゝ.
    EXPECT_EQ(EncodeUtf8(ToHiragana(DecodeUtf8("ァアンヴヵヶーヽ"))), "ぁあんヴヵヶーゝ");
    // The marks after ー have no letter to join, so they widen to ゜ and ゛ on their own; the Latin A
    // is untouched.
    EXPECT_EQ(EncodeUtf8(WidenKatakana(DecodeUtf8("ｱｯｰﾟﾞA"))), "アッー゜゛A");
    EXPECT_TRUE(IsKanaOnly(DecodeUtf8("かなカナー")));
    EXPECT_FALSE(IsKanaOnly(DecodeUtf8("かな漢")));
    EXPECT_FALSE(IsKanaOnly(U"")); // nothing is not a reading
}

// Every folding of katakana (the index categories', the search's, the
// reading's) leaves ヴ ヵ ヶ as model/kanafold.h says, on every katakana
// code; ゔ ゕ ゖ come in as ヴ ヵ ヶ, and the romanisation and the index take
// those.
TEST(ReadingKana, EveryFoldingOfKatakanaFollowsTheOneRule) {
    for (unsigned code = 0x8340; code <= 0x8396; ++code) {
        if (code == 0x837F)
            continue;
        const std::string sjis{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const std::u32string unicode = DecodeUtf8(Cp932ToUtf8(sjis));
        SCOPED_TRACE(Cp932ToUtf8(sjis));
        ASSERT_EQ(unicode.size(), 1u);
        ASSERT_EQ(CodeFoldsToHiragana(code), KatakanaFoldsToHiragana(unicode[0]));
        ASSERT_NE(CodeFoldsToHiragana(code), IsKatakanaOnlyCode(code));
        const unsigned folded = CodeFoldsToHiragana(code) ? HiraganaCode(code) : code;
        const std::string expected{static_cast<char>(folded >> 8),
                                   static_cast<char>(folded & 0xFF)};
        EXPECT_EQ(KatakanaToHiragana(sjis), expected);
        EXPECT_EQ(SearchFold(sjis), expected);
        EXPECT_EQ(Utf8ToCp932(EncodeUtf8(ToHiragana(unicode))), expected);
    }
    const std::string spelt[] = {"vu", "ka", "ke"};
    for (size_t k = 0; k < kKatakanaOnlyKana.size(); ++k) {
        const KatakanaOnlyKana& kana = kKatakanaOnlyKana[k];
        const std::string katakana = CodePointToUtf8(kana.katakana);
        EXPECT_EQ(KanaCp932Holds(CodePointToUtf8(kana.hiragana)), katakana);
        EXPECT_EQ(SearchQueryFromUtf8(CodePointToUtf8(kana.hiragana)), Sjis(katakana));
        EXPECT_TRUE(MatchRomaji(RomajiUnitsOf(Sjis(katakana)), spelt[k], true)) << katakana;
        EXPECT_EQ(ClassifyKey(Sjis(katakana)), kana.code == kVuCode ? 27 : NoCategory);
    }
}

TEST(ReadingWithoutDictionary, SaysWhyAndReadsOnlyWhatNeedsNoAnalyser) {
    const TReadingSuggester without(kMissing);
    EXPECT_FALSE(without.Available());
    const std::string& why = without.UnavailableReason();
    EXPECT_NE(why.find(kMissing.string()), std::string::npos) << why;
    EXPECT_NE(why.find(kDictionaryPackage), std::string::npos) << why;

    EXPECT_TRUE(without.Suggest(S("漢字")).Empty());
    const auto known = Glossary({{"文字化け", "もじばけ"}, {"対策", "たいさく"}});
    EXPECT_EQ(U(without.Suggest(S("文字化け"), &known).Reading), "もじばけ");
    EXPECT_EQ(U(without.Suggest(S("文字化け対策"), &known).Reading), "もじばけたいさく");
    // Part of it would need the analyser: nothing rather than half.
    EXPECT_TRUE(without.Suggest(S("文字化け防止"), &known).Empty());
}

TEST(ReadingWithoutDictionary, EnvironmentPointsTheProgramElsewhere) {
    ASSERT_EQ(setenv("QUILLMERE_MECAB_DICDIR", kMissing.c_str(), 1), 0);
    EXPECT_EQ(DefaultDictionary(), kMissing);
    EXPECT_FALSE(TReadingSuggester().Available());
    // Unset within the test: a default-built suggester follows the variable, and the one in
    // WithDictionary() would keep the missing path for the rest of the run.
    unsetenv("QUILLMERE_MECAB_DICDIR");
    EXPECT_NE(DefaultDictionary(), kMissing);
}

// The same glossary as a copy of its readings and as the live glossary.
struct BothKinds {
    // live reads from this member, so it has to outlive live: members are destroyed in reverse
    // order of declaration. Moving a BothKinds would leave live attached to the old object.
    TTermList glossary;
    TGlossaryReadings copy;
    std::unique_ptr<TLiveGlossaryReadings> live;

    explicit BothKinds(std::initializer_list<std::pair<const char*, const char*>> terms) {
        for (auto [name, reading] : terms) {
            auto term = std::make_unique<TTerm>(S(name), S(reading));
            // EXPECT and not ASSERT, because the ASSERT macros return from the function in a way a
            // constructor does not allow.
            EXPECT_TRUE(glossary.Add(term)) << name;
        }
        // Taken after the last Add, as the copy does not follow later changes to the glossary.
        copy = TGlossaryReadings(glossary);
        live = std::make_unique<TLiveGlossaryReadings>(glossary);
    }
    std::vector<const TKnownReadings*> Kinds() const { return {&copy, live.get()}; }
};

TEST(ReadingGlossary, TheLongestContainedTermReadsAsTheGlossaryReadsIt) {
    const TReadingSuggester without(kMissing);
    // Odd readings on purpose, so that only the glossary can have given them.
    const BothKinds known({{"文字", "もんじ"},
                           {"文字化け", "モンジバケ"}, // katakana, read as hiragana
                           {"対策", "たいさく"},
                           {"字", "あざ"},
                           {"化け対", "x"}}); // not kana: ignored
    struct Case {
        const char* name;
        const char* reading;
    } cases[] = {
        {"文字化け対策", "もんじばけたいさく"}, // 文字化け, not 文字
        {"対策文字", "たいさくもんじ"},
        {"字", "あざ"}, // a whole name of one character
        {"文字字", ""}, // 字 alone inside a name: needs the analyser
        {"化け対", ""},
    };
    // Both kinds must give the same answers. In 文字化け対策 the terms 文字 and 文字化け both match at the
    // start; the longer wins, and 対策 covers the rest.
    for (const TKnownReadings* kind : known.Kinds()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(U(without.Suggest(S(c.name), kind).Reading), c.reading);
        }
    }
}

TEST(ReadingGlossary, TheLiveGlossaryIsNeverOutOfDate) {
    const TReadingSuggester without(kMissing);
    BothKinds known({{"文字", "もんじ"}});
    EXPECT_TRUE(without.Suggest(S("文字化け"), known.live.get()).Empty());
    auto term = std::make_unique<TTerm>(S("化け"), S("ばけ"));
    ASSERT_TRUE(known.glossary.Add(term));
    EXPECT_EQ(U(without.Suggest(S("文字化け"), known.live.get()).Reading), "もんじばけ");
    // The same live object now has to lose 文字, which shows that it keeps no stale entry after a
    // removal as well as after an addition.
    ASSERT_TRUE(known.glossary.Remove(known.glossary.FindAnywhere(S("文字"))));
    EXPECT_TRUE(without.Suggest(S("文字化け"), known.live.get()).Empty());
}

TEST(ReadingGlossary, TheAnalyserReadsTheRest) {
    REQUIRE_DICTIONARY();
    const auto known = Glossary({{"文字化け", "もんじばけ"}, {"字", "あざ"}});
    EXPECT_EQ(U(WithDictionary().Suggest(S("文字化け対策"), &known).Reading), "もんじばけたいさく");
    // もんじ can only come from the glossary; without it the same name is read もじばけ, so the two lines
    // tell the sources apart.
    EXPECT_EQ(U(WithDictionary().Suggest(S("文字化け対策")).Reading), "もじばけたいさく");
    // A one-character term is not read inside a word (文字 is もじ, not もあざ).
    EXPECT_EQ(U(WithDictionary().Suggest(S("文字"), &known).Reading), "もじ");
}

TEST(ReadingGlossary, ALatinTermIsNoMatchInsideALatinWord) {
    const TReadingSuggester without(kMissing);
    const BothKinds known({{"Git", "ぎっと"}, {"入門", "にゅうもん"}, {"ア", "あ"}});
    for (const TKnownReadings* kind : known.Kinds()) {
        EXPECT_EQ(U(without.Suggest(S("Git入門"), kind).Reading), "ぎっとにゅうもん");
        EXPECT_EQ(U(without.Suggest(S("入門Git"), kind).Reading), "にゅうもんぎっと");
        EXPECT_TRUE(without.Suggest(S("Digit入門"), kind).Empty());
        // In Gits the term is followed by another Latin letter, so it does not count as a match
        // and the name stays unread.
        EXPECT_TRUE(without.Suggest(S("Gits入門"), kind).Empty());
        // ア is 0x83 0x41: its second byte is no letter before Git.
        EXPECT_EQ(U(without.Suggest(S("入門アGit"), kind).Reading), "にゅうもんあぎっと");
    }
}

TEST(ReadingOwnDictionary, EntriesAreWellFormed) {
    std::set<std::string> names;
    for (const auto& w : OwnWords()) {
        SCOPED_TRACE(w.name);
        EXPECT_GE(DecodeUtf8(w.name).size(), 2u);
        EXPECT_TRUE(IsKanaOnly(DecodeUtf8(w.reading)));
        EXPECT_EQ(EncodeUtf8(ToHiragana(DecodeUtf8(w.reading))), w.reading);
        EXPECT_FALSE(w.reason.empty());
        EXPECT_TRUE(names.insert(w.name).second) << "twice";
    }
    // Equal sizes show that no entry was refused when the table was filled.
    EXPECT_EQ(OwnDictionary().Size(), OwnWords().size());
}

TEST(ReadingOwnDictionary, EveryEntryIsReadAndStillNeeded) {
    REQUIRE_DICTIONARY();
    // With another dictionary the analyser's own readings may differ, so neither half of the loop
    // would say anything about the entries.
    if (WithDictionary().Dictionary() != DefaultDictionary() ||
        DefaultDictionary().filename() != "unidic")
        GTEST_SKIP() << "the entries are for UniDic";
    // The same dictionary with only our own entries switched off, as the comparison for whether an
    // entry still earns its place.
    const TReadingSuggester analyser(DefaultDictionary(), {.ownDictionary = false});
    for (const auto& w : OwnWords()) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(U(WithDictionary().Suggest(S(w.name)).Reading), w.reading);
        const auto alone = analyser.Suggest(S(w.name));
        // An entry is due for removal when the analyser alone reads the name completely and in the
        // same way; an incomplete or different reading keeps it.
        EXPECT_FALSE(alone.Complete() && U(alone.Reading) == w.reading)
            << "read so without the entry now: remove it";
    }
    EXPECT_EQ(U(WithDictionary().Suggest(S("日本語入力")).Reading), "にほんごにゅうりょく");
    EXPECT_EQ(U(analyser.Suggest(S("日本語入力")).Reading), "にっぽんごにゅうりょく");
}

TEST(ReadingAnalyser, LatinIsReadOnlyWhereTheDictionaryKnowsIt) {
    REQUIRE_DICTIONARY();
    const auto spelled = WithDictionary().Suggest(S("常時SSL化"));
    EXPECT_EQ(U(spelled.Reading), "じょうじえすえすえるか");
    EXPECT_TRUE(spelled.Complete());
    // Unknown, and no capitals to spell: left as written and named.
    const auto partial = WithDictionary().Suggest(S("常時Zyxwv化と対策"));
    EXPECT_EQ(U(partial.Reading), "じょうじZyxwvかとたいさく");
    ASSERT_EQ(partial.Unread.size(), 1u);
    EXPECT_EQ(U(partial.Unread[0]), "Zyxwv");
    EXPECT_TRUE(partial.Partial());
    EXPECT_FALSE(partial.Complete());
}

TEST(ReadingNumbers, WholeNumbersAndDigits) {
    struct Case {
        const char32_t* digits;
        const char32_t* reading;
    } cases[] = {
        {U"0", U"ぜろ"},
        {U"7", U"なな"},
        {U"10", U"じゅう"},
        {U"16", U"じゅうろく"},
        {U"64", U"ろくじゅうよん"},
        {U"300", U"さんびゃく"},
        {U"600", U"ろっぴゃく"},
        {U"800", U"はっぴゃく"},
        {U"1000", U"せん"},
        {U"3000", U"さんぜん"},
        {U"8000", U"はっせん"},
        {U"2015", U"にせんじゅうご"},
        {U"10000", U"いちまん"},
        {U"1000000", U"ひゃくまん"},
        {U"100000000", U"いちおく"},
        {U"1000000000000", U"いっちょう"},
        {U"20000001", U"にせんまんいち"},
        {U"２０３８", U"にせんさんじゅうはち"},
        {U"007", U"ぜろぜろなな"}, // a code, digit by digit
        {U"12345678901234567", U"いちにさんよんごろくななはちきゅうぜろいちにさんよんごろくなな"},
        {U"", U""},
        {U"1a", U""},
    };
    // Numbers go by groups of four digits: 20000001 is 2000 and 0001, にせん まん いち, with the zeros
    // silent. 1000 is せん but 10000 is いちまん. A leading zero or 17 digits make the reading go digit
    // by digit, and input with a non-digit gives an empty one.
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.digits));
        EXPECT_EQ(EncodeUtf8(NumberReading(c.digits)), EncodeUtf8(c.reading));
    }
    EXPECT_EQ(EncodeUtf8(EnglishDigit(U'5')), "ふぁいぶ");
    EXPECT_EQ(EncodeUtf8(EnglishDigit(U'x')), "");
}

TEST(ReadingNumbers, InNames) {
    REQUIRE_DICTIONARY();
    struct Case {
        const char* name;
        const char* reading;
    } cases[] = {
        {"2038年問題", "にせんさんじゅうはちねんもんだい"},
        {"64ビット", "ろくじゅうよんびっと"},
        {"1,000円", "せんえん"},
        {"12,345,678", "せんにひゃくさんじゅうよんまんごせんろっぴゃくななじゅうはち"},
        {"Web2.0", "うぇぶにてんぜろ"},
        {"HTML5", "えいちてぃーえむえるふぁいぶ"},
        {"ＨＴＭＬ５", "えいちてぃーえむえるふぁいぶ"},
        {"3Dプリンタ", "すりーでぃーぷりんた"},
        {"P2P", "ぴーつーぴー"},
        {"A4サイズ", "えーよんさいず"}, // paper sizes are said in Japanese
        {"第3世代", "だいさんせだい"},  // a digit among kanji, too
    };
    // Commas between digits are dropped: 12,345,678 is 1234 times 10000 plus 5678. A point is read
    // てん, and digits beside Latin letters are read in English, as in HTML5 and P2P, apart from
    // cases such as A4 and Web2.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(U(WithDictionary().Suggest(S(c.name)).Reading), c.reading);
    }
}

const TCounter& CounterNamed(std::u32string_view name) {
    for (const TCounter& c : Counters())
        if (c.name == name)
            return c;
    throw std::logic_error("no counter " + EncodeUtf8(name));
}

// The table's rules, without the analyser: the last part of a number takes
// the counter's form for it.
TEST(ReadingCounters, NumbersTakeTheFormsOfTheTable) {
    struct Case {
        const char32_t* counter;
        const char32_t* digits;
        const char32_t* fraction;
        const char32_t* reading;
    } cases[] = {
        {U"本", U"1", U"", U"いっぽん"},
        {U"本", U"3", U"", U"さんぼん"},
        {U"本", U"6", U"", U"ろっぽん"},
        {U"本", U"21", U"", U"にじゅういっぽん"},
        {U"本", U"10", U"", U"じゅっぽん"},
        {U"本", U"20", U"", U"にじゅっぽん"},
        {U"本", U"300", U"", U"さんびゃっぽん"},
        {U"本", U"600", U"", U"ろっぴゃっぽん"},
        {U"本", U"3000", U"", U"さんぜんぼん"},
        {U"本", U"20000", U"", U"にまんぼん"},
        {U"本", U"100000000", U"", U"いちおくほん"},
        {U"本", U"1", U"5", U"いってんごほん"},
        {U"本", U"0", U"", U"ぜろほん"},
        {U"本", U"007", U"", U"ぜろぜろななほん"},
        {U"本", U"１", U"", U"いっぽん"},
        {U"回", U"10", U"", U"じゅっかい"},
        {U"回", U"1000", U"", U"せんかい"},
        {U"個", U"100", U"", U"ひゃっこ"},
        {U"分", U"1", U"", U"いっぷん"},
        {U"分", U"4", U"", U"よんぷん"},
        {U"枚", U"1", U"", U"いちまい"},
        {U"杯", U"3", U"", U"さんばい"},
        {U"階", U"3", U"", U"さんがい"},
        {U"人", U"1", U"", U"ひとり"},
        {U"人", U"2", U"", U"ふたり"},
        {U"人", U"4", U"", U"よにん"},
        {U"人", U"21", U"", U"にじゅういちにん"},
        {U"人", U"14", U"", U"じゅうよにん"},
        {U"日", U"4", U"", U"よっか"},
        {U"日", U"14", U"", U"じゅうよっか"},
        {U"日", U"20", U"", U"はつか"},
        {U"日", U"11", U"", U"じゅういちにち"},
        {U"日", U"1", U"", U"いちにち"},
        {U"時", U"4", U"", U"よじ"},
        {U"時", U"9", U"", U"くじ"},
        {U"月", U"4", U"", U"しがつ"},
        {U"月", U"7", U"", U"しちがつ"},
        {U"月", U"9", U"", U"くがつ"},
        {U"歳", U"20", U"", U"はたち"},
        {U"歳", U"8", U"", U"はっさい"},
        {U"対", U"1", U"", U"いったい"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.digits) + EncodeUtf8(c.counter));
        EXPECT_EQ(EncodeUtf8(CountedReading(CounterNamed(c.counter), c.digits, c.fraction)),
                  EncodeUtf8(c.reading));
    }
    EXPECT_EQ(CounterAt(U"3時間目", 1)->name, U"時間"); // the longest
    EXPECT_EQ(CounterAt(U"3時", 0), nullptr);
}

TEST(ReadingCounters, TheTableIsWellFormed) {
    // Each form is hiragana and says its part as the part is said: a slip in
    // the table shows here.
    constexpr std::array<std::u32string_view, 13> kStarts = {
        U"い", U"に",     U"さん", U"よ",   U"ご",   U"ろ",  U"なな",
        U"は", U"きゅう", U"じゅ", U"ひゃ", U"せん", U"まん"};
    std::set<std::u32string> names;
    for (const TCounter& c : Counters()) {
        SCOPED_TRACE(EncodeUtf8(c.name));
        EXPECT_TRUE(names.insert(c.name).second) << "twice";
        ASSERT_FALSE(c.lemmas.empty());
        for (size_t i = 0; i < c.forms.size(); ++i) {
            EXPECT_TRUE(IsKanaOnly(c.forms[i])) << i;
            EXPECT_EQ(ToHiragana(c.forms[i]), c.forms[i]);
            const bool odd = (i == 3 && (c.forms[i].starts_with(U"し"))) || // 4月 しがつ
                             (i == 6 && c.forms[i].starts_with(U"しち")) || // 7時 しちじ
                             (i == 8 && c.forms[i].starts_with(U"く"));     // 9時 くじ
            EXPECT_TRUE(c.forms[i].starts_with(kStarts[i]) || odd) << EncodeUtf8(c.forms[i]);
        }
        for (const auto& [number, reading] : c.wholes)
            EXPECT_TRUE(IsKanaOnly(reading)) << number;
    }
}

TEST(ReadingCounters, KanjiNumerals) {
    struct Case {
        const char32_t* kanji;
        const char32_t* digits;
    } cases[] = {
        {U"一", U"1"},
        {U"十", U"10"},
        {U"二十", U"20"},
        {U"三百五十", U"350"},
        {U"千", U"1000"},
        {U"一万", U"10000"},
        {U"万", U"10000"},
        {U"二〇一五", U"2015"},
        {U"百二十万三千", U"1203000"},
        {U"一億二千万", U"120000000"},
        {U"二三", U""}, // two or three
        {U"万億", U""},
        {U"一本", U""},
        {U"", U""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeUtf8(c.kanji));
        EXPECT_EQ(EncodeUtf8(KanjiNumeralDigits(c.kanji)), EncodeUtf8(c.digits));
    }
}

TEST(ReadingCounters, InNames) {
    REQUIRE_DICTIONARY();
    struct Case {
        const char* name;
        const char* reading;
    } cases[] = {
        {"1回", "いっかい"},
        {"1分", "いっぷん"},
        {"1枚", "いちまい"},
        {"3本", "さんぼん"},
        {"3杯", "さんばい"},
        {"6本", "ろっぽん"},
        {"8百", "はっぴゃく"},
        {"10回", "じゅっかい"},
        {"100個", "ひゃっこ"},
        {"1人", "ひとり"},
        {"2人", "ふたり"},
        {"4人", "よにん"},
        {"4日", "よっか"},
        {"20日", "はつか"},
        {"4時", "よじ"},
        {"7月", "しちがつ"},
        {"9月", "くがつ"},
        {"1次", "いちじ"},
        {"1対1", "いったいいち"},
        {"一杯", "いっぱい"},
        {"三本", "さんぼん"},
        {"十回", "じゅっかい"},
        {"１０回", "じゅっかい"},
        {"3万円", "さんまんえん"},
        {"1,000回", "せんかい"},
        {"第1回", "だいいっかい"},
        {"4日間", "よっかかん"},
        {"十分な時間", "じゅうぶんなじかん"}, // 分 as ぶん: no counter
        {"3分の1", "さんぶんのいち"},         // the same with digits
        {"1分間", "いっぷんかん"},
        {"1つ", "ひとつ"},
        {"3つ", "みっつ"},
        {"四〇〇", "よんひゃく"},
        {"二〇二六年", "にせんにじゅうろくねん"},
        {"1位", "いちい"},
        {"紙1枚", "かみいちまい"},
        {"1.5倍", "いってんごばい"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = WithDictionary().Suggest(S(c.name));
        EXPECT_EQ(U(s.Reading), c.reading);
        EXPECT_TRUE(s.Complete());
    }
}

// Readings no Japanese word has are repaired or left partial, never complete.
TEST(ReadingRepairs, NoImpossibleReadingIsComplete) {
    REQUIRE_DICTIONARY();
    struct Case {
        const char* name;
        const char* reading; // what is suggested
        const char* unread;  // the part named, or empty for a complete reading
    } cases[] = {
        {"一覧", "いちらん", ""},   // the plain form of 一 before ら
        {"絶滅", "ぜつめつ", ""},   // and of a prefix
        {"立読み", "立よみ", "立"}, // りっ, a prefix with no plain form
        {"切解く", "切とく", "切"}, // っきり: the analyser has no other word for 切
        {"ん家", "んいえ", "ん"},   // no reading begins with ん
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = WithDictionary().Suggest(S(c.name));
        EXPECT_EQ(U(s.Reading), c.reading);
        EXPECT_EQ(s.Complete(), *c.unread == 0);
        if (*c.unread) {
            EXPECT_EQ(s.Unread.size() == 1 ? U(s.Unread[0]) : "", c.unread);
        }
    }
    // The author's own kana stay as written, っ and all.
    EXPECT_EQ(U(WithDictionary().Suggest(S("パッラヴァ朝")).Reading), "ぱっらヴぁちょう");
    for (const char* list : {"evaluation-edict.tsv", "evaluation-counters.tsv"}) {
        const auto r =
            Evaluate(WithDictionary(),
                     ReadEvaluationList(std::string(QM_SOURCE_DIR "/data/readings/") + list));
        for (const auto& [item, got] : r.impossible)
            EXPECT_TRUE(item.name == "パッラヴァ朝") << item.name << " " << got;
    }
}

TEST(ReadingRepairs, SoundChangesAndRepeats) {
    REQUIRE_DICTIONARY();
    struct Case {
        const char* name;
        const char* reading;
    } cases[] = {
        {"短気", "たんき"}, // not voiced at the name's start
        {"殺し", "ころし"},
        {"人殺し", "ひとごろし"}, // but inside the name
        {"登山靴", "とざんぐつ"}, // a native noun after a noun
        {"夏霧", "なつぎり"},
        {"留め風呂", "とめぶろ"},     // after a verb's stem
        {"南京袋", "なんきんぶくろ"}, // 袋 may be voiced or not: voiced
        {"爽々", "そうそう"},         // 々 repeats the character before it
        {"洸々", "こうこう"},
        {"時々", "ときどき"}, // where the dictionary knows the word, its reading
        {"寫", "しゃ"},       // old forms through the present ones
        {"莖", "くき"},
        {"寫眞", "しゃしん"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = WithDictionary().Suggest(S(c.name));
        EXPECT_EQ(U(s.Reading), c.reading);
        EXPECT_TRUE(s.Complete());
    }
}

// Long runs of letters are not given to MeCab (it is quadratic in a run's
// length); against the plain analysis of the whole, over random names of many
// sizes, with runs shorter and longer than that. Capitals and Greek letters
// differ (MeCab would spell a run of them out), so they are tested apart.
TEST(ReadingLongNames, PiecesReadAsTheWholeDoes) {
    REQUIRE_DICTIONARY();
    const TReadingSuggester plain(DefaultDictionary(), {.analyseWhole = true});
    // Each word ends in a letter of another kind than the runs beside it.
    const std::vector<std::string> words = {"文字化け", "対策", "の一覧", "1本",
                                            "Webの",    "、",   "漢字"};
    const std::vector<std::string> letters = {"a", "5", "ア", "ｶ", "＃", "ひ", "ー"};
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        // Words and runs of one letter (runs part only where a word stands
        // between them), from a letter to a few times kLongRun.
        std::string name;
        const size_t pieces = 1 + rng() % 6;
        for (size_t p = 0; p < pieces; ++p) {
            name += words[rng() % words.size()];
            if (rng() % 2)
                continue;
            const std::string& letter = letters[rng() % letters.size()];
            const size_t length = std::array<size_t, 6>{1, 7, 255, 256, 257, 700}[rng() % 6];
            for (size_t i = 0; i < length; ++i)
                name += letter;
        }
        const auto fast = WithDictionary().Suggest(S(name));
        const auto whole = plain.Suggest(S(name));
        // Where they part, briefly: the names are long.
        const std::string a = U(fast.Reading), b = U(whole.Reading);
        const size_t at = static_cast<size_t>(
            std::mismatch(a.begin(),
                          a.begin() + static_cast<std::ptrdiff_t>(std::min(a.size(), b.size())),
                          b.begin())
                .first -
            a.begin());
        EXPECT_TRUE(a == b) << "round " << round << ", from byte " << at << ": "
                            << a.substr(at > 30 ? at - 30 : 0, 90) << " | "
                            << b.substr(at > 30 ? at - 30 : 0, 90);
        EXPECT_EQ(fast.Unread.size(), whole.Unread.size()) << "round " << round;
    }
    // Their runs' middles are left unread: no word is that long.
    std::string greek;
    for (int i = 0; i < 300; ++i)
        greek += "ω";
    EXPECT_TRUE(WithDictionary().Suggest(S(greek)).Partial());
    const std::string capitals(300, 'Z');
    const auto s = WithDictionary().Suggest(S(capitals + "対策"));
    EXPECT_TRUE(s.Partial());
    EXPECT_TRUE(U(s.Reading).ends_with("たいさく"));
    EXPECT_EQ(U(WithDictionary().Suggest(S("ZZ")).Reading), "ぜっとぜっと");
}

TEST(ReadingOldForms, PairsAreWellFormed) {
    std::set<char32_t> old;
    for (const auto& [from, to] : OldForms()) {
        const std::u32string pair{from, to};
        SCOPED_TRACE(EncodeUtf8(pair));
        EXPECT_NE(from, to);
        EXPECT_TRUE(old.insert(from).second);
        EXPECT_EQ(EncodeUtf8(std::u32string(1, from)).size(),
                  EncodeUtf8(std::u32string(1, to)).size());
        EXPECT_NO_THROW(Utf8ToCp932(EncodeUtf8(pair)));
    }
    for (const auto& [from, to] : OldForms())
        EXPECT_EQ(PresentForm(to), 0u) << "a chain"; // one step reads it
    EXPECT_EQ(PresentForm(U'寫'), U'写');
    EXPECT_EQ(PresentForm(U'写'), 0u);
    EXPECT_GE(OldForms().size(), 400u);
}

TEST(ReadingAnalyser, ManyThreadsReadAsOneDoes) {
    REQUIRE_DICTIONARY();
    const auto items = ReadEvaluationList(QM_SOURCE_DIR "/data/readings/evaluation.tsv");
    std::vector<std::string> alone;
    for (const auto& item : items)
        alone.push_back(WithDictionary().Suggest(S(item.name)).Reading);
    // Sized in advance, one row per thread, so no two threads write to the same string and nothing
    // reallocates meanwhile.
    std::vector<std::vector<std::string>> got(4, std::vector<std::string>(items.size()));
    {
        // The jthreads join when this block ends, so got is complete before it is compared.
        std::vector<std::jthread> threads;
        for (size_t t = 0; t < got.size(); ++t)
            threads.emplace_back([&, t] {
                // Each thread starts seven items after the previous one, at 0, 7, 14 and 21, and
                // wraps around, so different names are read at the same moment while each index is
                // still filled once.
                for (size_t i = 0; i < items.size(); ++i)
                    got[t][(i + t * 7) % items.size()] =
                        WithDictionary().Suggest(S(items[(i + t * 7) % items.size()].name)).Reading;
            });
    }
    for (const auto& g : got)
        EXPECT_EQ(g, alone);
}

// Accuracy as a guard: the figures themselves come from qm_reading_eval.
TEST(ReadingAccuracy, EvaluationListsStayAboveTheirMarks) {
    REQUIRE_DICTIONARY();
    if (DefaultDictionary().filename() != "unidic")
        GTEST_SKIP() << "the marks are for UniDic";
    const auto dev = Evaluate(WithDictionary(),
                              ReadEvaluationList(QM_SOURCE_DIR "/data/readings/evaluation.tsv"));
    EXPECT_GE(dev.total, 200u);
    EXPECT_GE(dev.Share(), 0.97);
    const auto held =
        Evaluate(WithDictionary(),
                 ReadEvaluationList(QM_SOURCE_DIR "/data/readings/evaluation-holdout.tsv"));
    EXPECT_GE(held.Share(), 0.95);
    // Real words nobody here wrote (EDICT), against the analyser alone.
    const auto edictList = ReadEvaluationList(QM_SOURCE_DIR "/data/readings/evaluation-edict.tsv");
    const auto edict = Evaluate(WithDictionary(), edictList);
    EXPECT_EQ(edict.total, 3000u);
    EXPECT_GE(edict.Share(), 0.857);
    const TReadingSuggester alone(DefaultDictionary(), {.analyserOnly = true});
    EXPECT_GE(edict.exact, Evaluate(alone, edictList).exact + 30);
    const auto counters =
        Evaluate(WithDictionary(),
                 ReadEvaluationList(QM_SOURCE_DIR "/data/readings/evaluation-counters.tsv"));
    EXPECT_GE(counters.Share(), 0.98);
}

// The length of the longest of names of at least minChars characters at
// text[at], by a plain scan of them all; 0 for none.
size_t PlainLongestAt(const std::vector<std::string>& names, const std::string& text, size_t at,
                      size_t minChars) {
    size_t best = 0;
    for (const auto& n : names) {
        size_t chars = 0;
        for (size_t p = 0; p < n.size(); p += IsLeadByte(n[p]) ? 2 : 1)
            ++chars;
        if (n.size() > best && chars >= minChars && text.compare(at, n.size(), n) == 0)
            best = n.size();
    }
    return best;
}

// LongestAt against a plain scan of every entry, over random names.
TEST(ReadingTable, LongestMatchAgreesWithAPlainScan) {
    const std::vector<std::string> alphabet = {"a", "b", S("あ"), S("ア"), S("漢"), S("字"), "A"};
    std::mt19937 rng(17);
    auto word = [&](size_t maxChars) {
        std::string w;
        const size_t n = 1 + rng() % maxChars;
        for (size_t i = 0; i < n; ++i)
            w += alphabet[rng() % alphabet.size()];
        return w;
    };
    for (size_t entries : {0u, 1u, 5u, 40u, 300u}) {
        TReadingTable table;
        std::vector<std::string> names;
        for (size_t i = 0; i < entries; ++i) {
            std::string n = word(6);
            if (table.Add(n, S("よみ")))
                names.push_back(n);
        }
        for (int round = 0; round < 200; ++round) {
            const std::string text = word(12);
            for (size_t at = 0; at < text.size(); at += IsLeadByte(text[at]) ? 2 : 1) {
                for (size_t minChars : {1u, 2u}) {
                    const size_t best = PlainLongestAt(names, text, at, minChars);
                    const auto m = table.LongestAt(text, at, minChars);
                    SCOPED_TRACE(U(text) + " at " + std::to_string(at));
                    EXPECT_EQ(m ? m->length : 0, best);
                }
            }
        }
    }
}

TEST(ReadingTable, TakesKanaReadingsOnlyAndTheFirstOfAName) {
    TReadingTable t;
    EXPECT_TRUE(t.Add(S("用語"), S("ヨウゴ")));
    EXPECT_FALSE(t.Add(S("用語"), S("ようご")));
    EXPECT_FALSE(t.Add(S("漢字"), S("kanji")));
    EXPECT_FALSE(t.Add(S("漢字"), ""));
    EXPECT_FALSE(t.Add("", S("から")));
    EXPECT_TRUE(t.Add(S("半角"), S("ﾊﾝｶｸ")));
    // Find gives the folded reading: ヨウゴ was added and ようご comes out; half-width kana fold too.
    EXPECT_EQ(U(*t.Find(S("用語"))), "ようご");
    EXPECT_EQ(U(*t.Find(S("半角"))), "はんかく");
    EXPECT_FALSE(t.Find(S("漢字")));

    TTermList glossary;
    for (auto [name, reading] :
         {std::pair{"用語", "ようご"}, {"CSS", ""}, {"ABC", "えーびーしー"}}) {
        auto term = std::make_unique<TTerm>(S(name), S(reading));
        ASSERT_TRUE(glossary.Add(term));
    }
    const TGlossaryReadings known(glossary);
    // CSS has an empty reading and is left out, so two of the three terms remain.
    EXPECT_EQ(known.Table().Size(), 2u);
    EXPECT_EQ(U(*known.Table().Find("ABC")), "えーびーしー");
}

} // namespace
} // namespace qm::reading
