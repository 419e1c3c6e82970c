#include "model/atomicfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

std::string WithReason(std::string message, int error) {
    if (error != 0)
        message += "（" + std::string(std::strerror(error)) + "）";
    return message;
}

mode_t CurrentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

std::string CannotCreateMessage(const std::filesystem::path& path) {
    return "ファイル " + path.string() + " を作成できません";
}
std::string CannotOpenMessage(const std::filesystem::path& path) {
    return "ファイル " + path.string() + " を開けません";
}
std::string CannotWriteMessage(const std::filesystem::path& path) {
    return "ファイル " + path.string() + " に書き込めません";
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    // Replace what a symbolic link points to, not the link.
    std::error_code ec;
    if (std::filesystem::is_symlink(target_, ec)) {
        auto resolved = std::filesystem::weakly_canonical(target_, ec);
        if (!ec)
            target_ = resolved;
    }
    std::filesystem::path folder = target_.parent_path();
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error(WithReason(CannotCreateMessage(target_), errno));
    temp_ = pattern;
    // The replacement keeps the old file's permissions, or gets the usual ones.
    struct stat st {};
    mode_t mode = stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    fchmod(fd_, mode);
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void AtomicFile::Fail(int error) {
    Discard();
    throw std::runtime_error(WithReason(CannotWriteMessage(target_), error));
}

void AtomicFile::Write(const char* data, size_t n) {
    if (fd_ < 0)
        Fail(EBADF);
    while (n > 0) {
        ssize_t k = ::write(fd_, data, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (k == 0)
            Fail(ENOSPC);
        data += k;
        n -= static_cast<size_t>(k);
    }
}

void AtomicFile::Commit() {
    if (fd_ < 0)
        Fail(EBADF);
    if (::fsync(fd_) != 0)
        Fail(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Fail(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    temp_.clear();
    // Make the rename itself durable; a failure here no longer endangers the data.
    std::filesystem::path folder = target_.parent_path();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

FileSource::FileSource(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error(WithReason(CannotOpenMessage(path), errno));
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error(WithReason(CannotOpenMessage(path), error));
    }
    size_ = static_cast<uint64_t>(st.st_size);
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileSource::~FileSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

size_t FileSource::Read(char* buf, size_t n) {
    for (;;) {
        ssize_t k = ::read(fd_, buf, n);
        if (k >= 0)
            return static_cast<size_t>(k);
        if (errno != EINTR)
            throw std::runtime_error(WithReason(CannotOpenMessage(path_), errno));
    }
}

} // namespace qm
