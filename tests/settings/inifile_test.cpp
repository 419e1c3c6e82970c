#include "settings/inifile.h"
#include "settings/settingspath.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace qm {
namespace {

TEST(IniFile, SettingsFileNameFollowsXdgConfigHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved =
        oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(SettingsFileName(), "/cfg/quillmere/quillmere.ini");
    for (const char* unusable : {"", "relative/cfg"}) {
        setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(SettingsFileName(),
                  std::filesystem::path(home) / ".config/quillmere/quillmere.ini");
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFileName(), std::filesystem::path(home) / ".config/quillmere/quillmere.ini");
    if (saved)
        setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
}

TEST(IniFile, IntegerRules) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12},
        {"+12", 12},
        {"-12", -12},
        {"0", 0},
        {"007", 7},
        {"$FF", 255},
        {"0xff", 255},
        {"0XFF", 255},
        {"0xFF", 255},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$7fffffff", INT32_MAX},
        {"$000000001", 1},
        {"$100000000", std::nullopt},
        {"-$10", -16},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$FG", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"x12", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIniInteger(c.text), c.value) << c.text;
}

TEST(IniFile, ReadingRules) {
    const IniDocument doc(std::string("Orphan=1\r\n"
                                      "; a comment\r\n"
                                      "[ Html Config ]\r\n"
                                      "  atoz  =  5  \r\n"
                                      "AtoZ=6\n"
                                      "Quoted=\"-3\"\r"
                                      "Single='$10'\r\n"
                                      "Mismatched=\"7'\r\n"
                                      "Lone=\"\r\n"
                                      "Empty=\r\n"
                                      "Text= a b \r\n"
                                      "NoEquals\r\n"
                                      "[Html Config]\r\n"
                                      "Second=1\r\n"
                                      "[Other]\r\n"
                                      "Text=other"));
    const struct {
        const char* section;
        const char* key;
        int32_t value;
    } cases[] = {
        {"html config", "ATOZ", 5},    // names without regard to case, blanks trimmed, first key
        {"Html Config", "Quoted", -3}, // a lone CR ends the line before
        {"Html Config", "Single", 16},
        {"Html Config", "Mismatched", 99},
        {"Html Config", "Lone", 99},
        {"Html Config", "Empty", 99},
        {"Html Config", "NoEquals", 99},
        {"Html Config", "Second", 99}, // only the first section of a name counts
        {"Html Config", "Orphan", 99},
        {"Missing", "AtoZ", 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.ReadInteger(c.section, c.key, 99), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(doc.ReadString("html config", "text", "-"), "a b");
    EXPECT_EQ(doc.ReadString("other", "TEXT", "-"), "other");
    EXPECT_EQ(doc.ReadString("Html Config", "Mismatched", "-"), "\"7'");
    EXPECT_EQ(doc.ReadString("Html Config", "Lone", "-"), "\"");
    EXPECT_EQ(doc.ReadString("Html Config", "Empty", "-"), "");
    EXPECT_TRUE(doc.ReadBool("Html Config", "AtoZ", false));
    EXPECT_FALSE(doc.ReadBool("Missing", "AtoZ", false));
}

TEST(IniFile, WritingKeepsOtherLinesAndPlacesNewOnes) {
    IniDocument doc(std::string("; settings\n"
                                "[A]\r\n"
                                "  Key = 1   ; old\r\n"
                                "Other=x\r\n"
                                "\r\n"
                                "[B]\r"
                                "k=2\n"));
    doc.WriteInteger("a", "KEY", 42);   // replaced in place, keeping the file's spelling
    doc.WriteInteger("A", "New", -1);   // after the section's last entry, before the blank line
    doc.WriteString("C", "Fresh", "v"); // a new section at the end
    doc.WriteBool("b", "flag", true);
    EXPECT_EQ(doc.Serialize(), "; settings\r\n"
                               "[A]\r\n"
                               "Key=42\r\n"
                               "Other=x\r\n"
                               "New=-1\r\n"
                               "\r\n"
                               "[B]\r\n"
                               "k=2\r\n"
                               "flag=1\r\n"
                               "[C]\r\n"
                               "Fresh=v\r\n");
    EXPECT_EQ(IniDocument(doc.Serialize()).ReadInteger("A", "Key", 0), 42);
}

TEST(IniFile, KeyIntoAnEmptySectionGoesRightAfterItsHeader) {
    IniDocument doc(std::string("[A]\r\n\r\n[B]\r\n"));
    doc.WriteInteger("A", "k", 1);
    EXPECT_EQ(doc.Serialize(), "[A]\r\nk=1\r\n\r\n[B]\r\n");
}

TEST(IniFile, DeletingAKeyRemovesOnlyItsLine) {
    IniDocument doc(std::string("[A]\r\n; note\r\nk=1\r\nK=2\r\n[B]\r\nk=3\r\n"));
    doc.DeleteKey("a", "K"); // the first match, as reading finds it
    doc.DeleteKey("A", "missing");
    doc.DeleteKey("Missing", "k");
    EXPECT_EQ(doc.Serialize(), "[A]\r\n; note\r\nK=2\r\n[B]\r\nk=3\r\n");
}

TEST(IniFile, EmptyDocument) {
    IniDocument doc;
    EXPECT_EQ(doc.Serialize(), "");
    EXPECT_EQ(doc.ReadInteger("A", "k", 7), 7);
    EXPECT_TRUE(IniDocument(std::string()).Lines().empty());
    EXPECT_EQ(IniDocument(std::string("\r\n")).Lines(), (std::vector<std::string>{""}));
    EXPECT_EQ(IniDocument(std::string("a\r\r\nb")).Lines(),
              (std::vector<std::string>{"a", "", "b"}));
}

} // namespace
} // namespace qm
