// The recovery journal's file: records back as written, a torn or damaged
// tail left out at every byte it can be cut at, the lock that tells a running
// program's journal from an orphan, adopting an orphan, and the base's identity.
#include "model/recovery.h"
#include "tests/support/filebytes.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

using test::FileBytes;

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, removed with all its contents afterwards. SetUp
// only names the journal folder inside it and does not make it: Create can start without it, but a
// test that puts files there by hand must make it first.
class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/qm-recovery-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        root_ = name;
        folder_ = root_ / "state" / "quillmere";
    }
    void TearDown() override { fs::remove_all(root_); }

    static void Put(const fs::path& file, std::string_view bytes) {
        // Truncating matters where one file is written again and again: a shorter content must not
        // keep the end of a longer one before it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Counts by extension alone, so the .making- leftovers are not counted. The iterator throws if
    // the folder does not exist, so call this only after something has made it.
    size_t JournalFiles() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder_))
            n += e.path().extension() == ".qmj";
        return n;
    }

    fs::path root_, folder_;
};

TBaseIdentity SomeBase() {
    return {"/home/u/用語集.qmd", 1234, 5678, 0x1122334455667788ull};
}

TEST_F(RecoveryTest, RecordsComeBackFromAnOrphanAsWritten) {
    // The payloads cover the empty one, a long one of bytes that are not text, and one with a zero
    // byte. The last needs its length given: built from the bare literal it would end at the zero
    // and be empty.
    const std::vector<TJournalRecord> written = {
        {'C', "one"}, {'U', ""}, {'R', std::string(100000, '\xff')}, {'C', std::string("\0x", 2)}};
    fs::path file;
    {
        auto journal = TRecoveryJournal::Create(folder_, SomeBase());
        for (const TJournalRecord& r : written)
            journal->Append(r.Kind, r.Payload);
        journal->Sync();
        file = journal->File();
        // Still held: no orphan while its program runs.
        EXPECT_TRUE(TOrphanJournal::Find(folder_).empty());
    } // closed, not removed: as a killed program leaves it
    // What Find returns holds the locks, so this vector must live until Discard; the search
    // further down relies on it.
    auto orphans = TOrphanJournal::Find(folder_);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0]->File(), file);
    ASSERT_TRUE(orphans[0]->Base());
    EXPECT_EQ(*orphans[0]->Base(), SomeBase());
    ASSERT_EQ(orphans[0]->Records().size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(orphans[0]->Records()[i].Kind, written[i].Kind);
        EXPECT_EQ(orphans[0]->Records()[i].Payload, written[i].Payload);
    }
    // Locked while looked at: a second search does not take it too.
    EXPECT_TRUE(TOrphanJournal::Find(folder_).empty());
    orphans[0]->Discard();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecoveryTest, EachProgramWritesItsOwnJournalAndRemovesIt) {
    auto a = TRecoveryJournal::Create(folder_, SomeBase());
    auto b = TRecoveryJournal::Create(folder_, TBaseIdentity{});
    EXPECT_NE(a->File(), b->File());
    EXPECT_EQ(JournalFiles(), 2u);
    // The path can still be asked for after Remove, and removing one journal leaves the other,
    // still open in the same folder, alone.
    a->Remove();
    EXPECT_FALSE(fs::exists(a->File()));
    EXPECT_TRUE(fs::exists(b->File()));
    b->Remove();
    EXPECT_EQ(JournalFiles(), 0u);
    EXPECT_TRUE(TOrphanJournal::Find(folder_).empty());
}

// Cut at every length, and with one byte flipped at every place after the
// header: the records kept are exactly the whole, intact frames before the cut.
TEST_F(RecoveryTest, ATornOrDamagedTailIsLeftOut) {
    fs::path file;
    // The first entry is taken before any record and so is the length of the header; entry i + 1
    // is where record i ends.
    std::vector<uint64_t> ends; // file length after each record
    {
        auto journal = TRecoveryJournal::Create(folder_, TBaseIdentity{});
        file = journal->File();
        ends.push_back(fs::file_size(file));
        // The payloads are 0, 7, 14, 21 and 28 bytes long, so the first frame has no payload at
        // all.
        for (int i = 0; i < 5; ++i) {
            journal->Append('C',
                            std::string(static_cast<size_t>(i * 7), static_cast<char>('a' + i)));
            // Read right after Append with no Sync between, so the record must have reached the
            // file by the time Append returns.
            ends.push_back(fs::file_size(file));
        }
    }
    const std::string whole = FileBytes(file);
    // Counts the records that end at or before the given length. A cut at ends[1] keeps one
    // record, a cut one byte earlier none; the bound on n stops the count at five for the uncut
    // file.
    const auto kept = [&](uint64_t length) {
        size_t n = 0;
        while (n + 1 < ends.size() && ends[n + 1] <= length)
            ++n;
        return n;
    };
    // Starts at the end of the header, so the base can be read at every cut, and runs up to and
    // including the full length, where all five records must come back.
    for (uint64_t cut = ends[0]; cut <= whole.size(); ++cut) {
        Put(file, std::string_view(whole).substr(0, cut));
        auto orphans = TOrphanJournal::Find(folder_);
        ASSERT_EQ(orphans.size(), 1u);
        ASSERT_TRUE(orphans[0]->Base()) << cut;
        EXPECT_EQ(orphans[0]->Records().size(), kept(cut)) << "cut at " << cut;
    }
    for (uint64_t at = ends[0]; at < whole.size(); ++at) {
        std::string damaged = whole;
        // The exclusive or changes one bit, so the byte is sure to differ from what it was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        Put(file, damaged);
        auto orphans = TOrphanJournal::Find(folder_);
        ASSERT_EQ(orphans.size(), 1u);
        // Finds the record the flipped byte lies in. Its index is also the number of whole records
        // before it, which is all that may be kept: the records after it are lost too, though
        // their own bytes are unharmed.
        size_t frame = 0;
        while (ends[frame + 1] <= at)
            ++frame;
        EXPECT_EQ(orphans[0]->Records().size(), frame) << "flipped at " << at;
    }
}

TEST_F(RecoveryTest, AnUnreadableHeaderIsToldAndTheFileKept) {
    fs::create_directories(folder_);
    const struct {
        const char* name;
        // A string and not a pointer, because the last case ends in a zero byte that must reach
        // the file.
        std::string bytes;
    } cases[] = {
        {"recovery-empty01.qmj", ""},
        {"recovery-other01.qmj", "not a journal at all"},
        {"recovery-cut0001.qmj", std::string("QMRECOV1\x20\x00", 10)},
    };
    for (const auto& c : cases)
        Put(folder_ / c.name, c.bytes);
    auto orphans = TOrphanJournal::Find(folder_);
    ASSERT_EQ(orphans.size(), std::size(cases));
    for (auto& orphan : orphans) {
        EXPECT_FALSE(orphan->Base()) << orphan->File();
        EXPECT_FALSE(orphan->Error().empty());
        // Adopt is handed the orphan itself, so this has to be the last use of it in the loop.
        EXPECT_THROW(TRecoveryJournal::Adopt(std::move(orphan)), std::logic_error);
    }
    // Lets go of the orphans first, so that the check below covers both the refused adoption and
    // the closing.
    orphans.clear();
    for (const auto& c : cases)
        EXPECT_TRUE(fs::exists(folder_ / c.name));
}

TEST_F(RecoveryTest, AnAdoptedJournalGoesOnAfterItsLastWholeRecord) {
    fs::path file;
    {
        auto journal = TRecoveryJournal::Create(folder_, SomeBase());
        file = journal->File();
        journal->Append('C', "first");
        journal->Append('C', "second");
    }
    const uint64_t size = fs::file_size(file);
    // Three bytes are fewer than the payload "second" has, so the cut falls inside the second
    // frame and leaves the first whole.
    fs::resize_file(file, size - 3); // the second torn
    {
        auto orphans = TOrphanJournal::Find(folder_);
        ASSERT_EQ(orphans.size(), 1u);
        auto journal = TRecoveryJournal::Adopt(std::move(orphans[0]));
        EXPECT_EQ(journal->Records(), 1u);
        EXPECT_TRUE(TOrphanJournal::Find(folder_).empty()); // held again
        // Had this landed behind the torn bytes, the search below would stop at them and never
        // reach it. Finding exactly "first" and 'U' shows that the torn end is gone.
        journal->Append('U', "");
        journal->Sync();
    }
    auto orphans = TOrphanJournal::Find(folder_);
    ASSERT_EQ(orphans.size(), 1u);
    ASSERT_EQ(orphans[0]->Records().size(), 2u);
    EXPECT_EQ(orphans[0]->Records()[0].Payload, "first");
    EXPECT_EQ(orphans[0]->Records()[1].Kind, 'U');
}

// A write that fails half way (here: past the file size limit) throws, and
// the records before it stay readable.
TEST_F(RecoveryTest, AFailedWriteKeepsTheRecordsBeforeIt) {
    auto journal = TRecoveryJournal::Create(folder_, SomeBase());
    journal->Append('C', "kept");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process; ignored, it lets the write past the limit fail with
    // an error that Append can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Leaves room for 100 more bytes, too few for the payload of 1000. Only the soft limit is
    // lowered, since a lowered hard limit could not be raised again without privileges.
    small.rlim_cur = static_cast<rlim_t>(fs::file_size(journal->File()) + 100);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(journal->Append('C', std::string(1000, 'x')), std::runtime_error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The path is copied before the reset, which destroys the journal and gives up its lock so
    // that Find can take the file.
    const fs::path file = journal->File();
    journal.reset();
    auto orphans = TOrphanJournal::Find(folder_);
    ASSERT_EQ(orphans.size(), 1u);
    ASSERT_EQ(orphans[0]->Records().size(), 1u);
    EXPECT_EQ(orphans[0]->Records()[0].Payload, "kept");
}

TEST_F(RecoveryTest, ALeftoverOfAJournalBeingMadeGoesOnlyWhenOld) {
    fs::create_directories(folder_);
    const fs::path fresh = folder_ / ".making-abc123", old = folder_ / ".making-def456";
    Put(fresh, "x");
    Put(old, "x");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Finding no orphans is only half of it: this same call clears away the old leftover, so it
    // must come before the two checks.
    EXPECT_TRUE(TOrphanJournal::Find(folder_).empty());
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(old));
}

TEST_F(RecoveryTest, TheIdentityChangesWithTheBytesTheSizeOrTheTime) {
    const fs::path file = root_ / "g.qmd";
    Put(file, "abcdefgh");
    const TBaseIdentity first = TBaseIdentity::OfFile(file);
    EXPECT_EQ(first.Path, fs::canonical(file).native());
    EXPECT_EQ(first.Size, 8u);
    EXPECT_EQ(TBaseIdentity::OfFile(file), first);
    // A path spelled with a needless "." gives the same key, so one file is not taken for two.
    EXPECT_EQ(TBaseIdentity::KeyOf(root_ / "." / "g.qmd"), first.Path);

    const auto time = fs::last_write_time(file);
    Put(file, "abcdefgX"); // same size, time put back: only the hash tells
    // Writing has moved the time on, so it is put back only afterwards.
    fs::last_write_time(file, time);
    EXPECT_NE(TBaseIdentity::OfFile(file).Hash, first.Hash);
    Put(file, "abcdefgh");
    // Bytes and size are as at first and the time is one second later: the identity differs while
    // the hash stays equal.
    fs::last_write_time(file, time + std::chrono::seconds(1));
    EXPECT_NE(TBaseIdentity::OfFile(file), first);
    EXPECT_EQ(TBaseIdentity::OfFile(file).Hash, first.Hash);
    EXPECT_THROW(TBaseIdentity::OfFile(root_ / "missing.qmd"), std::runtime_error);
}

TEST_F(RecoveryTest, TheFolderFollowsXdgStateHome) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied, since setenv may invalidate what getenv returned. After this the pointer serves only
    // to tell an unset variable from an empty one.
    const std::string keep = saved ? saved : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", "/x/state", 1);
    EXPECT_EQ(RecoveryFolder(), fs::path("/x/state/quillmere"));
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", "/h", 1);
    // A relative XDG_STATE_HOME is passed over, and the folder falls back to the one under HOME.
    EXPECT_EQ(RecoveryFolder(), fs::path("/h/.local/state/quillmere"));
    ::setenv("HOME", home.c_str(), 1);
    if (saved)
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

TEST_F(RecoveryTest, FieldsReadBackAndAShortReadThrows) {
    TRecordWriter w;
    w.U8(7);
    w.U32(0xA1B2C3D4u);
    w.U64(0x0102030405060708ull);
    // Text must carry its length: these four bytes include a zero and two that are not valid
    // UTF-8.
    w.Text(std::string("\x82\xa0\0z", 4));
    const std::string bytes = w.Bytes();
    TRecordReader r(bytes);
    EXPECT_EQ(r.U8(), 7);
    EXPECT_EQ(r.U32(), 0xA1B2C3D4u);
    EXPECT_EQ(r.U64(), 0x0102030405060708ull);
    EXPECT_EQ(r.Text(), std::string("\x82\xa0\0z", 4));
    EXPECT_TRUE(r.AtEnd());
    // Stops short of the full length, the one at which nothing throws. For every shorter one, some
    // read in the written order must run out of bytes.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TRecordReader s(std::string_view(bytes).substr(0, cut));
        EXPECT_THROW(
            {
                s.U8();
                s.U32();
                s.U64();
                s.Text();
            },
            std::runtime_error)
            << cut;
    }
}

} // namespace
} // namespace qm
