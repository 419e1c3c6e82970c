// An INI document read and written the way the Windows profile functions do:
//
//   [Section]        a section header; blanks around the name are ignored
//   Key = value      a key; blanks around key and value are ignored, and one
//                    pair of matching quotes ("…" or '…') around the value too
//
// Section and key names match without regard to case; the first matching
// section, and in it the first matching key, count. CR LF, a lone CR and a
// lone LF each end a line. Writing a key that is present replaces its line; a
// missing key goes after the last line of its section, a missing section at
// the end. Every other line (comments, blank lines, keys of other programs)
// is kept byte for byte. The document is written back with CR LF.
//
// The document keeps the file's bytes as they are and, beside them, only where
// its section and key lines begin, so a file of millions of blank or foreign
// lines costs little more than its size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

class ByteSink;

class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view bytes) : IniDocument(std::string(bytes)) {}
    explicit IniDocument(std::string&& bytes);
    explicit IniDocument(const char* bytes) : IniDocument(std::string_view(bytes)) {}

    // The value as read: trimmed, one pair of matching quotes removed.
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // A decimal integer with an optional sign, or hexadecimal after "$", "0x"
    // or "0X" read as 32-bit two's complement; anything else gives fallback.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Removes the key's line, as writing no value does in the profile
    // functions; a missing key or section changes nothing.
    void DeleteKey(std::string_view section, std::string_view key);

    std::vector<std::string> Lines() const;
    // Every line followed by CR LF.
    std::string Serialize() const;
    void WriteTo(ByteSink& sink) const;

private:
    struct Range {
        size_t header; // index into marks_ of the section's header line
        size_t end;    // of the next section's header line, or marks_.size()
    };
    std::optional<Range> FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(const Range& range, std::string_view key) const;
    std::string_view LineAt(size_t start) const;
    std::optional<std::string_view> SectionAt(size_t start) const;
    size_t EndOfSection(const Range& range) const;
    void Splice(size_t at, size_t length, std::string_view bytes);
    void InsertLine(size_t at, std::string_view line);
    template <typename Fn> void ForEachLineOfText(Fn&& fn) const;

    std::string text_;
    std::vector<size_t> marks_; // where the section and key lines start, in order
};

// Parses an integer by the rules of ReadInteger; nullopt when it is none.
std::optional<int32_t> ParseIniInteger(std::string_view text);

// The document in a file; a file that does not exist (nor its folder) reads
// as an empty document. Other failures throw "ファイル %s を開けません" with
// the system's reason.
IniDocument ReadIniFile(const std::filesystem::path& path);

// What WriteIniFile throws: the message says "%s に書き込めません", and
// Reason() what stopped it, as the system told (the folder read-only, the disk full).
class IniWriteError : public std::runtime_error {
public:
    IniWriteError(const std::string& message, std::string reason)
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// Replaces the file atomically, creating its folder when missing. On failure
// the file is left as it was and IniWriteError says "%s に書き込めません".
void WriteIniFile(const IniDocument& doc, const std::filesystem::path& path);

} // namespace qm
