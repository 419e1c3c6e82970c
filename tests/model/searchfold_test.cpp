#include "model/searchfold.h"
#include "model/sjis.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qm {
namespace {

bool Finds(std::string_view queryUtf8, std::string_view textUtf8) {
    return FindFolded(SearchFold(Sjis(textUtf8)), SearchFold(Sjis(queryUtf8))) !=
           std::string_view::npos;
}

TEST(SearchFold, FindsWhatAReaderDoesNotTellApart) {
    struct Case {
        const char* query;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        // letter case, ASCII and full-width, and the double-byte alphabets
        {"html", "HTML5", true},
        {"ＨＴＭＬ", "html", true},
        {"ｈｔｍｌ", "ＨＴＭＬ", true},
        {"αβγ", "ΑΒΓ", true},
        {"москва", "МОСКВА", true},
        // width
        {"2026", "２０２６年", true},
        {"c++", "Ｃ＋＋", true},
        {"a b", "ａ　ｂ", true},
        {"~", "〜", true},
        {"ガイド", "ｶﾞｲﾄﾞ", true},
        {"ｶﾞｲﾄﾞ", "がいど", true},
        {"パン", "ﾊﾟﾝ", true},
        {"ヴァイオリン", "ｳﾞｧｲｵﾘﾝ", true},
        {"ｶﾀｶﾅ", "かたかな", true},
        // hiragana and katakana as one
        {"かたかな", "カタカナ", true},
        {"ヴぁ", "ヴァ", true},
        {"ゝ", "ヽ", true},
        // a trailing long-vowel mark is optional at a word's end
        {"ブラウザー", "ブラウザ", true},
        {"ブラウザ", "ブラウザー", true},
        {"ブラウザー", "ウェブブラウザーで見る", true},
        {"ｻｰﾊﾞｰ", "サーバ", true},
        {"サーバー管理", "サーバ管理", true},
        {"ブラウザー。", "ブラウザ。", true},
        {"ー", "ー", true},
        // but only there: inside a word it counts
        {"ブラウザーで", "ブラウザで", false},
        {"コーヒー", "コヒ", false},
        // small kana are not large ones
        {"あ", "ぁ", false},
        {"ァ", "ア", false},
        {"つ", "っ", false},
        {"ッ", "ﾂ", false},
        {"や", "ャ", false},
        {"ヵ", "カ", false},
        // a different (semi-)voiced mark is another kana
        {"か", "が", false},
        {"ハ", "パ", false},
        {"ば", "ぱ", false},
        {"ｶ", "ガ", false},
        {"は", "ﾊﾟ", false},
        {"う", "ヴ", false},
        {"ヴ", "ウ", false},
        // a match starts on a character: A is the second byte of ア
        {"A", "ア", false},
        {"a", "ア", false},
        {"@", "ー", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Finds(c.query, c.text), c.found) << c.query << " in " << c.text;
}

TEST(SearchFold, FoldsToOneForm) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"ブラウザー", "ぶらうざ"},
        {"ブラウザーの", "ぶらうざーの"},
        {"ﾌﾞﾗｳｻﾞｰ", "ぶらうざ"},
        {"サーバー管理", "さーば管理"},
        {"ＯＳー", "osー"}, // after a letter the mark is no long vowel
        {"ーー", "ーー"},
        {"カーー", "か"},
        {"ｶﾞ", "が"},
        {"ﾜﾞ", "わ゛"}, // no voiced ワ in CP932: the mark stays, full-width
        {"ﾞ", "゛"},
        {"ｰ", "ー"},
        {"ヴヵヶ", "ヴヵヶ"},
        {"ＡＢＣ１２３", "abc123"},
        {"Ａ　Ｂ", "a b"},
        {"漢字", "漢字"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp932ToUtf8(SearchFold(Sjis(c.text))), c.folded) << c.text;
    // Bytes that are no characters pass unchanged, a lone lead byte at the end too.
    EXPECT_EQ(SearchFold("\x80\xA0\xFD\xFE\xFF\x81"), "\x80\xA0\xFD\xFE\xFF\x81");
    EXPECT_EQ(SearchFold("\r\n"), "\r\n");
}

TEST(SearchFold, KeepsWordEndLongVowelsWhenAsked) {
    std::string out;
    SearchFoldAppend(Sjis("サーバー"), out, true);
    EXPECT_EQ(Cp932ToUtf8(out), "さーばー");
}

TEST(SearchFold, FindFoldedSkipsMatchesInsideACharacter) {
    // ア is 0x83 0x41: "A" (folded "a" does not occur, but the raw byte does).
    const std::string text = Sjis("アA");
    EXPECT_EQ(FindFolded(text, "A"), 2u);
    EXPECT_EQ(FindFolded(text, "A", 2), 2u);
    EXPECT_EQ(FindFolded(text, ""), 0u);
    EXPECT_EQ(FindFolded("ab", "abc"), std::string_view::npos);
    // A lone lead byte is a character only at the end; inside it begins ー.
    EXPECT_EQ(FindFolded(Sjis("ー"), "\x81"), std::string_view::npos);
    EXPECT_EQ(FindFolded("a\x81", "\x81"), 1u);
    EXPECT_FALSE(StartsFolded(Sjis("ー"), "\x81"));
    EXPECT_TRUE(StartsFolded("\x81", "\x81"));
    // A second candidate after a false one in the same text.
    const std::string twice = "\x88\x61"
                              "a\x88\x61";
    EXPECT_EQ(FindFolded(twice, "a"), 2u);
}

TEST(SearchFold, OriginsLeadBackToTheSource) {
    const std::string source = Sjis("ｶﾞＡブラウザー。");
    const FoldedText folded = SearchFoldWithOrigins(source);
    ASSERT_EQ(Cp932ToUtf8(folded.text), "がaぶらうざ。");
    ASSERT_EQ(folded.origin.size(), folded.text.size() + 1);
    EXPECT_EQ(folded.SourceSpan(0, 2), (std::pair<size_t, size_t>{0, 2})); // ｶﾞ
    EXPECT_EQ(folded.SourceSpan(2, 1), (std::pair<size_t, size_t>{2, 4})); // Ａ
    EXPECT_EQ(folded.SourceSpan(3, 8), (std::pair<size_t, size_t>{4, 14})); // ブラウザ and its ー
    EXPECT_EQ(folded.origin.back(), source.size());
}

TEST(SearchFold, WithOriginsFoldsTheSameOnRandomTexts) {
    std::vector<std::string> pieces{"\x81", "\xFF"}; // no characters: bytes as they are
    for (const char* utf8 : {"ア", "ー", "ｰ", "ｶ", "ﾞ", "ﾟ", "ﾊ", "か", "Ａ", "A", "字", "。"})
        pieces.push_back(Sjis(utf8));
    uint64_t state = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int k = 0; k < round % 9; ++k) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            text += pieces[(state >> 33) % pieces.size()];
        }
        for (bool keep : {false, true}) {
            std::string plain;
            SearchFoldAppend(text, plain, keep);
            const FoldedText withOrigins = SearchFoldWithOrigins(text, keep);
            ASSERT_EQ(withOrigins.text, plain) << Cp932ToUtf8(text);
            ASSERT_EQ(withOrigins.origin.size(), plain.size() + 1);
            ASSERT_TRUE(std::is_sorted(withOrigins.origin.begin(), withOrigins.origin.end()));
        }
    }
}

TEST(SearchFold, NeedleFilterNeverRefusesAMatch) {
    std::vector<std::string> pieces{"\x81"};
    for (const char* utf8 : {"ア", "あ", "ー", "ｰ", "ｶ", "ﾞ", "が", "ガ", "Ａ", "a", "字", "。",
                             "ｱ", "p", "ｐ", "餌", "ﾊ", "ﾟ"})
        pieces.push_back(Sjis(utf8));
    uint64_t state = 11;
    auto piece = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return pieces[(state >> 33) % pieces.size()];
    };
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text, needle;
        for (int k = 0; k < round % 7; ++k)
            text += piece();
        for (int k = 0; k < 1 + round % 3; ++k)
            needle += piece();
        const std::string folded = SearchFold(needle);
        const bool found = FindFolded(SearchFold(text), folded) != std::string::npos;
        const FoldedNeedleFilter filter(folded);
        const bool passes = filter.MayOccurIn(text);
        ASSERT_TRUE(passes || !found) << Cp932ToUtf8(needle) << " in " << Cp932ToUtf8(text);
        if (filter.Exact()) {
            ASSERT_EQ(passes, found) << Cp932ToUtf8(needle) << " in " << Cp932ToUtf8(text);
        }
        refused += !passes;
    }
    EXPECT_GT(refused, 500);                                      // and it does turn texts away
    EXPECT_FALSE(FoldedNeedleFilter("a").MayOccurIn(Sjis("餌"))); // 0x89 0x61: no a in it
    EXPECT_FALSE(FoldedNeedleFilter(SearchFold(Sjis("は"))).MayOccurIn(Sjis("ﾊﾟ")));
    EXPECT_TRUE(FoldedNeedleFilter(SearchFold(Sjis("は"))).MayOccurIn(Sjis("ﾊﾞﾊ")));
    EXPECT_FALSE(FoldedNeedleFilter(SearchFold(Sjis("漢か"))).MayOccurIn(Sjis("カナ")));
    EXPECT_TRUE(FoldedNeedleFilter(SearchFold(Sjis("が"))).MayOccurIn(Sjis("ｶﾞ")));
    EXPECT_FALSE(FoldedNeedleFilter("ap").MayOccurIn("a p")); // the pair, not its letters
    EXPECT_TRUE(
        FoldedNeedleFilter(SearchFold(Sjis("ば。"))).MayOccurIn(Sjis("バー。"))); // ー dropped
    EXPECT_TRUE(FoldedNeedleFilter().MayOccurIn(""));
}

TEST(SearchFold, EqualsFoldedIsTheNearMissTest) {
    EXPECT_TRUE(EqualsFolded(Sjis("ブラウザー"), Sjis("ﾌﾞﾗｳｻﾞ")));
    EXPECT_TRUE(EqualsFolded(Sjis("ＣＳＳ"), "css"));
    EXPECT_FALSE(EqualsFolded(Sjis("ブラウザ"), Sjis("ぶらうさ")));
}

TEST(SearchFold, QueriesFromUtf8TakeWhatCp932Lacks) {
    struct Case {
        const char* utf8;
        const char* cp932AsUtf8; // nullptr: can match nothing
    };
    const Case cases[] = {
        {"ゔぁいおりん", "ヴぁいおりん"},
        {"ゕゖ", "ヵヶ"},
        {"か\u3099き\u3099", "がぎ"},
        {"ハ\u309A", "パ"},
        {"う\u3099", "ヴ"},
        {"\u3099", "゛"},
        {"〜", "～"},
        {"ok😀", nullptr},
        {"ゔ😀", nullptr},
    };
    for (const auto& c : cases) {
        const auto query = SearchQueryFromUtf8(c.utf8);
        if (!c.cp932AsUtf8) {
            EXPECT_FALSE(query) << c.utf8;
            continue;
        }
        ASSERT_TRUE(query) << c.utf8;
        EXPECT_EQ(Cp932ToUtf8(*query), c.cp932AsUtf8) << c.utf8;
    }
    EXPECT_THROW(SearchQueryFromUtf8("\xC3"), ConversionError);
}

TEST(SearchFold, TableJsonHoldsTheFoldingAndEveryCodecVariant) {
    const std::string& json = SearchFoldTableJson();
    for (const char* entry :
         {"\"ア\":\"あ\"", "\"Ａ\":\"a\"", "\"ａ\":\"a\"", "\"ｱ\":\"あ\"", "\"ｶﾞ\":\"が\"",
          "\"か\u3099\":\"が\"", "\"ゔ\":\"ヴ\"", "\"＼\":\"\\\\\"", "\"¥\":\"\\\\\"",
          "\"＂\":\"\\\"\"", "\"longVowel\":\"ー\"", "\"し\":[\"shi\",\"si\"]"})
        EXPECT_NE(json.find(entry), std::string::npos) << entry;
    EXPECT_EQ(json.find("\"\\\\\":"), std::string::npos) << "ASCII \\ does not fold";
    // Every code point that the codec takes to a code shown as another code
    // point must be in the map, or a search in Unicode would miss it.
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xF8FF))
            continue;
        const std::string utf8 = CodePointToUtf8(cp);
        std::string code;
        try {
            code = Utf8ToCp932(utf8);
        } catch (const ConversionError&) {
            continue;
        }
        if (Cp932ToUtf8(code) != utf8) {
            EXPECT_NE(json.find("\"" + utf8 + "\":"), std::string::npos)
                << "U+" << std::hex << static_cast<unsigned>(cp);
        }
    }
}

TEST(SearchFold, ScriptForTheBrowserIsCompiledIn) {
    EXPECT_NE(SearchFoldScript().find("function QuillmereFold(table)"), std::string::npos);
}

} // namespace
} // namespace qm
