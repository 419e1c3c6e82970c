// quillmere-cli as a user runs it: a separate process, its streams and its exit status.
#include "cli/fileio.h"
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not <clocale>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;

using test::Outcome;

// Builds the four bytes lowest first, so Int(1000) is E8 03 00 00 whatever the byte order of the
// machine running the test. The cast to unsigned comes first so that the shifts also work on plain
// bit patterns for a negative v.
std::string Int(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}
// The length in front counts bytes, not characters, so a Japanese text has to go through Sjis()
// before it gets here. Text("") is just four zero bytes.
std::string Text(const std::string& s) {
    return Int(static_cast<int32_t>(s.size())) + s;
}
// One term as it lies in the file: five length-prefixed texts, of which the last three are left
// empty. Record("ABC") is 4 + 3 bytes for the name and 4 for each empty text, 23 in all; the
// salvage test relies on such sizes to compute offsets.
std::string Record(const std::string& name, const std::string& reading = "") {
    return Text(name) + Text(reading) + Text("") + Text("") + Text("");
}

// Gives each test a directory of its own, created before the body and removed after it. Tests
// build their input there byte by byte, run the program on it as a child process, then compare
// status, both streams and the files left behind.
class Cli : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string and not
        // a literal.
        std::string pattern = (fs::temp_directory_path() / "quillmere-cli-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Set only once the directory exists: when mkdtemp fails, the ASSERT leaves SetUp first,
        // and the template's name never becomes the directory that TearDown deletes.
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Files handed to the child need this full path, because the child resolves relative names
    // against the test's own current directory and not against dir_ (the --html-file cases below
    // depend on that).
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void Write(const std::string& name, const std::string& bytes) const {
        ReplaceFile(Path(name), bytes);
    }
    std::string Read(const std::string& name) const { return ReadWholeFile(Path(name)); }

    Outcome Run(std::vector<std::string> args, std::vector<std::string> env = {}) const {
        return test::RunCli(std::move(args), dir_, std::move(env));
    }

    fs::path dir_;
};

std::string Header() {
    return "name,reading,spell,explanation,related\r\n";
}

// Status 2 stands for a command line that is wrong in itself, status 1 for a command that was
// understood but failed. The rows with status 2 name files such as a.qmd that are never created,
// so the usage error has to be found without them.
TEST_F(Cli, ExitStatusesForUsageErrorsAndFailures) {
    Write("bad.qmd", Int(1) + Int(1) + Int(0) + Int(1000)); // a title longer than the file
    Write("good.csv", Header() + "CSS,,,,\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{}, 2, "quillmere-cli: コマンドが指定されていません"},
        {{"frobnicate"}, 2, "「frobnicate」というコマンドはありません"},
        {{"--bogus"}, 2, "不明なオプション「--bogus」です"},
        {{"-v"}, 2, "不明なオプション「-v」です"},
        {{"check"},
         2,
         "quillmere-cli check: FILE.qmd が指定されていません\n使い方: quillmere-cli check "
         "FILE.qmd [--json]\n"},
        {{"check", "a.qmd", "b.qmd"}, 2, "余分な引数「b.qmd」があります"},
        {{"resave", "a.qmd"}, 2, "OUT.qmd が指定されていません"},
        {{"import", "a.csv", "b.qmd", "--encoding", "latin1"},
         2,
         "文字コード「latin1」は使えません"},
        {{"import", "a.csv", "b.qmd", "--encoding"}, 2, "オプション --encoding の値がありません"},
        {{"import", "a.csv", "b.qmd", "--relate=yes"}, 2, "オプション --relate は値を取りません"},
        {{"export", "a.qmd", "b.csv", "--relate"}, 2, "不明なオプション「--relate」です"},
        {{"check", Path("missing.qmd")}, 1, "ファイル " + Path("missing.qmd") + " を開けません"},
        {{"check", Path("bad.qmd")}, 1, "用語集ファイル " + Path("bad.qmd") + " は壊れています"},
        {{"check", dir_.string()}, 1, "を開けません"},
        {{"import", Path("missing.csv"), Path("x.qmd")}, 1, "を開けません"},
        {{"import", Path("good.csv"), Path("no/such/dir/x.qmd")}, 1, "を作成できません"},
        {{"export", Path("bad.qmd"), Path("x.csv")}, 1, "は壊れています"},
        // Another program's .qmd: not a glossary, whatever its first bytes would mean as one.
        {{"check", Path("notes.qmd")},
         1,
         "quillmere-cli check: " + Path("notes.qmd") + " は Quillmere の用語集ではありません\n"},
        {{"info", Path("notes.qmd")},
         1,
         Path("notes.qmd") + " は Quillmere の用語集ではありません"},
        {{"lint", Path("notes.qmd")},
         1,
         Path("notes.qmd") + " は Quillmere の用語集ではありません"},
        {{"set", Path("notes.qmd"), "--title", "T"}, 1, "は Quillmere の用語集ではありません"},
    };
    // The table above holds only paths, so writing this file after it is early enough; it has to
    // exist before the loop runs. Read as a little-endian integer, its first four bytes "---\n"
    // would give 170732845.
    Write("notes.qmd", "---\ntitle: \"Notes\"\n---\n\nPlain text.\n");
    for (const auto& c : cases) {
        std::string shown;
        // Puts the command line in the failure message; without it a failing row of the table
        // could not be told from the others.
        for (const auto& a : c.args)
            shown += " " + a;
        SCOPED_TRACE(shown);
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status);
        // Only a part of the message is looked for, since a row may leave out the program's prefix
        // or the system's reason. Standard output has to be empty in every row, so that a pipe
        // never receives an error text as data.
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    // Both names were given as outputs to commands that failed while reading their input, so
    // neither file may have been created, not even empty.
    EXPECT_FALSE(fs::exists(Path("x.qmd")));
    EXPECT_FALSE(fs::exists(Path("x.csv")));
}

TEST_F(Cli, EveryCommandHasHelp) {
    Outcome all = Run({"--help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    EXPECT_TRUE(all.out.starts_with("使い方: quillmere-cli コマンド [引数...]\n")) << all.out;
    for (std::string name :
         {"check", "resave", "import", "export", "publish", "info", "set", "salvage"}) {
        SCOPED_TRACE(name);
        // The line break and two blanks in front make this match an entry in the list of commands,
        // not the same word inside some description.
        EXPECT_NE(all.out.find("\n  " + name + " "), std::string::npos);
        // The second form shows that a help option wins over the rest of the line: some.file does
        // not exist and --bogus is unknown, yet the status is 0 and nothing is reported.
        for (const auto& args : {std::vector<std::string>{name, "--help"},
                                 std::vector<std::string>{name, "some.file", "-h", "--bogus"}}) {
            Outcome o = Run(args);
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.err, "");
            EXPECT_TRUE(o.out.starts_with("使い方: quillmere-cli " + name + " ")) << o.out;
        }
    }
    // After "--" it is a file name.
    Outcome o = Run({"check", "--", "--help"});
    // Status 1 rather than 0 or 2 tells that the word got as far as being opened as a file: it was
    // taken neither for the help option nor for an unknown one.
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ファイル --help を開けません"), std::string::npos) << o.err;
}

TEST_F(Cli, VersionIsTheBuildsVersion) {
    for (const char* option : {"--version", "-V"}) {
        Outcome v = Run({option});
        EXPECT_EQ(v.status, 0);
        // QM_VERSION is a string literal, joined to its neighbours at compile time. Comparing the
        // two streams together demands that the line appears exactly once, without fixing on which
        // of them.
        EXPECT_EQ(v.out + v.err, "quillmere-cli " QM_VERSION "\n");
    }
}

TEST_F(Cli, CheckCountsEveryCategoryAndNamesTheDroppedRecords) {
    // Title "T", other properties empty, then four records; " x" fits no category.
    std::string file = Int(1) + Int(1) + Int(0) + Text("T") + Text("") + "\1" + Text("") +
                       Text("") + Text("") + "\1" + Text("") + Text("") + Int(4) + Record("ABC") +
                       Record(" x") + Record(Sjis("用語"), Sjis("ようご")) + Record("apple");
    // The count of 4 in the file includes the record that will be dropped; the program reports the
    // 3 it kept.
    Write("small.qmd", file);
    Outcome o = Run({"check", Path("small.qmd")});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    // Ａ has 2 because "ABC" and "apple" fall in the same category: case does not matter.
    std::string expected = "用語数: 3\n数: 0\nＡ: 2\n";
    for (const char* letter :
         {"Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ", "Ｉ", "Ｊ", "Ｋ", "Ｌ", "Ｍ", "Ｎ",
          "Ｏ", "Ｐ", "Ｑ", "Ｒ", "Ｓ", "Ｔ", "Ｕ", "Ｖ", "Ｗ", "Ｘ", "Ｙ", "Ｚ"})
        expected += std::string(letter) + ": 0\n";
    // The 1 under や is 用語, placed by its reading ようご and not by its kanji: よ belongs to the や row.
    expected += "あ: 0\nか: 0\nさ: 0\nた: 0\nな: 0\nは: 0\nま: 0\nや: 1\nら: 0\nわ: 0\n"
                "分類できずに除いた用語: 1\n  「 x」\n";
    // The whole output is compared, so the order of the categories is fixed too: numbers, then Ａ
    // to Ｚ, then the ten kana rows. Categories without a term are still printed, with 0.
    EXPECT_EQ(o.out, expected);

    // resave and export go on without the dropped record, and say so.
    for (const auto& args :
         {std::vector<std::string>{"resave", Path("small.qmd"), Path("again.qmd")},
          std::vector<std::string>{"export", Path("small.qmd"), Path("small.csv")}}) {
        Outcome w = Run(args);
        // A dropped record is a warning, not a failure: the output is written and the status stays
        // 0, so a script has to look at standard error to learn of the loss.
        EXPECT_EQ(w.status, 0);
        EXPECT_EQ(w.err, "quillmere-cli " + args[0] +
                             ": 警告: 索引のどの分類にも入らない用語 1 "
                             "件は読み込まれず、出力に含まれません: 「 x」\n");
    }
    // Reads the result with the library rather than with another run, so the check does not depend
    // on what the program prints.
    TTermList again;
    LoadGlossaryFile(again, Path("again.qmd"));
    EXPECT_EQ(again.Count(), 3);
    EXPECT_EQ(again.Title, "T");
}

TEST_F(Cli, ImportNamesEveryBadLineAndWritesNothing) {
    // Not a glossary at all, which does not matter here: the import must stop before it touches
    // the output, and these bytes show whether it did.
    Write("old.qmd", "keep me");
    Write("bad.csv", Header() + "CSS,,,,\r\n漢字,,,,\r\n\"two\nlines\",,,\r\nOK,,,😀,\r\n");
    Outcome o = Run({"import", Path("bad.csv"), Path("old.qmd")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    const std::string at = "quillmere-cli import: " + Path("bad.csv") + ":";
    EXPECT_EQ(
        o.err,
        at + "3: 表の 3 行目: 用語「漢字」は読みが空のため、索引のどの分類にも入りません\n" + at +
            "4: 表の 4 行目: 欄の数が 4 です（5 つ必要です）\n" + at +
            // The record of two lines is one row.
            "6: 表の 5 行目: explanation 欄: 「😀」(U+1F600) は Shift_JIS (CP932) "
            "で表せない文字です（説明とスペルの欄のこうした文字は、--char-refs を付けると"
            "文字参照（&#333; の形）として入れられます。用語名・読み・関連の欄では使えません）\n"
            "quillmere-cli import: 誤りが 3 件あるため、" +
            Path("old.qmd") + " は書き込みませんでした\n");
    EXPECT_EQ(Read("old.qmd"), "keep me");

    // With --char-refs a character outside CP932 becomes its decimal code: ō is U+014D, so &#333;,
    // and 😀 is U+1F600, so &#128512;.
    Write("refs.csv", Header() + "OK,,Tōkyō,😀,\r\n");
    o = Run({"import", Path("refs.csv"), Path("refs.qmd"), "--char-refs"});
    EXPECT_EQ(o.status, 0) << o.err;
    TTermList refs;
    LoadGlossaryFile(refs, Path("refs.qmd"));
    // Has to be an ASSERT: the lines below dereference the result, and would crash the whole test
    // program if the term were not found.
    ASSERT_NE(refs.FindByName("OK"), nullptr);
    EXPECT_EQ(refs.FindByName("OK")->Spell, "T&#333;ky&#333;");
    EXPECT_EQ(refs.FindByName("OK")->Explanation, "&#128512;");
    // Standard output is named as such, as everywhere else.
    o = Run({"import", Path("bad.csv"), "-"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("誤りが 3 件あるため、標準出力 は書き込みませんでした\n"),
              std::string::npos)
        << o.err;
}

TEST_F(Cli, ImportRelateAndExportTravelBothWays) {
    // Already in the form export writes, so it comes back unchanged.
    const std::string csv = Header() +
                            "CSS,しーえすえす,Cascading Style "
                            "Sheets,\"見た目を決める。\n二行目\",\"HTML\n未登録\"\r\n"
                            "HTML,えいちてぃーえむえる,,\"<B>太字</B>と \"\"引用\"\"\",\r\n";
    Write("in.csv", csv);
    for (const char* encoding : {"utf-8", "cp932"}) {
        SCOPED_TRACE(encoding);
        // The expected text is converted as well, so the export is compared byte for byte in the
        // encoding it was asked for, line ends and quoting included.
        const std::string input = std::string(encoding) == "cp932" ? Sjis(csv) : csv;
        Write("in.csv", input);
        Outcome plain = Run({"import", Path("in.csv"), Path("plain.qmd"), "--encoding", encoding});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.out + plain.err, "");
        // The import takes the encoding as a separate word and the export joined with "=", so both
        // ways of giving a value are exercised.
        Outcome back = Run(
            {"export", Path("plain.qmd"), Path("back.csv"), "--encoding=" + std::string(encoding)});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(Read("back.csv"), input);
    }

    // in.csv still holds what the last turn of the loop wrote, the CP932 bytes, which is why this
    // run has to name that encoding. Reordering the list of encodings would break it.
    Outcome related =
        Run({"import", "--relate", Path("in.csv"), Path("related.qmd"), "--encoding", "cp932"});
    ASSERT_EQ(related.status, 0) << related.err;
    TTermList g;
    LoadGlossaryFile(g, Path("related.qmd"));
    // The CSV gives HTML no related terms. CSS names HTML, so --relate adds the link back. 未登録 is
    // not a term of the glossary: it stays in the list of CSS but gets no link of its own.
    EXPECT_EQ(g.FindByName("HTML")->Related, "CSS\r\n");
    EXPECT_EQ(g.FindByName("CSS")->Related, Sjis("HTML\r\n未登録\r\n"));
    // No --title was given, so the new glossary has the default title rather than an empty one.
    EXPECT_EQ(g.Title, TTermList::DefaultTitle());
}

TEST_F(Cli, ManyDroppedRecordsAreCountedAndTheFirstNamed) {
    std::string records;
    for (int i = 0; i < 25; ++i)
        records += Record(" x" + std::to_string(i));
    // The declared count is 26: the 25 records that will be dropped and "A", the one that stays.
    Write("many.qmd", Int(1) + Int(1) + Int(0) + Text("") + Text("") + "\1" + Text("") + Text("") +
                          Text("") + "\1" + Text("") + Text("") + Int(26) + Record("A") + records);
    std::string names, lines;
    // Both commands name the first ten and count the rest, 25 - 10 = 15. The warning joins the
    // names on one line with "、", while check gives each a line of its own, hence the two strings.
    for (int i = 0; i < 10; ++i) {
        names += std::string(i ? "、" : "") + "「 x" + std::to_string(i) + "」";
        lines += "  「 x" + std::to_string(i) + "」\n";
    }
    Outcome check = Run({"check", Path("many.qmd")});
    // Only the end is compared, because the counts of all the categories come first.
    EXPECT_TRUE(check.out.ends_with("分類できずに除いた用語: 25\n" + lines + "  …ほか 15 件\n"))
        << check.out;
    Outcome resave = Run({"resave", Path("many.qmd"), Path("few.qmd")});
    EXPECT_EQ(resave.err, "quillmere-cli resave: 警告: 索引のどの分類にも入らない用語 25 "
                          "件は読み込まれず、出力に含まれません: " +
                              names + " …ほか 15 件\n");
}

TEST_F(Cli, TakesTheWholeLocaleFromTheEnvironmentAndNothingElseChanges) {
    // Asks the C library whether the locale is installed, and frees it at once, as only the answer
    // matters. Without it the child could not show Japanese system messages, and the test would
    // fail for a reason that lies in the machine.
    if (locale_t ja = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr))
        freelocale(ja);
    else
        GTEST_SKIP() << "no ja_JP.UTF-8 locale";
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the locale of whoever runs
    // the tests cannot leak in.
    const std::vector<std::string> japanese{"LC_ALL=ja_JP.UTF-8", "HOME=" + dir_.string()};
    const std::vector<std::string> plain{"LC_ALL=C", "HOME=" + dir_.string()};
    Outcome missing = Run({"check", Path("missing.qmd")}, japanese);
    // The text in parentheses is the system's own error message, which comes out in Japanese only
    // if the program took its locale from the environment.
    EXPECT_EQ(missing.err, "quillmere-cli check: ファイル " + Path("missing.qmd") +
                               " を開けません（そのようなファイルやディレクトリはありません）\n");

    // Numbers in messages, the CSV reader and the files written are the same in any locale.
    std::string csv = Header();
    // The quoted "1,5" is one field, so a row has four. 1500 rows bring the count of errors to
    // four digits, where a locale that groups digits would print it differently.
    for (int i = 0; i < 1500; ++i)
        csv += "T" + std::to_string(i) + ",,\"1,5\",\r\n"; // four fields: 1,500 errors
    Write("many.csv", csv);
    Write("good.csv", Header() + "A,,,\"0.5, 1,000\",\r\n");
    // The order matters: the second run creates g.qmd, which the third and fourth read. The first
    // fails on purpose, to compare the error messages.
    for (const auto& args : {std::vector<std::string>{"import", Path("many.csv"), Path("x.qmd")},
                             std::vector<std::string>{"import", Path("good.csv"), Path("g.qmd")},
                             std::vector<std::string>{"check", Path("g.qmd")},
                             std::vector<std::string>{"export", Path("g.qmd"), "-"}}) {
        SCOPED_TRACE(args[0]);
        const std::string written = args[0] == "import" ? args[2] : "";
        Outcome c = Run(args, plain);
        // Must be read before the next run, which writes to the same file. It stays empty when the
        // command writes no file or failed, as the import of many.csv does, and the comparison
        // below is then left out.
        const std::string inC = written.empty() || c.status ? "" : ReadWholeFile(written);
        Outcome ja = Run(args, japanese);
        EXPECT_EQ(ja.status, c.status);
        EXPECT_EQ(ja.out, c.out);
        EXPECT_EQ(ja.err, c.err);
        if (!inC.empty()) {
            EXPECT_EQ(ReadWholeFile(written), inC);
        }
    }
}

TEST_F(Cli, RunningOutOfMemoryIsReportedAsSuch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // GTEST_SKIP returns from the test, so nothing after the #endif runs in such a build.
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // The #if around this is nested because a compiler without __has_feature could not parse it as
    // part of the condition above.
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
#endif
    // The limit leaves room for the libraries' mappings (libxml2 brings ICU's 30 MB of data),
    // and the field is too large for what is left.
    Write("big.csv", Header() + "A,,," + std::string(32 << 20, 'x') + ",\r\n");
    // The limit is 64 MiB of address space and the field alone 32 MiB. prlimit sets the limit and
    // then starts the program in its place; its "--" keeps it from taking the program's options
    // for its own. The nullopt stands where other tests pass the text for standard input.
    Outcome o = test::RunCli({"import", Path("big.csv"), Path("big.qmd")}, dir_, {}, std::nullopt,
                             {"/usr/bin/prlimit", "--as=" + std::to_string(64 << 20), "--"});
    EXPECT_EQ(o.status, 1);
    // The exact text and status 1 show that the failed allocation was caught and reported: a child
    // ended by a signal or an uncaught exception would print something else or nothing.
    EXPECT_EQ(o.err, "quillmere-cli import: メモリが足りません\n");
    EXPECT_FALSE(fs::exists(Path("big.qmd")));
}

TEST_F(Cli, ResaveWritesWhatTheGlossaryWouldSave) {
    TTermList g;
    g.Title = Sjis("題");
    auto term = std::make_unique<TTerm>("B", "", "", "", "");
    g.Add(term);
    term = std::make_unique<TTerm>("A", "", "", "", "");
    g.Add(term);
    StringSink sink;
    BinaryWriter writer(sink);
    // The library's own output, kept in memory, is the reference for the bytes resave has to
    // produce.
    g.SaveToStream(writer);
    // Version words 2, 5, 7 and the records out of order: both are put right.
    std::string file = Int(2) + Int(5) + Int(7) + sink.bytes.substr(12);
    // B was added first, yet the saved file is expected to hold A before B: the glossary puts its
    // terms in order itself.
    const std::string records = Record("A") + Record("B");
    // Stops the test here if the records are not found; the replace below would otherwise throw
    // std::out_of_range on npos.
    ASSERT_NE(file.find(records), std::string::npos);
    file.replace(file.find(records), records.size(), Record("B") + Record("A"));
    Write("in.qmd", file);
    // Input and output are the same file, so resave must have read all of it before it starts to
    // write.
    Outcome o = Run({"resave", Path("in.qmd"), Path("in.qmd")});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(Read("in.qmd"), sink.bytes);
}

// A glossary of three terms with properties, as the program saves it.
std::string ThreeTerms() {
    TTermList g;
    g.Title = Sjis("救う用語集");
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        // The fourth argument is the explanation. It gives each record a text of known length,
        // which the salvage test adds to Record(name).size() when it works out offsets.
        auto term = std::make_unique<TTerm>(name, "", "", std::string("about ") + name, "");
        g.Add(term);
    }
    StringSink sink;
    BinaryWriter writer(sink);
    g.SaveToStream(writer);
    return sink.bytes;
}

TEST_F(Cli, SalvageKeepsTheWholeRecordsAndTellsWhatItSkipped) {
    const std::string file = ThreeTerms();
    // The offset where the last record starts. Record("Gamma") is 25 bytes with its texts empty
    // and "about Gamma" adds 11, so the record takes the last 36 bytes of the file.
    const size_t gamma = file.size() - Record("Gamma").size() - std::string("about Gamma").size();
    // Takes away the four-byte length of the last field and the final letter of "about Gamma". 31
    // of the 36 bytes remain, which salvage must report as one skipped range.
    const size_t cut = file.size() - 5;
    Write("cut.qmd", file.substr(0, cut));
    Outcome refused = Run({"check", Path("cut.qmd")});
    EXPECT_EQ(refused.status, 1);

    Outcome o = Run({"salvage", Path("cut.qmd"), Path("saved.qmd")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    const std::string at = "quillmere-cli salvage: ";
    const std::string skipped = std::to_string(cut - gamma);
    // The range is given by its first and last byte, counted from 0 and both included, hence cut -
    // 1. The status is 0 although a term was lost: salvage succeeds when it could save something,
    // and tells the rest on standard error.
    EXPECT_EQ(o.err, at + Path("cut.qmd") + " は壊れています\n" + at + "宣言された用語数: 3\n" +
                         at + "取り出した用語: 2\n" + at + "読み飛ばした範囲: 1 か所、計 " +
                         skipped + " バイト\n  " + std::to_string(gamma) + " バイト目から " +
                         skipped + " バイト（" + std::to_string(gamma) + "–" +
                         std::to_string(cut - 1) + "）\n" + at + Path("saved.qmd") +
                         " に 2 件の用語を保存しました\n");
    TTermList saved;
    LoadGlossaryFile(saved, Path("saved.qmd"));
    EXPECT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.Title, Sjis("救う用語集"));
    // The damaged input stays as it was, so another attempt remains possible.
    EXPECT_EQ(Read("cut.qmd"), file.substr(0, cut));

    // A lowered count: refused by every other command, all three terms here.
    size_t records = 0;
    // Adds up the three records, 36 + 34 + 36 = 106 bytes, to find the count, which is the four
    // bytes right before them.
    for (std::string name : {"Alpha", "Beta", "Gamma"})
        records += Record(name).size() + std::string("about ").size() + name.size();
    std::string lowered = file;
    lowered.replace(file.size() - records - 4, 4, Int(1));
    Write("lowered.qmd", lowered);
    Outcome check = Run({"check", Path("lowered.qmd")});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find("用語数 (1) の用語の後に、まだ"), std::string::npos) << check.err;
    Outcome more = Run({"salvage", Path("lowered.qmd"), Path("more.qmd")});
    ASSERT_EQ(more.status, 0) << more.err;
    // The file now declares 1 term, so Beta and Gamma count as found beyond the declared number.
    EXPECT_NE(more.err.find("取り出した用語: 3（宣言された数より後ろにあった 2 件を含む）"),
              std::string::npos)
        << more.err;
    // With the count put back to 3, the result equals the file before it was altered, byte for
    // byte.
    EXPECT_EQ(Read("more.qmd"), file);
}

TEST_F(Cli, SalvageNeverWritesOverItsInput) {
    const std::string file = ThreeTerms();
    Write("g.qmd", file);
    // Two other names for the same file. Comparing paths as text would let them through, so the
    // program has to compare the files themselves; in the third pair below neither side is even
    // called g.qmd.
    fs::create_symlink(Path("g.qmd"), Path("link.qmd"));
    fs::create_hard_link(Path("g.qmd"), Path("hard.qmd"));
    for (const auto& [in, out] : {std::pair{"g.qmd", "g.qmd"}, std::pair{"g.qmd", "link.qmd"},
                                  std::pair{"link.qmd", "hard.qmd"}}) {
        SCOPED_TRACE(std::string(in) + " -> " + out);
        Outcome o = Run({"salvage", Path(in), Path(out)});
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(
            o.err.find("出力先 " + Path(out) + " は入力の " + Path(in) + " と同じファイルです"),
            std::string::npos)
            << o.err;
        // Checked after each pair, since the refusal must come before the output is opened:
        // opening it for writing could already have emptied the input.
        EXPECT_EQ(Read("g.qmd"), file);
    }
    // Nothing to take: nothing written.
    Write("junk.qmd", "abc");
    // Three bytes are too few even for the first of the version words, so there is neither a term
    // nor a property to take.
    Outcome junk = Run({"salvage", Path("junk.qmd"), Path("none.qmd")});
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.err.find("読み出せる用語も用語集のプロパティもありません"), std::string::npos)
        << junk.err;
    EXPECT_FALSE(fs::exists(Path("none.qmd")));
}

// The nine properties in the file's order, as bytes; a bool is its one byte.
struct Properties {
    // The two switches are strings as well, so that a test can put in a byte other than 0 and 1.
    std::string title, htmlFile, showEditor, editor, email, summary, returnLink, returnLabel,
        returnUrl;

    // The count is given by the caller and not derived from records; the two have to agree for a
    // sound file. Note the order of the defaults: version is the third word written, minor the
    // second.
    std::string File(const std::string& records, int32_t count, int32_t version = 0,
                     int32_t minor = 1) const {
        return Int(1) + Int(minor) + Int(version) + Text(title) + Text(htmlFile) + showEditor +
               Text(editor) + Text(email) + Text(summary) + returnLink + Text(returnLabel) +
               Text(returnUrl) + Int(count) + records;
    }
};

// Texts no UTF-8 editor could type back: an undecodable byte, a NEC duplicate,
// a lone CR in the summary.
const Properties kOdd{"T\x80",
                      "",
                      "\1",
                      Sjis("編集") + "\x87\x90",
                      "a@example.com",
                      "one\rtwo\r\nthree",
                      std::string(1, '\0'),
                      Sjis("戻る"),
                      "https://quillmere.example/"};

TEST_F(Cli, SetChangesOnlyTheGivenPropertiesAndKeepsEveryOtherByte) {
    using P = Properties;
    const std::string records = Record("ABC") + Record(Sjis("用語"), Sjis("ようご"));
    // A relative --html-file is stored as a full path starting at the child's current directory,
    // which it inherits from the test.
    const std::string here = fs::current_path().string();
    // Each row pairs options with the fields they should change and the bytes expected there. For
    // --summary that means CR LF for each kind of line break: "a\nb\r\nc\rd" is stored as
    // "a\r\nb\r\nc\r\nd".
    struct Case {
        std::vector<std::string> options;
        std::vector<std::pair<std::string P::*, std::string>> changed;
    } cases[] = {
        {{"--title", "新しい題"}, {{&P::title, Sjis("新しい題")}}},
        {{"--summary", "a\nb\r\nc\rd"}, {{&P::summary, "a\r\nb\r\nc\r\nd"}}},
        {{"--show-editor", "no", "--return-link=yes"},
         {{&P::showEditor, std::string(1, '\0')}, {&P::returnLink, "\1"}}},
        {{"--html-file", "site/index.html", "--editor", ""},
         {{&P::htmlFile, here + "/site/index.html"}, {&P::editor, ""}}},
        {{"--email", "b@example.com", "--return-label", "←", "--return-url", "../"},
         {{&P::email, "b@example.com"}, {&P::returnLabel, Sjis("←")}, {&P::returnUrl, "../"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front());
        // Written anew for each row, so that the changes of one do not carry over to the next.
        Write("g.qmd", kOdd.File(records, 2));
        std::vector<std::string> args{"set", Path("g.qmd")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out + o.err, "");
        // Starts from the odd values and replaces only the listed fields, so a property that was
        // decoded and encoded again on the way would show up as a difference.
        Properties expected = kOdd;
        for (const auto& [field, bytes] : c.changed)
            expected.*field = bytes;
        EXPECT_EQ(Read("g.qmd"), expected.File(records, 2));
    }

    // Version words, a switch's byte that is neither 0 nor 1, records out of
    // their order: all copied, from a file and from standard input alike.
    Properties odd = kOdd;
    odd.showEditor = "\2";
    const std::string unordered = Record(Sjis("用語"), Sjis("ようご")) + Record("ABC");
    // The three words in front are 1, 0, 2 here. Unlike resave, which puts version words and order
    // right, set has to leave both alone.
    const std::string before = odd.File(unordered, 2, 2, 0);
    // The byte 2 counts as true. "yes" therefore changes nothing and the 2 stays, while "no" is a
    // real change and writes 0.
    struct Kept {
        std::vector<std::string> options;
        std::string P::*field;
        std::string bytes;
    } kept[] = {
        {{"--title", "新"}, &P::title, Sjis("新")},
        {{"--show-editor", "yes"}, &P::showEditor, "\2"}, // true already: the byte stays
        {{"--show-editor", "no"}, &P::showEditor, std::string(1, '\0')},
        {{"--return-link", "yes"}, &P::returnLink, "\1"},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.options.front() + " " + c.options.back());
        Properties expected = odd;
        expected.*c.field = c.bytes;
        Write("g.qmd", before);
        std::vector<std::string> args{"set", Path("g.qmd")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(Read("g.qmd"), expected.File(unordered, 2, 2, 0));
        // Puts the original back, so that the last check of the loop can show that the run with
        // "-" left the file alone.
        Write("g.qmd", before);
        // With "-" as the file, set reads the glossary from standard input and writes the result
        // to standard output.
        args[1] = "-";
        o = test::RunCli(args, dir_, {}, before);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, expected.File(unordered, 2, 2, 0));
        EXPECT_EQ(Read("g.qmd"), before);
    }

    Write("g.qmd", kOdd.File(records, 2));
    Outcome info = Run({"info", Path("g.qmd")});
    EXPECT_EQ(info.status, 0) << info.err;
    // Bytes that have no character of their own to go back to are shown as private-use characters,
    // U+F0000 plus the bytes' value: 80 becomes U+F0080, and 87 90 becomes U+F8790. In the summary
    // each kind of line break starts a new line indented by two blanks, so a continuation cannot
    // be taken for a property.
    EXPECT_EQ(info.out, "title: T\U000F0080\n"
                        "html-file:\n"
                        "show-editor: yes\n"
                        "editor: 編集\U000F8790\n"
                        "email: a@example.com\n"
                        "summary: one\n  two\n  three\n"
                        "return-link: no\n"
                        "return-label: 戻る\n"
                        "return-url: https://quillmere.example/\n");
}

TEST_F(Cli, SetRefusesWhatItCannotStoreAndWritesNothing) {
    const std::string records = Record("ABC");
    // Version words 1, 1, 7: any save would write 1, 1, 0.
    const std::string file = kOdd.File(records, 1, 7);
    // The blank in " x" fits no category. resave only warns about such a record, but set refuses
    // the file.
    const std::string withDropped = kOdd.File(records + Record(" x"), 2, 7);
    // In the second row --editor is fine and --summary is not: one bad value must keep the good
    // one from being written too. The last row gives the title as the UTF-8 bytes of U+F0080, the
    // way info shows the byte 80, so it equals the stored title.
    struct Case {
        std::string content;
        std::vector<std::string> options;
        int status;
        std::string err;
    } cases[] = {
        {file,
         {"--title", "😀"},
         1,
         "set: --title: 「😀」(U+1F600) は Shift_JIS (CP932) で表せない文字です\n"},
        {file, {"--editor", "ok", "--summary", "é"}, 1, "set: --summary: 「é」(U+00E9)"},
        {file,
         {"--show-editor", "maybe"},
         2,
         "オプション --show-editor の値は yes か no です（「maybe」は使えません）"},
        {file, {}, 2, "変更するプロパティが指定されていません"},
        {file, {"--tilte", "x"}, 2, "不明なオプション「--tilte」です"},
        {withDropped, {"--title", "x"}, 1, "どの分類にも入らない用語が 1 件あり"},
        {file, {"--title", "T\xF3\xB0\x82\x80", "--return-link", "no"}, 0, ""}, // the same values
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        Write("g.qmd", c.content);
        std::vector<std::string> args{"set", Path("g.qmd")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome o = Run(args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        // Holds for the successful row as well: the third version word is still 7, so with nothing
        // to change the file was not saved at all.
        EXPECT_EQ(Read("g.qmd"), c.content);
    }
}

TEST_F(Cli, ImportGivesTheNewGlossaryThePropertiesAsSetDoes) {
    Write("in.csv", Header() + "CSS,,,,\r\n");
    Outcome o =
        Run({"import", Path("in.csv"), Path("out.qmd"), "--title", "用語集", "--show-editor", "no",
             "--summary", "一\n二", "--html-file", "site/x.html", "--return-url=../"});
    ASSERT_EQ(o.status, 0) << o.err;
    TTermList g;
    LoadGlossaryFile(g, Path("out.qmd"));
    EXPECT_EQ(g.Count(), 1);
    EXPECT_EQ(g.Title, Sjis("用語集"));
    EXPECT_FALSE(g.ShowEditor);
    EXPECT_EQ(g.Summary, Sjis("一\r\n二"));
    // The relative path was completed with the current directory, as set does it.
    EXPECT_EQ(g.HtmlFile, (fs::current_path() / "site/x.html").string());
    EXPECT_EQ(g.ReturnURL, "../");
    EXPECT_TRUE(g.ReturnLink); // untouched: the default
    EXPECT_EQ(g.Editor, "");

    // missing.csv is never created. That its row reports --editor and not the file shows that
    // property values are checked before the CSV is opened.
    struct Case {
        std::vector<std::string> options;
        std::string csv; // the CSV file named, which need not exist
        int status;
        std::string err;
    } cases[] = {
        {{"--title", "😀"},
         "in.csv",
         1,
         "import: --title: 「😀」(U+1F600) は Shift_JIS (CP932) で表せない文字です\n"},
        {{"--editor", "é"}, "missing.csv", 1, "import: --editor: 「é」(U+00E9)"}, // before the CSV
        {{"--return-link", "maybe"}, "in.csv", 2, "の値は yes か no です"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args{"import", Path(c.csv), Path("refused.qmd")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome refused = Run(args);
        EXPECT_EQ(refused.status, c.status);
        EXPECT_NE(refused.err.find(c.err), std::string::npos) << refused.err;
        EXPECT_FALSE(fs::exists(Path("refused.qmd")));
    }
}

TEST_F(Cli, CheckJsonIsOneObjectWithEveryCountAndProperty) {
    Properties p = kOdd;
    // One of each kind JSON must escape: quotes, a tab with a short form, a control character
    // without one, and a backslash.
    p.title = "say \"hi\"\t\x01\\";
    // Three records are declared and " x" is dropped, so "terms" must say 2 while "dropped" names
    // the third.
    Write("g.qmd", p.File(Record("ABC") + Record(" x") + Record(Sjis("用語"), Sjis("ようご")), 3));
    Outcome o = Run({"check", Path("g.qmd"), "--json"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    std::string categories = "\"数\":0,\"Ａ\":1";
    for (const char* letter :
         {"Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ", "Ｉ", "Ｊ", "Ｋ", "Ｌ", "Ｍ", "Ｎ",
          "Ｏ", "Ｐ", "Ｑ", "Ｒ", "Ｓ", "Ｔ", "Ｕ", "Ｖ", "Ｗ", "Ｘ", "Ｙ", "Ｚ"})
        categories += ",\"" + std::string(letter) + "\":0";
    categories += ",\"あ\":0,\"か\":0,\"さ\":0,\"た\":0,\"な\":0,\"は\":0,\"ま\":0,\"や\":1,"
                  "\"ら\":0,\"わ\":0";
    // U+F8790 lies beyond the 16-bit range and is written as two surrogates: less 10000 it is
    // E8790, whose upper ten bits give dba1 and lower ten df90. The line breaks of the summary
    // stay as stored, \r and \r\n apart, where info shows them alike.
    EXPECT_EQ(o.out, "{\"terms\":2,\"categories\":{" + categories +
                         "},\"dropped\":[\" x\"],\"properties\":{"
                         "\"title\":\"say \\\"hi\\\"\\t\\u0001\\\\\",\"html-file\":\"\","
                         "\"show-editor\":true,\"editor\":\"編集\\udba1\\udf90\","
                         "\"email\":\"a@example.com\",\"summary\":\"one\\rtwo\\r\\nthree\","
                         "\"return-link\":false,\"return-label\":\"戻る\","
                         "\"return-url\":\"https://quillmere.example/\"}}\n");
}

} // namespace
} // namespace qm::cli
