/*
 * Saves files through AtomicFile and checks that a target holds either its old bytes or all of the
 * new ones, with no temporary file left beside it. A save is construction, Write, then Commit;
 * without Commit the target stays as it was. Each test works in a fresh folder and most compare
 * its full listing. The parameterized tests run once with unnamed temporary files and once with
 * named ones, chosen through injected faults. Saves that die half-way are run in forked children,
 * so that the parent can look at what they left.
 */
#include "model/atomicfile.h"
#include "tests/support/filebytes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qm {
namespace {

using test::FileBytes;

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so it needs a writable string and
        // not the path itself.
        std::string pattern = (fs::temp_directory_path() / "qm-atomic-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Errors leave as exceptions from any of the three steps, and the file object is destroyed on
    // the way out.
    static void Save(const fs::path& path, std::string_view bytes) {
        AtomicFile file(path);
        file.Write(bytes.data(), bytes.size());
        file.Commit();
    }
    // Hidden names are listed too, so a leftover temporary file shows up. Sorting is needed
    // because a directory is read in no fixed order.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Gives the text of the error, or a fixed phrase that matches none of the expected messages,
    // so a save that wrongly succeeds fails the test. Exceptions of other types pass through.
    static std::string Message(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no error)";
    }

    fs::path dir_;
};

// Each test twice: with O_TMPFILE, and as on a file system without it.
class AtomicFileBothWays : public AtomicFileTest, public testing::WithParamInterface<bool> {
protected:
    // Returned by value so that a test can add further faults before putting them in force.
    AtomicFileFaults Faults() const { return {.noUnnamedTemporary = GetParam()}; }
};

TEST_P(AtomicFileBothWays, ReplacesAndLeavesNoTemporaryFile) {
    ScopedAtomicFileFaults faults(Faults());
    const fs::path path = dir_ / "g.qmd";
    Save(path, "old");
    Save(path, "new");
    EXPECT_EQ(FileBytes(path), "new");
    { AtomicFile abandoned(path); } // an error on the way: destroyed without Commit
    {
        AtomicFile partial(path);
        partial.Write("half", 4);
    }
    EXPECT_EQ(FileBytes(path), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"g.qmd"});
}

TEST_P(AtomicFileBothWays, NamesOfEveryLengthUpTo255BytesSave) {
    ScopedAtomicFileFaults faults(Faults());
    // The temporary name adds a dot in front and .quillmere-save behind, 16 bytes together. A
    // target name over 239 bytes would thus pass the usual limit of 255 unless the temporary name
    // is shortened.
    for (size_t length : {1u, 200u, 247u, 248u, 254u, 255u}) {
        const fs::path path = dir_ / std::string(length, 'n');
        Save(path, "a");
        Save(path, "b"); // over an existing file too
        EXPECT_EQ(FileBytes(path), "b") << length;
        fs::remove(path);
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_P(AtomicFileBothWays, KeepsModeAndOwner) {
    ScopedAtomicFileFaults faults(Faults());
    const fs::path path = dir_ / "g.qmd";
    Save(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Only root may give a file to another user, so the owner is checked only then; the mode is
    // checked in both cases.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    }
    Save(path, "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
    }
    // A new file gets the mode any new file gets.
    const mode_t mask = ::umask(022);
    // With the mask at 022, a file asked for with mode 0666 ends up as 0644. The mask belongs to
    // the whole process, so it is put back before the checks.
    Save(dir_ / "fresh", "x");
    ::umask(mask);
    ASSERT_EQ(::stat((dir_ / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_P(AtomicFileBothWays, AFailingFchmodIsReportedAndChangesNothing) {
    const fs::path path = dir_ / "g.qmd";
    Save(path, "old");
    // Set only after the first save, which has to succeed to give the test an old file to keep.
    AtomicFileFaults f = Faults();
    f.fchmodError = EPERM;
    ScopedAtomicFileFaults faults(f);
    const std::string message = Message([&] { Save(path, "new"); });
    EXPECT_NE(message.find("ファイル " + path.string() + " を作成できません"), std::string::npos)
        << message;
    EXPECT_EQ(FileBytes(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"g.qmd"});
}

TEST_P(AtomicFileBothWays, AFailedWriteLeavesTheOldFile) {
    ScopedAtomicFileFaults faults(Faults());
    const fs::path path = dir_ / "g.qmd";
    Save(path, "old");
    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which would end the test program. When it is ignored,
    // the write returns an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so an ordinary user can raise it again. 4096 is less than
    // the 10000 bytes to be written, so the save cannot finish.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string message = Message([&] { Save(path, std::string(10000, 'x')); });
    // Restored before the expectations, because the limit covers every file this process writes,
    // including a test log.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(message.find(path.string() + " に書き込めません"), std::string::npos) << message;
    EXPECT_EQ(FileBytes(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"g.qmd"});
}

TEST_P(AtomicFileBothWays, SymbolicLinksAreSavedThrough) {
    ScopedAtomicFileFaults faults(Faults());
    fs::create_directory(dir_ / "real");
    Save(dir_ / "real" / "g.qmd", "old");
    struct Case {
        std::string link;
        fs::path to;         // what the link holds
        std::string written; // the file that gets the bytes, under dir_
    } cases[] = {
        {"to-file", "real/g.qmd", "real/g.qmd"},
        {"absolute", dir_ / "real" / "g.qmd", "real/g.qmd"},
        {"chain", "to-file", "real/g.qmd"},
        {"dangling", "real/new.qmd", "real/new.qmd"},
        {"dangling-absolute", dir_ / "real" / "other.qmd", "real/other.qmd"},
    };
    for (const auto& c : cases) {
        fs::create_symlink(c.to, dir_ / c.link);
        // The link's own name serves as content, so bytes left by an earlier case cannot pass for
        // this one.
        Save(dir_ / c.link, c.link);
        // Renaming a new file onto the link would replace the link itself and leave the real file
        // with its old bytes.
        EXPECT_TRUE(fs::is_symlink(dir_ / c.link)) << c.link;
        EXPECT_EQ(FileBytes(dir_ / c.written), c.link) << c.link;
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"absolute", "chain", "dangling",
                                                   "dangling-absolute", "real", "to-file"}));
}

TEST_P(AtomicFileBothWays, LoopsFoldersAndMissingFoldersAreRefused) {
    ScopedAtomicFileFaults faults(Faults());
    fs::create_symlink("b", dir_ / "a");
    fs::create_symlink("a", dir_ / "b");
    fs::create_symlink("self", dir_ / "self");
    fs::create_directory(dir_ / "folder");
    fs::create_symlink("folder", dir_ / "to-folder");
    struct Case {
        fs::path path;
        std::string reason;
    } cases[] = {
        {dir_ / "a", "（シンボリックリンクが循環しています）"},
        {dir_ / "self", "（シンボリックリンクが循環しています）"},
        {dir_ / "self" / "x", "（シンボリックリンクが循環しています）"},
        {dir_ / "folder", "（フォルダーです）"},
        {dir_ / "to-folder", "（フォルダーです）"},
        {dir_ / "missing" / "g.qmd", "（"},
    };
    for (const auto& c : cases) {
        const std::string message = Message([&] { Save(c.path, "x"); });
        // Position 0: the message must begin with the path the caller gave, not with one the links
        // lead to. For the missing folder only the opening bracket of the reason is checked.
        EXPECT_EQ(message.find("ファイル " + c.path.string() + " を作成できません"), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

TEST_P(AtomicFileBothWays, WhatIsNoRegularFileIsWrittenToAndKept) {
    ScopedAtomicFileFaults faults(Faults());
    // A FIFO, with a reader.
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string fromFifo;
    // Opening a FIFO for writing waits until someone opens it for reading, so the reader needs its
    // own thread. It reads until the save closes its end, and the join must come before its string
    // is looked at.
    std::thread reader([&] { fromFifo = FileBytes(fifo); });
    Save(fifo, "through the fifo");
    reader.join();
    EXPECT_EQ(fromFifo, "through the fifo");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A listening socket.
    const fs::path socketPath = dir_ / "socket";
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the save, which could not connect otherwise. A socket file cannot be
    // opened like a regular one.
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string fromSocket;
    std::thread server([&] {
        int peer = ::accept(listener, nullptr, nullptr);
        char buffer[64];
        // Ends when the save closes its connection, so a save that kept it open would hang the
        // join below.
        for (ssize_t k; (k = ::read(peer, buffer, sizeof buffer)) > 0;)
            fromSocket.append(buffer, static_cast<size_t>(k));
        ::close(peer);
    });
    Save(socketPath, "through the socket");
    server.join();
    ::close(listener);
    EXPECT_EQ(fromSocket, "through the socket");
    EXPECT_TRUE(fs::is_socket(socketPath));

    // A device, also through a link to it.
    fs::create_symlink("/dev/null", dir_ / "null");
    Save(dir_ / "null", "gone");
    // Run as root, a save that renamed here would put a regular file in place of the system's
    // device, which the next check would show.
    Save("/dev/null", "gone");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "null"));

    // One of the process's own descriptors, as /dev/stdout names descriptor 1.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Such a link reads as something like pipe:[123], which is no path in any folder, so it has to
    // be opened as it stands and not followed by hand.
    Save("/proc/self/fd/" + std::to_string(pipeFds[1]), "through the pipe");
    Save("/dev/fd/" + std::to_string(pipeFds[1]), " and again");
    ::close(pipeFds[1]);
    char buffer[64];
    // Both saves are finished and their 26 bytes wait in the pipe, so one read gets them all. A
    // result of -1 is raised to 0 below, as it would otherwise turn into a huge length.
    ssize_t k = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(k, 0))),
              "through the pipe and again");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"fifo", "null", "socket"}));
}

TEST_F(AtomicFileTest, AKilledSaveLeavesNothingBehind) {
    const fs::path path = dir_ / "g.qmd";
    {
        ScopedAtomicFileFaults faults({});
        Save(path, "old");
    }
    // SIGKILL lets no destructor run in the child, so the kernel alone cleans up: a file without a
    // name disappears when its last descriptor closes.
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFile file(path);
        const std::string chunk(1 << 20, 'x');
        file.Write(chunk.data(), chunk.size());
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(FileBytes(path), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"g.qmd"});
}

// A save killed once its new file has a name beside the target, or (without
// O_TMPFILE) while writing: the next save of the same target removes what it left.
TEST_P(AtomicFileBothWays, TheNextSaveRemovesWhatAKilledSaveLeft) {
    // At 250 bytes the name has no room for the 16 added ones, so the leftover has to be found
    // again under a shortened name.
    const std::string longName(250, 'n');
    for (const std::string& name : {std::string("g.qmd"), longName}) {
        const fs::path path = dir_ / name;
        {
            ScopedAtomicFileFaults faults(Faults());
            Save(path, "old");
        }
        for (const bool whileWriting : {false, true}) {
            if (whileWriting && !GetParam())
                continue; // an unnamed file has no name to leave
            const pid_t child = ::fork();
            // The child must end by the signal or by _exit; returning from here would run the rest
            // of the tests and the cleanup of the shared folder twice.
            if (child == 0) {
                AtomicFileFaults f = Faults();
                f.killBeforeRename = !whileWriting;
                ScopedAtomicFileFaults faults(f);
                AtomicFile file(path);
                file.Write("new", 3);
                if (whileWriting)
                    ::raise(SIGKILL);
                // Not expected to return when the kill before the rename is set. If it does, the
                // child exits normally and the parent's check for a signal fails.
                file.Commit();
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(FileBytes(path), "old");
            const std::vector<std::string> left = Entries();
            ASSERT_EQ(left.size(), 2u) << name;
            // Exactly two entries are left, so the one that is not the target is the leftover.
            const std::string temp = left[0] == name ? left[1] : left[0];
            EXPECT_TRUE(temp.starts_with(".") && temp.ends_with(".quillmere-save")) << temp;
            EXPECT_LE(temp.size(), 255u);
            {
                ScopedAtomicFileFaults faults(Faults());
                Save(path, "newer");
            }
            EXPECT_EQ(FileBytes(path), "newer");
            EXPECT_EQ(Entries(), std::vector<std::string>{name}) << whileWriting;
            // A leftover of a save of a file that is not there any more.
            fs::copy_file(path, dir_ / temp);
            // With the target gone, the next save creates a new file instead of replacing one, and
            // must clear the leftover on that path as well.
            fs::remove(path);
            {
                ScopedAtomicFileFaults faults(Faults());
                Save(path, "again");
            }
            EXPECT_EQ(FileBytes(path), "again");
            EXPECT_EQ(Entries(), std::vector<std::string>{name});
            // Puts back the content that the next round expects to find after its kill.
            Save(path, "old");
        }
        fs::remove(path);
    }
}

// What is at the temporary name and no save's leftover stays, and the
// message names it: the target is not what is wrong.
TEST_P(AtomicFileBothWays, SomethingElseAtTheTemporaryNameIsNamed) {
    ScopedAtomicFileFaults faults(Faults());
    const fs::path path = dir_ / "g.qmd";
    Save(path, "old");
    const fs::path temp = dir_ / ".g.qmd.quillmere-save";
    // The link points at the target itself, so a save that followed it would write into the very
    // file it has to protect.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a link");
        if (folder)
            fs::create_directory(temp);
        else
            fs::create_symlink(path, temp);
        const std::string message = Message([&] { Save(path, "new"); });
        EXPECT_NE(message.find("保存に使う名前 " + temp.string() + " に、保存の残りではない"),
                  std::string::npos)
            << message;
        EXPECT_EQ(FileBytes(path), "old");
        // Looks at the entry itself without following it; otherwise the check would see the target
        // in the link case.
        EXPECT_TRUE(fs::exists(fs::symlink_status(temp)));
        fs::remove(temp);
    }
}

// A save in progress is no leftover: the next one waits for it.
TEST_P(AtomicFileBothWays, ASaveInProgressIsWaitedForNotRemoved) {
    if (!GetParam())
        GTEST_SKIP() << "an unnamed file is named only for the moment of its rename";
    ScopedAtomicFileFaults faults(Faults());
    const fs::path path = dir_ / "g.qmd";
    Save(path, "old");
    // Held by pointer so that it can be destroyed at a chosen moment, before the join, and the
    // second save is not left waiting for it.
    auto first = std::make_unique<AtomicFile>(path);
    first->Write("first", 5);
    std::thread second([&] { Save(path, "second"); });
    // Gives the second save time to run into the first. The expected result is the same if it
    // starts late, so a slow machine does not fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    first->Commit();
    first.reset();
    second.join();
    EXPECT_EQ(FileBytes(path), "second");
    EXPECT_EQ(Entries(), std::vector<std::string>{"g.qmd"});
}

// The parameter is the noUnnamedTemporary fault, so true appears as Named in the test names.
INSTANTIATE_TEST_SUITE_P(Temporary, AtomicFileBothWays, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

} // namespace
} // namespace qm
