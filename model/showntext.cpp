/*
 * Walks the bytes once, copying whole UTF-8 sequences and spelling the rest out, so that 41 FF 42
 * comes out as A\xFFB.
 */
#include "model/showntext.h"

#include "model/utf8.h"

namespace qm {

size_t Utf8Length(std::string_view s, size_t i) {
    size_t next = i;
    return NextUtf8(s, next) == kNotUtf8 ? 0 : next - i;
}

std::string ShownBytes(std::string_view bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size();) {
        // Zero means no sequence starts here; the walk then advances by one byte only.
        if (const size_t n = Utf8Length(bytes, i)) {
            text.append(bytes, i, n);
            i += n;
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(bytes[i++]);
        text += "\\x";
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

} // namespace qm
