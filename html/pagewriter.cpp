/*
 * Empties the page buffer into the sink when a piece does not fit; pieces at least as large as the
 * buffer bypass it.
 */
#include "html/pagewriter.h"

namespace qm {

void PageWriter::Flush() {
    if (used_ == 0)
        return;
    size_t n = used_;
    // Reset before writing, so that bytes whose write throws are not sent again by a later Flush.
    used_ = 0;
    sink_.Write(buffer_.data(), n);
}

void PageWriter::Spill(std::string_view piece) {
    Flush();
    if (piece.size() >= buffer_.size()) {
        sink_.Write(piece.data(), piece.size());
        return;
    }
    std::memcpy(buffer_.data(), piece.data(), piece.size());
    used_ = piece.size();
}

} // namespace qm
