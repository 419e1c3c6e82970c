// The progress line: what the display draws and when, what the core tells it,
// and quillmere-cli on a pseudo-terminal against a file.
#include "cli/fileio.h"
#include "cli/progress.h"
#include "html/html5site.h"
#include "html/sitewriter.h"
#include "model/binaryio.h"
#include "model/glossarycsv.h"
#include "model/salvage.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- The display, on a clock the test moves.

struct Screen {
    // Gathers everything the display writes, so a case compares the full byte stream, carriage
    // returns and escapes included.
    std::ostringstream err;
    // Starts at the clock's epoch and moves when a case adds to it, so the delay is crossed at an
    // exact instant and no case has to sleep.
    std::chrono::steady_clock::time_point now{};
    ProgressDisplay Display(bool terminal = true, bool dumb = false) {
        ProgressDisplay::Options options;
        options.terminal = terminal;
        options.dumb = dumb;
        // The clock holds this Screen's address: the Screen must outlive the display and stay
        // where it is. The tests declare it first, so it is destroyed last.
        options.clock = [this] { return now; };
        return ProgressDisplay(err, options);
    }
};

// Each case gets a new Screen and display and compares the whole output, so a redraw too many
// fails like one too few. The delay is left at its default, one second, and runs from before the
// first step: a step begun after that second has passed is drawn at once.
TEST(ProgressDisplay, DrawsAfterTheDelayAsGitDoes) {
    struct Case {
        const char* what;
        std::function<void(Screen&, ProgressDisplay&)> run;
        std::string shown;
        bool dumb = false;
    } cases[] = {
        {"nothing within the first second",
         [](Screen& s, ProgressDisplay& d) {
             auto p = d.Step("読んでいます");
             p(0, 10);
             // One millisecond short of the delay. Even the final count draws nothing, and Done
             // has no shown line to finish.
             s.now += 999ms;
             p(10, 10);
             d.Done();
         },
         ""},
        {"from the first second on, a line per percent, then the final count",
         [](Screen& s, ProgressDisplay& d) {
             auto p = d.Step("読んでいます");
             p(0, 1000);
             // Exactly one second is enough. The count of 0 came before it and was not drawn, so
             // the first line shown is 45%.
             s.now += 1s;
             p(450, 1000);
             p(451, 1000); // still 45%
             // Drawn as an ordinary line ending in a carriage return. Done then writes the same
             // count again with the closing word and a line feed, which is why 100% appears twice.
             p(1000, 1000);
             d.Done();
         },
         "読んでいます:  45% (450/1000)\r読んでいます: 100% (1000/1000)\r"
         "読んでいます: 100% (1000/1000)、完了\n"},
        {"a step that ends after the delay without a word of its own",
         [](Screen& s, ProgressDisplay& d) {
             auto p = d.Step("書いています");
             p(0, 5);
             // No count arrives after the delay, so Done itself brings the step on screen. It
             // reports 5/5 although the last count was 0: ending a step takes it as complete, with
             // the last total heard.
             s.now += 2s;
             d.Done();
         },
         "書いています: 100% (5/5)、完了\n"},
        {"a later step is shown at once, and a new step ends the one before",
         [](Screen& s, ProgressDisplay& d) {
             s.now += 1s;
             d.Step("一つ目")(0, 2);
             // Starting this step closes the first one, which is shown as 2/2 though it had
             // reported 0 of 2. The Lines unit adds 行 after the counts.
             d.Step("二つ目", ProgressUnit::Lines)(1, 4);
             d.Done();
         },
         "一つ目:   0% (0/2)\r一つ目: 100% (2/2)、完了\n二つ目:  25% (1/4 行)\r"
         "二つ目: 100% (4/4 行)、完了\n"},
        {"bytes in MiB, and a step without counts",
         [](Screen& s, ProgressDisplay& d) {
             s.now += 1s;
             // The total picks the unit for both numbers: 10 << 20 gives MiB, so 3 << 20 is 3.0.
             // Below, 2048 gives KiB, so 512 reads 0.5 KiB rather than 512 bytes, and a total of
             // 10 stays in plain bytes.
             d.Step("探しています", ProgressUnit::Bytes)(3 << 20, 10 << 20);
             d.Step("探しています", ProgressUnit::Bytes)(512, 2048);
             d.Step("探しています", ProgressUnit::Bytes)(5, 10);
             // Without counts there is no callback to wait for, so Step draws the line itself, and
             // it ends with no percentage.
             d.Step("つないでいます", ProgressUnit::None);
             d.Done();
         },
         "探しています:  30% (3.0/10.0 MiB)\r探しています: 100% (10.0/10.0 MiB)、完了\n"
         "探しています:  25% (0.5/2.0 KiB)\r探しています: 100% (2.0/2.0 KiB)、完了\n"
         "探しています:  50% (5/10 バイト)\r探しています: 100% (10/10 バイト)、完了\n"
         "つないでいます …\rつないでいます: 完了\n"},
        {"another message takes the line away, and the next count draws it again",
         [](Screen& s, ProgressDisplay& d) {
             s.now += 1s;
             auto p = d.Step("読んでいます");
             p(1, 4);
             // Wipes the line with a carriage return and the erase sequence, which leaves the
             // cursor at column 0 for the message.
             d.Clear();
             s.err << "message\n";
             d.Clear(); // nothing more to take away
             // The same count as before. An unchanged percentage is normally not redrawn, but
             // Clear has taken the line away, so it must come back.
             p(1, 4);
         },
         "読んでいます:  25% (1/4)\r\r\x1b[Kmessage\n読んでいます:  25% (1/4)\r"},
        {"no escape for a dumb terminal",
         [](Screen& s, ProgressDisplay& d) {
             s.now += 1s;
             // A total of zero counts as 100%, so no division by it is made.
             d.Step("abc")(0, 0);
             // A dumb terminal gets spaces instead of an escape sequence, as many as the line is
             // wide: "abc: 100% (0/0)" takes 15 columns.
             d.Clear();
         },
         "abc: 100% (0/0)\r\r               \r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        ProgressDisplay display = screen.Display(true, c.dumb);
        c.run(screen, display);
        // Read while the display still exists, so the comparison covers just what the case's own
        // calls wrote.
        EXPECT_EQ(screen.err.str(), c.shown);
    }
}

TEST(ProgressDisplay, ShowsNothingOffATerminal) {
    Screen screen;
    ProgressDisplay display = screen.Display(false);
    // Well past the delay, so the silence below comes from the missing terminal and not from the
    // clock.
    screen.now += 10s;
    // The callback is empty, which tells the caller that there is nothing to report to.
    EXPECT_FALSE(display.Step("読んでいます"));
    display.Done();
    display.Clear();
    EXPECT_EQ(screen.err.str(), "");
}

// ---- What the core tells.

void Add(TTermList& g, const std::string& name) {
    // A failed ASSERT leaves this helper but not its caller, which goes on with a list one term
    // short.
    auto term = std::make_unique<TTerm>(name, "", "", "explanation", "Alpha\r\n");
    ASSERT_TRUE(g.Add(term));
}

// Every call: on the thread that started the work, from 0, never back, to the total.
struct ProgressLog {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    // Stays true once any call has come from another thread.
    bool elsewhere = false;
    Progress Callback() {
        // Taken when the callback is made, so Callback must be called on the thread that then runs
        // the work. The callback also keeps a pointer to this log, which has to outlive it.
        const auto self = std::this_thread::get_id();
        return [this, self](uint64_t done, uint64_t total) {
            elsewhere |= std::this_thread::get_id() != self;
            calls.emplace_back(done, total);
        };
    }
    // The size check comes first and stops the method, as front and back need a call to look at.
    // Equal counts in a row are accepted; a step back is not.
    void Check(uint64_t total, size_t atLeast) const {
        EXPECT_FALSE(elsewhere);
        ASSERT_GE(calls.size(), atLeast);
        EXPECT_EQ(calls.front().first, 0u);
        EXPECT_EQ(calls.back(), std::make_pair(total, total));
        for (size_t i = 1; i < calls.size(); ++i) {
            EXPECT_LE(calls[i - 1].first, calls[i].first);
            EXPECT_EQ(calls[i].second, total);
        }
    }
};

TEST(CoreProgress, CountsFromNothingToTheTotalOnTheCallingThread) {
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("quillmere-progress-" + std::to_string(getpid()));
    fs::create_directories(dir);
    TTermList g;
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"})
        Add(g, name);
    StringSink sink;
    BinaryWriter writer(sink);
    g.SaveToStream(writer);
    // The eight terms as a saved glossary in memory, input for both the load and the salvage case.
    const std::string file = sink.bytes;
    const std::string csv = ExportCsv(g, CsvEncoding::Utf8);

    struct Case {
        const char* what;
        std::function<void(const Progress&)> run;
        uint64_t total;
        size_t calls; // at least, with the small batches given
    } cases[] = {
        {"load",
         [&](const Progress& p) {
             MemorySource source(file);
             BinaryReader reader(source, file.size());
             TTermList loaded;
             // Eight records in batches of three make three batches (3, 3, 2). With the opening 0
             // that is the minimum of four calls.
             loaded.LoadFromStream(reader, nullptr, {.Threads = 2, .LoadBatchRecords = 3}, p);
         },
         8, 4},
        {"save",
         [&](const Progress& p) {
             StringSink out;
             BinaryWriter w(out);
             g.SaveToStream(w, {.Threads = 2, .SaveRunRecords = 1}, p);
         },
         8, 3},
        {"import, in lines",
         [&](const Progress& p) {
             TTermList imported;
             // The total is 9 because lines are counted: the header and one for each of the eight
             // terms. Chunks of 16 bytes are far smaller than the text, so the work is split and
             // there is progress to report.
             ImportCsv(
                 csv, CsvEncoding::Utf8, imported, [](const CsvProblem&) {}, {},
                 {.chunkBytes = 16, .threads = 2}, p);
         },
         9, 4},
        {"export", [&](const Progress& p) { ExportCsv(g, CsvEncoding::Utf8, p); }, 8, 2},
        {"publish",
         [&](const Progress& p) { SaveAsHtml(g, TEnvOpt(), dir / "site.html", PublishClock(), p); },
         8, 9},
        {"publish html5",
         [&](const Progress& p) {
             SaveAsHtml5(g, TEnvOpt(), dir / "index.html", PublishClock(), {1, 1}, p);
         },
         8, 3},
        {"salvage",
         [&](const Progress& p) {
             TTermList salvaged;
             // Salvage counts bytes of the file, not terms, since the number of readable terms is
             // not known beforehand.
             SalvageGlossary(file, salvaged, p);
         },
         file.size(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressLog log;
        c.run(log.Callback());
        log.Check(c.total, c.calls);
    }
    // The ASSERTs in Add and Check return from those helpers alone, so a failed case still reaches
    // this cleanup.
    fs::remove_all(dir);
}

// ---- quillmere-cli with standard error on a pseudo-terminal.

// This process's environment without a delay of its own, and extra.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    // A delay set in the calling shell would reach the program and spoil the last run below, which
    // depends on the default second.
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("QUILLMERE_PROGRESS_DELAY="))
            env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

struct TerminalOutcome {
    // Remains -1 when the terminal cannot be opened or the program does not start, and becomes -1
    // when a signal ends it, so a check for a real exit status fails in all three cases.
    int status = -1;
    std::string err; // what the terminal received, byte for byte
};

// Opens a pseudo-terminal pair, hands the slave end to the program as standard error and collects
// what arrives at the master end until the program is done.
TerminalOutcome RunOnTerminal(std::vector<std::string> args, const fs::path& dir,
                              const std::vector<std::string>& extraEnv) {
    int master = -1, slave = -1;
    TerminalOutcome outcome;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return outcome;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw); // no LF → CR LF: the bytes as written
    tcsetattr(slave, TCSANOW, &raw);

    // Inserted before the pointers below are taken, as an insertion may move the strings. The path
    // serves both as argv[0] and as the program to start.
    args.insert(args.begin(), QM_CLI_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Has to be a named variable: envp points into these strings until the program is started.
    std::vector<std::string> env = Environment(extraEnv);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = (dir / ".stdout").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Standard output goes to a file, so the terminal receives standard error alone.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Must come before the reading loop. While this process held the slave open, the master would
    // not report the program's end.
    close(slave);
    if (spawned == 0) {
        // Until the program's end closes the terminal (EIO), or a minute at most.
        char buffer[4096];
        // Counts quiet polls of 100 ms; 600 of them make the minute. Polls that bring data cost
        // nothing.
        for (int waited = 0; waited < 600;) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 100) == 0) {
                ++waited;
                continue;
            }
            const ssize_t n = read(master, buffer, sizeof buffer);
            // A hang-up wakes poll without being asked for, so the program's end arrives here as a
            // failed read.
            if (n <= 0)
                break;
            outcome.err.append(buffer, static_cast<size_t>(n));
        }
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    close(master);
    return outcome;
}

// Gives each test its own folder with a glossary of three terms, the source of the 3/3 in the
// expected lines.
class CliProgress : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillmere-progress.XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the folder's name is read from pattern
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        TTermList g;
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            Add(g, name);
        StringSink sink;
        BinaryWriter writer(sink);
        g.SaveToStream(writer);
        ReplaceFile(Path("g.qmd"), sink.bytes);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(CliProgress, ShowsEachStepOnATerminalOnly) {
    // A delay of 0 lets even these very short runs draw from their first count.
    const std::vector<std::string> now{"QUILLMERE_PROGRESS_DELAY=0", "TERM=xterm"};
    TerminalOutcome resave = RunOnTerminal({"resave", Path("g.qmd"), Path("r.qmd")}, dir_, now);
    EXPECT_EQ(resave.status, 0);
    EXPECT_EQ(resave.err, "用語集を読み込んでいます:   0% (0/3)\r"
                          "用語集を読み込んでいます: 100% (3/3)\r"
                          "用語集を読み込んでいます: 100% (3/3)、完了\n"
                          "用語集を保存しています:   0% (0/3)\r"
                          "用語集を保存しています: 100% (3/3)\r"
                          "用語集を保存しています: 100% (3/3)、完了\n");

    // Made beforehand, since publish refuses a target folder that does not exist.
    fs::create_directory(Path("site"));
    // The order matters: export writes the g.csv that import reads. The 4/4 lines are the header
    // and three terms, and the salvage text stops at the bracket because its total is the file's
    // size.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> finals;
    } commands[] = {
        {{"export", Path("g.qmd"), Path("g.csv")}, {"CSV に書き出しています: 100% (3/3)、完了\n"}},
        {{"import", Path("g.csv"), Path("i.qmd"), "--relate"},
         {"CSV を読み込んでいます: 100% (4/4 行)、完了\n",
          "関連用語を相互にリンクしています: 完了\n",
          "用語集を保存しています: 100% (3/3)、完了\n"}},
        {{"publish", Path("g.qmd"), "--to", Path("site/x.html")},
         {"ページを書いています: 100% (3/3)、完了\n"}},
        {{"publish", Path("g.qmd"), "--format", "html5", "--to", Path("site/index.html")},
         {"ページを書いています: 100% (3/3)、完了\n"}},
        {{"salvage", Path("g.qmd"), Path("s.qmd")}, {"読める用語を探しています: 100% ("}},
        {{"check", Path("g.qmd")}, {"用語集を読み込んでいます: 100% (3/3)、完了\n"}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.args[0]);
        TerminalOutcome shown = RunOnTerminal(c.args, dir_, now);
        EXPECT_EQ(shown.status, 0) << shown.err;
        for (const auto& final : c.finals)
            EXPECT_NE(shown.err.find(final), std::string::npos) << shown.err;
        // With standard error in a file, not a byte of it.
        const test::Outcome logged = test::RunCli(c.args, dir_, Environment(now));
        EXPECT_EQ(logged.status, 0) << logged.err;
        EXPECT_EQ(logged.err.find("完了"), std::string::npos) << logged.err;
        EXPECT_EQ(logged.err.find('\r'), std::string::npos) << logged.err;
    }

    // A problem line takes the progress line's place.
    ReplaceFile(Path("bad.csv"), "name,reading\n A,\n");
    // The import fails, and its message must directly follow the sequence that erases the progress
    // line.
    TerminalOutcome bad = RunOnTerminal({"import", Path("bad.csv"), Path("b.qmd")}, dir_, now);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("\r\x1b[Kquillmere-cli import: "), std::string::npos) << bad.err;

    // A quick command within the default second: nothing.
    TerminalOutcome quick =
        RunOnTerminal({"resave", Path("g.qmd"), Path("r.qmd")}, dir_, {"TERM=xterm"});
    EXPECT_EQ(quick.status, 0);
    EXPECT_EQ(quick.err, "");
}

} // namespace
} // namespace qm::cli
