// Writing an output file so that it is either the old file or the whole new one.
//
// A regular file (or one not there yet) is replaced: the bytes go to an
// unnamed temporary file (O_TMPFILE) in the target's folder, and Commit()
// flushes it to disk, gives it a name and renames it over the target. A new
// target gets its name at once; an existing one is replaced from the name
// ".NAME.quillmere-save" beside it (".quillmere-HASH.quillmere-save" for a
// name too long for that). Where the file system has no O_TMPFILE, the bytes
// are written under that name from the start, and it is removed when the
// writer is destroyed without Commit(). So a killed save leaves the target
// whole and at most that one file beside it, which the next save of the same
// target removes: a save holds a lock on its temporary file (flock) until it
// is renamed, and a file at that name that nobody holds is a leftover.
// The replacement keeps the old file's mode, and its owner and group where
// the process may set them.
//
// A symbolic link is followed to the file it names, which is created when it
// is missing. An output that exists and is not a regular file (a device such
// as /dev/null, a FIFO, a socket, the terminal behind /dev/stdout) is written
// to directly and never replaced. A folder, or a chain of links that loops, is
// refused. Errors are std::runtime_error with a UTF-8 message naming the path.
#pragma once

#include "model/binaryio.h"

#include <filesystem>
#include <string>

namespace qm {

class AtomicFile final : public ByteSink {
public:
    explicit AtomicFile(const std::filesystem::path& target);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(const char* data, size_t n) override;
    void Commit();
    // The file written: the given path with its symbolic links followed.
    const std::filesystem::path& Target() const { return target_; }
    // False when the output is written to directly (a device, a FIFO …).
    bool Replaces() const { return replaces_; }

private:
    void OpenTemporary();
    [[noreturn]] void Fail(int error);
    void Discard() noexcept;
    void NameAndReplace();
    std::filesystem::path TemporaryPath() const;

    std::filesystem::path given_;
    std::filesystem::path target_;
    std::filesystem::path temp_; // a named temporary file, when there is one
    int fd_ = -1;
    bool replaces_ = true;
    bool targetExisted_ = false;
};

// Where an output path leads once its symbolic links are followed, and what
// is there. Throws for a loop of links and for a folder, naming the path.
struct OutputTarget {
    enum class Kind { Missing, Regular, Other, OwnDescriptor };
    Kind kind = Kind::Missing;
    std::filesystem::path path; // the file (Missing, Regular, Other)
    int descriptor = -1;        // OwnDescriptor: /dev/stdout and the like, the fd it names
};
OutputTarget ResolveOutput(const std::filesystem::path& path);

// Reads a whole file or throws "ファイル %s を開けません".
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    size_t Read(char* buf, size_t n) override;
    uint64_t Size() const { return size_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The messages of the platform's file errors, with the path in UTF-8.
std::string CannotCreateMessage(const std::filesystem::path& path);
std::string CannotOpenMessage(const std::filesystem::path& path);
std::string CannotWriteMessage(const std::filesystem::path& path);
// The message with the system's reason for errno error, "…（理由）".
std::string WithSystemReason(std::string message, int error);

// Test seam: what a test cannot make the file system under it do.
struct AtomicFileFaults {
    bool noUnnamedTemporary = false; // behave as on a file system without O_TMPFILE
    int fchmodError = 0;             // fchmod of the temporary file fails with this errno
    bool killBeforeRename = false;   // the process is killed once the new file has its name
};
// Sets the faults for its lifetime; not for use while another thread saves.
class ScopedAtomicFileFaults {
public:
    explicit ScopedAtomicFileFaults(AtomicFileFaults faults);
    ~ScopedAtomicFileFaults();
    ScopedAtomicFileFaults(const ScopedAtomicFileFaults&) = delete;
    ScopedAtomicFileFaults& operator=(const ScopedAtomicFileFaults&) = delete;

private:
    AtomicFileFaults previous_;
};

} // namespace qm
