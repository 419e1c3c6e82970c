// Replacing a file so that it is either the old file or the whole new one.
//
// The bytes go to a temporary file in the target's folder; Commit() flushes
// it to disk and renames it over the target. Until then the target is not
// touched, and a writer destroyed without Commit() (an error on the way)
// removes its temporary file. Errors are std::runtime_error with a UTF-8
// message naming the target.
#pragma once

#include "model/binaryio.h"

#include <filesystem>
#include <string>

namespace qm {

class AtomicFile final : public ByteSink {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(const char* data, size_t n) override;
    void Commit();
    const std::filesystem::path& Target() const { return target_; }

private:
    [[noreturn]] void Fail(int error);
    void Discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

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

} // namespace qm
