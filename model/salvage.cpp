#include "model/salvage.h"

#include "model/bulkfiler.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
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

// Where a whole record's five lengths lie, and its five texts.
struct Layout {
    std::array<size_t, 5> lengthAt{};
    std::array<std::string_view, 5> texts{};
};

Layout LayoutOf(std::string_view bytes, size_t at) {
    Layout layout;
    Cursor in(bytes, at);
    for (size_t i = 0; i < 5; ++i) {
        layout.lengthAt[i] = in.At();
        in.Text(layout.texts[i]);
    }
    return layout;
}

// Whether one of the texts holds a byte of one of the other's lengths.
bool TextsHoldLengths(std::string_view bytes, const Layout& texts, const Layout& lengths) {
    for (std::string_view text : texts.texts) {
        const auto from = static_cast<size_t>(text.data() - bytes.data());
        for (size_t at : lengths.lengthAt)
            if (at < from + text.size() && at + 4 > from)
                return true;
    }
    return false;
}

// After damage, a place where records begin again is believed when shaped
// records follow one another from it: this many of them holding no control
// byte (a misread record holds the zero bytes of the lengths it crosses), or
// more of any kind, or any up to exactly the end of the file.
constexpr int kRecordsToResume = 3;
constexpr int kShapedToResume = 5;

// How far records are followed to weigh one reading of the bytes against
// another.
constexpr int kRecordsWeighed = 32;

// The places where shaped records end, reading on from a record's end as if
// the record were whole: found as far as they are asked for.
class StepsAfter {
public:
    StepsAfter(std::string_view bytes, size_t start, size_t end, bool inStep)
        : bytes_(bytes), layout_(LayoutOf(bytes, start)), ends_{end}, inStep_(inStep) {
        Record record;
        shaped_ = ShapedRecord(bytes, start, record).has_value();
    }

    // Whether the record looks like the program's own; one that does not is
    // weighed no more.
    bool Shaped() const { return shaped_; }
    const Layout& RecordLayout() const { return layout_; }
    // Whether the record was read in step with the file's start.
    bool InStep() const { return inStep_; }

    // How many records the record and those after it make up to `at`;
    // nullopt when none ends there.
    std::optional<int> UpTo(size_t at) {
        while (ends_.back() < at && Extend()) {
        }
        auto it = std::lower_bound(ends_.begin(), ends_.end(), at);
        if (it == ends_.end() || *it != at)
            return std::nullopt;
        return static_cast<int>(it - ends_.begin()) + 1;
    }
    // How many of them end by `at`, following them up to there (or as far
    // as they go, up to kRecordsWeighed records); and where they stop.
    std::pair<int, size_t> By(size_t at) {
        while (ends_.back() < at && ends_.size() <= kRecordsWeighed && Extend()) {
        }
        const auto by = std::upper_bound(ends_.begin(), ends_.end(), at) - ends_.begin();
        return {static_cast<int>(by), ends_.back()};
    }

private:
    bool Extend() {
        Record record;
        auto end = stuck_ ? std::nullopt : ShapedRecord(bytes_, ends_.back(), record);
        stuck_ = !end;
        if (end)
            ends_.push_back(*end);
        return !stuck_;
    }

    std::string_view bytes_;
    Layout layout_;
    std::vector<size_t> ends_;
    bool inStep_;
    bool shaped_ = false;
    bool stuck_ = false;
};

// Whether records that are believed begin at `at`. Inside a record (`after`
// given), they must also read better than the record taken whole with the
// records after it: more records up to where the two readings come into
// step, or, where they never do, up to where the first of them stops. Read
// a place off inside a whole record, fields can come back into step where
// it ends, or go on a few bytes off beside the file's own for as long as
// those go, or swallow damage and the records after it. As many records
// count where the record's texts hold their lengths: a record that
// swallowed them. When the record was read in step with the file's start,
// a start at one of its lengths (its own fields read a few places on)
// proves nothing.
bool BeginsRun(std::string_view bytes, size_t at, StepsAfter* after = nullptr) {
    Record record;
    int credible = 0;
    int shaped = 0;
    bool holdsTheirs = false; // the record's texts hold our lengths
    std::vector<size_t> ends;
    auto believed = [&] {
        return shaped >= kShapedToResume || credible >= kRecordsToResume ||
               (shaped > 0 && at == bytes.size());
    };
    auto better = [&](int ours, int theirs) {
        return ours > theirs || (ours == theirs && holdsTheirs);
    };
    for (;; ++shaped) {
        if (after && shaped > 0) {
            if (auto steps = after->UpTo(at))
                return better(shaped, *steps);
        }
        if (!after && believed())
            return true;
        if (at == bytes.size() || (after && shaped == kRecordsWeighed))
            break;
        auto end = ShapedRecord(bytes, at, record);
        if (!end)
            break;
        if (after) {
            const Layout& theirs = after->RecordLayout();
            if (shaped == 0 && after->InStep() &&
                std::find(theirs.lengthAt.begin(), theirs.lengthAt.end(), at) !=
                    theirs.lengthAt.end())
                return false;
            holdsTheirs = holdsTheirs || TextsHoldLengths(bytes, theirs, LayoutOf(bytes, at));
            ends.push_back(*end);
        }
        credible += !HoldsControl(record);
        at = *end;
    }
    if (!after || !believed())
        return false;
    if (!after->Shaped())
        return true;
    const auto [theirs, stop] = after->By(at);
    const size_t by = std::min(at, stop);
    const auto ours = std::upper_bound(ends.begin(), ends.end(), by) - ends.begin();
    return better(static_cast<int>(ours), stop < at ? after->By(by).first : theirs);
}

// Where the shaped records from `at` on end, one after another (up to
// kRecordsWeighed of them).
std::vector<size_t> ChainEnds(std::string_view bytes, size_t at) {
    Record record;
    std::vector<size_t> ends;
    while (ends.size() < kRecordsWeighed && at < bytes.size()) {
        auto end = ShapedRecord(bytes, at, record);
        if (!end)
            break;
        ends.push_back(at = *end);
    }
    return ends;
}

// How the records read from two places compare: by how many of them end up
// to where the two readings come into step, or else up to where the first
// of them stops. Positive when those from a read better.
int Compare(const std::vector<size_t>& a, const std::vector<size_t>& b) {
    size_t by = std::min(a.empty() ? 0 : a.back(), b.empty() ? 0 : b.back());
    for (size_t end : a) {
        if (std::binary_search(b.begin(), b.end(), end)) {
            by = end;
            break;
        }
    }
    auto count = [by](const std::vector<size_t>& ends) {
        return static_cast<int>(std::upper_bound(ends.begin(), ends.end(), by) - ends.begin());
    };
    return count(a) - count(b);
}

// The first offset in [from, before) where reading can resume; before (at
// most the file's size) when there is none. With `around`, the offsets are
// inside the whole record that starts there and ends at before (see
// BeginsRun). A start found is
// weighed against the others inside its first record: read a few bytes off,
// records with empty fields can read in step with the file's own for a
// while, and the file's own go on further.
size_t NextStart(std::string_view bytes, size_t from, size_t before = std::string_view::npos,
                 std::optional<size_t> around = std::nullopt, bool inStep = false) {
    before = std::min(before, bytes.size());
    std::optional<StepsAfter> after;
    if (around)
        after.emplace(bytes, *around, before, inStep);
    for (size_t at = from; at < before; ++at) {
        if (!BeginsRun(bytes, at, after ? &*after : nullptr))
            continue;
        // Readings that overlap this one are weighed against it.
        Record record;
        size_t best = at;
        size_t bestEnd = *ShapedRecord(bytes, at, record);
        Layout bestLayout = LayoutOf(bytes, at);
        std::vector<size_t> bestChain = ChainEnds(bytes, at);
        for (size_t other = at + 1; other < std::min(bestEnd, before); ++other) {
            if (!BeginsRun(bytes, other, after ? &*after : nullptr))
                continue;
            // As good and inside a text of the best one's first record, it
            // is the tighter reading: that text holds its lengths. (At one of
            // that record's lengths, it is the same fields read a few places
            // on, no better.)
            const std::vector<size_t> chain = ChainEnds(bytes, other);
            const int compared = Compare(chain, bestChain);
            const bool inText = std::find(bestLayout.lengthAt.begin(), bestLayout.lengthAt.end(),
                                          other) == bestLayout.lengthAt.end();
            if (compared > 0 || (compared == 0 && inText)) {
                best = other;
                bestEnd = *ShapedRecord(bytes, other, record);
                bestLayout = LayoutOf(bytes, other);
                bestChain = chain;
            }
        }
        return best;
    }
    return before;
}

// Whether a property's text read from [from, to) holds records: a length
// damaged upwards swallows the records after it into one text, lengths and
// all. (What follows a property is no record, so the text is not weighed
// against the records after it, as a record's are.)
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
    // The file's nine in its order, as TTermList::ReadContent reads them.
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
    // Whether reading has gone on record after record from the header.
    bool inStep = report.headerWhole;
    auto skipTo = [&](size_t to) {
        if (to > at)
            report.skipped.push_back({at, to});
        at = to;
        inStep = false;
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
            // A record of another shape may be one read out of step, a
            // length before it damaged.
            Record shape;
            inStep = inStep && ShapedRecord(bytes, at, shape);
            // Control bytes are the author's own, unless the record holds
            // records: then its length was damaged, and they are read instead.
            if (HoldsControl(record)) {
                const size_t start = NextStart(bytes, at + 1, *end, at, inStep);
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
