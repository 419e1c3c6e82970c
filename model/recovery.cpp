/*
 * Keeps a file's changes in a journal on disk, so that they can be found again after the program
 * ended without removing it. A journal is a magic string, a header frame that identifies the base
 * file, then one frame per record, each closed by a hash. Create or Adopt gives a journal to
 * write, Append writes frames to it, and a thread of its own flushes them. An exclusive flock held
 * on the descriptor marks a journal as in use; Find takes the ones nobody holds and reads them as
 * orphans, which are then adopted, discarded or left for the next search.
 */
#include "model/recovery.h"

#include "model/atomicfile.h"
#include "model/hash.h"
#include "model/userfolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qm {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "QMRECOV1";
constexpr std::string_view kSuffix = ".qmj";
// The leading dot keeps IsJournalName from accepting such a file; Find recognises the prefix by
// itself.
constexpr std::string_view kMaking = ".making-";
constexpr char kHeader = 'H';
constexpr uint32_t kHeaderVersion = 1;
constexpr size_t kFrameLimit = size_t{1} << 31; // a length beyond is no frame of ours

[[noreturn]] void Throw(std::string message, int error) {
    throw std::runtime_error(WithSystemReason(std::move(message), error));
}

std::string CannotWriteJournal(const fs::path& file) {
    return "復元用の記録 " + file.string() + " に書き込めません";
}

// Least significant byte first on every machine: 0x01020304 becomes 04 03 02 01. GetLE undoes it.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t GetLE(std::string_view bytes) {
    uint64_t v = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
}

// Lays out 4 bytes of length, 1 of kind, the payload and 8 of hash. The length counts kind and
// payload, and the hash covers the length too. A payload of 3 bytes has length 4 and makes a frame
// of 3 + 13 = 16 bytes. TOrphanJournal::Read takes frames apart by the same layout, so both must
// change together.
std::string Frame(char kind, std::string_view payload) {
    // The same limit as in Read, so that no frame is written which Read would then take for a torn
    // one.
    if (payload.size() + 1 >= kFrameLimit)
        throw std::runtime_error("復元用の記録に書くには大きすぎる変更です");
    std::string frame;
    frame.reserve(payload.size() + 13);
    PutU32(frame, static_cast<uint32_t>(payload.size() + 1));
    frame.push_back(kind);
    frame.append(payload);
    PutU64(frame, HashName(frame));
    return frame;
}

void WriteAll(int fd, std::string_view bytes, const fs::path& file) {
    // write may take only part of the bytes, or be interrupted by a signal before it takes any;
    // the loop goes on with what is left.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Throw(CannotWriteJournal(file), errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Flushes the folder itself, since a file's new or removed name is kept there and not in the file.
// A failure is passed over: the file's own bytes do not depend on it.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// ParseHeader reads these fields in the same order; another order or set of fields needs another
// kHeaderVersion. The signed time travels as its unsigned bit pattern and is cast back there.
std::string HeaderPayload(const TBaseIdentity& base) {
    TRecordWriter w;
    w.U32(kHeaderVersion);
    w.Text(base.Path);
    w.U64(base.Size);
    w.U64(static_cast<uint64_t>(base.MTimeNs));
    w.U64(base.Hash);
    return std::move(w.Bytes());
}

TBaseIdentity ParseHeader(std::string_view payload) {
    TRecordReader r(payload);
    // Checked before the other fields are read, as their layout holds for this version only.
    if (r.U32() != kHeaderVersion)
        throw std::runtime_error("この版のQuillmereでは読めない形式です");
    TBaseIdentity base;
    base.Path = r.Text();
    base.Size = r.U64();
    base.MTimeNs = static_cast<int64_t>(r.U64());
    base.Hash = r.U64();
    return base;
}

// recovery-XXXXXXXX: a name no other journal has, most likely at the first try.
std::string RandomStem(std::random_device& random) {
    // sizeof counts the closing NUL as well, hence the - 1, which leaves 36 characters to draw
    // from.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string stem = "recovery-";
    for (int i = 0; i < 8; ++i)
        stem.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    return stem;
}

bool IsJournalName(const std::string& name) {
    return name.size() > kSuffix.size() && name.ends_with(kSuffix) && name.front() != '.';
}

} // namespace

fs::path RecoveryFolder() {
    return XdgBaseFolder("XDG_STATE_HOME", fs::path(".local") / "state") / "quillmere";
}

// --- The base ---

std::string TBaseIdentity::KeyOf(const fs::path& path) {
    // Resolves links in the part of the path that exists, so a file reached by two routes gets one
    // key, and a file not there yet gets one too. If that fails, the path is only made absolute
    // and tidied as text, with its links left in.
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path).lexically_normal().native() : resolved.native();
}

TBaseIdentity TBaseIdentity::OfFile(const fs::path& path) {
    TBaseIdentity id;
    id.Path = KeyOf(path);
    // Size, time and content are all read through this one descriptor, so they belong to the same
    // file even if another is put under the name meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Throw(CannotOpenMessage(path), errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        Throw(CannotOpenMessage(path), error);
    }
    id.Size = static_cast<uint64_t>(st.st_size);
    id.MTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Hashed in blocks, each block's hash folded into the whole in order.
    constexpr size_t kBlock = size_t{1} << 22;
    std::string block(kBlock, '\0');
    uint64_t h = kGoldenGamma;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            Throw("ファイル " + path.string() + " を読めません", error);
        }
        if (n == 0)
            break;
        // Multiplying after each XOR makes the order of the blocks count. An empty file keeps the
        // starting value.
        h = (h ^ HashName(std::string_view(block.data(), static_cast<size_t>(n)))) *
            kMixMultiplier3;
    }
    ::close(fd);
    id.Hash = h;
    return id;
}

// --- Fields ---

void TRecordWriter::U32(uint32_t v) {
    PutU32(bytes_, v);
}

void TRecordWriter::U64(uint64_t v) {
    PutU64(bytes_, v);
}

// The length goes first, in 4 bytes, then the text without a terminator: "ab" becomes 02 00 00 00
// 61 62. A text too long for that length is refused before anything is added.
void TRecordWriter::Text(std::string_view text) {
    if (text.size() > UINT32_MAX)
        throw std::runtime_error("復元用の記録に書くには長すぎる文字列です");
    U32(static_cast<uint32_t>(text.size()));
    bytes_.append(text);
}

// Every field is read through here, so a payload that is too short throws instead of being read
// past its end. The result is a view of the payload and holds only as long as those bytes do.
std::string_view TRecordReader::Take(size_t n) {
    if (n > rest_.size())
        throw std::runtime_error("記録が途中で切れています");
    std::string_view taken = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return taken;
}

uint8_t TRecordReader::U8() {
    return static_cast<uint8_t>(Take(1)[0]);
}

uint32_t TRecordReader::U32() {
    return static_cast<uint32_t>(GetLE(Take(4)));
}

uint64_t TRecordReader::U64() {
    return GetLE(Take(8));
}

std::string TRecordReader::Text() {
    const uint32_t n = U32();
    return std::string(Take(n));
}

// --- A journal being written ---

TRecoveryJournal::TRecoveryJournal(fs::path file, int fd, TBaseIdentity base, uint64_t records)
    : file_(std::move(file)), fd_(fd), base_(std::move(base)), records_(records) {
    // Started in the body, when all members are built, since SyncLoop uses them at once.
    syncer_ = std::thread([this] { SyncLoop(); });
}

// The thread must end before the descriptor it flushes is closed. The file stays: without Remove,
// closing only gives up the lock, and a later Find takes the journal for an orphan.
TRecoveryJournal::~TRecoveryJournal() {
    StopSyncing();
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<TRecoveryJournal> TRecoveryJournal::Create(const fs::path& folder,
                                                           const TBaseIdentity& base) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        Throw("復元用のフォルダ " + folder.string() + " を作れません", ec.value());
    // Written, flushed and locked before it has a name: no search ever sees
    // a journal without its header, and a kill meanwhile leaves nothing. The
    // unnamed file is made where the file system can; elsewhere a named one
    // that no search takes for a journal, renamed when whole.
    std::string making;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        making = (folder / (std::string(kMaking) + "XXXXXX")).native();
        // Replaces the X's in making with the name it chose. From here on, a non-empty making
        // tells that the file has a name to be unlinked.
        fd = ::mkostemp(making.data(), O_CLOEXEC);
        if (fd < 0)
            Throw(CannotCreateMessage(folder / "recovery.qmj"), errno);
    }
    const auto fail = [&](const std::string& message, int error) {
        if (!making.empty())
            ::unlink(making.c_str());
        ::close(fd);
        Throw(message, error);
    };
    // The lock belongs to the open file, not to its name, so it outlasts the linking below and
    // ends when the descriptor is closed. Find opens the file anew and so meets the lock even
    // within this same process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(CannotCreateMessage(folder), errno);
    std::string header(kMagic);
    header += Frame(kHeader, HeaderPayload(base));
    try {
        WriteAll(fd, header, folder);
    } catch (const std::runtime_error& e) {
        fail(e.what(), 0);
    }
    // The header reaches the disk before the file gets its name, so that a crash does not leave a
    // named journal without one.
    if (::fdatasync(fd) != 0)
        fail(CannotWriteJournal(folder), errno);
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        const fs::path file = folder / (RandomStem(random) + std::string(kSuffix));
        int result = 0;
        if (making.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            // Gives the unnamed file its name through its entry in /proc, which is a link and has
            // to be followed.
            result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW);
            if (result != 0 && errno == ENOENT) // no /proc: the call that needs privilege
                result = ::linkat(fd, "", AT_FDCWD, file.c_str(), AT_EMPTY_PATH);
        } else {
            // Unlike rename, link fails when the name is taken, so it cannot replace another
            // journal.
            result = ::link(making.c_str(), file.c_str());
            if (result == 0)
                ::unlink(making.c_str());
        }
        if (result == 0) {
            SyncFolder(folder);
            return std::unique_ptr<TRecoveryJournal>(new TRecoveryJournal(file, fd, base, 0));
        }
        // Only a name already taken is worth another try, and after 101 names that ends as well.
        if (errno != EEXIST || attempt == 100)
            fail(CannotCreateMessage(file), errno);
    }
}

std::unique_ptr<TRecoveryJournal> TRecoveryJournal::Adopt(std::unique_ptr<TOrphanJournal> orphan) {
    if (!orphan->base_)
        throw std::logic_error("Adopt: the journal cannot be read");
    // Cuts off a torn end, so that new frames follow the last whole one; Read stops at the first
    // broken frame and would not reach any behind it. The lseek is needed because Read uses pread,
    // which leaves the file position at the start.
    if (::ftruncate(orphan->fd_, static_cast<off_t>(orphan->validLength_)) != 0 ||
        ::lseek(orphan->fd_, 0, SEEK_END) < 0)
        Throw(CannotWriteJournal(orphan->file_), errno);
    // The descriptor moves together with its lock, so the journal is at no moment free for another
    // search; the orphan's destructor then finds -1 and closes nothing.
    const int fd = std::exchange(orphan->fd_, -1);
    return std::unique_ptr<TRecoveryJournal>(new TRecoveryJournal(
        orphan->file_, fd, *orphan->base_, static_cast<uint64_t>(orphan->records_.size())));
}

// Returns once the system has the bytes, without waiting for the disk; Sync does that. The write
// and records_ are outside the lock, so calls must not overlap.
void TRecoveryJournal::Append(char kind, std::string_view payload) {
    if (fd_ < 0)
        throw std::logic_error("Append: the journal was removed");
    {
        std::lock_guard lock(mutex_);
        if (syncError_ != 0) // what went before may not be on the disk
            Throw(CannotWriteJournal(file_), syncError_);
    }
    const std::string frame = Frame(kind, payload);
    WriteAll(fd_, frame, file_);
    ++records_;
    {
        std::lock_guard lock(mutex_);
        // Counted only after the write, so that a flush which begins at this count covers the
        // frame.
        ++written_;
    }
    wake_.notify_one();
}

// Flushes whatever was appended since the last turn, many frames at once if they came quickly.
// When told to stop, it first flushes what is still outstanding.
void TRecoveryJournal::SyncLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || durable_ < written_; });
        if (durable_ == written_ && stop_)
            return;
        // Noted before the flush, as a frame written during it may not be covered. If 3 are
        // written at the start and 2 more come meanwhile, durable_ becomes 3, and the next turn
        // flushes up to 5.
        const uint64_t target = written_;
        // Released while the disk works, so that Append need not wait for it.
        lock.unlock();
        const int result = ::fdatasync(fd_);
        const int error = result == 0 ? 0 : errno;
        lock.lock();
        if (error != 0)
            syncError_ = error;
        // Moves on after a failed flush too, or Sync would wait for ever; the failure itself is
        // told by syncError_.
        durable_ = target;
        synced_.notify_all();
    }
}

void TRecoveryJournal::Sync() {
    std::unique_lock lock(mutex_);
    synced_.wait(lock, [this] { return durable_ == written_; });
    if (syncError_ != 0)
        Throw(CannotWriteJournal(file_), std::exchange(syncError_, 0));
}

void TRecoveryJournal::StopSyncing() {
    // No longer joinable after the first call, so the destructor may call this again after Remove.
    if (!syncer_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_one();
    syncer_.join();
}

void TRecoveryJournal::Remove() {
    if (fd_ < 0)
        return;
    // The thread uses fd_ without a lock, so it has to be gone before fd_ is closed and set to -1.
    // That -1 marks the journal as removed: Append then refuses, and a second Remove does nothing.
    StopSyncing();
    // Unlinked before it is unlocked, so that no search takes it for an orphan.
    ::unlink(file_.c_str());
    SyncFolder(file_.parent_path());
    ::close(std::exchange(fd_, -1));
}

// --- Orphans ---

TOrphanJournal::~TOrphanJournal() {
    // Still open only if neither adopted nor discarded; closing gives up the lock and leaves the
    // file for the next search.
    if (fd_ >= 0)
        ::close(fd_);
}

void TOrphanJournal::Discard() {
    if (fd_ < 0)
        return;
    ::unlink(file_.c_str());
    // As in Remove, the name goes before the lock does, so no search can take the journal in
    // between.
    SyncFolder(file_.parent_path());
    ::close(std::exchange(fd_, -1));
}

// Ends either with error_ set, or with base_, the whole records and validLength_. Damage behind
// the header is no error: reading stops there and keeps the frames before it.
void TOrphanJournal::Read() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        error_ = WithSystemReason("読めません", errno);
        return;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = WithSystemReason("読めません", errno);
            return;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    // Fewer bytes than fstat told may have come, if the file shrank meanwhile; the zeros left over
    // must not be read as content.
    bytes.resize(got);
    std::string_view rest(bytes);
    if (!rest.starts_with(kMagic)) {
        error_ = "復元用の記録ではありません";
        return;
    }
    rest.remove_prefix(kMagic.size());
    bool first = true;
    while (rest.size() >= 4) {
        const uint64_t n = GetLE(rest.substr(0, 4));
        // A length of 0 would leave no room for the kind byte. The 4 and 8 are the length field
        // and the hash around the n bytes.
        if (n == 0 || n >= kFrameLimit || rest.size() < 4 + n + 8)
            break; // torn
        const std::string_view body = rest.substr(0, 4 + n);
        // The hash covers the length as well, so after a mismatch there is no telling where a next
        // frame would begin.
        if (GetLE(rest.substr(4 + n, 8)) != HashName(body))
            break;
        const char kind = body[4];
        std::string_view payload = body.substr(5);
        if (first) {
            if (kind != kHeader) {
                error_ = "先頭の見出しがありません";
                return;
            }
            try {
                base_ = ParseHeader(payload);
            } catch (const std::runtime_error& e) {
                error_ = e.what();
                return;
            }
            first = false;
        } else {
            // Copied, since bytes goes when this method returns.
            records_.push_back({kind, std::string(payload)});
        }
        rest.remove_prefix(4 + n + 8);
    }
    // Not one whole frame was found, so the base is unknown.
    if (first) {
        error_ = "見出しが壊れています";
        return;
    }
    // The magic and all whole frames: of 95 bytes with a torn end of 7, this is 88. Adopt cuts the
    // file to it.
    validLength_ = bytes.size() - rest.size();
}

std::vector<std::unique_ptr<TOrphanJournal>> TOrphanJournal::Find(const fs::path& folder) {
    struct Found {
        std::unique_ptr<TOrphanJournal> Orphan;
        int64_t MTimeNs;
    };
    std::vector<Found> found;
    std::error_code ec;
    // A folder that is missing or cannot be opened sets ec and gives no entries, so the result is
    // empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().native();
        const bool making = name.starts_with(kMaking);
        if (!making && !IsJournalName(name))
            continue;
        // Opened for writing too, because Adopt goes on writing through this descriptor. A
        // symbolic link is refused.
        const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Filled only after the lock is taken. Remove unlinks before it unlocks, so a journal
        // removed between open and flock shows a link count of 0 here.
        struct stat st {};
        // Held: its program runs. Unlinked meanwhile: its program removed it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0 ||
            !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        if (making) {
            // Only one left long ago: another program may be making it now.
            if (st.st_mtim.tv_sec + 60 < ::time(nullptr))
                ::unlink(entry.path().c_str());
            ::close(fd);
            continue;
        }
        // Owns the descriptor and its lock from here on. A journal that cannot be read is listed
        // as well, with its error_ set.
        auto orphan = std::unique_ptr<TOrphanJournal>(new TOrphanJournal(entry.path(), fd));
        orphan->Read();
        found.push_back({std::move(orphan), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                                st.st_mtim.tv_nsec});
    }
    // Newest first, by the time of the last change.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.MTimeNs > b.MTimeNs; });
    std::vector<std::unique_ptr<TOrphanJournal>> orphans;
    orphans.reserve(found.size());
    for (Found& f : found)
        orphans.push_back(std::move(f.Orphan));
    return orphans;
}

} // namespace qm
