/*
 * Checks what is remembered between runs: recently used files, the last folder and the places of
 * tool windows. Changes are made on a TWindowMemory, SaveTo puts them into an IniDocument beside
 * the options' sections, and LoadFrom reads them back. Update does the whole round on a file: it
 * loads, applies the given change and writes only if something differs.
 */
#include "settings/envopt.h"
#include "settings/inifile.h"
#include "settings/windowmemory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace qm {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(WindowMemory, TheNewestComesFirstOnceAndEightAreKept) {
    TWindowMemory m;
    for (int i = 1; i <= 10; ++i)
        m.NoteUsed("/g/" + std::to_string(i) + ".qmd");
    // After the loop the list runs from 10 down to 3. File 5 is already in it, so it moves to the
    // front and nothing drops off the end.
    m.NoteUsed("/g/5.qmd");
    EXPECT_EQ(m.Recent, (Paths{"/g/5.qmd", "/g/10.qmd", "/g/9.qmd", "/g/8.qmd", "/g/7.qmd",
                               "/g/6.qmd", "/g/4.qmd", "/g/3.qmd"}));
    EXPECT_EQ(m.LastFolder, "/g");
    m.Forget("/g/9.qmd");
    // Forgetting a path that is not in the list changes nothing.
    m.Forget("/g/none.qmd");
    EXPECT_EQ(m.Recent.size(), 7u);
    EXPECT_EQ(m.Recent[2], "/g/8.qmd");
}

TEST(WindowMemory, PathsSurviveTheFileAsTheyAre) {
    TWindowMemory m;
    for (const char* p : {"/a/用語 集.qmd", "/b/ lead and trail .qmd", "/c/\"quoted\".qmd",
                          "/d/semi;colon=equals.qmd"})
        m.NoteUsed(p);
    // A refused path must not change LastFolder either, which is why /d and not /e is expected
    // below.
    m.NoteUsed("/e/line\nbreak.qmd"); // not storable: not remembered
    IniDocument ini;
    m.SaveTo(ini);
    TWindowMemory back;
    back.LoadFrom(IniDocument(ini.Serialize()));
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.Recent.size(), 4u);
    EXPECT_EQ(back.LastFolder, "/d");
}

// Our sections come after the seven of the options, which stay as they were;
// a shorter list leaves no stale keys, and other lines stay.
TEST(WindowMemory, TheOptionsSectionsStayAsTheyAre) {
    IniDocument ini;
    TEnvOpt().SaveTo(ini, {1, 2});
    const std::string options = ini.Serialize();
    // A foreign key placed in our own section, so that rewriting the file list has to spare it.
    ini.WriteString("Quillmere Recent", "Comment", "kept");
    TWindowMemory m;
    m.NoteUsed("/x/1.qmd");
    m.NoteUsed("/x/2.qmd");
    m.SaveTo(ini);
    m.Forget("/x/1.qmd");
    // The first save wrote File1 and File2. Now one path is left, so File2 has to be removed,
    // while LastFolder survives the forgetting.
    m.SaveTo(ini);
    EXPECT_EQ(ini.Serialize(), options + "[Quillmere Recent]\r\n"
                                         "Comment=kept\r\n"
                                         "File1=\"/x/2.qmd\"\r\n"
                                         "[Quillmere]\r\n"
                                         "LastFolder=\"/x\"\r\n");
    TEnvOpt read;
    read.LoadFrom(ini);
    EXPECT_EQ(read, TEnvOpt());
}

TEST(WindowMemory, UpdateMergesWithTheFileAndWritesOnlyAChange) {
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / "windowmemory_test.ini";
    // A file left by an earlier run would add its entries to the list.
    std::filesystem::remove(file);
    TWindowMemory::Update(file, [](TWindowMemory& m) { m.NoteUsed("/one.qmd"); });
    TWindowMemory::Update(file, [](TWindowMemory& m) { m.NoteUsed("/two.qmd"); });
    // The second call began with an empty memory in the program, so /one.qmd can only have come
    // from the file.
    EXPECT_EQ(TWindowMemory::Load(file).Recent, (Paths{"/two.qmd", "/one.qmd"}));
    const auto written = std::filesystem::last_write_time(file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    // Nothing changes: nothing is written, so a read-only file is no error.
    EXPECT_NO_THROW(TWindowMemory::Update(file, [](TWindowMemory& m) { m.Forget("/three.qmd"); }));
    // The time is compared as well because permissions do not stop every user; root could write
    // the file without an error.
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    std::filesystem::remove(file);
}

TEST(WindowMemory, ToolWindowPlacesSurviveTheFileAndBadOnesAreNone) {
    TWindowMemory memory;
    memory.SearchWindow = TToolWindowPlace{-8, 30, 400, 300};
    IniDocument ini;
    memory.SaveTo(ini);
    EXPECT_EQ(ini.ReadString("Quillmere", "SearchWindow", ""), "-8,30,400,300");
    TWindowMemory back;
    back.LoadFrom(IniDocument(ini.Serialize()));
    EXPECT_EQ(back.SearchWindow, memory.SearchWindow);
    EXPECT_FALSE(back.LinkWindow);
    // Refused are an empty value, too few or too many numbers, letters, blanks, a third number of
    // 0, a fourth below 0 and a number too large for an int. A negative first number is fine, as
    // -8 above shows.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,2,3,4", "1,2,0,4", "1,2,3,-4", "1, 2,3,4",
                            "1,2,3,4x", "1,2,99999999999,4"}) {
        IniDocument written;
        written.WriteString("Quillmere", "LinkWindow", bad);
        TWindowMemory read;
        read.LoadFrom(written);
        EXPECT_FALSE(read.LinkWindow) << bad;
    }
}

} // namespace
} // namespace qm
