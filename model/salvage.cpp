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

// A named record that looks like one the program writes: name, reading and
// spelling on one line, related names in the written form, each followed by
// CR LF. A record read from a length inside another nearly always breaks one
// of these.
std::optional<size_t> ShapedRecord(std::string_view bytes, size_t at, Record& record) {
    auto end = NamedRecord(bytes, at, record);
    if (!end || HasLineBreak(record[0]) || HasLineBreak(record[1]) || HasLineBreak(record[2]))
        return std::nullopt;
    if (!record[4].empty() && !record[4].ends_with("\r\n"))
        return std::nullopt;
    return end;
}

bool HoldsControl(const Record& record) {
    for (std::string_view text : record)
        if (HasControl(text))
            return true;
    return false;
}

// After damage, a place where records begin again is believed when shaped
// records follow one another from it: this many of them holding no control
// byte (a misread record holds the zero bytes of the lengths it crosses), or
// more of any kind, or any up to exactly the end of the file.
constexpr int kRecordsToResume = 3;
constexpr int kShapedToResume = 5;

bool BeginsRun(std::string_view bytes, size_t at) {
    Record record;
    int credible = 0;
    for (int shaped = 0; shaped < kShapedToResume && credible < kRecordsToResume; ++shaped) {
        if (at == bytes.size())
            return shaped > 0;
        auto end = ShapedRecord(bytes, at, record);
        if (!end)
            return false;
        credible += !HoldsControl(record);
        at = *end;
    }
    return true;
}

// The first offset in [from, before) where reading can resume; before (at
// most the file's size) when there is none.
size_t NextStart(std::string_view bytes, size_t from, size_t before = std::string_view::npos) {
    before = std::min(before, bytes.size());
    for (size_t at = from; at < before; ++at)
        if (BeginsRun(bytes, at))
            return at;
    return before;
}

// Whether a text read from [from, to) holds records: a length damaged
// upwards swallows the records after it into one text, lengths and all.
bool HoldsRecords(std::string_view bytes, std::string_view text, size_t from, size_t to) {
    return HasControl(text) && NextStart(bytes, from, to) != to; // lengths hold zero bytes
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

// The properties from offset 12 (after the version words) into glossary,
// as far as they read and start before `limit`. Returns where reading
// stopped: at the length of a text that holds records, where a field did not
// fit, or at the limit; *suspect is the first text holding control bytes.
size_t ReadProperties(std::string_view bytes, TTermList& glossary, size_t limit,
                      std::optional<size_t>& suspect, bool& whole) {
    Cursor in(bytes, 12);
    size_t at = in.At();
    auto text = [&](std::string& field) {
        at = in.At();
        std::string_view view;
        if (at >= limit || !in.Text(view) || HoldsRecords(bytes, view, at + 4, in.At()))
            return false;
        if (!suspect && HasControl(view))
            suspect = at;
        field.assign(view);
        return true;
    };
    auto flag = [&](bool& field) {
        at = in.At();
        return at < limit && in.Bool(field);
    };
    whole = text(glossary.Title) && text(glossary.HtmlFile) && flag(glossary.ShowEditor) &&
            text(glossary.Editor) && text(glossary.EMail) && text(glossary.Summary) &&
            flag(glossary.ReturnLink) && text(glossary.ReturnLabel) && text(glossary.ReturnURL);
    return whole ? in.At() : at;
}

// The version words, the properties and the count, as far as they read.
// Returns whether all did; `at` is where reading stopped. When that follows
// a text holding control bytes, reading stops at that text instead: its
// length was most likely the damage, and swallowed the fields that failed.
bool ReadHeader(std::string_view bytes, TTermList& glossary, SalvageReport& report, size_t& at) {
    at = 0;
    Cursor in(bytes);
    for (int32_t& word : glossary.HeaderWords)
        if (!in.Int32(word))
            return false;
    TTermList scratch;
    std::optional<size_t> suspect;
    bool whole = false;
    at = ReadProperties(bytes, scratch, std::string_view::npos, suspect, whole);
    int32_t count = 0;
    Cursor counter(bytes, at);
    const bool counted = whole && counter.Int32(count);
    if (counted)
        report.declared = count;
    else if (suspect)
        at = *suspect;
    ReadProperties(bytes, glossary, counted ? std::string_view::npos : at, suspect, whole);
    if (counted)
        at = counter.At();
    return counted;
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
        auto end = loadable ? WholeRecord(bytes, at, record) : NamedRecord(bytes, at, record);
        if (!loadable) {
            if (!end) {
                skipTo(NextStart(bytes, at + 1));
                continue;
            }
            // Control bytes are the author's own, unless the record holds
            // records: then its length was damaged, and they are read instead.
            if (HoldsControl(record)) {
                const size_t start = NextStart(bytes, at + 1, *end);
                if (start != *end) {
                    skipTo(start);
                    continue;
                }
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
