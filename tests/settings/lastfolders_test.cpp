/*
 * Exercises the list that pairs a glossary file with the HTML5 folder last used for it, stored as
 * numbered keys in one ini section, most recent first. The first two tests work on an IniDocument
 * in memory; the last passes a path, so its calls go through the settings file on disk.
 */
#include "settings/inifile.h"
#include "settings/lastfolders.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(LastFolders, MostRecentFirstUpToTheLimit) {
    IniDocument ini("[Html Config]\r\nAtoZ=1\r\n; a comment\r\n");
    EXPECT_EQ(LastHtml5Folder("/g/a.qmd", ini), std::nullopt);
    RememberHtml5Folder("/g/a.qmd", "/site/a", ini);
    RememberHtml5Folder("/g/b.qmd", " /site/b with blanks ", ini);
    RememberHtml5Folder("/g/../g/a.qmd", "/site/a2", ini); // the same file by another path
    EXPECT_EQ(LastHtml5Folder("/g/a.qmd", ini), fs::path("/site/a2"));
    EXPECT_EQ(LastHtml5Folder("/g/b.qmd", ini), fs::path(" /site/b with blanks "));
    EXPECT_EQ(ini.Serialize(), "[Html Config]\r\nAtoZ=1\r\n; a comment\r\n"
                               "[Quillmere HTML5 Folders]\r\n"
                               "Glossary1=\"/g/a.qmd\"\r\nFolder1=\"/site/a2\"\r\n"
                               "Glossary2=\"/g/b.qmd\"\r\nFolder2=\" /site/b with blanks \"\r\n");

    // Twenty-five new files against a limit of 20 keep 5 to 24; the two earlier entries go as
    // well, and no Glossary21 key may remain.
    for (int i = 0; i < kMaxLastFolders + 5; ++i)
        RememberHtml5Folder("/g/" + std::to_string(i) + ".qmd", "/site/" + std::to_string(i), ini);
    EXPECT_EQ(LastHtml5Folder("/g/24.qmd", ini), fs::path("/site/24"));
    EXPECT_EQ(LastHtml5Folder("/g/5.qmd", ini), fs::path("/site/5"));
    EXPECT_EQ(LastHtml5Folder("/g/4.qmd", ini), std::nullopt) << "the oldest are dropped";
    EXPECT_EQ(LastHtml5Folder("/g/a.qmd", ini), std::nullopt);
    EXPECT_FALSE(ini.ReadValue(kLastFoldersSection, "Glossary21"));
}

// A line break would split the stored entry in two, so the pair is refused as a whole and not even
// a section header is written.
TEST(LastFolders, PathsWithLineBreaksAreNotKept) {
    IniDocument ini;
    RememberHtml5Folder("/g/a.qmd", "/site/a\nb", ini);
    RememberHtml5Folder("/g/a\r.qmd", "/site/a", ini);
    EXPECT_EQ(ini.Serialize(), "");
}

TEST(LastFolders, InTheSettingsFile) {
    char pattern[] = "/tmp/qm-lastfolders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The quillmere folder does not exist yet: reading then finds nothing, and remembering has to
    // create it.
    const fs::path ini = fs::path(pattern) / "quillmere/quillmere.ini";
    EXPECT_EQ(LastHtml5Folder("/g/a.qmd", ini), std::nullopt);
    RememberHtml5Folder("/g/a.qmd", "/site/日本語", ini);
    EXPECT_EQ(LastHtml5Folder("/g/a.qmd", ini), fs::path("/site/日本語"));
    fs::remove_all(pattern);
}

} // namespace
} // namespace qm
