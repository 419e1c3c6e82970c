// The recovery journal: unsaved changes of a glossary kept on disk, so that a
// crash, a kill or a power cut loses none of them.
//
// A journal is one file in the recovery folder ($XDG_STATE_HOME/quillmere/,
// by default ~/.local/state/quillmere/), named recovery-XXXXXX.qmj:
//   8 bytes       "QMRECOV1"
//   frame 'H'     the base: the glossary file the changes start from (its
//                 path, size, modification time and a hash of its bytes), or
//                 none for an untitled glossary (they start from an empty one)
//   frame …       the changes, in the order they were made
// frame = uint32 n, then n bytes (a kind byte and the payload), then a uint64
// checksum of the length and those bytes; little-endian. A frame cut short or
// with a wrong checksum ends the journal: a write torn by the crash is left out.
//
// The program that writes a journal holds an exclusive flock on it for its
// whole run; a journal that nobody holds was left by a run that did not end
// cleanly (an orphan). Each run writes its own journal, so two programs never
// share one. What the payloads mean is the caller's (model/recoverycodec.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qm {

// $XDG_STATE_HOME/quillmere, or ~/.local/state/quillmere when XDG_STATE_HOME
// is unset, empty or not absolute.
std::filesystem::path RecoveryFolder();

// The file a journal starts from, as it was when it was opened or saved.
struct TBaseIdentity {
    std::string Path; // absolute, symbolic links resolved (native bytes); empty: untitled
    uint64_t Size = 0;
    int64_t MTimeNs = 0;
    uint64_t Hash = 0; // of the file's bytes

    bool Untitled() const { return Path.empty(); }
    // Reads the file through; throws std::runtime_error (UTF-8, naming it).
    static TBaseIdentity OfFile(const std::filesystem::path& path);
    // The path as OfFile records it, for finding a glossary's journals.
    static std::string KeyOf(const std::filesystem::path& path);
    bool operator==(const TBaseIdentity&) const = default;
};

// Little-endian fields of a payload.
class TRecordWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void U32(uint32_t v);
    void U64(uint64_t v);
    void Text(std::string_view text); // uint32 length, then the bytes
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads what TRecordWriter wrote; a field past the end throws std::runtime_error.
class TRecordReader {
public:
    explicit TRecordReader(std::string_view bytes) : rest_(bytes) {}
    uint8_t U8();
    uint32_t U32();
    uint64_t U64();
    std::string Text();
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view Take(size_t n);
    std::string_view rest_;
};

struct TJournalRecord {
    char Kind = 0;
    std::string Payload;
};

class TOrphanJournal;

// A journal this program writes.
class TRecoveryJournal {
public:
    // A new journal in folder (made if missing) for base, locked, its header
    // on disk. Throws std::runtime_error (UTF-8).
    static std::unique_ptr<TRecoveryJournal> Create(const std::filesystem::path& folder,
                                                    const TBaseIdentity& base);
    // Takes over an orphan: its valid records stay, a torn tail is cut off,
    // and new records follow them.
    static std::unique_ptr<TRecoveryJournal> Adopt(std::unique_ptr<TOrphanJournal> orphan);
    // Closes the journal and leaves the file (as a crash would), unless removed.
    ~TRecoveryJournal();
    TRecoveryJournal(const TRecoveryJournal&) = delete;
    TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

    // Writes the record at once (a killed program keeps it); a thread of the
    // journal's flushes it to the disk right after. Throws std::runtime_error,
    // also when an earlier flush failed. After a failure the journal's records
    // up to the one that failed stay readable; append no more.
    void Append(char kind, std::string_view payload);
    // Waits until every record appended is on the disk; throws when it failed.
    void Sync();
    // Deletes the file; the journal writes nothing more.
    void Remove();

    const std::filesystem::path& File() const { return file_; }
    const TBaseIdentity& Base() const { return base_; }
    uint64_t Records() const { return records_; }

private:
    TRecoveryJournal(std::filesystem::path file, int fd, TBaseIdentity base, uint64_t records);
    void SyncLoop();
    void StopSyncing();

    std::filesystem::path file_;
    int fd_ = -1;
    TBaseIdentity base_;
    uint64_t records_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_, synced_;
    uint64_t written_ = 0, durable_ = 0; // appends, counted
    int syncError_ = 0;
    bool stop_ = false;
    std::thread syncer_;
};

// A journal no running program holds, locked by this one while it looks at it.
class TOrphanJournal {
public:
    ~TOrphanJournal();
    TOrphanJournal(const TOrphanJournal&) = delete;
    TOrphanJournal& operator=(const TOrphanJournal&) = delete;

    const std::filesystem::path& File() const { return file_; }
    // None when the header cannot be read; Error says why.
    const std::optional<TBaseIdentity>& Base() const { return base_; }
    const std::string& Error() const { return error_; }
    const std::vector<TJournalRecord>& Records() const { return records_; }
    // Deletes the file.
    void Discard();

    // The orphans in folder, newest first. Stale leftovers of a journal being
    // made when its program died are deleted.
    static std::vector<std::unique_ptr<TOrphanJournal>> Find(const std::filesystem::path& folder);

private:
    friend class TRecoveryJournal;
    TOrphanJournal(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}
    void Read();

    std::filesystem::path file_;
    int fd_ = -1;
    std::optional<TBaseIdentity> base_;
    std::string error_;
    std::vector<TJournalRecord> records_;
    uint64_t validLength_ = 0;
};

} // namespace qm
