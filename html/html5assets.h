// The static parts of the modern site, kept as files in html/assets and
// built into the program (see cmake/EmbedText.cmake).
#pragma once

#include <string_view>

namespace qm {

extern const std::string_view kAssetStylesheet;   // html/assets/quillmere.css
extern const std::string_view kAssetSearchScript; // html/assets/quillmere-search.js
extern const std::string_view kAssetFavicon;      // data/icons/quillmere.svg

} // namespace qm
