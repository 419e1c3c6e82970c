// Text between the core's CP932 bytes and the widgets' QString.
//
// Showing never changes a text: bytes that CP932 cannot decode come through as
// private-use characters that FromQString turns back into the same bytes.
#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace qm {

QString ToQString(std::string_view cp932);
// Strict: a character CP932 cannot hold throws qm::ConversionError naming it.
std::string FromQString(const QString& text);

// A text for a multi-line field: every line break (CR LF, lone CR, lone LF)
// becomes a line of its own.
QString ToMemoText(std::string_view cp932);

// A text for one line of a list: every line break (CR LF, lone CR, lone LF)
// becomes the separator.
QString ToOneLineText(std::string_view cp932, const QString& separator = QStringLiteral(" "));

// A count as a Japanese reader writes it: 1,234,567.
QString GroupedCount(size_t n);

// A native path shown as it is (bytes that are not UTF-8 shown as U+FFFD), and back.
QString PathToQString(const std::filesystem::path& path);
std::filesystem::path QStringToPath(const QString& path);

} // namespace qm
