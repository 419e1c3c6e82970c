#include "model/atomicfile.h"

#include "model/hash.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

namespace qm {

namespace fs = std::filesystem;

namespace {

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int kMaxLinks = 40;

// Shared by the whole process but read only in OpenTemporary, so a change affects files
// constructed afterwards, not those already open.
AtomicFileFaults gFaults;

[[noreturn]] void Throw(std::string message, int error) {
    throw std::runtime_error(WithSystemReason(std::move(message), error));
}

// What stands at the temporary name is not what a save left: the user is
// told of that name, since the target itself is in order.
[[noreturn]] void ThrowInTheWay(const fs::path& given, const fs::path& temp, int error) {
    Throw(CannotWriteMessage(given) + "。保存に使う名前 " + temp.string() +
              " に、保存の残りではないファイルかフォルダーがあります。取り除いてから"
              "保存し直してください",
          error);
}

[[noreturn]] void ThrowCannotCreate(const fs::path& path, int error) {
    if (error == ELOOP)
        throw std::runtime_error(CannotCreateMessage(path) +
                                 "（シンボリックリンクが循環しています）");
    Throw(CannotCreateMessage(path), error);
}

// A bare name such as "out.txt" has an empty parent, which the system calls would reject, so it
// becomes ".".
fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

bool IsDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// For a link in /proc/self/fd (reached as /dev/stdout, /dev/fd/N …), the
// descriptor of this process it names; otherwise -1.
int OwnDescriptorNamed(const fs::path& link) {
    struct statfs sfs {};
    if (::statfs(FolderOf(link).c_str(), &sfs) != 0 || sfs.f_type != PROC_SUPER_MAGIC)
        return -1;
    const std::string name = link.filename().string();
    std::error_code ec;
    // canonical turns /proc/self/fd into the form with the process number, which the comparison
    // below needs.
    const fs::path folder = fs::canonical(FolderOf(link), ec);
    // At most nine digits are accepted, so std::stoi below cannot overflow: 999999999 still fits
    // an int.
    if (ec || !IsDigits(name) || name.size() > 9)
        return -1;
    const std::string pid = std::to_string(::getpid());
    if (folder != fs::path("/proc/" + pid + "/fd") &&
        folder != fs::path("/proc/" + pid + "/task/" + std::to_string(::gettid()) + "/fd"))
        return -1;
    return std::stoi(name);
}

bool IsInProc(const fs::path& link) {
    struct statfs sfs {};
    return ::statfs(FolderOf(link).c_str(), &sfs) == 0 && sfs.f_type == PROC_SUPER_MAGIC;
}

// The one temporary name of a target: a save killed before its rename leaves
// this file, and the next save of the same target finds it and removes it.
std::string TemporaryNameFor(const std::string& name) {
    constexpr std::string_view kSuffix = ".quillmere-save";
    constexpr size_t kNameMax = 255;
    if (1 + name.size() + kSuffix.size() <= kNameMax)
        return "." + name + std::string(kSuffix);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashName(name)));
    return ".quillmere-" + std::string(hash) + std::string(kSuffix);
}

bool SameFile(int fd, const fs::path& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// False only when wait is false and another holds the lock.
bool LockWhole(int fd, bool wait = true) {
    for (;;) {
        if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return true;
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR)
            return true; // no locks here (some network file systems): go on without
    }
}

// Removes what a killed save of the same target left at the temporary name.
// A save in progress holds the lock on its temporary file; that save is
// waited for (or, without wait, left alone), and then its name is gone or is
// another save's, left alone. False with errno when something other than a
// file of ours is there.
bool RemoveLeftover(const fs::path& temp, bool wait = true) {
    // Open for writing where it may be: NFS makes an exclusive flock of a
    // byte-range lock, which needs that.
    int fd = ::open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) // the mode of a read-only file
        fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return false;
    }
    if (LockWhole(fd, wait) && SameFile(fd, temp))
        ::unlink(temp.c_str());
    ::close(fd);
    return true;
}

// Opens what exists and is not a regular file, to write into it as it is.
int OpenDirect(const fs::path& path) {
    // O_NOCTTY keeps a terminal from becoming the controlling one. Opening a socket's path fails
    // with ENXIO, and only that error leads on to the connect below.
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO)
        return fd;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // The comparison is >= because the closing NUL must fit into sun_path too.
    if (name.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, and the caller reports the reason connect failed.
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Gives the unnamed file open as fd the name path.
bool LinkDescriptor(int fd, const fs::path& path) {
    // linkat follows the /proc entry to the open file itself, which has no name of its own. It
    // never overwrites: an existing path gives EEXIST, which NameAndReplace relies on.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return false;
    // No /proc mounted: only a process allowed AT_EMPTY_PATH can still do it.
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

} // namespace

std::string WithSystemReason(std::string message, int error) {
    // An error of 0 adds no reason. This strerror_r returns the text, which need not be in buffer,
    // so the returned pointer is the one used.
    if (error != 0) {
        char buffer[256];
        message += "（" + std::string(::strerror_r(error, buffer, sizeof buffer)) + "）";
    }
    return message;
}

std::string CannotCreateMessage(const fs::path& path) {
    return "ファイル " + path.string() + " を作成できません";
}
std::string CannotOpenMessage(const fs::path& path) {
    return "ファイル " + path.string() + " を開けません";
}
std::string CannotWriteMessage(const fs::path& path) {
    return "ファイル " + path.string() + " に書き込めません";
}

OutputTarget ResolveOutput(const fs::path& given) {
    fs::path path = given;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // A dangling link ends here one round later, with path being the file to create. A
            // missing folder also counts as Missing and fails only when the temporary file is
            // opened.
            if (errno == ENOENT)
                return {OutputTarget::Kind::Missing, path};
            ThrowCannotCreate(given, errno);
        }
        if (S_ISDIR(st.st_mode))
            throw std::runtime_error(CannotCreateMessage(given) + "（フォルダーです）");
        if (!S_ISLNK(st.st_mode))
            return {S_ISREG(st.st_mode) ? OutputTarget::Kind::Regular : OutputTarget::Kind::Other,
                    path};
        // Forty links are followed; a forty-first gives the loop error.
        if (hops == kMaxLinks)
            ThrowCannotCreate(given, ELOOP);
        // This comes before reading the link, because a descriptor's link may hold text like
        // "pipe:[123]" that is no path to open.
        if (int fd = OwnDescriptorNamed(path); fd >= 0)
            return {OutputTarget::Kind::OwnDescriptor, path, fd};
        if (IsInProc(path)) {
            // Another process's descriptor: only the kernel knows what it leads to.
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                throw std::runtime_error(CannotCreateMessage(given) + "（フォルダーです）");
            return {OutputTarget::Kind::Other, path};
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(path, ec);
        if (ec)
            ThrowCannotCreate(given, ec.value());
        // A relative link counts from the folder it lies in: "/a/b" pointing to "../c" gives
        // "/a/../c". The ".." is left for the kernel, since "/a" may itself be a link.
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
}

AtomicFile::AtomicFile(const fs::path& target) : given_(target) {
    const OutputTarget out = ResolveOutput(target);
    target_ = out.path;
    switch (out.kind) {
    case OutputTarget::Kind::OwnDescriptor:
        replaces_ = false;
        // A duplicate is used so that closing it leaves the process's own descriptor, such as
        // standard output, open.
        fd_ = ::fcntl(out.descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0)
            ThrowCannotCreate(given_, errno);
        return;
    case OutputTarget::Kind::Other:
        replaces_ = false;
        fd_ = OpenDirect(target_);
        if (fd_ < 0)
            ThrowCannotCreate(given_, errno);
        return;
    case OutputTarget::Kind::Regular:
        targetExisted_ = true;
        break;
    case OutputTarget::Kind::Missing:
        break;
    }
    OpenTemporary();
}

void AtomicFile::OpenTemporary() {
    const fs::path folder = FolderOf(target_);
    // 0666 lets the kernel apply the umask and the folder's default ACL, as
    // for any new file; a replaced file gets its old mode below.
    if (!gFaults.noUnnamedTemporary)
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        LockWhole(fd_); // before it has a name that anyone could open
    } else if (gFaults.noUnnamedTemporary || errno == EOPNOTSUPP || errno == EISDIR) {
        const fs::path name = TemporaryPath();
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            fd_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0) {
                LockWhole(fd_);
                // A save of the same target that took this for a leftover removed it meanwhile.
                if (SameFile(fd_, name)) {
                    temp_ = name;
                    break;
                }
                ::close(fd_);
                fd_ = -1;
            } else if (errno != EEXIST) {
                break;
            } else if (!RemoveLeftover(name)) {
                ThrowInTheWay(given_, name, errno);
            }
        }
    }
    if (fd_ < 0)
        ThrowCannotCreate(given_, errno);
    struct stat old {};
    if (!targetExisted_ || ::stat(target_.c_str(), &old) != 0)
        return;
    struct stat now {};
    if (::fstat(fd_, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        // Only a privileged process may give a file away; anyone may keep its group if a member.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // the new file stays ours
        }
    }
    const int error = gFaults.fchmodError != 0                  ? gFaults.fchmodError
                      : ::fchmod(fd_, old.st_mode & 07777) != 0 ? errno
                                                                : 0;
    if (error != 0) {
        Discard();
        Throw(CannotCreateMessage(given_) + "（元のファイルの属性を付けられません）", error);
    }
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() noexcept {
    // Removed while still locked: once unlocked, the name may be another save's.
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// The error arrives by value, so the calls in Discard cannot overwrite the reason reported.
void AtomicFile::Fail(int error) {
    Discard();
    Throw(CannotWriteMessage(given_), error);
}

void AtomicFile::Write(const char* data, size_t n) {
    if (fd_ < 0)
        Fail(EBADF);
    // write may take only part: if 4096 of 10000 bytes go out, the loop continues with the
    // remaining 5904. Zero bytes to write is no error.
    while (n > 0) {
        ssize_t k = ::write(fd_, data, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        // Without this a write that accepts nothing would loop forever.
        if (k == 0)
            Fail(ENOSPC);
        data += k;
        n -= static_cast<size_t>(k);
    }
}

void AtomicFile::Commit() {
    if (fd_ < 0)
        Fail(EBADF);
    if (!replaces_) {
        // A pipe or terminal has nothing to flush, and says so.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != EOPNOTSUPP)
            Fail(errno);
        const int fd = fd_;
        // fd_ is cleared before the close because Linux releases the descriptor even when close
        // reports an error. Closing it again in Discard could hit a descriptor another thread has
        // just opened.
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            Fail(errno);
        return;
    }
    // The data must be on disk before the file gets its name; otherwise a crash could leave the
    // target's name on incomplete contents.
    if (::fsync(fd_) != 0)
        Fail(errno);
    NameAndReplace();
    // Make the new name itself durable; a failure here no longer endangers the data.
    int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

fs::path AtomicFile::TemporaryPath() const {
    return FolderOf(target_) / TemporaryNameFor(target_.filename().native());
}

void AtomicFile::NameAndReplace() {
    if (temp_.empty()) {
        if (!targetExisted_ && LinkDescriptor(fd_, target_)) {
            ::close(fd_); // flushed already: nothing can be lost any more
            fd_ = -1;
            // What a killed save left of a file since removed; a save under way is not waited for.
            RemoveLeftover(TemporaryPath(), false);
            return;
        }
        if (!targetExisted_ && errno != EEXIST)
            Fail(errno);
        // The new file gets a name beside the target, which a rename then replaces at once.
        const fs::path name = TemporaryPath();
        for (int attempt = 0; temp_.empty(); ++attempt) {
            if (LinkDescriptor(fd_, name))
                temp_ = name;
            else if (errno != EEXIST || attempt == 100)
                Fail(errno);
            else if (!RemoveLeftover(name)) {
                const int error = errno;
                Discard();
                ThrowInTheWay(given_, name, error);
            }
        }
    }
    if (gFaults.killBeforeRename)
        ::raise(SIGKILL);
    // Renamed while it is still locked, so that no other save takes it for a leftover.
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(errno);
    temp_.clear();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
}

// Keeping the previous faults lets scopes nest, provided they end in the reverse order of their
// creation.
ScopedAtomicFileFaults::ScopedAtomicFileFaults(AtomicFileFaults faults) : previous_(gFaults) {
    gFaults = faults;
}

ScopedAtomicFileFaults::~ScopedAtomicFileFaults() {
    gFaults = previous_;
}

FileSource::FileSource(const fs::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        Throw(CannotOpenMessage(path), errno);
    struct stat st {};
    // The check uses the open descriptor rather than the path, so it concerns the very file that
    // will be read. Anything but a regular file is refused.
    const int error = ::fstat(fd_, &st) != 0 ? errno
                      : S_ISDIR(st.st_mode)  ? EISDIR
                      : !S_ISREG(st.st_mode) ? EINVAL
                                             : 0;
    if (error != 0) {
        ::close(fd_);
        fd_ = -1;
        Throw(CannotOpenMessage(path), error);
    }
    // The size is that at opening and is not updated if the file grows or shrinks later.
    size_ = static_cast<uint64_t>(st.st_size);
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileSource::~FileSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Returns what a single read gives, which may be less than n; with n above 0, a result of 0 means
// the end of the file. Only an interrupted call is repeated.
size_t FileSource::Read(char* buf, size_t n) {
    for (;;) {
        ssize_t k = ::read(fd_, buf, n);
        if (k >= 0)
            return static_cast<size_t>(k);
        if (errno != EINTR)
            Throw(CannotOpenMessage(path_), errno);
    }
}

} // namespace qm
