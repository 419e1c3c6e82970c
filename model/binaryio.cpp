/*
 * Moves integers, one-byte flags and length-prefixed texts between memory and a byte stream
 * through a buffer of at most 1 MiB. Reads are served from the buffer or by ReadExact, which
 * refills it, and remaining_ and offset_ move together by the bytes delivered. Writes all pass
 * through WriteRaw, and the last buffered bytes reach the sink only when Flush is called.
 */
#include "model/binaryio.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {
constexpr size_t kBufferSize = 1 << 20;
}

size_t MemorySource::Read(char* buf, size_t n) {
    size_t k = std::min(n, bytes_.size());
    std::memcpy(buf, bytes_.data(), k);
    bytes_.remove_prefix(k);
    return k;
}

// A 300-byte source gets a 300-byte buffer. Size 0 gives an empty one, which is never filled
// because ReadExact rejects any n above remaining_ first.
BinaryReader::BinaryReader(ByteSource& source, uint64_t size)
    : source_(source), remaining_(size),
      buffer_(static_cast<size_t>(std::min<uint64_t>(size, kBufferSize))) {}

void BinaryReader::Truncated(std::string_view field) const {
    throw FormatError(std::string(field) + "の途中でファイルが終わっています（" +
                      std::to_string(offset_) + " バイト目）");
}

void BinaryReader::ReadExact(char* out, size_t n, std::string_view field) {
    // Checked before any byte is copied, so a field that cannot fit leaves the position unchanged.
    if (n > remaining_)
        Truncated(field);
    while (n > 0) {
        if (bufPos_ == bufEnd_) {
            // Reached only with the buffer drained, which keeps the bytes in order. The source may
            // return fewer than asked, so the loop goes on until n is 0.
            if (n >= buffer_.size()) { // large texts go straight to their string
                size_t got = source_.Read(out, n);
                if (got == 0)
                    Truncated(field);
                out += got;
                n -= got;
                remaining_ -= got;
                offset_ += got;
                continue;
            }
            bufPos_ = 0;
            bufEnd_ = source_.Read(buffer_.data(), buffer_.size());
            if (bufEnd_ == 0)
                Truncated(field);
        }
        // A field may straddle a refill: with 2 of an integer's 4 bytes left, this pass copies 2
        // and the next copies the rest.
        size_t k = std::min(n, bufEnd_ - bufPos_);
        std::memcpy(out, buffer_.data() + bufPos_, k);
        bufPos_ += k;
        out += k;
        n -= k;
        remaining_ -= k;
        offset_ += k;
    }
}

int32_t BinaryReader::ReadInt32(std::string_view field) {
    unsigned char b[4];
    ReadExact(reinterpret_cast<char*>(b), 4, field);
    // Shifts make the result independent of the host's byte order: 2C 01 00 00 gives 0x2C + 0x100
    // = 300.
    uint32_t v = b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return static_cast<int32_t>(v);
}

bool BinaryReader::ReadBool(std::string_view field) {
    char b;
    ReadExact(&b, 1, field);
    return b != 0;
}

size_t BinaryReader::ReadLength(std::string_view field) {
    // Taken before the length is read, so both errors point at its first byte.
    uint64_t at = offset_;
    int32_t length = ReadInt32(field);
    if (length < 0)
        throw FormatError(std::string(field) + "の長さが負の値 (" + std::to_string(length) +
                          ") です（" + std::to_string(at) + " バイト目）");
    // remaining_ no longer counts the four length bytes here, so a text that ends exactly at the
    // end passes.
    if (static_cast<uint64_t>(length) > remaining_)
        throw FormatError(std::string(field) + "の長さ (" + std::to_string(length) +
                          " バイト) がファイルの残り (" + std::to_string(remaining_) +
                          " バイト) を超えています（" + std::to_string(at) + " バイト目）");
    return static_cast<size_t>(length);
}

std::string BinaryReader::ReadText(std::string_view field) {
    const size_t n = ReadLength(field);
    if (n <= bufEnd_ - bufPos_) { // the usual case: straight out of the buffer
        std::string text(buffer_.data() + bufPos_, n);
        bufPos_ += n;
        remaining_ -= n;
        offset_ += n;
        return text;
    }
    std::string text(n, '\0');
    ReadExact(text.data(), text.size(), field);
    return text;
}

void BinaryReader::AppendText(std::string& out, std::string_view field) {
    if (bufEnd_ - bufPos_ >= 4) { // the usual case: length and text in the buffer
        const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data() + bufPos_);
        const uint32_t length =
            b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
        // Nothing is consumed yet. A negative length, or a text not wholly buffered, falls through
        // to ReadLength, which reads the same four bytes again and checks them.
        if (length <= 0x7FFFFFFF && length <= bufEnd_ - bufPos_ - 4) {
            out.append(buffer_.data() + bufPos_ + 4, length);
            bufPos_ += 4 + length;
            remaining_ -= 4 + length;
            offset_ += 4 + length;
            return;
        }
    }
    const size_t n = ReadLength(field);
    if (n <= bufEnd_ - bufPos_) {
        out.append(buffer_.data() + bufPos_, n);
        bufPos_ += n;
        remaining_ -= n;
        offset_ += n;
        return;
    }
    const size_t at = out.size();
    out.resize(at + n);
    ReadExact(out.data() + at, n, field);
}

BinaryWriter::BinaryWriter(ByteSink& sink) : sink_(sink), buffer_(kBufferSize) {}

BinaryWriter::~BinaryWriter() = default;

void BinaryWriter::WriteRaw(std::string_view bytes) {
    if (bytes.size() > buffer_.size() - used_) {
        Flush();
        // The flush above has already sent the earlier bytes, so writing a large block directly
        // keeps the order.
        if (bytes.size() >= buffer_.size()) {
            sink_.Write(bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void BinaryWriter::WriteInt32(int32_t value) {
    auto v = static_cast<uint32_t>(value);
    char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                 static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    WriteRaw({b, 4});
}

void BinaryWriter::WriteBool(bool value) {
    char b = value ? 1 : 0;
    WriteRaw({&b, 1});
}

void BinaryWriter::WriteText(std::string_view text) {
    // The largest length that ReadLength does not see as negative.
    if (text.size() > 0x7FFFFFFF)
        throw std::length_error("テキストが長すぎて保存できません");
    WriteInt32(static_cast<int32_t>(text.size()));
    WriteRaw(text);
}

void BinaryWriter::Flush() {
    if (used_ == 0)
        return;
    size_t n = used_;
    // Reset before the write, so that if the sink throws, a later Flush does not send these bytes
    // again.
    used_ = 0;
    sink_.Write(buffer_.data(), n);
}

} // namespace qm
