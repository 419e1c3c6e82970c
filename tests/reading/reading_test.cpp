// The reading suggester: kana names, the glossary's own terms first, our own
// dictionary, what the analyser cannot read, and the program without MeCab's
// dictionary.
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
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
}

// LongestAt against a plain scan of every entry, over random names.
TEST(ReadingTable, LongestMatchAgreesWithAPlainScan) {
    // The characters mix one and two bytes, and the second byte of ア is 0x41, the same as A, which
    // would expose a table that falls out of step with character boundaries.
    const std::vector<std::string> alphabet = {"a", "b", S("あ"), S("ア"), S("漢"), S("字"), "A"};
    // A fixed seed and plain remainders give the same names on each run, so a failure can be
    // repeated.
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
            // Add refuses a repeated name, so names lists just what the table holds.
            if (table.Add(n, S("よみ")))
                names.push_back(n);
        }
        for (int round = 0; round < 200; ++round) {
            const std::string text = word(12);
            for (size_t at = 0; at < text.size(); at += IsLeadByte(text[at]) ? 2 : 1) {
                // The minimum counts characters, not bytes: 漢 takes two bytes but fails a minimum
                // of 2.
                for (size_t minChars : {1u, 2u}) {
                    size_t best = 0;
                    for (const auto& n : names) {
                        size_t chars = 0;
                        for (size_t p = 0; p < n.size(); p += IsLeadByte(n[p]) ? 2 : 1)
                            ++chars;
                        // compare clips at the end of the text, so a name longer than what is left
                        // cannot match. The scan knows no rule for Latin words, so a matches
                        // inside ab here and in the table alike.
                        if (n.size() > best && chars >= minChars &&
                            text.compare(at, n.size(), n) == 0)
                            best = n.size();
                    }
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
