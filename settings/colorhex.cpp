/*
 * Turns a Windows colour number into the text HTML expects.
 */
#include "settings/colorhex.h"

namespace qm {

std::string ColorToHtmlHex(int32_t color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    auto v = static_cast<uint32_t>(color);
    // Red is the lowest byte, so 0x00332211 gives 112233.
    const unsigned bytes[3] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
    std::string hex(6, '0');
    for (size_t i = 0; i < 3; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    return hex;
}

} // namespace qm
