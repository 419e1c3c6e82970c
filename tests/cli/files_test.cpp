// What the commands do to the files around them: they write their outputs and
// harm nothing else, take "-" for the standard streams, and keep what a
// replaced file was.
#include "cli/fileio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;

using test::Outcome;

const std::string kHeader = "name,reading,spell,explanation,related\r\n";

// Gives each test a new folder with the same two terms as a glossary (g.qmd) and as a CSV (c.csv).
// glossary_ and csv_ keep the bytes of the two, so that a test can tell whether a command changed
// its input and can compare output with them.
class CliFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillmere-files-test.XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer,
        // and pattern holds the folder's name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        TTermList g;
        g.HtmlFile = Sjis(Path("site.html"));
        for (const char* name : {"CSS", "HTML"}) {
            auto term = std::make_unique<TTerm>(name, "", "", "", "");
            g.Add(term);
        }
        SaveGlossaryFile(g, Path("g.qmd"));
        // Read back from the disk, so the reference is what SaveGlossaryFile wrote. The tests
        // expect resave and salvage to give exactly these bytes.
        glossary_ = Read("g.qmd");
        csv_ = kHeader + "CSS,,,,\r\nHTML,,,,\r\n";
        Write("c.csv", csv_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        ReplaceFile(Path(name), bytes);
    }
    std::string Read(const std::string& name) const { return ReadWholeFile(Path(name)); }
    // The names directly in the folder, sorted because a directory iterator promises no order. Two
    // results can then be compared with ==, and a stray temporary file shows up as a difference.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (!entry.path().filename().string().starts_with(".std")) // the runner's
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Outcome Run(std::vector<std::string> args, const std::optional<std::string>& input = {}) const {
        return test::RunCli(std::move(args), dir_, {}, input);
    }

    fs::path dir_;
    std::string glossary_;
    std::string csv_;
};

// Makes an output the same file as an input in several ways: by the same path, through symbolic
// and hard links, through a redirected stream, and through a name that publish derives. A refusal
// must exit with 1, name both sides as the user gave them, and leave the folder as it was.
TEST_F(CliFiles, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    // A relative link target is resolved from the link's own folder, so this points at the g.qmd
    // beside it.
    fs::create_symlink("g.qmd", Path("link.qmd"));
    // A hard link cannot be found out by resolving paths, as both names are equally real. It takes
    // a comparison of the files themselves, by device and inode.
    fs::create_hard_link(Path("g.qmd"), Path("hard.qmd"));
    fs::create_symlink("c.csv", Path("link.csv"));
    // Two links deep: chain.csv leads to link.csv, and that to c.csv.
    fs::create_symlink(Path("link.csv"), Path("chain.csv"));
    struct Case {
        std::vector<std::string> args;
        std::string output, input; // as the message names them
        std::optional<std::string> stdinBytes = std::nullopt;
    } cases[] = {
        {{"export", Path("g.qmd"), Path("g.qmd")}, Path("g.qmd"), Path("g.qmd")},
        {{"export", Path("g.qmd"), Path("link.qmd")}, Path("link.qmd"), Path("g.qmd")},
        {{"export", Path("link.qmd"), Path("hard.qmd")}, Path("hard.qmd"), Path("link.qmd")},
        {{"import", Path("c.csv"), Path("c.csv")}, Path("c.csv"), Path("c.csv")},
        {{"import", Path("chain.csv"), Path("c.csv")}, Path("c.csv"), Path("chain.csv")},
        {{"import", "-", Path(".stdin")}, Path(".stdin"), "標準入力", "whatever"},
        {{"export", Path(".stdout"), "-"}, "標準出力", Path(".stdout")}, // the runner's output
        {{"resave", Path(".stdout"), "-"}, "標準出力", Path(".stdout")}, // written to, not replaced
        {{"publish", Path("g.qmd"), "--to", Path("g.qmd")}, Path("g.qmd"), Path("g.qmd")},
        {{"publish", Path("g.qmd"), "--to", Path("g.html")}, Path("g_header.html"), Path("g.qmd")},
        {{"publish", Path("g.qmd"), "--settings", Path("s_list.ini"), "--to", Path("s.ini")},
         Path("s_list.ini"),
         Path("s_list.ini")},
    };
    // Publishing to g.html also writes g_header.html. With that name linked to g.qmd, a derived
    // output hits the input although the path given to --to does not. The case with s.ini does the
    // same with s_list.ini, which is the settings file there.
    fs::create_symlink("g.qmd", Path("g_header.html"));
    Write("s_list.ini", "[Html Config]\r\n");
    // Taken once the links and the settings file exist, so that whatever differs later was made or
    // removed by a command.
    const auto before = Entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        Outcome o = Run(c.args, c.stdinBytes);
        EXPECT_EQ(o.status, 1);
        // Matters most where standard output is itself the input file: a byte written there would
        // already have changed it.
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("出力先 " + c.output + " は入力の " + c.input + " と同じファイルです"),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(Read("g.qmd"), glossary_);
        EXPECT_EQ(Read("c.csv"), csv_);
        EXPECT_EQ(Read("s_list.ini"), "[Html Config]\r\n");
    }
    // resave reads all of its input first, so it may write over it, through a link too.
    for (const char* out : {"g.qmd", "link.qmd"}) {
        Outcome o = Run({"resave", Path("g.qmd"), Path(out)});
        EXPECT_EQ(o.status, 0) << o.err;
        // A rename onto the link's own path would leave a regular file in its place. The link has
        // to survive, with its target rewritten.
        EXPECT_TRUE(fs::is_symlink(Path("link.qmd")));
        EXPECT_EQ(Read("g.qmd"), glossary_);
    }
}

// Checks that output to a device goes into the device, and that messages about "-" speak of
// standard input instead of a path.
TEST_F(CliFiles, DashIsTheStandardStreamAndDevicesAreWrittenToAsTheyAre) {
    const std::string exported = kHeader + "CSS,,,,\r\nHTML,,,,\r\n";
    Outcome toDash = Run({"export", Path("g.qmd"), "-"});
    EXPECT_EQ(toDash.status, 0) << toDash.err;
    EXPECT_EQ(toDash.out, exported);
    Outcome toStdout = Run({"export", Path("g.qmd"), "/dev/stdout"});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, exported);
    Outcome toNull = Run({"export", Path("g.qmd"), "/dev/null"});
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    EXPECT_EQ(toNull.out, "");
    // /dev/full can be opened, but each write to it fails for lack of space, so this reaches the
    // handling of a failed write and not of a failed open.
    Outcome toFull = Run({"export", Path("g.qmd"), "/dev/full"});
    EXPECT_EQ(toFull.status, 1);
    // The match ends at the opening bracket, which leaves the reason given inside it unchecked.
    EXPECT_TRUE(
        toFull.err.starts_with("quillmere-cli export: ファイル /dev/full に書き込めません（"))
        << toFull.err;
    // Output that is written beside the target and renamed over it would turn a device node into a
    // regular file, and a run as root has the rights to do that.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));

    Outcome fromDash = Run({"import", "-", Path("in.qmd")}, csv_);
    EXPECT_EQ(fromDash.status, 0) << fromDash.err;
    TTermList back;
    LoadGlossaryFile(back, Path("in.qmd"));
    EXPECT_EQ(back.Count(), 2);

    Outcome checked = Run({"check", "-"}, glossary_);
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_TRUE(checked.out.starts_with("用語数: 2\n")) << checked.out;
    // The first 30 bytes end before the glossary does, so reading must fail instead of giving a
    // shorter list.
    Outcome broken = Run({"check", "-"}, glossary_.substr(0, 30));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("用語集ファイル 標準入力 は壊れています"), std::string::npos)
        << broken.err;
    Outcome badCsv = Run({"import", "-", Path("x.qmd")}, kHeader + "A,,,\n");
    EXPECT_NE(badCsv.err.find("quillmere-cli import: 標準入力:2: 表の 2 行目: 欄の数が 4 です"),
              std::string::npos)
        << badCsv.err;

    EXPECT_FALSE(fs::exists(Path("-")));
    // The refused import must not leave an output behind, not even an empty one.
    EXPECT_FALSE(fs::exists(Path("x.qmd")));
}

// "-" for every command: standard input as the input, standard output as the
// one output, with the same bytes as the command gives with files.
// export tries a file's records straight to the CSV and loads the file when
// they are not in the list's order: an output written to directly gets the
// CSV once, not the attempt's beginning too.
TEST_F(CliFiles, ExportOfRecordsOutOfOrderWritesADeviceOnce) {
    // The bytes of one record with a name and nothing else: the length in four bytes, lowest
    // first, the name, then sixteen zero bytes for the rest. "CSS" gives 3, 0, 0, 0, the three
    // letters and the zeros, 23 bytes in all. Three of the length bytes are fixed at zero, so a
    // name must stay below 256 bytes.
    const auto record = [](const std::string& name) {
        return std::string{static_cast<char>(name.size()), 0, 0, 0} + name + std::string(16, '\0');
    };
    const std::string inOrder = record("CSS") + record("HTML");
    // Proves that the file ends with exactly these two records. The cut below relies on it, and a
    // change of the file format stops the test here instead of giving a confusing failure later.
    ASSERT_TRUE(glossary_.ends_with(inOrder));
    // Keeps all that comes before the records and swaps the two. The size stays the same, so
    // nothing ahead of them needs adjusting.
    Write("shuffled.qmd",
          glossary_.substr(0, glossary_.size() - inOrder.size()) + record("HTML") + record("CSS"));
    const std::string exported = kHeader + "CSS,,,,\r\nHTML,,,,\r\n";
    // HTML comes first in the file, so a direct attempt can have the header and the HTML line
    // ready before it meets CSS. Neither may show up in front of the sorted CSV.
    for (const char* out : {"/dev/stdout", "-"}) {
        Outcome o = Run({"export", Path("shuffled.qmd"), out});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, exported) << out;
    }
    Outcome toFile = Run({"export", Path("shuffled.qmd"), Path("out.csv")});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(Read("out.csv"), exported);
}

TEST_F(CliFiles, DashMeansTheSameForEveryCommand) {
    // Run in the folder, so that a file named "-" would be made here.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. The checks from here on are EXPECTs, which
    // do not return on failure, so a failed one still reaches the line at the end that goes back.
    fs::current_path(dir_);
    // Runs a command with named files and returns what it printed, or the bytes of the file it
    // made when one is named. The runs with "-" are held against these results.
    const auto reference = [&](std::vector<std::string> args, const std::string& made = "") {
        Outcome o = Run(std::move(args));
        EXPECT_EQ(o.status, 0) << o.err;
        return made.empty() ? o.out : Read(made);
    };
    const std::string imported = reference({"import", Path("c.csv"), Path("i.qmd")}, "i.qmd");
    // set changes the file it is given, so it works on a copy, and g.qmd stays as it was for the
    // other cases.
    Write("t.qmd", glossary_);
    const std::string titled = reference({"set", Path("t.qmd"), "--title", "T"}, "t.qmd");
    // The reference calls inside the table run while it is being built, so they are done before
    // the first run with "-".
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> input;
        std::string out;
        std::string made = ""; // the file that holds the output instead
    } cases[] = {
        {{"check", "-"}, glossary_, reference({"check", Path("g.qmd")})},
        {{"info", "-"}, glossary_, reference({"info", Path("g.qmd")})},
        {{"lint", "-"}, glossary_, reference({"lint", Path("g.qmd")})},
        {{"find", "-", "CSS"}, glossary_, reference({"find", Path("g.qmd"), "CSS"})},
        {{"export", "-", "-"}, glossary_, reference({"export", Path("g.qmd"), "-"})},
        {{"resave", "-", Path("r.qmd")}, glossary_, glossary_, "r.qmd"},
        {{"salvage", "-", Path("s.qmd")}, glossary_, glossary_, "s.qmd"},
        {{"resave", Path("g.qmd"), "-"}, std::nullopt, glossary_},
        {{"resave", "-", "-"}, glossary_, glossary_},
        {{"salvage", Path("g.qmd"), "-"}, std::nullopt, glossary_},
        {{"import", Path("c.csv"), "-"}, std::nullopt, imported},
        {{"import", "-", "-"}, csv_, imported},
        {{"set", "-", "--title", "T"}, glossary_, titled},
        {{"set", "-", "--title", "(無題)"}, glossary_, glossary_}, // nothing changed: passed on
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += " " + a;
        SCOPED_TRACE(shown);
        Outcome o = Run(c.args, c.input);
        EXPECT_EQ(o.status, 0) << o.err;
        // Where a file is named as the output, its bytes are compared and standard output is not.
        EXPECT_EQ(c.made.empty() ? o.out : Read(c.made), c.out);
        EXPECT_FALSE(fs::exists(Path("-")));
        EXPECT_EQ(Read("g.qmd"), glossary_);
    }
    fs::current_path(before);
}

// The command run with a terminal as standard output; standard input is
// empty. Its status and standard error.
Outcome RunOnTerminal(std::vector<std::string> args, const fs::path& dir) {
    // Goes back with its defaults if no terminal can be opened or the program cannot be started.
    Outcome outcome;
    int master = -1, slave = -1;
    // Opens both ends of a pseudo-terminal. The child gets the slave as its standard output and so
    // sees a terminal there. Nothing reads the master, so this fits commands that print little to
    // standard output: a full terminal buffer would block the child, and the wait for it.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return outcome;
    // posix_spawn does not search PATH, so argv[0] has to be the path of the program itself.
    args.insert(args.begin(), QM_CLI_PATH);
    // Holds pointers into the strings of args, so args must not change from here until the program
    // has started. The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string err = (dir / ".stderr").string();
    posix_spawn_file_actions_t actions;
    // The child carries these actions out in the order they are added, before the program starts.
    // The parent's own streams stay as they are.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = 0;
    // Returns an error number and not -1. pid means something only when the result is 0.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    if (spawned == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A program ended by a signal has no exit status, and -1 cannot be mistaken for one.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read after the wait, when the child can no longer add to the file.
        outcome.err = ReadWholeFile(err);
    }
    ::close(master);
    return outcome;
}

// A glossary is not for a terminal: refused before any of the work is done,
// so that a long import is not made in vain.
TEST_F(CliFiles, AGlossaryForATerminalIsRefusedFirst) {
    // Each case has something wrong that work on the input would run into: a row of six fields
    // under a header of five, a glossary that does not exist, an empty standard input. If a
    // command looked at its input first, the message would be a different one.
    Write("bad.csv", kHeader + "CSS,,,,,\r\n");
    const std::vector<std::string> cases[] = {
        {"import", Path("bad.csv"), "-"},
        {"resave", Path("nothing.qmd"), "-"},
        {"salvage", Path("nothing.qmd"), "-"},
        {"set", "-", "--title", "T"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const Outcome o = RunOnTerminal(args, dir_);
        EXPECT_EQ(o.status, 1);
        // Compares the whole of standard error, so a second complaint after the refusal would fail
        // too.
        EXPECT_EQ(o.err, "quillmere-cli " + args[0] +
                             ": 標準出力が端末のため、用語集（バイナリー）は書き出しません。"
                             "ファイルかパイプに出力してください\n");
    }
}

// Output paths that cannot become a file: a folder, a path that ends without a name, a link that
// leads to itself, and a folder that is missing. The refusal has to explain itself and leave
// nothing behind.
TEST_F(CliFiles, FoldersLoopsAndPathsWithoutANameAreRefused) {
    fs::create_directory(Path("folder"));
    // The link's target is its own name, so following it never arrives at a file.
    fs::create_symlink("loop", Path("loop"));
    struct Case {
        std::vector<std::string> args;
        // A part of the message. For the name with the byte 0xFF, which no valid UTF-8 contains,
        // the message is expected to spell the byte out as a backslash, x and FF, and so stays
        // readable.
        std::string err;
    } cases[] = {
        {{"export", Path("g.qmd"), Path("folder")},
         "ファイル " + Path("folder") + " を作成できません（フォルダーです）"},
        {{"export", Path("g.qmd"), Path("folder/")},
         "出力先「" + Path("folder/") + "」はファイルの名前で終わっていません"},
        {{"export", Path("g.qmd"), ""}, "出力先「」はファイルの名前で終わっていません"},
        {{"import", Path("c.csv"), Path("folder/.")}, "ファイルの名前で終わっていません"},
        {{"resave", Path("g.qmd"), Path("folder")}, "（フォルダーです）"},
        {{"export", Path("g.qmd"), Path("loop")},
         "ファイル " + Path("loop") + " を作成できません（シンボリックリンクが循環しています）"},
        {{"publish", Path("g.qmd"), "--to", Path("folder/")},
         "--to の出力先「" + Path("folder/") + "」はファイルの名前で終わっていません"},
        {{"publish", Path("g.qmd"), "--to", ""},
         "--to の出力先「」はファイルの名前で終わっていません"},
        {{"publish", Path("g.qmd"), "--to", Path("folder")}, "（フォルダーです）"},
        {{"publish", Path("g.qmd"), "--to", Path("no/x.html")},
         "HTML保存先ディレクトリが不正です。（フォルダー " + Path("no") + " がありません）"},
        {{"publish", Path("g.qmd"), "--to", Path("\xFF.html")},
         "出力先 " + Path("\\xFF.html") +
             " のファイル名は Shift_JIS にできません: UTF-8 として正しくないバイト列があります"},
    };
    const auto before = Entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(Entries(), before);
        // Entries sees just the top level, so a file made inside the folder needs a check of its
        // own.
        EXPECT_TRUE(fs::is_empty(Path("folder")));
    }
}

TEST_F(CliFiles, ReplacedFilesKeepModeAndOwnerAndLinksAreSavedThrough) {
    Write("out.csv", "old");
    // A mode that a new file would not get by chance: with the common umask 022 it would be 0644.
    ASSERT_EQ(::chmod(Path("out.csv").c_str(), 0604), 0);
    // An ordinary user may not give a file away, so the owner is set and checked only when the
    // test runs as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(Path("out.csv").c_str(), 4321, 8765), 0);
    }
    // The link is made before the folder it leads into, and the file at its end does not exist
    // when export runs. Export has to create that file and leave the link alone.
    fs::create_symlink("made/by/link.csv", Path("dangling"));
    fs::create_directories(Path("made/by"));
    // 255 bytes is the longest file name that common Linux file systems take. A temporary name
    // made by adding to the output's name would be too long here.
    const std::string longName(255, 'n');
    for (const std::string& out : {Path("out.csv"), Path("dangling"), Path(longName)}) {
        Outcome o = Run({"export", Path("g.qmd"), out});
        EXPECT_EQ(o.status, 0) << o.err;
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path("out.csv").c_str(), &st), 0);
    // The mask drops the bits for the file type and keeps the permissions with the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
    }
    // The long name was a new file, so being equal to it shows that nothing of the earlier "old"
    // is left.
    EXPECT_EQ(Read("out.csv"), Read(longName));
    EXPECT_EQ(Read("made/by/link.csv"), Read(longName));
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
    // The full list, in byte order, so a temporary file left beside any of the outputs would fail
    // here.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"c.csv", "dangling", "g.qmd", "made", longName,
                                                   "out.csv"}));
}

} // namespace
} // namespace qm::cli
