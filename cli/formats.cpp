/*
 * Finds a glossary format by name or by file extension; both go through one table, so an entry
 * added there serves both.
 */
#include "cli/formats.h"

#include <array>
#include <utility>

namespace qm::cli {

namespace {

constexpr std::array<std::pair<std::string_view, GlossaryFormat>, 5> kFormatNames{{
    {"csv", GlossaryFormat::Csv},
    {"tsv", GlossaryFormat::Tsv},
    {"json", GlossaryFormat::Json},
    {"tbx", GlossaryFormat::Tbx},
    {"md", GlossaryFormat::Markdown},
}};

} // namespace

std::optional<GlossaryFormat> FormatNamed(std::string_view name) {
    for (const auto& [n, format] : kFormatNames)
        if (n == name)
            return format;
    return std::nullopt;
}

GlossaryFormat FormatOfPath(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "v1.json/terms" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return GlossaryFormat::Csv;
    std::string ext(path.substr(dot + 1));
    // Table names are lower case and compared exactly, so "JSON" is lowered first.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return FormatNamed(ext).value_or(GlossaryFormat::Csv);
}

} // namespace qm::cli
