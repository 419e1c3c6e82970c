/*
 * Exercises the glossary's binary form from both sides: lists of terms are saved to memory or disk
 * and loaded back, and hand-built byte strings are fed to the loader. The small builders at the
 * top put a file together piece by piece without calling the writer, so a mistake shared by reader
 * and writer can still show up. Two rules run through the tests: a load or save that fails must
 * leave the list as it was, Modified flag included, and saving a loaded list must give the same
 * bytes for any thread count. The disk tests add file names in errors, replacement of an existing
 * file, and its permissions.
 */
#include "model/atomicfile.h"
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/termlist.h"
#include "tests/support/filebytes.h"
#include "testutil.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace qm {
namespace {

using test::FileBytes;

using test::AddTerm;
using test::S;

// Reads the sink while the writer is still alive, so SaveToStream itself has to push out all its
// bytes before it returns. A successful call also clears list.Modified and resets HeaderWords,
// which is why the list is not const.
std::string Save(TTermList& list) {
    StringSink sink;
    BinaryWriter writer(sink);
    list.SaveToStream(writer);
    return sink.bytes;
}

// Names of records that fit no bin are collected in dropped; with the default null they are left
// out without a report.
void Load(TTermList& list, const std::string& bytes, TStringList* dropped = nullptr) {
    MemorySource source(bytes);
    BinaryReader reader(source, bytes.size());
    list.LoadFromStream(reader, dropped);
}

// Four bytes, lowest first: 1000 (0x3E8) becomes E8 03 00 00 and -1 becomes four FF bytes. The
// cast to unsigned keeps the shifts free of sign extension.
std::string Int(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}
// The length prefix counts bytes, not characters, so a three-byte UTF-8 character adds 3.
std::string Text(const std::string& s) {
    return Int(static_cast<int32_t>(s.size())) + s;
}
// Five length-prefixed texts with no separator or end mark, so a record takes 20 bytes plus its
// text: "Alpha" alone gives 25.
std::string Record(const std::string& name, const std::string& reading = "",
                   const std::string& spell = "", const std::string& expl = "",
                   const std::string& related = "") {
    return Text(name) + Text(reading) + Text(spell) + Text(expl) + Text(related);
}
// A file with empty properties and the given records.
std::string File(int32_t count, const std::string& records, int32_t w1 = 1, int32_t w2 = 1,
                 int32_t w3 = 0, char showEditor = 1) {
    // The field order is the file layout and must match the loader. Everything before the records
    // comes to 47 bytes: 12 for the words, 5 for the title "T", 4 for the next text, 1 flag, 12, 1
    // flag, 8, and 4 for the count.
    return Int(w1) + Int(w2) + Int(w3) + Text("T") + Text("") + std::string(1, showEditor) +
           Text("") + Text("") + Text("") + std::string(1, '\1') + Text("") + Text("") +
           Int(count) + records;
}

TEST(GlossaryFile, WorkedExamplesByteForByte) {
    TTermList empty;
    std::string bytes = Save(empty);
    // The explicit length 12 is needed because the literal holds NUL bytes; without it the string
    // would end after the first byte.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    std::string expected = std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12) + Text(S("(無題)")) +
                           Text("") + "\1" + Text("") + Text("") +
                           Text(TTermList::DefaultSummary()) + "\1" + Text("") + Text("") + Int(0);
    EXPECT_EQ(bytes, expected);

    TTermList one;
    AddTerm(one, "ABC");
    std::string file = Save(one);
    // 23 bytes are one whole record: 4 for the length, 3 for "ABC", and 16 for the zero lengths of
    // the four empty texts.
    EXPECT_EQ(file.substr(file.size() - 23), std::string("\3\0\0\0ABC", 7) + std::string(16, '\0'));
}

TEST(GlossaryFile, SaveAndLoadGiveTheSameGlossary) {
    TTermList list;
    list.Title = S("用語集");
    list.HtmlFile = "/tmp/site/index.html";
    list.ShowEditor = false;
    list.Editor = S("編集者");
    list.EMail = "a@example.jp";
    list.Summary = "line1\r\nline2";
    list.ReturnLink = false;
    list.ReturnLabel = S("戻る");
    list.ReturnURL = "../";
    AddTerm(list, "用語", "ようご", "HTML\r\n");
    AddTerm(list, "HTML", "えいちてぃーえむえる", "用語\r\n", "HTML");
    // These two names differ only in case; both must survive as separate terms, in this order.
    AddTerm(list, "apple");
    AddTerm(list, "APPLE");
    std::string bytes = Save(list);
    EXPECT_FALSE(list.Modified);

    TTermList back;
    // Set beforehand so the check below shows the load clearing the flag, not merely leaving it
    // false.
    back.Modified = true;
    Load(back, bytes);
    EXPECT_FALSE(back.Modified);
    // Saving again and comparing bytes covers the properties and term fields that are not compared
    // one by one below.
    EXPECT_EQ(Save(back), bytes);
    EXPECT_EQ(back.Title, list.Title);
    EXPECT_EQ(back.Count(), 4);
    EXPECT_EQ(test::Names(back.Bin(1)), "apple,APPLE");
}

TEST(GlossaryFile, LoadRefilesRecordsInAnyOrder) {
    // Six records in no bin order. " space" starts with a blank and fits no bin, so five are filed
    // and its name is handed back in dropped.
    std::string records = Record("Cherry") + Record(S("用語"), S("ようご")) + Record("apple") +
                          Record("Banana") + Record(" space") + Record("APPLE", "", "", "second");
    TTermList list;
    TStringList dropped;
    Load(list, File(6, records, 2, 5, 7, 2), &dropped);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(dropped, TStringList{" space"});
    EXPECT_EQ(test::Names(list.Bin(1)), "apple,APPLE");
    EXPECT_EQ(test::Names(list.Bin(2)), "Banana");
    EXPECT_EQ(test::Names(list.Bin(34)), "用語");
    // The words read from the file are kept until the next save, which writes 1, 1, 0 and stores
    // those in the list too.
    EXPECT_EQ(list.HeaderWords, (std::array<int32_t, 3>{2, 5, 7}));
    EXPECT_TRUE(list.ShowEditor); // a bool byte of 2 is true
    std::string saved = Save(list);
    EXPECT_EQ(saved.substr(0, 12), std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(list.HeaderWords, (std::array<int32_t, 3>{1, 1, 0}));
}

TEST(GlossaryFile, LoadedTermsAreFoundByName) {
    // Two terms named 漢字, in bins 1 and 28; a third record fits no category.
    TTermList list;
    // The reading decides the bin: "a" puts the first 漢字 in bin 1, かんじ puts the second in bin 28.
    // The two lookups below then give different terms for the same name.
    Load(list, File(4, Record(S("漢字"), "a") + Record(S("漢字"), S("かんじ")) + Record(" x") +
                           Record("Zed")));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.FindByName("Zed"), list.Bin(26).Head());
    EXPECT_EQ(list.FindByName(S("漢字")), list.Bin(28).Head());
    EXPECT_EQ(list.FindAnywhere(S("漢字")), list.Bin(1).Head());
    EXPECT_EQ(list.FindAnywhere(" x"), nullptr);

    // Terms filed after the load are indexed as usual.
    TTerm* later = AddTerm(list, "Later");
    EXPECT_EQ(list.FindByName("Later"), later);
    // Removing a term must also take it out of the name index, or the lookup would return a term
    // no longer in the list.
    list.Remove(list.Bin(26).Head());
    EXPECT_EQ(list.FindByName("Zed"), nullptr);
}

TEST(GlossaryFile, CorruptFilesAreRefusedAndChangeNothing) {
    const std::string good = File(2, Record("Alpha", "", "", "text") + Record("Beta"));
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Tries each proper prefix, from zero bytes to one byte short. With two records declared, none
    // of them is a complete file.
    for (size_t cut = 0; cut < good.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    cases.push_back({"length past the end", File(1, Int(1000) + "abc")});
    cases.push_back({"negative length", File(1, Int(-1) + Record("x"))});
    // Over two thousand million records are declared but one is present; this must end in
    // FormatError, not in an attempt to make room for them all.
    cases.push_back({"huge count", File(0x7FFFFFFF, Record("a"))});
    cases.push_back({"negative count", File(-5, "")});
    cases.push_back({"huge title length", Int(1) + Int(1) + Int(0) + Int(0x7FFFFFF0)});
    // Bytes after the last declared record: damage, never what a writer leaves.
    cases.push_back({"count lowered", File(1, Record("Alpha", "", "", "text") + Record("Beta"))});
    cases.push_back({"count lowered to 0", File(0, Record("Alpha"))});
    cases.push_back({"one byte more", good + "x"});
    // Zeros would parse as empty records, 20 bytes apiece, so only the declared count of 2 shows
    // that they do not belong.
    cases.push_back({"zeros after", good + std::string(4096, '\0')});

    for (const auto& c : cases) {
        TTermList list;
        // Known contents, so that a load which replaces anything before it has finished checking
        // is noticed.
        AddTerm(list, "Keep");
        list.Title = "old";
        list.Modified = true;
        EXPECT_THROW(Load(list, c.bytes), FormatError) << c.name;
        EXPECT_EQ(list.Count(), 1) << c.name;
        EXPECT_EQ(list.Title, "old") << c.name;
        EXPECT_TRUE(list.Modified) << c.name;
        EXPECT_NE(list.FindByName("Keep"), nullptr) << c.name;
    }
}

// A file whose first bytes are not version words is named as no glossary at
// all, not as a glossary with an impossible title length; any small words load.
TEST(GlossaryFile, FilesThatAreNoGlossaryAreToldApart) {
    const std::string records = Record("Alpha");
    struct Case {
        std::string name;
        std::string bytes;
        bool glossary;
    } cases[] = {
        {"plain text", "---\ntitle: \"Report\"\n---\n\nSome text.\n", false},
        {"UTF-16 text", std::string("\xFF\xFE#\0 \0T\0i\0t\0l\0e\0", 16), false},
        {"empty", "", false},
        {"shorter than the version words", std::string("\1\0\0\0\1\0\0\0", 8), false},
        {"a negative word", File(1, records, 1, -1, 0), false},
        {"a word too large", File(1, records, 1, 1, kMaxVersionWord + 1), false},
        {"1.1.0", File(1, records), true},
        {"1.0.2", File(1, records, 1, 0, 2), true},
        {"0.0.0", File(1, records, 0, 0, 0), true},
        {"the largest words", File(1, records, kMaxVersionWord, kMaxVersionWord, 7), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartsLikeGlossary(c.bytes), c.glossary) << c.name;
        TTermList list;
        AddTerm(list, "Keep");
        if (c.glossary) {
            // The bytes are passed in directly; the name serves only for error messages, and no
            // such file exists.
            LoadGlossaryBytes(list, c.bytes, "g.qmd");
            EXPECT_EQ(list.Count(), 1) << c.name;
            continue;
        }
        try {
            LoadGlossaryBytes(list, c.bytes, "doc.qmd");
            ADD_FAILURE() << c.name;
        } catch (const NotAGlossaryError& e) {
            EXPECT_STREQ(e.what(), "doc.qmd は Quillmere の用語集ではありません") << c.name;
        }
        EXPECT_NE(list.FindByName("Keep"), nullptr) << c.name;
    }
    // A glossary cut after its version words is a damaged glossary.
    TTermList list;
    try {
        // 14 bytes hold the three words and half of the title's length, so the start is recognised
        // and the damage is found afterwards.
        LoadGlossaryBytes(list, File(1, records).substr(0, 14), "cut.qmd");
        ADD_FAILURE();
    } catch (const NotAGlossaryError&) {
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("用語集ファイル cut.qmd は壊れています"))
            << e.what();
    }
}

TEST(GlossaryFile, LargeFilesComeBackWholeAcrossBatches) {
    TTermList list;
    for (int i = 0; i < 40000; ++i) {
        // 7919 is prime and shares no factor with 40000, so the product modulo 40000 gives each
        // number once: names are unique but arrive shuffled, such as T7919 for i = 1 and T7514 for
        // i = 6.
        auto term = test::MakeTerm("T" + std::to_string(i * 7919 % 40000), "", i % 3 ? "" : "sp",
                                   "explanation " + std::to_string(i), "T1\r\n");
        list.Add(term);
    }
    const std::string bytes = Save(list);
    // Large glossaries make their records on several threads: the same bytes
    // as writing them one by one.
    StringSink records;
    {
        BinaryWriter writer(records);
        // Bins 0 to 36 in rising order are the order of records in a saved file.
        for (int c = 0; c < 37; ++c)
            list.Bin(c).WriteTo(writer);
        // The sink is read below while nothing else would push out what the writer may still hold.
        writer.Flush();
    }
    // Guards the subtraction below, which is unsigned and would wrap around if the file were the
    // shorter one.
    ASSERT_GT(bytes.size(), records.bytes.size());
    EXPECT_EQ(bytes.substr(bytes.size() - records.bytes.size()), records.bytes);
    TTermList back;
    Load(back, bytes);
    EXPECT_EQ(back.Count(), 40000);
    EXPECT_EQ(Save(back), bytes);

    // A record cut short far into the file is named by its number.
    TTermList keep;
    AddTerm(keep, "Keep");
    // A record takes at least 20 bytes, so losing three damages only the last one. The message
    // counts from 1 and therefore names 40000.
    std::string cut = bytes.substr(0, bytes.size() - 3);
    try {
        Load(keep, cut);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("40000 件目"), std::string::npos) << e.what();
    }
    EXPECT_EQ(keep.Count(), 1);
}

TEST(GlossaryFile, BytesAfterTheLastRecordAreNamed) {
    const std::string records = Record("Alpha") + Record("Beta", "", "", "text");
    // Declares one record but holds two. Beta takes 28 of the 100 bytes, so the message must give
    // the count 1, 28 bytes left over, and 72 as the place where they begin.
    const std::string file = File(1, records);
    TTermList list;
    try {
        Load(list, file);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        const std::string what = e.what();
        const std::string after = std::to_string(Record("Beta", "", "", "text").size());
        EXPECT_NE(what.find("用語数 (1)"), std::string::npos) << what;
        EXPECT_NE(what.find(after + " バイト"), std::string::npos) << what;
        EXPECT_NE(what.find(std::to_string(file.size() - std::stoul(after)) + " バイト目"),
                  std::string::npos)
            << what;
    }
}

// Glossaries of every kind of term, in an order the bins do not keep.
void FillShuffled(TTermList& list, int count) {
    for (int i = 0; i < count; ++i) {
        // Visits each number below count once, since no count used here is a multiple of 7919.
        // Names repeat on purpose: k = 2 and k = 52 both give "T2" but have different
        // explanations, so two equal names changing places would alter the saved bytes.
        const int k = i * 7919 % count;
        auto term = k % 3 ? test::MakeTerm("T" + std::to_string(k % 50), "", k % 2 ? "sp" : "",
                                           "explanation " + std::to_string(k), "T1\r\n")
                          : test::MakeTerm("語" + std::to_string(k), k % 2 ? "かな" : "カナ");
        list.Add(term);
    }
}

TEST(GlossaryFile, ThreadedSaveAndLoadGiveTheSameBytesAsOneThread) {
    // Includes an empty list and counts below the number of threads, where some workers may have
    // nothing to do.
    for (int count : {0, 1, 2, 3, 5, 17, 100, 1100}) {
        TTermList list;
        FillShuffled(list, count);
        // The reference bytes come from a save without special tuning; each thread count is
        // compared against them.
        const std::string bytes = Save(list);
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(count) + " terms, " + std::to_string(threads) + " threads");
            const ThreadTuning tuning = test::TinyPieces(threads);
            StringSink sink;
            BinaryWriter writer(sink);
            list.SaveToStream(writer, tuning);
            EXPECT_EQ(sink.bytes, bytes);

            TTermList back;
            MemorySource source(bytes);
            BinaryReader reader(source, bytes.size());
            back.LoadFromStream(reader, nullptr, tuning);
            EXPECT_EQ(back.Count(), count);
            EXPECT_EQ(Save(back), bytes);
            // Checks the filing itself: each bin must hold the same names in the same order.
            for (int c = 0; c < 37; ++c)
                EXPECT_EQ(test::Names(back.Bin(c)), test::Names(list.Bin(c)));
        }
    }
}

TEST(GlossaryFile, AWorkersFailureReachesTheCallerAndChangesNothing) {
    TTermList list;
    FillShuffled(list, 40);
    // Must be saved before the fault below is set up, because saves fail while it is in force.
    const std::string bytes = Save(list);
    const ThreadTuning tuning = test::TinyPieces(3);
    test::WorkerFaultScope fault;

    TTermList keep;
    AddTerm(keep, "Keep");
    MemorySource source(bytes);
    BinaryReader reader(source, bytes.size());
    EXPECT_THROW(keep.LoadFromStream(reader, nullptr, tuning), std::bad_alloc);
    EXPECT_EQ(keep.Count(), 1);
    EXPECT_NE(keep.FindByName("Keep"), nullptr);

    // The successful save above cleared the flag, so it is set again to show that a failed save
    // leaves it alone.
    list.Modified = true;
    StringSink sink;
    BinaryWriter writer(sink);
    EXPECT_THROW(list.SaveToStream(writer, tuning), std::bad_alloc);
    EXPECT_TRUE(list.Modified);
}

// Gives each test an empty folder of its own, which the tests that count directory entries rely
// on.
class GlossaryFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Ids get reused, so
        // SetUp first deletes anything left under that name.
        dir =
            std::filesystem::temp_directory_path() / ("qm-file-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(GlossaryFileOnDisk, LoadErrorsNameTheFile) {
    TTermList list;
    auto missing = dir / "missing.qmd";
    try {
        LoadGlossaryFile(list, missing);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    auto corrupt = dir / "corrupt.qmd";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is loaded. The second record announces a 50-byte name but only 20 bytes
    // follow.
    std::ofstream(corrupt, std::ios::binary)
        << File(2, Record("only one") + Int(50) + std::string(20, 'x'));
    try {
        LoadGlossaryFile(list, corrupt);
        FAIL();
    } catch (const FormatError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find(corrupt.string()), std::string::npos) << what;
        EXPECT_NE(what.find("2 件目"), std::string::npos) << what;
    }
}

TEST_F(GlossaryFileOnDisk, BytesAfterTheLastRecordNameTheFile) {
    auto damaged = dir / "damaged.qmd";
    std::ofstream(damaged, std::ios::binary) << File(1, Record("Alpha") + Record("Beta"));
    TTermList list;
    try {
        LoadGlossaryFile(list, damaged);
        FAIL();
    } catch (const FormatError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find(damaged.string()), std::string::npos) << what;
        EXPECT_NE(what.find("用語数 (1)"), std::string::npos) << what;
        EXPECT_NE(what.find(std::to_string(Record("Beta").size()) + " バイトあります"),
                  std::string::npos)
            << what;
    }
    // Alpha could be read without trouble, yet it is not kept: the load takes over the whole file
    // or nothing.
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(GlossaryFileOnDisk, SaveReplacesAtomicallyAndKeepsPermissions) {
    auto path = dir / "g.qmd";
    TTermList list;
    AddTerm(list, "Alpha");
    SaveGlossaryFile(list, path);
    EXPECT_FALSE(list.Modified);
    // Changed between the two saves, so the second one has to carry the mode of the existing file
    // over to its replacement.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    AddTerm(list, "Beta");
    SaveGlossaryFile(list, path);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    TTermList back;
    LoadGlossaryFile(back, path);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no temporary left
}

TEST_F(GlossaryFileOnDisk, FailedSaveLeavesTheOldFileAndModified) {
    auto path = dir / "g.qmd";
    TTermList list;
    AddTerm(list, "Alpha");
    SaveGlossaryFile(list, path);
    const std::string before = FileBytes(path);

    // A completed save would turn these into 1, 1, 0; finding them unchanged afterwards shows that
    // the failed one did not touch them.
    list.HeaderWords = {3, 3, 3};
    // At 100 bytes of text or more per term this comes to over 200,000 bytes, well past the
    // 4096-byte limit set below.
    for (int i = 0; i < 2000; ++i)
        AddTerm(list, "Term" + std::to_string(i), "", "", std::string(100, 'x'));
    ASSERT_TRUE(list.Modified);

    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process. Ignored, it lets the write past the limit return an
    // error that the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // without special rights.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        SaveGlossaryFile(list, path);
        ADD_FAILURE() << "the save did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
    // The limit applies to the whole process, so it is lifted before anything else is written, and
    // before the old signal handling returns, since a write over the limit could then end the
    // program.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(list.Modified);
    EXPECT_EQ(list.HeaderWords, (std::array<int32_t, 3>{3, 3, 3}));
    // The earlier save, with Alpha alone, must still be there byte for byte, and the folder must
    // hold no half-written second file.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(GlossaryFileOnDisk, SaveIntoMissingFolderFails) {
    TTermList list;
    list.Modified = true;
    // The folder "no" was not created; the save must report that, not create it, and the unsaved
    // changes stay marked.
    EXPECT_THROW(SaveGlossaryFile(list, dir / "no" / "g.qmd"), std::runtime_error);
    EXPECT_TRUE(list.Modified);
}

} // namespace
} // namespace qm
