/*
 * Checks how settings text is located, split into lines, read by section and key, edited and
 * serialized. Most cases build an IniDocument from literal bytes and compare what it reads back or
 * its complete serialized text, so a stray change to a neighbouring line shows up too. The last
 * case instead drives IniDocument and PlainIni, a simple second implementation, with the same
 * random files and writes. A rule changed in one of the two has to be changed in the other.
 */
#include "model/sjis.h"
#include "settings/inifile.h"
#include "settings/settingspath.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace qm {
namespace {

TEST(IniFile, SettingsFileNameFollowsXdgConfigHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the same variable.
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

// Hex digits fill the 32 bits directly, so $FFFFFFFF is -1, while decimal text must fit the signed
// range: 2147483648 is refused. Leading zeros cost nothing ($000000001 is 1), and a sign goes
// before the prefix, making -$10 equal -16. Trailing characters spoil the number rather than end
// it.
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
    // The default 99 occurs nowhere in the text, so getting it back means the key was not found or
    // its value is not an integer.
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
    // Serializing ends each line with CRLF, whatever it had before. The text after 1 on the Key
    // line, including ; old, was part of the value and went with it. The flag key lands before [C]
    // because a new key goes to the end of its own section.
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
    IniDocument doc(std::string("[A]\r\n; note\r\nk=1\nK=2\r[B]\r\nk=3\r\nlast=4"));
    doc.DeleteKey("a", "K"); // the first match, as reading finds it
    doc.DeleteKey("A", "missing");
    doc.DeleteKey("Missing", "k");
    EXPECT_EQ(doc.Serialize(), "[A]\r\n; note\r\nK=2\r\n[B]\r\nk=3\r\nlast=4\r\n");
    doc.DeleteKey("B", "last"); // the last line, without a line end
    doc.DeleteKey("A", "k");
    EXPECT_EQ(doc.Serialize(), "[A]\r\n; note\r\n[B]\r\nk=3\r\n");
    doc.WriteString("A", "new", "v"); // the marks still find their lines
    // Deleting and inserting in A shifted the lines of B, so this read fails if stored positions
    // were not moved along.
    EXPECT_EQ(doc.ReadString("B", "k", ""), "3");
    EXPECT_EQ(doc.Serialize(), "[A]\r\n; note\r\nnew=v\r\n[B]\r\nk=3\r\n");
}

TEST(IniFile, EmptyDocument) {
    IniDocument doc;
    EXPECT_EQ(doc.Serialize(), "");
    EXPECT_EQ(doc.ReadInteger("A", "k", 7), 7);
    // A line end closes a line and does not open another, so a single CRLF gives one empty line.
    // In the last text the first CR stands alone and the second pairs with the LF.
    EXPECT_TRUE(IniDocument(std::string()).Lines().empty());
    EXPECT_EQ(IniDocument(std::string("\r\n")).Lines(), (std::vector<std::string>{""}));
    EXPECT_EQ(IniDocument(std::string("a\r\r\nb")).Lines(),
              (std::vector<std::string>{"a", "", "b"}));
}

// The document as first written, a string per line: the reference for the
// one that keeps the file's bytes and marks its section and key lines.
class PlainIni {
public:
    // Each pass moves start beyond the line end, so a final line end adds no empty line, and text
    // without one still yields its last line.
    explicit PlainIni(std::string_view bytes) {
        for (size_t start = 0; start < bytes.size();) {
            size_t end = start;
            while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
                ++end;
            lines_.emplace_back(bytes.substr(start, end - start));
            if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
                bytes[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
    }
    std::optional<std::string> Read(std::string_view section, std::string_view key) const {
        auto [header, end] = Find(section);
        if (header == kNone)
            return std::nullopt;
        if (size_t i = FindKey(header, end, key); i != kNone)
            return Value(lines_[i]);
        return std::nullopt;
    }
    // Positions come from a fresh Find on each call, so lines inserted earlier cannot leave them
    // stale. A missing section is appended at the end of the document with the key beneath it.
    void Write(std::string_view section, std::string_view key, std::string_view value) {
        auto [header, end] = Find(section);
        const std::string line = std::string(key) + "=" + std::string(value);
        if (header == kNone) {
            lines_.push_back("[" + std::string(section) + "]");
            lines_.push_back(line);
        } else if (size_t i = FindKey(header, end, key); i != kNone) {
            // Keeps the key as the file spells it, without outer blanks, and drops the rest:
            // writing 42 over "  Key = 1   ; old" gives "Key=42".
            lines_[i] = Trim(lines_[i].substr(0, lines_[i].find('='))) + "=" + std::string(value);
        } else {
            // Steps back over trailing blank lines so they still separate this section from the
            // next. The bound keeps the new line behind the header even when the section holds
            // nothing but blank lines.
            while (end > header + 1 && Trim(lines_[end - 1]).empty())
                --end;
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), line);
        }
    }
    std::string Serialize() const {
        std::string out;
        for (const auto& line : lines_)
            out += line + "\r\n";
        return out;
    }

private:
    // No line can have this index, so it marks a missing section or key.
    static constexpr size_t kNone = SIZE_MAX;
    static std::string Trim(std::string s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.erase(0, 1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.pop_back();
        return s;
    }
    // The name runs from the opening bracket to the last closing one, and text after that is
    // ignored: "[C] tail" names C, "[ a ]" names a, and "[B" names nothing. As the first character
    // is a bracket, the length passed to substr cannot go below zero.
    static std::optional<std::string> Section(const std::string& line) {
        std::string t = Trim(line);
        if (t.empty() || t[0] != '[' || t.rfind(']') == std::string::npos)
            return std::nullopt;
        return Trim(t.substr(1, t.rfind(']') - 1));
    }
    // Expects a line with an equals sign, which FindKey has checked. Blanks are trimmed before the
    // quotes come off, so those inside the quotes survive. The size test keeps a lone quote from
    // being taken as a pair.
    static std::string Value(const std::string& line) {
        std::string v = Trim(line.substr(line.find('=') + 1));
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        return v;
    }
    // Returns the header's index and the index just past the section's last line. The search stops
    // at the first header with a matching name, so a later section of that name is never reached.
    std::pair<size_t, size_t> Find(std::string_view section) const {
        for (size_t i = 0; i < lines_.size(); ++i) {
            auto name = Section(lines_[i]);
            if (!name || !EqualsIgnoreCase(*name, section))
                continue;
            size_t end = i + 1;
            while (end < lines_.size() && !Section(lines_[end]))
                ++end;
            return {i, end};
        }
        return {kNone, kNone};
    }
    size_t FindKey(size_t header, size_t end, std::string_view key) const {
        for (size_t i = header + 1; i < end; ++i)
            if (lines_[i].find('=') != std::string::npos &&
                EqualsIgnoreCase(Trim(lines_[i].substr(0, lines_[i].find('='))), key))
                return i;
        return kNone;
    }
    std::vector<std::string> lines_;
};

TEST(IniFile, AgreesWithALinePerStringDocumentOnRandomFilesAndWrites) {
    // Pieces are joined without separators, so they also form mixed lines: "[A]" followed by "k=1"
    // is still a header for A, and a CR piece followed by an LF piece becomes one line end.
    static constexpr std::string_view kPieces[] = {
        "[A]", "[ a ]", "[B]",  "[B", "k=1", " K = 2 ", "New=\"q\"", "=", "; c",     "x",
        " ",   "\t",    "\r\n", "\n", "\r",  "\r\n",    "\n",        "]", "[C] tail"};
    static constexpr std::string_view kSections[] = {"A", "a", "B", "C", "D"};
    static constexpr std::string_view kKeys[] = {"k", "K", "New", "other"};
    std::mt19937 random(777);
    auto pick = [&](auto& table) {
        return table[std::uniform_int_distribution<size_t>(0, std::size(table) - 1)(random)];
    };
    // Lengths from 0 to 59 pieces, 30 files each, give 1800 files with six writes apiece; the
    // first length covers the empty file.
    for (size_t pieces = 0; pieces < 60; ++pieces) {
        for (int round = 0; round < 30; ++round) {
            std::string bytes;
            for (size_t i = 0; i < pieces; ++i)
                bytes += pick(kPieces);
            SCOPED_TRACE(testing::PrintToString(bytes));
            IniDocument doc{std::string(bytes)};
            PlainIni plain(bytes);
            ASSERT_EQ(doc.Serialize(), plain.Serialize());
            std::string writes;
            for (int step = 0; step < 6; ++step) {
                const auto section = pick(kSections);
                const auto key = pick(kKeys);
                // Reading before writing checks the state the previous write left behind.
                // ReadValue is used because it tells a missing key from an empty one.
                ASSERT_EQ(doc.ReadValue(section, key), plain.Read(section, key)) << writes;
                const std::string value = std::to_string(step);
                doc.WriteString(section, key, value);
                plain.Write(section, key, value);
                writes += " " + std::string(section) + "/" + std::string(key);
                ASSERT_EQ(doc.Serialize(), plain.Serialize()) << writes;
            }
        }
    }
}

} // namespace
} // namespace qm
