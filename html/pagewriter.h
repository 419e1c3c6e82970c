// Writes a published page item by item: each item, then CR LF, straight into
// a buffer over the page's file, so a page is never held whole in memory.
#pragma once

#include "model/binaryio.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class PageWriter {
public:
    explicit PageWriter(ByteSink& sink, size_t bufferSize = size_t{256} * 1024)
        : sink_(sink), buffer_(bufferSize) {}
    // Does not flush: a page abandoned by an exception writes nothing more.
    ~PageWriter() = default;
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Part of the current item. Named like std::string's, so that the text
    // helpers can build into either.
    void append(std::string_view piece) {
        if (piece.size() > buffer_.size() - used_) {
            Spill(piece);
            return;
        }
        std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
        used_ += piece.size();
    }
    void EndItem() { append("\r\n"); }
    void Item(std::string_view item) {
        append(item);
        EndItem();
    }
    void Flush();

private:
    void Spill(std::string_view piece);

    ByteSink& sink_;
    std::vector<char> buffer_;
    size_t used_ = 0;
};

// The decimal form of n appended to out.
template <typename Out> void AppendDecimal(Out& out, long long n) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

} // namespace qm
