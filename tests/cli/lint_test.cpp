// quillmere-cli lint as a user runs it, on small glossaries written by the test.
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;

// Runs the lint command as a separate process on glossaries saved into a temporary directory made
// anew for each test, and compares exit status, standard output and standard error. Write turns
// UTF-8 rows into a numbered .qmd file and returns its path, which the test then passes to Run
// together with options. Run puts the command name in front and returns the outcome. The expected
// texts fix the report format: kind, term and message parted by tabs, or one JSON object per line.
class Lint : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string and
        // holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "quillmere-lint-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A glossary of name, reading, explanation and related list, as UTF-8.
    std::string Write(const std::vector<std::array<const char*, 4>>& terms,
                      const char* title = "(無題)") {
        TTermList g;
        g.Title = Sjis(title);
        for (const auto& t : terms) {
            // The third constructor argument stays empty; a row's explanation and related list go
            // in as the fourth and fifth.
            auto term = std::make_unique<TTerm>(Sjis(t[0]), Sjis(t[1]), "", Sjis(t[2]), Sjis(t[3]));
            // EXPECT and not ASSERT, because ASSERT needs a function returning void. A refused
            // term still fails the test.
            EXPECT_TRUE(g.Add(term));
        }
        // Counting up first gives g1.qmd, then g2.qmd, so a second glossary in one test does not
        // overwrite the first.
        std::string file = (dir_ / ("g" + std::to_string(++files_) + ".qmd")).string();
        SaveGlossaryFile(g, file);
        return file;
    }
    test::Outcome Run(std::vector<std::string> args) const {
        args.insert(args.begin(), "lint");
        return test::RunCli(std::move(args), dir_);
    }

    fs::path dir_;
    int files_ = 0;
};

TEST_F(Lint, TellsFindingsByKindAndExitsWithThree) {
    // The half-width ｻｰﾊﾞｰ equals no term but resembles the full-width サーバー, which makes it a near
    // miss. CSS3 resembles nothing here and is dangling.
    const std::string file = Write({{"ブラウザ", "ぶらうざ", "サーバーに頼む", "ｻｰﾊﾞｰ\r\nCSS3\r\n"},
                                    {"サーバー", "さーばー", "<table>表", "ブラウザ\r\n"}},
                                   "用語集<title>");
    const test::Outcome o = Run({file});
    EXPECT_EQ(o.status, 3) << o.err;
    // Lines are grouped by kind: CSS3 stands second in the related list yet is printed first. The
    // finding about the title has an empty term column.
    EXPECT_EQ(
        o.out,
        "dangling\tブラウザ\t「CSS3」という用語はありません\n"
        "near-miss\tブラウザ\t「ｻｰﾊﾞｰ」という用語はありません。「サーバー」のことでしょうか\n"
        "markup\t\tタイトルの <TITLE> が </TITLE> で閉じていません（後ろがすべて表示されなくなり"
        "ます）\n"
        "markup\tサーバー\t説明の <TABLE> が </TABLE> で閉じていません（後ろの用語にまで及び"
        "ます）\n");
    EXPECT_EQ(o.err, "");
}

TEST_F(Lint, KindsAndJson) {
    // Alpha names Beta and Gamma names Alpha, neither being named back, which gives two one-way
    // findings. No list holds Gamma, so it is the orphan. Alpha's explanation mentions both
    // others, but Beta is already related, leaving Gamma as the unlinked mention.
    const std::string file = Write({{"Alpha", "", "Beta and Gamma", "Beta\r\nGhost\r\n"},
                                    {"Beta", "", "", ""},
                                    {"Gamma", "", "", "Alpha\r\n"}});
    // The status follows the kind, not the presence of output: orphan, one-way and
    // unlinked-mention lines come with 0, the dangling one with 3.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--kind", "orphan"}, 0, "orphan\tGamma\tどの用語の関連用語にも挙げられていません\n"},
        {{"--kind", "one-way", "--kind", "unlinked-mention"},
         0,
         "one-way\tAlpha\t「Beta」はこの用語を関連用語に挙げていません\n"
         "one-way\tGamma\t「Alpha」はこの用語を関連用語に挙げていません\n"
         "unlinked-mention\tAlpha\t説明に「Gamma」とありますが、関連用語にありません\n"},
        {{"--kind=dangling", "--json"},
         3,
         "{\"kind\":\"dangling\",\"term\":\"Alpha\",\"name\":\"Ghost\",\"message\":"
         "\"「Ghost」という"
         "用語はありません\"}\n"},
        {{"--kind", "orphan", "--json"},
         0,
         "{\"kind\":\"orphan\",\"term\":\"Gamma\",\"name\":null,\"message\":"
         "\"どの用語の関連用語にも"
         "挙げられていません\"}\n"},
        {{"--kind", "self"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::Outcome o = Run(args);
        EXPECT_EQ(o.status, c.status) << c.args[0] << " " << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[0];
    }
}

TEST_F(Lint, CleanGlossaryExitsWithZero) {
    // The two terms name each other and the title closes its tag, so there is nothing to find.
    // With --json that means no output at all, not an empty array.
    const std::string file =
        Write({{"Alpha", "", "", "Beta\r\n"}, {"Beta", "", "", "Alpha\r\n"}}, "<b>用語集</b>");
    const test::Outcome o = Run({file, "--json"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
}

TEST_F(Lint, RefusesWhatItCannotTake) {
    const std::string file = Write({{"Alpha", "", "", ""}});
    // Status 2 stands for a command line that cannot be understood, 1 for a file that cannot be
    // read. The err text is a fragment to look for, not the whole message.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{file, "--kind", "typo"}, 2, "--kind に「typo」は指定できません"},
        {{file, "--kind"}, 2, "オプション --kind の値がありません"},
        {{}, 2, "FILE.qmd が指定されていません"},
        {{file, "--html"}, 2, "不明なオプション「--html」です"},
        {{(dir_ / "missing.qmd").string()}, 1, "missing.qmd"},
    };
    for (const auto& c : cases) {
        const test::Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

TEST_F(Lint, AReportThatDoesNotArriveIsAFailure) {
    // Ghost is a dangling name, so this run would end with 3 if its report could be written.
    const std::string file = Write({{"Alpha", "", "", "Ghost\r\n"}});
    // Writing to /dev/full fails as on a full disk. The shell sets up the redirections, and the
    // quotes keep paths with spaces whole.
    const std::string command = std::string(QM_CLI_PATH) + " lint '" + file + "' >/dev/full 2>'" +
                                (dir_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code must be unpacked.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1); // not 3: what it found was lost
}

TEST_F(Lint, TheSample) {
    // Its ten related names that no term bears, and nothing else wrong.
    const test::Outcome o = Run({QM_BINARY_DIR "/data/sample.qmd", "--kind", "dangling", "--kind",
                                 "near-miss", "--kind", "one-way", "--kind", "self", "--kind",
                                 "duplicate", "--kind", "markup", "--kind", "orphan"});
    // The dangling names alone account for the 3; the other six kinds asked for add no line.
    // unlinked-mention is not among those asked for.
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(o.out, "dangling\t2バイト文字\t「1バイト文字」という用語はありません\n"
                     "dangling\tBODY要素\t「HEAD要素」という用語はありません\n"
                     "dangling\tCGI\t「Perl」という用語はありません\n"
                     "dangling\tJavaScript\t「Java」という用語はありません\n"
                     "dangling\tXHTML\t「XML」という用語はありません\n"
                     "dangling\t改行\t「段落」という用語はありません\n"
                     "dangling\tコメント\t「ソース」という用語はありません\n"
                     "dangling\t内部リンク\t「外部リンク」という用語はありません\n"
                     "dangling\tブラウザ\t「プラグイン」という用語はありません\n"
                     "dangling\t文字コード\t「Unicode」という用語はありません\n");
}

} // namespace
} // namespace qm::cli
