// A colour value of the settings as it is written into HTML.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// Six uppercase hexadecimal digits RRGGBB of a Windows colour 0x00BBGGRR;
// the top byte is ignored. No "#".
std::string ColorToHtmlHex(int32_t color);

} // namespace qm
