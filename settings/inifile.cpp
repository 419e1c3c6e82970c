/*
 * Reads and edits INI text in place. The constructor scans the bytes once and records in marks_
 * where each header or key line starts; lookups walk those offsets and parse lines as they reach
 * them, and edits go through Splice, which changes text_ and shifts the offsets together. The
 * offsets must stay ascending and point at line starts, since searches and insertions rely on it.
 * ReadIniFile and WriteIniFile connect a document to the disk, and old line ends become CR LF only
 * on output.
 */
#include "settings/inifile.h"

#include "model/atomicfile.h"
#include "model/sjis.h"

#include <algorithm>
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
    // The last bracket closes the name, and what follows it is ignored: "[ A ] ; note" gives "A",
    // while "[A]B]" gives "A]B".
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
    // Only the first "=" separates, so "a=b=c" has the key "a" and the value "b=c". Comment marks
    // have no special meaning here: ";x=1" is a key named ";x".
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

// Needs two characters, so a lone quote stays as it is. Blanks inside the quotes are kept, because
// trimming has already happened.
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
        // Checked after each digit, so v stays far below the 64-bit limit however long the input
        // is.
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
        // from_chars would take a minus sign itself, so without this test "--5" would parse as 5.
        if (s.empty() || s.front() < '0' || s.front() > '9')
            return std::nullopt;
        int64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size())
            return std::nullopt;
        if (negative)
            v = -v;
        // The range is tested after negation and in 64 bits, so "-2147483648" is accepted while
        // "2147483648" is not.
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

namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Where the line starting at start ends (before its line end).
size_t LineEnd(std::string_view text, size_t start) {
    while (start < text.size() && !IsLineEnd(text[start]))
        ++start;
    return start;
}

// Past the line end at end (CR LF, CR or LF), or end at the end of the text.
size_t NextLine(std::string_view text, size_t end) {
    if (end >= text.size())
        return end;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

// Lines that the reading and writing look at: section headers and keys.
bool IsMarked(std::string_view line) {
    return SectionName(line) || line.find('=') != std::string_view::npos;
}

} // namespace

template <typename Fn> void IniDocument::ForEachLineOfText(Fn&& fn) const {
    // A line end at the very end of the text starts no further line: "a" CR LF yields one line,
    // "a" CR LF CR LF yields "a" and an empty one. The views point into text_, so fn must not
    // change it.
    for (size_t start = 0; start < text_.size();) {
        const size_t end = LineEnd(text_, start);
        fn(start, std::string_view(text_).substr(start, end - start));
        start = NextLine(text_, end);
    }
}

IniDocument::IniDocument(std::string&& bytes) : text_(std::move(bytes)) {
    ForEachLineOfText([&](size_t start, std::string_view line) {
        if (IsMarked(line))
            marks_.push_back(start);
    });
    marks_.shrink_to_fit();
}

std::string_view IniDocument::LineAt(size_t start) const {
    return std::string_view(text_).substr(start, LineEnd(text_, start) - start);
}

std::optional<std::string_view> IniDocument::SectionAt(size_t start) const {
    // Most marked lines are keys: no need to find their end.
    size_t first = start;
    while (first < text_.size() && IsBlank(text_[first]))
        ++first;
    if (first == text_.size() || text_[first] != '[')
        return std::nullopt;
    return SectionName(LineAt(start));
}

// Returns indexes into marks_, not offsets in the text; they hold only until a mark is inserted or
// erased. Keys above the first header belong to no section and are never found.
std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < marks_.size(); ++i) {
        auto name = SectionAt(marks_[i]);
        if (!name || !EqualsIgnoreCase(*name, section))
            continue;
        size_t end = i + 1;
        while (end < marks_.size() && !SectionAt(marks_[end]))
            ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(const Range& range, std::string_view key) const {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        auto line = ParseKeyLine(LineAt(marks_[i]));
        if (line && EqualsIgnoreCase(line->key, key))
            return i;
    }
    return std::nullopt;
}

// Where a new key of the section goes: after its last line that is not
// blank, so blank lines before the next section stay there.
size_t IniDocument::EndOfSection(const Range& range) const {
    // Walks back over blanks and line ends from the next header, or the end of the text, then
    // steps past the end of the line it reached. In "[A]" CR LF "x=1" CR LF CR LF "[B]", at goes
    // from 12 back to 8 and the result is 10, the start of the blank line. Unmarked lines such as
    // comments count as content, so a new key goes below them.
    size_t at = range.end < marks_.size() ? marks_[range.end] : text_.size();
    while (at > marks_[range.header] && (IsBlank(text_[at - 1]) || IsLineEnd(text_[at - 1])))
        --at;
    return NextLine(text_, LineEnd(text_, at));
}

// Replaces text_[at, at + length) by bytes, moving the marks after it. Bytes
// inserted at a line's start (length 0) move that line's mark too.
void IniDocument::Splice(size_t at, size_t length, std::string_view bytes) {
    text_.replace(at, length, bytes);
    const ptrdiff_t delta = static_cast<ptrdiff_t>(bytes.size()) - static_cast<ptrdiff_t>(length);
    // A replaced line keeps its start, so upper_bound leaves the mark at that position alone.
    // Callers replace at most one line, so no mark lies inside the replaced bytes.
    auto first = length == 0 ? std::lower_bound(marks_.begin(), marks_.end(), at)
                             : std::upper_bound(marks_.begin(), marks_.end(), at);
    for (auto it = first; it != marks_.end(); ++it)
        *it = static_cast<size_t>(static_cast<ptrdiff_t>(*it) + delta);
}

// Inserts a whole line (with its CR LF) at a line's start, and marks it.
void IniDocument::InsertLine(size_t at, std::string_view line) {
    // A last line without its line end gets one first.
    if (at == text_.size() && at > 0 && !IsLineEnd(text_.back())) {
        Splice(at, 0, "\r\n");
        at += 2;
    }
    Splice(at, 0, std::string(line) + "\r\n");
    // Splice has already pushed a mark that stood at this position beyond the new line, so the new
    // one lands before it and the order holds. Only header and key lines may be passed, as the
    // line is marked unconditionally.
    marks_.insert(std::lower_bound(marks_.begin(), marks_.end(), at), at);
}

std::optional<std::string> IniDocument::ReadValue(std::string_view section,
                                                  std::string_view key) const {
    auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    auto index = FindKey(*range, key);
    if (!index)
        return std::nullopt;
    // FindKey has already parsed this line, so the result is not null. The returned copy stays
    // valid when the document is edited later.
    return std::string(Unquote(ParseKeyLine(LineAt(marks_[*index]))->value));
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
    // A value that is present but not a number, an empty one included, is treated like a missing
    // key.
    return ParseIniInteger(*value).value_or(fallback);
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // Any number other than 0 is true; a word such as "true" is not a number and gives the
    // fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

// The value is stored as given, without quotes or escapes, so a caller that needs outer blanks
// kept must add the quotes. None of the three texts may hold a line break, because a written line
// gets a single mark.
void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    auto range = FindSection(section);
    if (!range) {
        InsertLine(text_.size(), Joined("[", section, "]"));
        InsertLine(text_.size(), Joined(key, "=", value));
        return;
    }
    if (auto index = FindKey(*range, key)) {
        // Keep the key as the file spells it.
        const size_t start = marks_[*index];
        const std::string_view line = LineAt(start);
        // Joined builds its own string before Splice changes the text that line points into. The
        // old line end lies outside the replaced length and stays.
        Splice(start, line.size(), Joined(ParseKeyLine(line)->key, "=", value));
        return;
    }
    InsertLine(EndOfSection(*range), Joined(key, "=", value));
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
    const auto index = FindKey(*range, key);
    if (!index)
        return;
    const size_t start = marks_[*index];
    size_t end = LineEnd(text_, start);
    // The line end goes too, otherwise a blank line would remain.
    if (end < text_.size())
        end += text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1;
    marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(*index));
    Splice(start, end - start, {});
}

std::vector<std::string> IniDocument::Lines() const {
    std::vector<std::string> lines;
    ForEachLineOfText([&](size_t, std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string IniDocument::Serialize() const {
    std::string out;
    out.reserve(text_.size() + 2);
    ForEachLineOfText([&](size_t, std::string_view line) { out.append(line).append("\r\n"); });
    return out;
}

void IniDocument::WriteTo(ByteSink& sink) const {
    std::string buffer;
    constexpr size_t kChunk = size_t{256} * 1024;
    buffer.reserve(std::min(kChunk, 2 * text_.size()) + 2);
    ForEachLineOfText([&](size_t, std::string_view line) {
        if (buffer.size() + line.size() + 2 > kChunk && !buffer.empty()) {
            sink.Write(buffer.data(), buffer.size());
            buffer.clear();
        }
        // The test above has just emptied the buffer for such a line, so writing it directly keeps
        // the order.
        if (line.size() + 2 > kChunk) {
            sink.Write(line.data(), line.size());
            sink.Write("\r\n", 2);
            return;
        }
        buffer.append(line).append("\r\n");
    });
    if (!buffer.empty())
        sink.Write(buffer.data(), buffer.size());
}

IniDocument ReadIniFile(const std::filesystem::path& path) {
    // This descriptor serves only to tell a missing file from one that cannot be opened; the
    // reading goes through FileSource.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return IniDocument();
        throw std::runtime_error(WithSystemReason(CannotOpenMessage(path), errno));
    }
    ::close(fd);
    FileSource source(path);
    std::string bytes;
    bytes.resize(static_cast<size_t>(source.Size()));
    size_t got = 0;
    // Read may return less than asked for, hence the loop. If the file ends early, the unread tail
    // is cut off below so that no zero bytes enter the text.
    while (got < bytes.size()) {
        size_t k = source.Read(bytes.data() + got, bytes.size() - got);
        if (k == 0)
            break;
        got += k;
    }
    bytes.resize(got);
    return IniDocument(std::move(bytes));
}

void WriteIniFile(const IniDocument& doc, const std::filesystem::path& path) {
    const std::string message = path.string() + " に書き込めません";
    try {
        std::filesystem::path folder = path.parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        AtomicFile file(path);
        doc.WriteTo(file);
        // Reached only when WriteTo has returned without throwing, so a partial document is not
        // committed.
        file.Commit();
    } catch (const std::filesystem::filesystem_error& e) {
        // filesystem_error derives from runtime_error, so its handler has to come first; its code
        // gives the system's reason without the paths that what() may add.
        throw IniWriteError(message, e.code().message());
    } catch (const std::runtime_error& e) {
        throw IniWriteError(message, e.what());
    }
}

} // namespace qm
