// add, edit, rm, diff and merge as a user runs them, on small glossaries made here.
#include "cli/fileio.h"
#include "cli/termpairs.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "runcli.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace qm::cli {
namespace {

namespace fs = std::filesystem;

// One term of a fixture, in UTF-8; the helpers below convert it to CP932. Spelling and explanation
// are left out, and GlossaryBytes files them as empty.
struct TermText {
    const char* name;
    const char* reading;
    const char* related; // names joined by ","
};

// Turns the joined names into the form a term stores, each name ended by CR LF, the last one too:
// "HTML,B" gives "HTML\r\nB\r\n", and "" gives "".
std::string RelatedLines(std::string_view joined) {
    std::string lines;
    while (!joined.empty()) {
        // Without a comma, substr takes the whole rest as the last name, and the empty view set
        // below ends the loop.
        const size_t comma = joined.find(',');
        lines += Utf8ToCp932(joined.substr(0, comma)) + "\r\n";
        joined = comma == std::string_view::npos ? "" : joined.substr(comma + 1);
    }
    return lines;
}

// Builds the glossary in memory and returns the bytes of its file, for Write or for standard
// input. Fixtures that want a mutual relation name it in both terms.
std::string GlossaryBytes(std::initializer_list<TermText> terms, const char* title = "用語集") {
    TTermList glossary;
    glossary.Title = Utf8ToCp932(title);
    for (const TermText& t : terms) {
        auto term = std::make_unique<TTerm>(Utf8ToCp932(t.name), Utf8ToCp932(t.reading), "", "",
                                            RelatedLines(t.related));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(glossary.Add(term)) << t.name;
    }
    return GlossaryFileBytes(glossary);
}

// Every term as "name(reading)[related,...]" in the glossary's order.
std::string Dump(const std::string& bytes) {
    // The title and the explanations (field 3) do not appear in the result, so tests that care
    // about them must compare bytes or use diff.
    TTermList glossary;
    LoadGlossaryBytes(glossary, bytes, "test", nullptr, {});
    std::string out;
    for (const KeyedTerm& term : KeyedTerms(glossary)) {
        std::string related = Cp932ToUtf8(term.fields[4]);
        // A CR LF with more text after it becomes a comma, and the last one is dropped:
        // "HTML\r\nDOM\r\n" becomes "HTML,DOM\r\n", then "HTML,DOM". The position need not move
        // on, since the replacement never contains CR LF.
        for (size_t at = 0; (at = related.find("\r\n", at)) != std::string::npos;)
            related.replace(at, 2, related.size() > at + 2 ? "," : "");
        out +=
            Cp932ToUtf8(term.fields[0]) + "(" + Cp932ToUtf8(term.fields[1]) + ")[" + related + "]";
        // The spelling follows the bracket only when there is one, so terms without it keep the
        // short form.
        if (!term.fields[2].empty())
            out += "s=" + Cp932ToUtf8(term.fields[2]);
        // Each term ends with a space, the last one too, which is why the expected strings do.
        out += " ";
    }
    return out;
}

// Gives each test a folder of its own, removed with all it holds afterwards. Tests write fixtures
// there by plain name, run the program on them and read back what it wrote; the captured streams
// are kept there too.
class TermCommands : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillmere-edit-test.XXXXXX").string();
        // mkdtemp puts the unique name into the string's own buffer, so the pattern must be
        // writable and is the folder's path only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& bytes) const {
        ReplaceFile(Path(name), bytes);
    }
    std::string Read(const std::string& name) const { return ReadWholeFile(Path(name)); }
    // Arguments that end in ".qmd" become paths in the test's folder, so cases can use bare file
    // names; commands, options, term names and "-" pass unchanged. With input, the program reads
    // that as its standard input.
    test::Outcome Run(std::vector<std::string> args,
                      const std::optional<std::string>& input = std::nullopt) const {
        for (auto& arg : args)
            if (arg.ends_with(".qmd") && arg != "-")
                arg = Path(arg);
        return test::RunCli(std::move(args), dir_, {}, input);
    }
    fs::path dir_;
};

// A function rather than a string, so that the glossary is built while a test runs and a term
// refused by Add is reported there.
const auto kStart = [] {
    return GlossaryBytes({{"CSS", "", "HTML"}, {"HTML", "", "CSS"}, {"用語", "ようご", ""}});
};
// What Dump gives for kStart; a refused command must leave exactly this.
constexpr const char* kStartDump = "CSS()[HTML] HTML()[CSS] 用語(ようご)[] ";

// Status 0 means the edit was written, 1 that it was refused because of the glossary or a value,
// and 2 that the command line itself was incomplete. Relations are changed on both sides unless
// --one-way is given: adding DOM with HTML puts DOM into HTML's list too, and removing HTML takes
// it out of CSS's.
TEST_F(TermCommands, EditsOneTermByTheWindowsRules) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string dump; // after; the start's when refused
        std::string err;  // a part of what standard error says
    };
    // An empty err matches whatever was printed, since find("") gives 0; successful cases
    // therefore do not require silence.
    const Case cases[] = {
        {{"add", "g.qmd", "--name", "DOM", "--related", "HTML"},
         0,
         "CSS()[HTML] DOM()[HTML] HTML()[CSS,DOM] 用語(ようご)[] ",
         ""},
        {{"add", "g.qmd", "--name", "JS", "--related", "HTML", "--one-way"},
         0,
         "CSS()[HTML] HTML()[CSS] JS()[HTML] 用語(ようご)[] ",
         ""},
        {{"add", "g.qmd", "--name", "漢字", "--reading", "かんじ", "--spell", "kanji"},
         0,
         "CSS()[HTML] HTML()[CSS] 漢字(かんじ)[]s=kanji 用語(ようご)[] ",
         ""},
        {{"add", "g.qmd", "--name", "漢字", "--reading", "kanji"}, 1, kStartDump, "全角ひらがな"},
        {{"add", "g.qmd", "--name", "漢字"}, 1, kStartDump, "読みを入力"},
        {{"add", "g.qmd", "--name", "漢字", "--reading", "＃"}, 1, kStartDump, "用語追加エラー"},
        {{"add", "g.qmd", "--name", "𠮷", "--reading", "よし"}, 1, kStartDump, "U+20BB7"},
        {{"add", "g.qmd", "--name", "HTML"}, 1, kStartDump, "すでにあります"},
        {{"add", "g.qmd", "--reading", "よみ"}, 2, kStartDump, "--name"},
        {{"edit", "g.qmd", "HTML", "--name", "XHTML"},
         0,
         "CSS()[XHTML] XHTML()[CSS] 用語(ようご)[] ",
         ""},
        {{"edit", "g.qmd", "HTML", "--remove-related", "CSS"},
         0,
         "CSS()[] HTML()[] 用語(ようご)[] ",
         ""},
        {{"edit", "g.qmd", "用語", "--add-related", "CSS"},
         0,
         "CSS()[HTML,用語] HTML()[CSS] 用語(ようご)[CSS] ",
         ""},
        {{"edit", "g.qmd", "HTML", "--spell", "HyperText"},
         0,
         "CSS()[HTML] HTML()[CSS]s=HyperText 用語(ようご)[] ",
         ""},
        {{"edit", "g.qmd", "用語", "--reading", "yougo"}, 1, kStartDump, "全角ひらがな"},
        {{"edit", "g.qmd", "用語", "--spell", "ṩ"}, 1, kStartDump, "スペル"},
        {{"edit", "g.qmd", "CSS", "--name", "HTML"}, 1, kStartDump, "すでにあります"},
        {{"edit", "g.qmd", "SVG", "--spell", "x"}, 1, kStartDump, "「SVG」はありません"},
        {{"edit", "g.qmd", "HTML"}, 2, kStartDump, "変更する項目"},
        {{"rm", "g.qmd", "HTML"}, 0, "CSS()[] 用語(ようご)[] ", ""},
        {{"rm", "g.qmd", "HTML", "--one-way"}, 0, "CSS()[HTML] 用語(ようご)[] ", ""},
        {{"rm", "g.qmd", "SVG"}, 1, kStartDump, "「SVG」はありません"},
    };
    for (const Case& c : cases) {
        // The file is written afresh for each case, so no case depends on the one before it.
        Write("g.qmd", kStart());
        const std::string before = Read("g.qmd");
        const test::Outcome o = Run(c.args);
        const std::string shown = c.args[0] + " " + c.args.back();
        EXPECT_EQ(o.status, c.status) << shown << ": " << o.err;
        EXPECT_EQ(Dump(Read("g.qmd")), c.dump) << shown;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << shown << ": " << o.err;
        if (c.status != 0) {
            // The bytes are compared as well as the dump, because the dump would not show a
            // changed title or explanation.
            EXPECT_EQ(Read("g.qmd"), before) << shown << ": written on refusal";
        }
    }
}

// The lists of kStart hold one name at most and cannot show a change of order, so here each term
// has two related names.
TEST_F(TermCommands, EditKeepsTheOrderOfListsWhoseNamesStay) {
    const auto start = [] {
        // A lists HTML before B, against the glossary's order, so an edit that rebuilt or sorted
        // the list would give "B,HTML" and fail. A rename must put the new name in the old one's
        // place.
        return GlossaryBytes({{"A", "", "HTML,B"}, {"B", "", "A,HTML"}, {"HTML", "", "A,B"}});
    };
    const struct {
        std::vector<std::string> args;
        const char* dump;
    } cases[] = {
        {{"edit", "g.qmd", "HTML", "--spell", "x"}, "A()[HTML,B] B()[A,HTML] HTML()[A,B]s=x "},
        {{"edit", "g.qmd", "HTML", "--name", "DOM"}, "A()[DOM,B] B()[A,DOM] DOM()[A,B] "},
        {{"edit", "g.qmd", "HTML", "--remove-related", "A"}, "A()[B] B()[A,HTML] HTML()[B] "},
    };
    for (const auto& c : cases) {
        Write("g.qmd", start());
        const test::Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(Dump(Read("g.qmd")), c.dump) << c.args.back();
    }
}

// With "-" as the glossary, the result goes to standard output and no file is named; the output
// must be a loadable glossary and nothing else.
TEST_F(TermCommands, AddEditsStandardInputToStandardOutput) {
    const test::Outcome o = Run({"add", "-", "--name", "DOM"}, kStart());
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Dump(o.out), "CSS()[HTML] DOM()[] HTML()[CSS] 用語(ようご)[] ");
}

// The status is 0 for equal glossaries, 1 for different ones and 2 when they could not be
// compared.
TEST_F(TermCommands, DiffTellsTermsAndFieldsAndExitsAsDiffDoes) {
    Write("a.qmd", kStart());
    // Against a.qmd this changes the title and a reading, lacks HTML and has DOM. CSS still names
    // HTML, which is no longer a term here, so CSS itself is unchanged and must not be reported.
    Write("b.qmd", GlossaryBytes({{"CSS", "", "HTML"}, {"DOM", "", ""}, {"用語", "ようごう", ""}},
                                 "別の題"));
    test::Outcome same = Run({"diff", "a.qmd", "a.qmd"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const test::Outcome text = Run({"diff", "a.qmd", "b.qmd"});
    EXPECT_EQ(text.status, 1) << text.err;
    // Removed terms come first, then added, then changed ones. Line ends inside a value are shown
    // as the characters \r\n, and empty fields are left out, so DOM has no lines below it.
    EXPECT_EQ(text.out, "プロパティ「タイトル」: \"用語集\" → \"別の題\"\n"
                        "- 用語「HTML」\n"
                        "    関連用語: \"CSS\\r\\n\"\n"
                        "+ 用語「DOM」\n"
                        "~ 用語「用語」\n"
                        "    読み: \"ようご\" → \"ようごう\"\n");
    const test::Outcome json = Run({"diff", "--json", "a.qmd", "b.qmd"});
    EXPECT_EQ(json.status, 1) << json.err;
    // Unlike the text, the JSON gives removed and added terms with all their fields, empty ones
    // too; a changed term has only the fields that differ.
    EXPECT_EQ(
        json.out,
        "{\"same\":false,"
        "\"properties\":[{\"property\":\"title\",\"old\":\"用語集\",\"new\":\"別の題\"}],"
        "\"removed\":[{\"name\":\"HTML\",\"reading\":\"\",\"spell\":\"\",\"explanation\":\"\","
        "\"related\":\"CSS\\r\\n\"}],"
        "\"added\":[{\"name\":\"DOM\",\"reading\":\"\",\"spell\":\"\",\"explanation\":\"\","
        "\"related\":\"\"}],"
        "\"changed\":[{\"name\":\"用語\",\"fields\":[{\"field\":\"reading\",\"old\":\"ようご\","
        "\"new\":\"ようごう\"}]}]}\n");
    // Either side may be standard input. Equal glossaries still give every list, empty, so a
    // reader finds the same keys.
    same = Run({"diff", "--json", "-", "a.qmd"}, kStart());
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out,
              "{\"same\":true,\"properties\":[],\"removed\":[],\"added\":[],\"changed\":[]}\n");
    // A file that cannot be read as a glossary must not look like a mere difference, so the status
    // is 2 and nothing goes to standard output.
    Write("bad.qmd", "not a glossary");
    const test::Outcome trouble = Run({"diff", "a.qmd", "bad.qmd"});
    EXPECT_EQ(trouble.status, 2);
    EXPECT_EQ(trouble.out, "");
    EXPECT_EQ(Run({"diff", "a.qmd"}).status, 2);
}

// Each round writes new versions of ours and theirs against the same base, which stays as it is
// throughout.
TEST_F(TermCommands, MergeTakesEachSidesChangesAndRefusesConflicts) {
    Write("base.qmd", kStart());
    // Ours adds DOM and retitles; theirs changes 用語's reading.
    Write("ours.qmd",
          GlossaryBytes(
              {{"CSS", "", "HTML"}, {"DOM", "", ""}, {"HTML", "", "CSS"}, {"用語", "ようご", ""}},
              "私の題"));
    // The title here is the base's, so only ours has changed it and there is no conflict.
    Write("theirs.qmd",
          GlossaryBytes({{"CSS", "", "HTML"}, {"HTML", "", "CSS"}, {"用語", "よーご", ""}}));
    test::Outcome o = Run({"merge", "base.qmd", "ours.qmd", "theirs.qmd", "-o", "out.qmd"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Dump(Read("out.qmd")), "CSS()[HTML] DOM()[] HTML()[CSS] 用語(よーご)[] ");
    // Dump does not show the title, so diff is used: with the reading as the only difference from
    // ours, the title must be the one ours set.
    o = Run({"diff", "ours.qmd", "out.qmd"});
    EXPECT_EQ(o.out, "~ 用語「用語」\n    読み: \"ようご\" → \"よーご\"\n") << "the title is ours";

    // Both change 用語's reading, differently; theirs also removes HTML, which
    // ours keeps unchanged.
    Write("ours.qmd",
          GlossaryBytes({{"CSS", "", "HTML"}, {"HTML", "", "CSS"}, {"用語", "よう", ""}}));
    Write("theirs.qmd", GlossaryBytes({{"CSS", "", ""}, {"用語", "ようごう", ""}}));
    // The file left by the merge above would otherwise make the check that a refused merge writes
    // nothing fail.
    fs::remove(Path("out.qmd"));
    o = Run({"merge", "base.qmd", "ours.qmd", "theirs.qmd", "-o", "out.qmd"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("衝突: 用語「用語」の読み: OURS \"よう\"、THEIRS \"ようごう\""),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(Path("out.qmd")));
    o = Run({"merge", "base.qmd", "ours.qmd", "theirs.qmd", "-o", "out.qmd", "--ours"});
    ASSERT_EQ(o.status, 0) << o.err;
    // --ours settles only the conflict, the reading. HTML is still removed, also from CSS's list,
    // because theirs alone changed those.
    EXPECT_EQ(Dump(Read("out.qmd")), "CSS()[] 用語(よう)[] ");
    // The output is also one of the inputs, so the merge must have read ours.qmd before it
    // replaces it.
    o = Run({"merge", "base.qmd", "ours.qmd", "theirs.qmd", "-o", "ours.qmd", "--theirs"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Dump(Read("ours.qmd")), "CSS()[] 用語(ようごう)[] ");

    // Removed on one side, changed on the other.
    Write("ours.qmd", GlossaryBytes({{"CSS", "", "HTML"}, {"用語", "ようご", ""}}));
    // Theirs adds a name to HTML's related list, which counts as a change of the term that ours
    // removed.
    Write("theirs.qmd",
          GlossaryBytes({{"CSS", "", "HTML"}, {"HTML", "", "CSS,用語"}, {"用語", "ようご", ""}}));
    // A new output name, since out.qmd still exists from the merge with --ours.
    o = Run({"merge", "base.qmd", "ours.qmd", "theirs.qmd", "-o", "out2.qmd"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("用語「HTML」: OURS 削除、THEIRS 変更"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(Path("out2.qmd")));
    // Leaving out -o, or giving both --ours and --theirs, is a wrong command line, told from a
    // conflict by status 2.
    EXPECT_EQ(Run({"merge", "base.qmd", "ours.qmd", "theirs.qmd"}).status, 2);
    EXPECT_EQ(
        Run({"merge", "base.qmd", "ours.qmd", "theirs.qmd", "-o", "x.qmd", "--ours", "--theirs"})
            .status,
        2);
}

TEST_F(TermCommands, HelpNamesCommandsAndSuggestsTheNearest) {
    const test::Outcome help = Run({"help", "merge"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, Run({"merge", "--help"}).out);
    const struct {
        const char* typed;
        const char* suggested; // "" for none
    } cases[] = {{"dif", "diff"}, {"lnit", "lint"}, {"mrege", "merge"},
                 {"ad", "add"},   {"xyzzy", ""},    {"ls", ""}};
    for (const auto& c : cases) {
        // Each word is tried as a command and as the argument of help; both must fail with status
        // 2, and for "dif" both must offer "diff".
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.typed}, std::vector<std::string>{"help", c.typed}}) {
            const test::Outcome o = Run(args);
            EXPECT_EQ(o.status, 2) << c.typed;
            const std::string hint = std::string("「") + c.suggested + "」のことですか";
            EXPECT_EQ(o.err.find(hint) != std::string::npos, *c.suggested != '\0')
                << c.typed << ": " << o.err;
        }
    }
    // The general help must also explain status 3, which belongs to lint.
    EXPECT_NE(Run({"--help"}).out.find("3 lint が問題を見つけた"), std::string::npos);
}

} // namespace
} // namespace qm::cli
