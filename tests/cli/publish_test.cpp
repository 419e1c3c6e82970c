// quillmere-cli publish, run as a separate process with its own settings folder.
#include "cli/fileio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;

using test::Outcome;

// Builds small glossaries in a temporary folder, publishes them with the command-line program and
// checks its exit status, both output streams and the pages on disk. The glossary itself carries
// the path of its page, and the user's settings lie in the folder that XDG_CONFIG_HOME names, so a
// test writes both first, then calls Run, then reads the results. Run also fixes the date, which
// makes the date line in a page predictable. The folder is new for each test, so counts of files
// start from zero.
class Publish : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (fs::temp_directory_path() / "quillmere-publish-test.XXXXXX").string();
        // mkdtemp fills in the X's in place, hence the writable string, and dir_ is set once the
        // real name is known.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Left empty here: WriteUserSettings adds the quillmere folder, so a test that does not
        // call it runs without settings.
        fs::create_directories(dir_ / "config");
        fs::create_directories(dir_ / "site");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }
    std::string Read(const std::string& name) const { return ReadWholeFile(Path(name)); }

    // A glossary with one term, published by default to HtmlFile.
    std::string MakeGlossary(const std::string& htmlFile) const {
        // Each call saves to the same g.qmd, so a second call in one test replaces the glossary
        // the first one made. The title and the path go through Sjis before they are stored.
        TTermList g;
        g.Title = Sjis("用語集");
        g.HtmlFile = Sjis(htmlFile);
        auto term = std::make_unique<TTerm>("Apple", "", "", "", "");
        // EXPECT, as gtest's ASSERT can be used only in functions that return void.
        EXPECT_TRUE(g.Add(term));
        std::string path = Path("g.qmd").string();
        SaveGlossaryFile(g, path);
        return path;
    }

    void WriteUserSettings(const std::string& text) const {
        fs::create_directories(dir_ / "config/quillmere");
        ReplaceFile(dir_ / "config/quillmere/quillmere.ini", text);
    }

    Outcome Run(std::vector<std::string> args) const {
        return test::RunCli(std::move(args), dir_,
                            {"XDG_CONFIG_HOME=" + Path("config").string(), "HOME=" + dir_.string(),
                             "LC_ALL=C", "SOURCE_DATE_EPOCH=946771200"}); // 2000-01-02, a Sunday
    }

    // Counts the direct entries of the folder, FIFOs and links included. A default
    // directory_iterator is the end of the range.
    size_t FilesIn(const std::string& name) const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(Path(name)), fs::directory_iterator()));
    }

    fs::path dir_;
};

TEST_F(Publish, ToTheGlossarysHtmlFileWithTheUsersSettings) {
    const std::string qmd = MakeGlossary(Path("site/glossary.html").string());
    // Differs from the 20% that a run without settings gives, so the 33% in the frameset shows
    // that this file was read.
    WriteUserSettings("[Frame Format Config]\r\nHeaderHeight=33\r\n");
    Outcome o = Run({"publish", qmd});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::string site = Path("site").string();
    // One path per line, with the frameset, the page to open, after the three pages it shows.
    EXPECT_EQ(o.out, site + "/glossary_header.html\n" + site + "/glossary_list.html\n" + site +
                         "/glossary_body.html\n" + site + "/glossary.html\n");
    const std::string frameset = Read("site/glossary.html");
    EXPECT_NE(frameset.find("<FRAMESET ROWS=\"33%,*\">\r\n"), std::string::npos) << frameset;
    EXPECT_NE(frameset.find(Sjis("<TITLE>用語集</TITLE>")), std::string::npos);
    EXPECT_NE(Read("site/glossary_header.html").find(Sjis("最終更新日：2000年01月02日(Sun)")),
              std::string::npos);
    // The list links to the body by bare file name, so the site still works when its folder is
    // moved.
    EXPECT_NE(Read("site/glossary_list.html").find("glossary_body.html#A_LABEL0"),
              std::string::npos);
}

TEST_F(Publish, ToAnotherPathWithASettingsFile) {
    const std::string qmd = MakeGlossary(Path("site/glossary.html").string());
    WriteUserSettings("[Html Config]\r\nAtoZ=0\r\n");
    // The two files disagree on AtoZ. The [A-Z] link in the list page proves that --settings won
    // over the user's file.
    ReplaceFile(Path("other.ini"), "[Html Config]\r\nAtoZ=1\r\n");
    fs::create_directories(Path("out"));
    Outcome o = Run({"publish", qmd, "--settings", Path("other.ini").string(), "--to",
                     Path("out/words.htm").string()});
    EXPECT_EQ(o.status, 0) << o.err;
    // Takes the last line. The search starts before the final line feed: in "a\nb\n" it finds
    // index 1, and the text from 2 on is "b\n". With a single line rfind gives npos, and adding 1
    // wraps to 0, the whole text.
    EXPECT_EQ(o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1),
              Path("out/words.htm").string() + "\n");
    // The target given by --to replaces the one in the glossary, so that folder stays empty.
    EXPECT_EQ(FilesIn("site"), 0u);
    EXPECT_EQ(FilesIn("out"), 4u);
    // The other pages take both the stem and the extension of the target, .htm here.
    EXPECT_NE(Read("out/words.htm").find("SRC=\"words_list.htm\""), std::string::npos);
    EXPECT_NE(Read("out/words_list.htm").find(">[A-Z]</A>"), std::string::npos);
}

TEST_F(Publish, DefaultsWhenThereAreNoSettings) {
    const std::string qmd = MakeGlossary(Path("site/g.html").string());
    Outcome o = Run({"publish", qmd});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(Read("site/g.html").find("<FRAMESET ROWS=\"20%,*\">"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("config/quillmere/quillmere.ini")))
        << "publishing writes no settings";
}

// A dictionary-size body page is slow in a browser: written all the same, with a
// warning that points to the modern site.
TEST_F(Publish, WarnsOfALargeBodyPage) {
    TTermList g;
    g.HtmlFile = Sjis(Path("site/big.html").string());
    const std::string explanation(10'000, 'x');
    // The explanations alone come to 1001 × 10,000 = 10,010,000 bytes, just over the limit of 10
    // MB before any markup.
    for (int i = 0; i < 1001; ++i) {
        auto term = std::make_unique<TTerm>("T" + std::to_string(i), "", "", explanation, "");
        ASSERT_TRUE(g.Add(term));
    }
    const std::string qmd = Path("big.qmd").string();
    SaveGlossaryFile(g, qmd);
    Outcome o = Run({"publish", qmd});
    // The size brings a warning on standard error, yet the run counts as a success.
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1),
              Path("site/big.html").string() + "\n");
    const auto bytes = fs::file_size(Path("site/big_body.html"));
    ASSERT_GT(bytes, 10'000'000u);
    char size[16];
    // Millions of bytes, not MiB, with one decimal, taken from the page as written so that the
    // expected text follows any change in markup.
    std::snprintf(size, sizeof size, "%.1f", static_cast<double>(bytes) / 1e6);
    EXPECT_EQ(o.err, std::string("quillmere-cli publish: 警告: 本文のページが ") + size +
                         " MB になりました。10 MB を超えるページは、ブラウザーで開くのに時間が"
                         "かかります（ページは出力しました）。大きな用語集には、分類ごとの軽い"
                         "ページに分かれる HTML5 形式のサイト（publish --format html5）を"
                         "おすすめします。\n");
    EXPECT_NE(Read("site/big.html").find("<FRAMESET"), std::string::npos);
}

TEST_F(Publish, FailuresWriteNothing) {
    // The folder is never made, and the checks after the loop confirm that publishing does not
    // make it either.
    const std::string withFile = MakeGlossary(Path("missing/g.html").string());
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"publish", withFile},
         "quillmere-cli publish: HTML保存先ディレクトリが不正です。（フォルダー " +
             Path("missing").string() + " がありません）\n"},
        {{"publish", withFile, "--to", Path("no/such/x.html").string()},
         "quillmere-cli publish: HTML保存先ディレクトリが不正です。（フォルダー " +
             Path("no/such").string() + " がありません）\n"},
        {{"publish", withFile, "--settings", Path("none.ini").string()},
         "ファイル " + Path("none.ini").string() + " を開けません"},
        {{"publish", Path("none.qmd").string()}, "を開けません"},
        // A frameset path that is no regular file: its pages would go beside it.
        {{"publish", withFile, "--to", "/dev/null"},
         "出力先 /dev/null は通常のファイルではないため、フレームセットのページにできません"},
        {{"publish", withFile, "--to", Path("site/fifo.html").string()},
         "出力先 " + Path("site/fifo.html").string() + " は通常のファイルではないため"},
        {{"publish", withFile, "--to", Path("site/link.html").string()},
         "出力先 " + Path("site/link.html").string() + " は通常のファイルではないため"},
        // ... nor at another page's name, which would keep publishing waiting.
        {{"publish", withFile, "--to", Path("site/p.html").string()},
         "出力先のページ " + Path("site/p_list.html").string() + " は通常のファイルではない"},
        // "-" is standard output, not a file of that name in the current folder.
        {{"publish", withFile, "--to", "-"}, "出力先 - は標準出力で"},
    };
    // Opening a FIFO for writing waits for a reader, so the program has to look at the file type
    // before it opens anything. A run that opened it would hang here.
    ASSERT_EQ(::mkfifo(Path("site/fifo.html").c_str(), 0600), 0);
    // The list page that belongs to site/p.html: the target itself is free, but one of its
    // companions is not.
    ASSERT_EQ(::mkfifo(Path("site/p_list.html").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", Path("site/link.html"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
    EXPECT_FALSE(fs::exists(Path("missing")));
    EXPECT_FALSE(fs::exists(Path("no")));
    // The name a header page would get beside /dev/null.
    EXPECT_FALSE(fs::exists("/dev/null_header"));
    EXPECT_FALSE(fs::exists(Path("-")));
    EXPECT_FALSE(fs::exists(Path("-_header")));
    // A page or a temporary file left behind by any of the runs would raise this count.
    EXPECT_EQ(FilesIn("site"), 3u); // the FIFOs and the link only
    // Cleared so that the last check can expect an empty folder.
    fs::remove(Path("site/fifo.html"));
    fs::remove(Path("site/p_list.html"));
    fs::remove(Path("site/link.html"));

    // Rewrites g.qmd, the file that withFile names too, so it has to come after the loop.
    const std::string noFile = MakeGlossary("");
    Outcome o = Run({"publish", noFile});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("HTML ファイルの出力先が設定されていません"), std::string::npos) << o.err;
    EXPECT_EQ(FilesIn("site"), 0u);
}

TEST_F(Publish, Help) {
    Outcome o = Run({"publish", "--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out.starts_with("使い方: quillmere-cli publish FILE.qmd")) << o.out;
    Outcome all = Run({"--help"});
    // The line feed and the two spaces match an entry in the list of commands, not the word
    // somewhere in the text.
    EXPECT_NE(all.out.find("\n  publish "), std::string::npos) << all.out;
}

} // namespace
} // namespace qm::cli
