// quillmere-cli publish --format html5, run as a separate process.
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;

using test::Outcome;

// Publishes a one-term glossary as an HTML5 site and checks which files appear, in what order they
// are named and which requests are refused. SetUp saves the glossary outside the site folder, with
// a framed target of its own that these runs must leave alone. The refusal tests rest on one rule:
// a run that fails has written nothing, so the folder and the inputs are compared afterwards as
// well as the message. Cases share the folder within a test, and whatever a case adds has to be
// removed before the next.
class PublishHtml5 : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillmere-html5-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directories(dir_ / "site");
        TTermList g;
        // The frames folder does not exist. If the HTML5 format used this path, the run would fail
        // or the folder would appear.
        g.HtmlFile = Sjis((dir_ / "frames/glossary.html").string());
        auto term = std::make_unique<TTerm>("Apple", "", "", "", "");
        EXPECT_TRUE(g.Add(term));
        SaveGlossaryFile(g, qmd());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string qmd() const { return (dir_ / "g.qmd").string(); }

    Outcome Run(std::vector<std::string> args) const {
        // The config folder is not made beforehand, so a test can tell whether the program created
        // it.
        return test::RunCli(std::move(args), dir_,
                            {"XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                             "HOME=" + dir_.string(), "LC_ALL=C", "SOURCE_DATE_EPOCH=946771200"});
    }

    fs::path dir_;
};

TEST_F(PublishHtml5, WritesTheSiteAndNamesItsFiles) {
    Outcome o =
        Run({"publish", qmd(), "--format", "html5", "--to", (dir_ / "site/index.html").string()});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string site = (dir_ / "site").string();
    // The term Apple needs a single category page, a.html. The index comes last, after the pages
    // and scripts it depends on.
    EXPECT_EQ(o.out, site + "/a.html\n" + site + "/quillmere.css\n" + site +
                         "/quillmere-search.js\n" + site + "/favicon.svg\n" + site +
                         "/quillmere-index.js\n" + site + "/all.html\n" + site + "/index.html\n");
    EXPECT_FALSE(fs::exists(dir_ / "frames")) << "the framed site is not touched";
    EXPECT_FALSE(fs::exists(dir_ / "config")) << "the command line remembers no folder";
}

TEST_F(PublishHtml5, RefusesWhatItCannotDo) {
    const struct {
        std::vector<std::string> args;
        // 2 for a command line that is wrong in itself, 1 for a target that cannot be used.
        int status;
        std::string err;
    } cases[] = {
        {{"publish", qmd(), "--format", "ps"},
         2,
         "--format は frames・html5・docx・epub・odt・pdf"},
        {{"publish", qmd(), "--format", "html5"}, 2, "--to で索引のページ"},
        {{"publish", qmd(), "--format=html5", "--to", ""}, 1, "出力先  にファイル名がありません"},
        {{"publish", qmd(), "--format", "html5", "--to", (dir_ / "site").string() + "/"},
         1,
         "にファイル名がありません"},
        {{"publish", qmd(), "--format", "html5", "--to", (dir_ / "site/a.html").string()},
         1,
         "分類のページと同じ名前"},
        {{"publish", qmd(), "--format", "html5", "--to", (dir_ / "none/index.html").string()},
         1,
         "HTML保存先ディレクトリ " + (dir_ / "none").string() + " がありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
    // Checked once for all cases: one stray file from any of them is enough to fail.
    EXPECT_TRUE(fs::is_empty(dir_ / "site"));
}

// No file of the site may be an input, and none may lead out of its folder.
TEST_F(PublishHtml5, NoFileOfTheSiteIsAnInputOrOutsideItsFolder) {
    const fs::path site = dir_ / "site";
    // A second copy inside the site folder. Links to it do not lead out of the folder, so only the
    // rule about inputs can refuse them.
    fs::copy_file(qmd(), site / "g.qmd");
    ReplaceFile(site / "s.ini", "[Html Config]\r\n");
    ReplaceFile(dir_ / "elsewhere.js", "kept");
    // The bytes before any run, to show later that no input was written through a link.
    const std::string glossary = ReadWholeFile(qmd());
    struct Case {
        // Names such as a-2.html and ka-7.html are not pages of this one-term glossary, yet they
        // are refused too: the check covers names a site could use, not just those this run would
        // write.
        std::string name; // the file of the site, made before the run
        std::function<void(const fs::path&)> make;
        std::vector<std::string> extra; // more arguments
        std::string err;
        // The input is then "-", and the program has to recognise the file behind standard input
        // without having been given its path.
        bool fromStandardInput = false;
    } cases[] = {
        {"index.html",
         [&](const fs::path& p) { fs::create_symlink(qmd(), p); },
         {},
         "はシンボリックリンクで、フォルダー " + site.string() + " の外を指しています"},
        {"a.html",
         [&](const fs::path& p) { fs::create_hard_link(qmd(), p); },
         {},
         "は入力の " + qmd() + " と同じファイルです"},
        {"a-2.html",
         [&](const fs::path& p) { fs::create_symlink("g.qmd", p); },
         {"--settings", (site / "s.ini").string()},
         "は入力の " + (site / "g.qmd").string() + " と同じファイルです"},
        {"quillmere.css",
         [&](const fs::path& p) { fs::create_symlink("s.ini", p); },
         {"--settings", (site / "s.ini").string()},
         "は入力の " + (site / "s.ini").string() + " と同じファイルです"},
        {"ka-7.html",
         [&](const fs::path& p) { fs::create_hard_link(site / "g.qmd", p); },
         {},
         "は入力の 標準入力 と同じファイルです",
         true},
        {"quillmere-index.js",
         [&](const fs::path& p) { fs::create_symlink("../elsewhere.js", p); },
         {},
         "の外を指しています"},
        {"quillmere-search.js",
         [&](const fs::path& p) { fs::create_symlink(dir_ / "new.js", p); },
         {},
         "の外を指しています"},
        // A folder stopped the publishing halfway, a FIFO kept it waiting.
        {"quillmere.css",
         [&](const fs::path& p) { fs::create_directory(p); },
         {},
         "は通常のファイルではありません"},
        {"a.html",
         [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         {},
         "は通常のファイルではありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path page = site / c.name;
        c.make(page);
        std::vector<std::string> args{"publish", c.fromStandardInput ? "-" : qmd()};
        // This case's link leads to the copy in the site folder, so that copy has to be the input.
        // With the other glossary the link would not name an input.
        if (c.name == "a-2.html")
            args[1] = (site / "g.qmd").string();
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        for (const char* a : {"--format", "html5", "--to"})
            args.push_back(a);
        args.push_back((site / "index.html").string());
        // Standard input from the glossary in the site's folder itself.
        std::vector<std::string> launcher = {"/usr/bin/timeout", "60"};
        if (c.fromStandardInput)
            launcher = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$QM_STDIN\""};
        const Outcome o =
            test::RunCli(args, dir_,
                         {"XDG_CONFIG_HOME=" + (dir_ / "config").string(), "HOME=" + dir_.string(),
                          "LC_ALL=C", "QM_STDIN=" + (site / "g.qmd").string()},
                         std::nullopt, launcher);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        // The space after the path makes sure that the full file name is matched.
        EXPECT_NE(o.err.find("出力先のページ " + page.string() + " "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(site))
            ++files;
        // The three are g.qmd, s.ini and the entry this case made.
        EXPECT_EQ(files, 3u) << "nothing written but the link";
        EXPECT_EQ(ReadWholeFile(qmd()), glossary);
        EXPECT_EQ(ReadWholeFile(site / "g.qmd"), glossary);
        EXPECT_EQ(ReadWholeFile(site / "s.ini"), "[Html Config]\r\n");
        EXPECT_EQ(ReadWholeFile(dir_ / "elsewhere.js"), "kept");
        // The link to new.js has no target. Writing through it would have created the file outside
        // the site.
        EXPECT_FALSE(fs::exists(dir_ / "new.js"));
        // Removes the link and not what it points to, so the next case finds the inputs in place.
        fs::remove(page);
    }
}

TEST_F(PublishHtml5, HelpDescribesTheFormat) {
    Outcome o = Run({"publish", "--help"});
    EXPECT_EQ(o.status, 0);
    // The file names stand for the naming scheme in the help text: category pages, a numbered
    // further page and the search index.
    for (const char* text : {"--format html5", "agyou.html", "a-2.html", "quillmere-index.js"})
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
}

} // namespace
} // namespace qm::cli
