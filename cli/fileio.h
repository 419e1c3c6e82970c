// Whole-file reads and atomic replacement for the files the commands handle
// besides the glossary (which has its own reader and writer).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qm::cli {

// Throws "ファイル %s を開けません" when the file cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// The target is either left as it was or holds all of bytes.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace qm::cli
