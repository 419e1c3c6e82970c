#include "model/salvage.h"

#include "model/bulkfiler.h"
#include "model/term.h"
#include "model/termlist.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace qm {

namespace {

// Reads the file's fields at an offset without ever reading past its end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes, size_t at = 0) : bytes_(bytes), at_(at) {}
    size_t At() const { return at_; }

    bool Int32(int32_t& value) {
        if (bytes_.size() - at_ < 4)
            return false;
        unsigned char b[4];
        std::memcpy(b, bytes_.data() + at_, 4);
        value = static_cast<int32_t>(b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) |
                                     (uint32_t{b[3]} << 24));
        at_ += 4;
        return true;
    }
    bool Bool(bool& value) {
        if (at_ == bytes_.size())
            return false;
        value = bytes_[at_++] != 0;
        return true;
    }
    bool Text(std::string_view& text) {
        const size_t start = at_;
        int32_t length = 0;
        if (!Int32(length) || length < 0 || static_cast<size_t>(length) > bytes_.size() - at_) {
            at_ = start;
            return false;
        }
        text = bytes_.substr(at_, static_cast<size_t>(length));
        at_ += static_cast<size_t>(length);
        return true;
    }
    bool Text(std::string& text) {
        std::string_view view;
        if (!Text(view))
            return false;
        text.assign(view);
        return true;
    }

private:
    std::string_view bytes_;
    size_t at_;
};

using Record = std::array<std::string_view, 5>;

// The record at `at`, if its five texts fit in the file.
std::optional<size_t> WholeRecord(std::string_view bytes, size_t at, Record& record) {
    Cursor in(bytes, at);
    for (std::string_view& text : record)
        if (!in.Text(text))
            return std::nullopt;
    return in.At();
}

// A whole record with a name: a run of zero bytes reads as records of five
// empty texts, and those are not terms.
std::optional<size_t> NamedRecord(std::string_view bytes, size_t at, Record& record) {
    auto end = WholeRecord(bytes, at, record);
    if (!end || record[0].empty())
        return std::nullopt;
    return end;
}

// Whether text holds a control byte other than tab and the line breaks. Typed
// text has none, while the lengths of the file's fields nearly always hold a
// zero byte: a record with a damaged length that swallows what follows it
// holds them.
bool HasControl(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return true;
    return false;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A named record of text: what the records of a file being read in order are.
std::optional<size_t> PlainRecord(std::string_view bytes, size_t at, Record& record) {
    auto end = NamedRecord(bytes, at, record);
    for (std::string_view text : record)
        if (end && HasControl(text))
            return std::nullopt;
    return end;
}

// A plain record that looks like one the program writes: name, reading and
// spelling on one line, related names in the written form, each followed by
// CR LF. A record read from a length inside another nearly always breaks one
// of these, or holds a length's zero bytes.
std::optional<size_t> CredibleRecord(std::string_view bytes, size_t at, Record& record) {
    auto end = PlainRecord(bytes, at, record);
    if (!end || HasLineBreak(record[0]) || HasLineBreak(record[1]) || HasLineBreak(record[2]))
        return std::nullopt;
    if (!record[4].empty() && !record[4].ends_with("\r\n"))
        return std::nullopt;
    return end;
}

// After damage, a place where records begin again is believed when this many
// credible records follow one another from it (fewer if the file ends first).
constexpr int kRecordsToResume = 3;

// The first offset from `from` on where reading can resume; the file's size
// when there is none.
size_t NextStart(std::string_view bytes, size_t from) {
    Record record;
    for (size_t at = from; at < bytes.size(); ++at) {
        size_t next = at;
        int credible = 0;
        while (credible < kRecordsToResume && next < bytes.size()) {
            auto end = CredibleRecord(bytes, next, record);
            if (!end)
                break;
            next = *end;
            ++credible;
        }
        if (credible == kRecordsToResume || (credible > 0 && next == bytes.size()))
            return at;
    }
    return bytes.size();
}

// How many records read whole from `at` to exactly the end of the file;
// nullopt when they do not end there.
std::optional<size_t> WholeToTheEnd(std::string_view bytes, size_t at) {
    Record record;
    size_t count = 0;
    for (; at < bytes.size(); ++count) {
        auto end = WholeRecord(bytes, at, record);
        if (!end)
            return std::nullopt;
        at = *end;
    }
    return count;
}

// The version words, the properties and the count, as far as they read.
// Returns whether all did; `at` is where reading stopped.
bool ReadHeader(std::string_view bytes, TTermList& glossary, SalvageReport& report, size_t& at) {
    Cursor in(bytes);
    bool ok = true;
    for (int32_t& word : glossary.HeaderWords)
        ok = ok && in.Int32(word);
    ok = ok && in.Text(glossary.Title) && in.Text(glossary.HtmlFile) &&
         in.Bool(glossary.ShowEditor) && in.Text(glossary.Editor) && in.Text(glossary.EMail) &&
         in.Text(glossary.Summary) && in.Bool(glossary.ReturnLink) &&
         in.Text(glossary.ReturnLabel) && in.Text(glossary.ReturnURL);
    int32_t count = 0;
    ok = ok && in.Int32(count);
    if (ok)
        report.declared = count;
    at = in.At();
    return ok;
}

} // namespace

SalvageReport SalvageGlossary(std::string_view bytes, TTermList& glossary,
                              const Progress& progress) {
    SalvageReport report;
    ReportProgress(progress, 0, bytes.size());
    TTermList fresh;
    size_t at = 0;
    report.headerWhole = ReadHeader(bytes, fresh, report, at);
    TBulkFiler filer(fresh);
    auto skipTo = [&](size_t to) {
        if (to > at)
            report.skipped.push_back({at, to});
        at = to;
    };
    if (!report.headerWhole)
        skipTo(NextStart(bytes, at));
    // A file the loader reads (its count of whole records right up to its
    // end) is taken as the loader takes it, odd records and all.
    const bool loadable =
        report.headerWhole && WholeToTheEnd(bytes, at) == static_cast<size_t>(*report.declared);
    Record record;
    constexpr size_t kRecordsPerReport = 16384;
    size_t sinceReport = 0;
    while (at < bytes.size()) {
        if (++sinceReport == kRecordsPerReport) {
            sinceReport = 0;
            ReportProgress(progress, at, bytes.size());
        }
        auto end = WholeRecord(bytes, at, record);
        if (!loadable) {
            end = PlainRecord(bytes, at, record);
            if (!end) {
                skipTo(NextStart(bytes, at + 1));
                continue;
            }
        }
        auto term = std::make_unique<TTerm>(std::string(record[0]), std::string(record[1]),
                                            std::string(record[2]), std::string(record[3]),
                                            std::string(record[4]));
        if (!filer.Add(term))
            report.dropped.push_back(term->Name);
        if (report.declared && report.found >= static_cast<size_t>(std::max(*report.declared, 0)))
            ++report.beyondDeclared;
        ++report.found;
        at = *end;
    }
    filer.Finish();
    fresh.Modified = false;
    glossary.Swap(fresh);
    ReportProgress(progress, bytes.size(), bytes.size());
    return report;
}

} // namespace qm
