// Bytes that may not all be UTF-8, made fit to show in a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// The length of the UTF-8 sequence at s[i], or 0 when none starts there
// (overlong forms, surrogates and code points beyond U+10FFFF included).
size_t Utf8Length(std::string_view s, size_t i);

// UTF-8 as it is, every other byte as \xHH.
std::string ShownBytes(std::string_view bytes);

} // namespace qm
