// Little-endian readers and writers for the glossary file's two field forms:
// text (a 32-bit byte length, then the bytes) and bool (one byte).
//
// The reader knows how many bytes its source holds and never reads past the
// end or allocates more than what is left: a length or count that the rest of
// the source cannot hold is reported as corruption, before anything is reserved.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The source's bytes do not form a glossary file. what() is UTF-8.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to n bytes into buf; returns how many, 0 at the end.
    virtual size_t Read(char* buf, size_t n) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    size_t Read(char* buf, size_t n) override;

private:
    std::string_view bytes_;
};

class BinaryReader {
public:
    // size: the number of bytes the source holds from its current position.
    BinaryReader(ByteSource& source, uint64_t size);

    int32_t ReadInt32(std::string_view field);
    bool ReadBool(std::string_view field);
    std::string ReadText(std::string_view field);
    // Reads a text and appends its bytes to out.
    void AppendText(std::string& out, std::string_view field);
    uint64_t Remaining() const { return remaining_; }
    uint64_t Offset() const { return offset_; }

private:
    void ReadExact(char* out, size_t n, std::string_view field);
    size_t ReadLength(std::string_view field);
    [[noreturn]] void Truncated(std::string_view field) const;

    ByteSource& source_;
    uint64_t remaining_;
    uint64_t offset_ = 0;
    std::vector<char> buffer_;
    size_t bufPos_ = 0;
    size_t bufEnd_ = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all n bytes or throws.
    virtual void Write(const char* data, size_t n) = 0;
};

class StringSink final : public ByteSink {
public:
    void Write(const char* data, size_t n) override { bytes.append(data, n); }
    std::string bytes;
};

class BinaryWriter {
public:
    explicit BinaryWriter(ByteSink& sink);
    ~BinaryWriter(); // does not flush: a writer abandoned by an exception writes nothing more
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    void WriteInt32(int32_t value);
    void WriteBool(bool value);
    void WriteText(std::string_view text);
    void WriteRaw(std::string_view bytes);
    void Flush();

private:
    ByteSink& sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
};

} // namespace qm
