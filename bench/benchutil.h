// Small helpers shared by the benchmark programs: a scratch folder, plain
// file reading and writing to compare the glossary file against, and peak RSS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::bench {

// A fresh folder under $QM_BENCH_TMPDIR (or the system's temporary folder),
// removed with everything in it when the object goes away.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Creates a new file (removing an old one first, as an atomic save leaves a
// new file behind too), writes the bytes in 1 MiB pieces, fsyncs and closes.
void WriteAndSync(const std::filesystem::path& path, std::string_view bytes);

// Reads the whole file through a 1 MiB buffer, as the glossary reader does;
// returns a checksum of the bytes so the work cannot be skipped.
uint64_t ReadThrough(const std::filesystem::path& path);

// FNV-1a over the bytes: shows that two machines generated the same file.
uint64_t Fnv1a(std::string_view bytes);
uint64_t Fnv1aOfFile(const std::filesystem::path& path);

// The process's peak resident set so far, in bytes (getrusage ru_maxrss).
uint64_t PeakRssBytes();

} // namespace qm::bench
