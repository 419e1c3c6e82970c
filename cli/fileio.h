// The files a command reads and writes besides the glossary (which has its own
// reader and writer), "-" for the standard streams, and the one check that
// every command makes of its outputs before it writes anything.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace qm::cli {

// "-" as a file operand: standard input where read, standard output where written.
bool IsStandardStream(const std::filesystem::path& path);

// How messages name a file: its path, "標準入力"/"標準出力" for "-". Bytes of
// the path that are not UTF-8 are shown as \xHH, so the message stays text.
std::string InputName(const std::filesystem::path& path);
std::string OutputName(const std::filesystem::path& path);
std::string PathText(const std::filesystem::path& path);
// The same for any text: UTF-8 as it is, other bytes as \xHH.
std::string ShownText(std::string_view bytes);

// The whole file, or standard input for "-". Throws "ファイル %s を開けません".
std::string ReadWholeFile(const std::filesystem::path& path);

// The file replaced atomically (see model/atomicfile.h), or out for "-".
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::ostream& out);

// A regular file's bytes, mapped for reading: a command that only copies or
// converts the records reads them from the page cache without a copy of its
// own. Not mapped (Mapped() false) when the path is no regular file, is empty
// or cannot be opened; the caller then reads it the usual way, which says why.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Mapped() const { return data_ != nullptr; }
    std::string_view Bytes() const { return {data_, size_}; }

private:
    int fd_ = -1;
    const char* data_ = nullptr;
    size_t size_ = 0;
};

// Replaces the file atomically: it is either left as it was or holds all of bytes.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

// Refuses, before anything is written, an output that would harm what is not
// output: one that is the same file as an input (same device and inode,
// through links and for "-" too), a folder, a loop of links, or a path with no
// file name at its end ("", "DIR/", "."). Inputs that do not exist are
// skipped; their command reports them. Throws std::runtime_error naming both.
void CheckOutput(const std::vector<std::filesystem::path>& inputs,
                 const std::filesystem::path& output);

} // namespace qm::cli
