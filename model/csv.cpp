/*
 * Splits delimited text into records in one forward pass, and writes records in the form that pass
 * reads back. Next skips empty lines, has ReadRecord note each field as a Piece, then turns the
 * pieces into views once the record is complete. A view points into the text itself, or into a
 * reused copy where doubled quotes had to be undone. The position, line and row counters run on
 * from call to call, so the text must outlive the reader. ParseCsv loops over Next and keeps owned
 * strings.
 */
#include "model/csv.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qm {

namespace {

constexpr std::string_view kUnclosed = "引用符 (\") が閉じられていません";
constexpr std::string_view kTextAfterQuote =
    "閉じた引用符 (\") の後に、区切りのコンマも改行もなく文字が続いています";

// The bytes at which an unquoted field may end, with a comma or a tab between fields.
constexpr std::array<bool, 256> StopsFor(char separator) {
    // Indexed by unsigned char because bytes of 0x80 and up may be negative as plain char.
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(separator)] = stops['\n'] = stops['\r'] = true;
    return stops;
}
constexpr std::array<bool, 256> kCommaStops = StopsFor(',');
constexpr std::array<bool, 256> kTabStops = StopsFor('\t');

// The closing '\0' ends the set for find_first_of. Only the separator in use counts, so a comma in
// a tab-separated field needs no quotes.
bool NeedsQuotes(std::string_view field, char separator) {
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    return field.find_first_of(special) != std::string_view::npos;
}

} // namespace

CsvReader::CsvReader(std::string_view text, size_t position, int line, char separator)
    : text_(text), pos_(position), line_(line), separator_(separator),
      stops_(separator == '\t' ? &kTabStops : &kCommaStops) {}

// Needs pos_ inside the text; callers test that first. A CR without LF after it is ordinary field
// content.
bool CsvReader::AtLineEnd() const {
    return text_[pos_] == '\n' ||
           (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
}

bool CsvReader::SkipLineEnd() {
    if (!AtLineEnd())
        return false;
    pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
    return true;
}

bool CsvReader::AtFieldEnd() const {
    return pos_ >= text_.size() || text_[pos_] == separator_ || AtLineEnd();
}

bool CsvReader::Next(size_t limit) {
    pieces_.clear();
    fields_.clear();
    copiesUsed_ = 0;
    problem_.clear();
    if (unclosed_)
        return false;
    for (;;) {
        // Tested again after each empty line. A record that begins before limit is read whole,
        // even where it runs past it.
        if (pos_ >= text_.size() || pos_ >= limit)
            return false;
        if (!SkipLineEnd())
            break;
        ++rows_; // an empty line
    }
    recordLine_ = line_;
    // Keeps the count before this record, then counts the record as one row: after one empty line,
    // recordRows_ is 1 and rows_ becomes 2.
    recordRows_ = rows_++;
    if (!ReadRecord()) {
        // The problem is returned once as a record; the flag makes every later call return false.
        unclosed_ = true;
        problem_ = kUnclosed;
        return true;
    }
    if (!problem_.empty())
        return true;
    // Views are made only now, since copies_ may have grown and moved its strings while the record
    // was read.
    fields_.reserve(pieces_.size());
    for (const Piece& p : pieces_)
        fields_.push_back(p.copied ? std::string_view(copies_[p.length])
                                   : text_.substr(p.start, p.length));
    return true;
}

// False when a quoted field runs to the end of the text.
bool CsvReader::ReadRecord() {
    const size_t n = text_.size();
    for (;;) {
        bool quoted = false;
        bool unquoted = false; // doubled quotes undone into a copy
        size_t contentStart = pos_, contentEnd = pos_;
        if (pos_ < n && text_[pos_] == '"') {
            if (copiesUsed_ == copies_.size())
                copies_.emplace_back();
            quoted = true;
            contentStart = pos_ + 1;
            if (!ReadQuoted(copies_[copiesUsed_], unquoted))
                return false;
            contentEnd = pos_ - 1;
            // Only the record's first problem is kept. Reading goes on to the record's end, so the
            // next call starts at a fresh record.
            if (!AtFieldEnd() && problem_.empty())
                problem_ = kTextAfterQuote;
        }
        const size_t start = pos_;
        while (pos_ < n) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if ((*stops_)[c] && (c != '\r' || (pos_ + 1 < n && text_[pos_ + 1] == '\n')))
                break;
            ++pos_;
        }
        if (!quoted) {
            pieces_.push_back({start, pos_ - start, false});
        } else if (!unquoted && pos_ == start) {
            pieces_.push_back({contentStart, contentEnd - contentStart, false});
        } else {
            std::string& copy = copies_[copiesUsed_];
            if (!unquoted)
                copy.assign(text_.substr(contentStart, contentEnd - contentStart));
            copy.append(text_.substr(start, pos_ - start));
            // For a copied piece, length holds the index in copies_, not a byte count.
            pieces_.push_back({0, copiesUsed_++, true});
        }
        if (pos_ < n && text_[pos_] == separator_) {
            // The loop runs once more even at the end of the text, so "a," gives two fields, the
            // second empty.
            ++pos_;
            continue;
        }
        if (pos_ < n)
            SkipLineEnd();
        return true;
    }
}

// Reads a quoted field up to just after its closing quote. Only where doubled
// quotes had to be undone does its text go to field (and unquoted is set).
bool CsvReader::ReadQuoted(std::string& field, bool& unquoted) {
    ++pos_;
    const size_t n = text_.size();
    const size_t first = pos_;
    while (pos_ < n) {
        const char* at = static_cast<const char*>(std::memchr(text_.data() + pos_, '"', n - pos_));
        const size_t quote = at ? static_cast<size_t>(at - text_.data()) : n;
        // Line breaks inside quotes never reach SkipLineEnd, so they are counted here.
        line_ += static_cast<int>(std::count(text_.data() + pos_, text_.data() + quote, '\n'));
        if (!at) {
            pos_ = n;
            return false;
        }
        const bool doubled = quote + 1 < n && text_[quote + 1] == '"';
        // For "a""b" with its quotes, the first pass assigns a and adds one quote, the second
        // appends b, giving a"b.
        if (doubled || unquoted) {
            if (!unquoted)
                field.assign(text_.substr(first, quote - first));
            else
                field.append(text_.substr(pos_, quote - pos_));
            unquoted = true;
        }
        if (!doubled) {
            pos_ = quote + 1;
            return true;
        }
        field += '"';
        pos_ = quote + 2;
    }
    // Reached when the text ends right after the opening quote or a doubled one.
    return false;
}

CsvTable ParseCsv(std::string_view text) {
    CsvTable table;
    CsvReader reader(text);
    while (reader.Next()) {
        const int row = reader.RowsBefore() + 1;
        if (!reader.Problem().empty()) {
            table.problems.push_back({reader.Line(), reader.Problem(), row});
            continue;
        }
        auto fields = reader.Fields();
        // The fields are copied into strings because the next call to Next reuses what the views
        // point at.
        table.records.push_back({reader.Line(), {fields.begin(), fields.end()}, row});
    }
    return table;
}

void AppendCsvRecord(std::string& out, std::span<const std::string> fields, char separator) {
    // A lone empty field would be an empty line, which the reader skips.
    if (fields.size() == 1 && fields[0].empty()) {
        out += "\"\"\r\n";
        return;
    }
    bool first = true;
    for (const auto& field : fields) {
        if (!first)
            out += separator;
        first = false;
        if (!NeedsQuotes(field, separator)) {
            out += field;
            continue;
        }
        out += '"';
        for (char c : field) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

} // namespace qm
