// quillmere-cli find as a user runs it, on a small glossary written by the test.
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;

// Writes four terms that overlap on purpose: the word for browser is the name of one, part of the
// explanation of another and a related name of a third. One query can then match in three fields,
// and the order of the results can be tested.
class Find : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillmere-find-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        TTermList g;
        auto add = [&](const char* name, const char* reading, const char* spell,
                       const char* explanation, const char* related) {
            auto term = std::make_unique<TTerm>(Sjis(name), Sjis(reading), Sjis(spell),
                                                Sjis(explanation), Sjis(related));
            // On failure ASSERT returns from the lambda alone. The test is marked as failed, but
            // SetUp goes on with the next term.
            ASSERT_TRUE(g.Add(term));
        };
        add("ブラウザ", "ぶらうざ", "browser", "ウェブページを見るソフト", "サーバー\r\n");
        add("サーバー", "さーばー", "server", "ブラウザーに応える", "");
        add("著作権", "ちょさくけん", "copyright", "", "");
        add("CSS", "しーえすえす", "", "スタイルシート", "ブラウザ\r\n");
        SaveGlossaryFile(g, file());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file() const { return (dir_ / "g.qmd").string(); }
    test::Outcome Run(std::vector<std::string> args) const {
        // Puts the command and the glossary's path in front, so the first argument of a case is
        // the query.
        args.insert(args.begin(), {"find", file()});
        return test::RunCli(std::move(args), dir_);
    }

    fs::path dir_;
};

// A plain result is the name, a tab and the field that matched. The queries differ from the stored
// text in width, case, a closing long vowel mark or by being in Latin letters, and must match all
// the same. Two --field options given as related, then explanation still print the explanation
// first: the order comes from the rank, not from the options.
TEST_F(Find, PrintsMatchesBestFirst) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"ﾌﾞﾗｳｻﾞｰ"}, "ブラウザ\tname\nサーバー\texplanation\nCSS\trelated\n"},
        {{"tyosakuken"}, "著作権\treading\n"},
        {{"saaba"}, "サーバー\treading\n"},
        {{"ＳＥＲＶ"}, "サーバー\tspell\n"},
        {{"ブラウザ", "--field", "related", "--field", "explanation"},
         "サーバー\texplanation\nCSS\trelated\n"},
        {{"ブラウザ", "--limit", "1"}, "ブラウザ\tname\n"},
        {{"ぜんぜんない"}, ""},
        {{"😀"}, ""},
        {{"css", "--json"},
         "{\"name\":\"CSS\",\"reading\":\"しーえすえす\",\"category\":\"Ｃ\",\"field\":\"name\","
         "\"rank\":1}\n"},
        // The ranks as numbered: the reading equals it (2), begins with it (4),
        // contains it (6); the explanation as a whole item (8), inside a word (9).
        {{"saabaa", "--json"},
         "{\"name\":\"サーバー\",\"reading\":\"さーばー\",\"category\":\"さ\",\"field\":"
         "\"reading\",\"rank\":2}\n"},
        {{"sa", "--json"},
         "{\"name\":\"サーバー\",\"reading\":\"さーばー\",\"category\":\"さ\",\"field\":"
         "\"reading\",\"rank\":4}\n"
         "{\"name\":\"著作権\",\"reading\":\"ちょさくけん\",\"category\":\"た\",\"field\":"
         "\"reading\",\"rank\":6}\n"},
        {{"スタイルシート", "--json", "--field", "explanation"},
         "{\"name\":\"CSS\",\"reading\":\"しーえすえす\",\"category\":\"Ｃ\",\"field\":"
         "\"explanation\",\"rank\":8}\n"},
        {{"ソフト", "--json"},
         "{\"name\":\"ブラウザ\",\"reading\":\"ぶらうざ\",\"category\":\"は\",\"field\":"
         "\"explanation\",\"rank\":9}\n"},
    };
    for (const auto& c : cases) {
        const test::Outcome o = Run(c.args);
        // Finding nothing counts as success too: status 0 and no output. That includes the emoji,
        // which has no Shift_JIS form and so cannot occur in a glossary.
        EXPECT_EQ(o.status, 0) << c.args[0] << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[0];
    }
}

// Arguments that cannot be used end with status 2. A search without a match also puts a note on
// standard error but ends with 0, so a script can tell the two apart. Standard output stays empty
// in both.
TEST_F(Find, RefusesWhatItCannotTake) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"x", "--field", "title"}, 2, "--field に「title」は指定できません"},
        {{"x", "--limit", "0"}, 2, "--limit には 1 以上の整数を指定してください"},
        {{"x", "--limit", "-3"}, 2, "--limit には 1 以上の整数を指定してください"},
        {{""}, 2, "検索する語が空です"},
        {{"\xFF"}, 2, "検索する語が読めません"},
        {{}, 2, "QUERY が指定されていません"},
        {{"😀"}, 0, "一致する用語はありません"},
    };
    for (const auto& c : cases) {
        const test::Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // Calls the runner directly, because Run always puts in the glossary that exists. The
    // arguments are well formed here, so the failure is status 1 and not 2.
    const test::Outcome missing = test::RunCli({"find", (dir_ / "none.qmd").string(), "x"}, dir_);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.qmd"), std::string::npos) << missing.err;
}

} // namespace
} // namespace qm::cli
