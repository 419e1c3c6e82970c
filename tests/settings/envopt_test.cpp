/*
 * Checks how a set of options becomes INI text and how that text is read back. A TEnvOpt starts
 * from defaults, LoadFrom and LoadFromIni fill it and return a window position only when
 * SaveWinPos is on, and SaveToIni merges it into the file on disk. The exact bytes of a first save
 * are kept in kDefaultFile, so a change of key order, default value or line ending shows up there.
 * Tests that touch the disk use a TempDir of their own; two others change process-wide state, the
 * environment and a resource limit, and have to put it back.
 */
#include "settings/envopt.h"
#include "settings/inifile.h"
#include "tests/support/filebytes.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

namespace qm {
namespace {

using test::FileBytes;

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
        // folder's real name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "qm-settings-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload reports a failure without throwing; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller opens it again.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Crlf(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines)
        out += std::string(line) + "\r\n";
    return out;
}

// Top and Left hold the position passed by the first-save test, 7 and -3; the test of
// SaveWindowPos searches for exactly these two lines to replace them.
const std::string kDefaultFile = Crlf({"[Frame Format Config]",
                                       "AllFrameSame=1",
                                       "HeaderHeight=20",
                                       "TermlistWidth=20",
                                       "[Html Frame Color0]",
                                       "Strong=255",
                                       "Text=0",
                                       "Link=16711680",
                                       "Vlink=8388608",
                                       "Bgcolor=16777215",
                                       "[Html Frame Color1]",
                                       "Strong=255",
                                       "Text=0",
                                       "Link=16711680",
                                       "Vlink=8388608",
                                       "Bgcolor=16777215",
                                       "[Html Frame Color2]",
                                       "Strong=255",
                                       "Text=0",
                                       "Link=16711680",
                                       "Vlink=8388608",
                                       "Bgcolor=16777215",
                                       "[Action Config]",
                                       "OpenBrowser=1",
                                       "VerifySave=0",
                                       "SaveWinPos=0",
                                       "AutoDualLink=1",
                                       "RelatedClickAdd=1",
                                       "[Html Config]",
                                       "EachIndex=0",
                                       "ShowLastModified=1",
                                       "ShowNullLabel=1",
                                       "AtoZ=0",
                                       "AtoN=0",
                                       "SpellNameLabel=0",
                                       "NotShowReading=0",
                                       "NotShowSpell=0",
                                       "TeleTypeIndex=0",
                                       "[Window Position]",
                                       "Top=7",
                                       "Left=-3"});

TEST(EnvOpt, DefaultsAndBodyTag) {
    TEnvOpt opt;
    EXPECT_TRUE(opt.AllFrameSame);
    EXPECT_EQ(opt.HeaderHeight, 20);
    EXPECT_EQ(opt.TermlistWidth, 20);
    const bool on[] = {opt.OpenBrowser, opt.AutoDualLink, opt.RelatedClickAdd, opt.ShowLastModified,
                       opt.ShowNullLabel};
    const bool off[] = {opt.VerifySave,     opt.SaveWinPos,   opt.EachIndex,
                        opt.AtoZ,           opt.AtoN,         opt.SpellNameLabel,
                        opt.NotShowReading, opt.NotShowSpell, opt.TeleTypeIndex};
    for (bool b : on)
        EXPECT_TRUE(b);
    for (bool b : off)
        EXPECT_FALSE(b);
    // The numbers carry red in the low byte, so Link 0xFF0000 is blue and appears in the tag as
    // #0000FF. Text 0 gives #000000, which shows that each part is padded to two digits.
    for (const auto& frame : opt.FrameColor) {
        EXPECT_EQ(frame.Bgcolor, 0xFFFFFF);
        EXPECT_EQ(frame.Text, 0);
        EXPECT_EQ(frame.Link, 0xFF0000);
        EXPECT_EQ(frame.Vlink, 0x800000);
        EXPECT_EQ(frame.Strong, 255);
        EXPECT_EQ(frame.BodyTag(),
                  "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#000080\">");
    }
    THtmlBody body;
    // The bytes differ, so a swapped order would show: 0x12 is the low byte and comes first,
    // giving #123456.
    body.Bgcolor = 0x563412;
    body.Strong = 0; // takes no part in the tag
    EXPECT_EQ(body.BodyTag(),
              "<BODY BGCOLOR=\"#123456\" TEXT=\"#000000\" LINK=\"#0000FF\" VLINK=\"#000080\">");
}

// The two methods split the options between them: SetFrameDefaults resets sizes, colours and
// AllFrameSame but must leave AtoZ alone, and SetOptionDefaults then resets AtoZ and OpenBrowser.
TEST(EnvOpt, SetDefaultsTouchOnlyTheirHalf) {
    TEnvOpt opt;
    opt.HeaderHeight = 50;
    opt.FrameColor[1].Text = 5;
    opt.AllFrameSame = false;
    opt.AtoZ = true;
    opt.OpenBrowser = false;
    opt.SetFrameDefaults();
    EXPECT_EQ(opt.HeaderHeight, 20);
    EXPECT_EQ(opt.FrameColor[1].Text, 0);
    EXPECT_TRUE(opt.AllFrameSame);
    EXPECT_TRUE(opt.AtoZ);
    opt.SetOptionDefaults();
    EXPECT_FALSE(opt.AtoZ);
    EXPECT_TRUE(opt.OpenBrowser);
}

TEST(EnvOpt, FirstSaveWritesSevenSectionsAnd34KeysInOrder) {
    TempDir dir;
    const fs::path path = dir / "config/quillmere/quillmere.ini"; // the folder is created
    // The position is written although SaveWinPos is off by default; that flag matters when the
    // file is read.
    TEnvOpt().SaveToIni({7, -3}, path);
    EXPECT_EQ(FileBytes(path), kDefaultFile);
    EXPECT_EQ(fs::directory_entry(path.parent_path()).is_directory(), true);
}

TEST(EnvOpt, RoundTripOfEveryOption) {
    TempDir dir;
    const fs::path path = dir / "q.ini";
    TEnvOpt opt;
    opt.AllFrameSame = false;
    // 500, -5 and the colour -1 must come back unchanged, so neither saving nor loading may clamp
    // them. Each frame gets a change in a different colour, which would reveal sections mixed up
    // with one another.
    opt.HeaderHeight = 500;
    opt.TermlistWidth = -5;
    opt.FrameColor[0].Strong = 1;
    opt.FrameColor[1].Vlink = 2;
    opt.FrameColor[2].Bgcolor = -1;
    opt.OpenBrowser = false;
    opt.VerifySave = true;
    // Without this the load would return no position and the comparison with {100, 200} would
    // fail.
    opt.SaveWinPos = true;
    opt.EachIndex = true;
    opt.SpellNameLabel = true;
    opt.TeleTypeIndex = true;
    opt.SaveToIni({100, 200}, path);
    TEnvOpt back;
    EXPECT_EQ(back.LoadFromIni(path), (TWindowPos{100, 200}));
    EXPECT_EQ(back, opt);
}

// Each row gives a small file and a check on the result. A switch is on for 2 as well as 1, and
// text that is no number leaves the default. Numbers may be hexadecimal with 0x or $, where
// $FFFFFFFF wraps to -1. Section and key names ignore case, blanks around the equals sign are
// dropped, and quotes around a value are removed. 3000000000 is beyond a 32-bit int, so AtoZ stays
// at its default, off.
TEST(EnvOpt, ReadingRulesOfTheOptions) {
    const struct {
        const char* file;
        bool (*check)(const TEnvOpt&);
    } cases[] = {
        {"[Action Config]\r\nSaveWinPos=2\r\n", [](const TEnvOpt& o) { return o.SaveWinPos; }},
        {"[Frame Format Config]\r\nHeaderHeight=abc\r\n",
         [](const TEnvOpt& o) { return o.HeaderHeight == 20; }},
        {"[Html Frame Color1]\r\nBgcolor=0xFF\r\n",
         [](const TEnvOpt& o) {
             return o.FrameColor[1].Bgcolor == 255 && o.FrameColor[0].Bgcolor == 0xFFFFFF;
         }},
        {"[html frame color2]\r\nSTRONG = $FFFFFFFF\r\n",
         [](const TEnvOpt& o) { return o.FrameColor[2].Strong == -1; }},
        {"[Html Config]\r\nAtoN=\"1\"\r\nAtoZ=3000000000\r\n",
         [](const TEnvOpt& o) { return o.AtoN && !o.AtoZ; }},
        {"[Frame Format Config]\r\nTermlistWidth=-5\r\n",
         [](const TEnvOpt& o) { return o.TermlistWidth == -5; }},
    };
    for (const auto& c : cases) {
        TEnvOpt opt;
        // A new TEnvOpt for each row keeps one row's values from reaching the next check.
        opt.LoadFrom(IniDocument(std::string(c.file)));
        EXPECT_TRUE(c.check(opt)) << c.file;
    }
}

TEST(EnvOpt, WindowPositionIsAppliedOnlyWithSaveWinPos) {
    TEnvOpt opt;
    // Only the one section: the window goes to 0, 0 and every other option keeps its default.
    auto pos = opt.LoadFrom(IniDocument(std::string("[Action Config]\r\nSaveWinPos=1\r\n")));
    // With SaveWinPos on, a missing Top or Left counts as 0, so a position is still returned.
    EXPECT_EQ(pos, (TWindowPos{0, 0}));
    TEnvOpt expected;
    expected.SaveWinPos = true;
    EXPECT_EQ(opt, expected);

    // The stored position is ignored while SaveWinPos is 0, even though both numbers are there.
    EXPECT_EQ(TEnvOpt().LoadFrom(IniDocument(std::string(
                  "[Action Config]\r\nSaveWinPos=0\r\n[Window Position]\r\nTop=5\r\nLeft=6\r\n"))),
              std::nullopt);
    // Left stands before Top here, yet the result is {-5, 6}: keys are found by name, and Top is
    // the first member of TWindowPos.
    EXPECT_EQ(TEnvOpt().LoadFrom(IniDocument(std::string(
                  "[Action Config]\r\nSaveWinPos=1\r\n[Window Position]\r\nLeft=6\r\nTop=-5\r\n"))),
              (TWindowPos{-5, 6}));
}

TEST(EnvOpt, SaveWindowPosRewritesOnlyThePosition) {
    TempDir dir;
    const fs::path path = dir / "q.ini";
    TEnvOpt opt; // SaveWinPos off
    opt.SaveToIni({1, 2}, path);
    opt.HeaderHeight = 99; // not written by SaveWindowPos
    opt.SaveWindowPos({30, 40}, path);
    std::string expected = kDefaultFile;
    // The 14 characters replaced are "Top=7", a line end of two and "Left=-3": 5 + 2 + 7. The
    // earlier {1, 2} must be gone, and HeaderHeight must still be 20 in the file, not 99.
    expected.replace(expected.find("Top=7\r\nLeft=-3"), 14, "Top=30\r\nLeft=40");
    EXPECT_EQ(FileBytes(path), expected);
    TEnvOpt next;
    EXPECT_EQ(next.LoadFromIni(path), std::nullopt); // the next start does not move the window
    EXPECT_EQ(next.HeaderHeight, 20);
}

TEST(EnvOpt, UnknownLinesAndCommentsSurviveAnUpdate) {
    TempDir dir;
    const fs::path path = dir / "q.ini";
    // The input mixes three line endings, LF, CRLF and a lone CR, and each must be taken as the
    // end of a line.
    WriteBytes(path, "; written by hand\n"
                     "[Html Config]\n"
                     "AtoZ = 1 \n"
                     "Theme=dark\r\n"
                     "\r\n"
                     "[Plugin]\r"
                     "x=1\r\n");
    TEnvOpt opt;
    opt.LoadFromIni(path);
    EXPECT_TRUE(opt.AtoZ);
    opt.AtoN = true;
    opt.SaveToIni({0, 0}, path);
    const std::string text = FileBytes(path);
    // rfind with position 0 matches only at the start of the text. AtoZ keeps its place and loses
    // its blanks, Theme stays, and the missing keys follow in their usual order, with AtoZ not
    // repeated.
    EXPECT_EQ(text.rfind("; written by hand\r\n[Html Config]\r\nAtoZ=1\r\nTheme=dark\r\n"
                         "EachIndex=0\r\nShowLastModified=1\r\nShowNullLabel=1\r\nAtoN=1\r\n",
                         0),
              0u)
        << text;
    // New keys go in before the blank line that ends the section, and sections the file lacked are
    // appended after the last existing one.
    EXPECT_NE(text.find("TeleTypeIndex=0\r\n\r\n[Plugin]\r\nx=1\r\n[Frame Format Config]\r\n"),
              std::string::npos)
        << text;
    TEnvOpt back;
    back.LoadFromIni(path);
    EXPECT_EQ(back, opt);
    EXPECT_EQ(IniDocument(text).ReadString("Plugin", "x", ""), "1");
}

TEST(EnvOpt, MissingFileReadsAsDefaults) {
    TempDir dir;
    TEnvOpt opt;
    // Set beforehand to show that loading resets the object: a missing file gives the defaults,
    // not the values held before the call.
    opt.AtoZ = true;
    EXPECT_EQ(opt.LoadFromIni(dir / "none/q.ini"), std::nullopt);
    EXPECT_EQ(opt, TEnvOpt());
}

TEST(EnvOpt, DefaultPathIsTheUsersSettingsFile) {
    TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. The pointer
    // itself is kept only to tell an unset variable from an empty one, which are restored
    // differently.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    TEnvOpt().SaveToIni({3, 4});
    EXPECT_EQ(SettingsFileName(), dir / "cfg/quillmere/quillmere.ini");
    EXPECT_TRUE(fs::is_regular_file(dir / "cfg/quillmere/quillmere.ini"));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(EnvOpt, UnwritableFileRaisesItsMessage) {
    TempDir dir;
    // A plain file stands where the settings folder should be, so the folder cannot be created and
    // both ways of saving have to fail with the same message.
    WriteBytes(dir / "quillmere", "not a folder");
    const fs::path path = dir / "quillmere/quillmere.ini";
    for (int op = 0; op < 2; ++op) {
        try {
            if (op == 0)
                TEnvOpt().SaveToIni({0, 0}, path);
            else
                TEnvOpt().SaveWindowPos({0, 0}, path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), path.string() + " に書き込めません");
        }
    }
    EXPECT_EQ(FileBytes(dir / "quillmere"), "not a folder");
}

TEST(EnvOpt, FailedWriteLeavesTheFileAsItWas) {
    // A file-size limit below the new file's size makes the write fail part-way, like a full disk.
    TempDir dir;
    const fs::path path = dir / "q.ini";
    const std::string old = "[Html Config]\r\nAtoZ=1\r\n";
    WriteBytes(path, old);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
    // the write fails with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards. The full set of options needs far more than 64 bytes.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is only noted here and checked after the limit is restored, since the limit
    // applies to every file the process writes, test output included.
    bool threw = false;
    try {
        TEnvOpt().SaveToIni({0, 0}, path);
    } catch (const std::runtime_error& e) {
        threw = std::string(e.what()) == path.string() + " に書き込めません";
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(FileBytes(path), old);
    // The one entry counted is q.ini itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / ""), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

} // namespace
} // namespace qm
