#include "settings/inifile.h"

#include "model/atomicfile.h"
#include "model/sjis.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace qm {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The name of a section header line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() != '[')
        return std::nullopt;
    size_t close = s.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(s.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value; // trimmed, quotes not yet removed
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c) {
    std::string s;
    s.reserve(a.size() + b.size() + c.size());
    s.append(a).append(b).append(c);
    return s;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::optional<int32_t> ParseHex(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    uint64_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

} // namespace

std::optional<int32_t> ParseIniInteger(std::string_view text) {
    bool negative = false;
    std::string_view s = text;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::optional<int32_t> hex;
    if (s.starts_with('$'))
        hex = ParseHex(s.substr(1));
    else if (s.starts_with("0x") || s.starts_with("0X"))
        hex = ParseHex(s.substr(2));
    else {
        if (s.empty() || s.front() < '0' || s.front() > '9')
            return std::nullopt;
        int64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size())
            return std::nullopt;
        if (negative)
            v = -v;
        if (v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
        return static_cast<int32_t>(v);
    }
    if (!hex)
        return std::nullopt;
    // Two's complement throughout, so "-$80000000" wraps like the 32-bit value it names.
    uint32_t u = static_cast<uint32_t>(*hex);
    return static_cast<int32_t>(negative ? 0u - u : u);
}

IniDocument::IniDocument(std::string_view bytes) {
    size_t start = 0;
    const size_t n = bytes.size();
    while (start < n) {
        size_t end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        lines_.emplace_back(bytes.substr(start, end - start));
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto name = SectionName(lines_[i]);
        if (!name || !EqualsIgnoreCase(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end]))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(const Range& range, std::string_view key) const {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        auto line = ParseKeyLine(lines_[i]);
        if (line && EqualsIgnoreCase(line->key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::ReadValue(std::string_view section,
                                                  std::string_view key) const {
    auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    auto index = FindKey(*range, key);
    if (!index)
        return std::nullopt;
    return std::string(Unquote(ParseKeyLine(lines_[*index])->value));
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    auto value = ReadValue(section, key);
    return value ? *value : std::string(fallback);
}

int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                 int32_t fallback) const {
    auto value = ReadValue(section, key);
    if (!value)
        return fallback;
    return ParseIniInteger(*value).value_or(fallback);
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    auto range = FindSection(section);
    if (!range) {
        lines_.push_back(Joined("[", section, "]"));
        lines_.push_back(Joined(key, "=", value));
        return;
    }
    if (auto index = FindKey(*range, key)) {
        // Keep the key as the file spells it.
        std::string& line = lines_[*index];
        line = Joined(ParseKeyLine(line)->key, "=", value);
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay there.
    size_t at = range->end;
    while (at > range->header + 1 && Trim(lines_[at - 1]).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Joined(key, "=", value));
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniDocument::DeleteKey(std::string_view section, std::string_view key) {
    const auto range = FindSection(section);
    if (!range)
        return;
    if (const auto index = FindKey(*range, key))
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*index));
}

std::string IniDocument::Serialize() const {
    size_t size = 0;
    for (const auto& line : lines_)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

IniDocument ReadIniFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return IniDocument();
        throw std::runtime_error(CannotOpenMessage(path));
    }
    ::close(fd);
    FileSource source(path);
    std::string bytes;
    bytes.resize(static_cast<size_t>(source.Size()));
    size_t got = 0;
    while (got < bytes.size()) {
        size_t k = source.Read(bytes.data() + got, bytes.size() - got);
        if (k == 0)
            break;
        got += k;
    }
    bytes.resize(got);
    return IniDocument(bytes);
}

void WriteIniFile(const IniDocument& doc, const std::filesystem::path& path) {
    const std::string message = path.string() + " に書き込めません";
    try {
        std::filesystem::path folder = path.parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        AtomicFile file(path);
        std::string bytes = doc.Serialize();
        file.Write(bytes.data(), bytes.size());
        file.Commit();
    } catch (const std::runtime_error&) {
        throw std::runtime_error(message);
    }
}

} // namespace qm
