/*
 * Gives the benchmark programs a scratch folder, raw file input and output through POSIX calls,
 * checksums and a memory reading. Both file readers run on one chunk loop, and the in-memory and
 * file hashes share one step function, so they agree on equal bytes. File and folder-creation
 * failures surface as std::runtime_error carrying the errno text.
 */
#include "bench/benchutil.h"

#include "model/hash.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace qm::bench {

namespace {

constexpr size_t kChunk = 1 << 20;

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

} // namespace

ScratchDir::ScratchDir() {
    const char* base = std::getenv("QM_BENCH_TMPDIR");
    std::filesystem::path root =
        base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    // mkdtemp overwrites the six X's in place, so this string must be writable and afterwards
    // holds the real folder name.
    std::string pattern = (root / "quillmere-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Fail("cannot create a folder in", root);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor;
    // leftovers then stay on disk.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteAndSync(const std::filesystem::path& path, std::string_view bytes) {
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create", path);
    // A write may take fewer bytes than asked, so only the k accepted are dropped: 2.5 MiB goes
    // out in at least three writes. Empty input still leaves an empty, synced file.
    while (!bytes.empty()) {
        ssize_t k = ::write(fd, bytes.data(), std::min(bytes.size(), kChunk));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            ::close(fd);
            Fail("cannot write", path);
        }
        bytes.remove_prefix(static_cast<size_t>(k));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        Fail("cannot sync", path);
}

namespace {

// Reads a file in chunks, handing each to fn(data, size).
template <typename Fn> void ForEachChunk(const std::filesystem::path& path, Fn&& fn) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open", path);
    std::vector<char> buffer(kChunk);
    for (;;) {
        ssize_t k = ::read(fd, buffer.data(), buffer.size());
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0) {
            ::close(fd);
            Fail("cannot read", path);
        }
        if (k == 0)
            break;
        fn(buffer.data(), static_cast<size_t>(k));
    }
    ::close(fd);
}

// Takes and returns the running hash, so where the chunks are split does not alter the result.
uint64_t Fnv1aStep(uint64_t h, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Without the cast, a byte of 0x80 or more could sign-extend and flip the upper bits of h.
        h ^= static_cast<unsigned char>(data[i]);
        h *= kFnvPrime;
    }
    return h;
}

} // namespace

uint64_t ReadThrough(const std::filesystem::path& path) {
    uint64_t sum = 0;
    // Sampling restarts with each chunk: a full 1 MiB adds 256 bytes, and short reads can change
    // the sum.
    ForEachChunk(path, [&](const char* data, size_t n) {
        // One byte per page keeps the loop honest without costing a pass over the data.
        for (size_t i = 0; i < n; i += 4096)
            sum += static_cast<unsigned char>(data[i]);
    });
    return sum;
}

uint64_t Fnv1a(std::string_view bytes) {
    return Fnv1aStep(kFnvOffsetBasis, bytes.data(), bytes.size());
}

uint64_t Fnv1aOfFile(const std::filesystem::path& path) {
    uint64_t h = kFnvOffsetBasis;
    ForEachChunk(path, [&](const char* data, size_t n) { h = Fnv1aStep(h, data, n); });
    return h;
}

uint64_t PeakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024; // Linux reports KiB
}

} // namespace qm::bench
