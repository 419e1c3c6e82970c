/*
 * Reads whole inputs, replaces whole outputs, and refuses an output that is also one of the
 * inputs. For the path "-" reading drains descriptor 0, while writing goes to the stream the
 * caller passes. CheckOutput belongs before the first write, since it compares the files as they
 * stand at that moment. MappedFile reports failure by staying unmapped instead of throwing, so a
 * caller can fall back to ReadWholeFile.
 */
#include "cli/fileio.h"

#include "model/atomicfile.h"
#include "model/showntext.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::cli {

namespace fs = std::filesystem;

namespace {

// An inode number is unique only within its device, so both are compared. regular takes no part in
// the comparison.
struct FileId {
    dev_t device;
    ino_t inode;
    bool regular;
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};

// stat follows symbolic links, so a link and its target give the same id. nullopt covers a missing
// path and one that cannot be examined.
std::optional<FileId> IdOf(const fs::path& path, int standardFd) {
    struct stat st {};
    const int result =
        IsStandardStream(path) ? ::fstat(standardFd, &st) : ::stat(path.c_str(), &st);
    if (result != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
}

} // namespace

bool IsStandardStream(const fs::path& path) {
    return path.native() == "-";
}

std::string PathText(const fs::path& path) {
    return ShownText(path.native());
}

std::string ShownText(std::string_view bytes) {
    return ShownBytes(bytes);
}

std::string InputName(const fs::path& path) {
    return IsStandardStream(path) ? "標準入力" : PathText(path);
}

std::string OutputName(const fs::path& path) {
    return IsStandardStream(path) ? "標準出力" : PathText(path);
}

std::string ReadWholeFile(const fs::path& path) {
    if (IsStandardStream(path)) {
        std::string bytes;
        std::string chunk(1 << 20, '\0');
        for (;;) {
            ssize_t k = ::read(STDIN_FILENO, chunk.data(), chunk.size());
            // A signal may interrupt the read before a byte arrives; that is no failure, so it is
            // tried again.
            if (k < 0 && errno == EINTR)
                continue;
            if (k < 0)
                throw std::runtime_error(WithSystemReason("標準入力を読めません", errno));
            if (k == 0)
                return bytes;
            // A pipe may hand over less than a full chunk, so only the k bytes received count.
            bytes.append(chunk, 0, static_cast<size_t>(k));
        }
    }
    FileSource source(path);
    std::string bytes(source.Size(), '\0');
    size_t used = 0;
    while (used < bytes.size()) {
        size_t n = source.Read(bytes.data() + used, bytes.size() - used);
        if (n == 0)
            break; // the file shrank while being read
        used += n;
    }
    // Drops the zero bytes that were never filled when the file turned out shorter than its size.
    bytes.resize(used);
    return bytes;
}

void WriteWholeFile(const fs::path& path, std::string_view bytes, std::ostream& out) {
    if (IsStandardStream(path)) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    ReplaceFile(path, bytes);
}

MappedFile::MappedFile(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // mmap refuses a length of 0, so an empty file stays unmapped. A descriptor that was opened
    // stays in fd_ for the destructor to close.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return;
    size_ = static_cast<size_t>(st.st_size);
    void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
    if (data != MAP_FAILED)
        data_ = static_cast<const char*>(data);
}

MappedFile::~MappedFile() {
    if (data_)
        ::munmap(const_cast<char*>(data_), size_);
    if (fd_ >= 0)
        ::close(fd_);
}

void ReplaceFile(const fs::path& path, std::string_view bytes) {
    AtomicFile file(path);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

void CheckOutput(const std::vector<fs::path>& inputs, const fs::path& output) {
    std::optional<FileId> out;
    if (IsStandardStream(output)) {
        out = IdOf(output, STDOUT_FILENO);
    } else {
        // A path ending in a slash, such as "DIR/", has an empty filename.
        const std::string name = output.filename().native();
        if (name.empty() || name == "." || name == "..")
            throw std::runtime_error("出力先「" + PathText(output) +
                                     "」はファイルの名前で終わっていません");
        ResolveOutput(output); // throws for a folder or a loop of links
        out = IdOf(output, -1);
    }
    // Writing into a device, a FIFO or a terminal harms no file, even one read from.
    if (!out || !out->regular)
        return;
    // An input without an id gives nullopt, which never equals out, so it is passed over.
    for (const auto& input : inputs) {
        if (IdOf(input, STDIN_FILENO) == out)
            throw std::runtime_error("出力先 " + OutputName(output) + " は入力の " +
                                     InputName(input) + " と同じファイルです。" +
                                     "別のファイルに出力してください");
    }
}

} // namespace qm::cli
