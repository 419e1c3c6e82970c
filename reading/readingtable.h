// TReadingTable: names with the readings they are known to have, found as
// the longest name that starts at a place in a longer name. It holds our own
// dictionary and the copy of a glossary's readings (TGlossaryReadings below).
//
// Names and readings are CP932; readings are kept in hiragana. Memory is one
// block of text and one hash table of offsets, so a table of a million terms
// costs some tens of megabytes, not a node per name.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {
class TTermList;
}

namespace qm::reading {

class TReadingTable {
public:
    struct Match {
        size_t length = 0;        // bytes of the name matched
        std::string_view reading; // CP932 hiragana, valid while the table lives unchanged
    };

    // Adds a name with its reading if the reading is kana (katakana is stored
    // as hiragana); any other reading, an empty name or a name already held
    // is ignored. Returns whether it was added.
    bool Add(std::string_view name, std::string_view reading);

    // The reading of exactly this name.
    std::optional<std::string_view> Find(std::string_view name) const;

    // The longest held name of at least minChars characters that starts at
    // byte `at` of `text` (a character boundary) and ends on one.
    std::optional<Match> LongestAt(std::string_view text, size_t at, size_t minChars) const;

    // Room for this many names without rehashing.
    void Reserve(size_t names);

    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        uint32_t offset; // of the name in text_; its reading follows at once
        uint32_t nameLength;
        uint32_t readingLength;
    };
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    static constexpr size_t kMaxMatchedName = 255; // longer names are matched whole only

    std::string_view NameOf(const Entry& e) const {
        return {text_.data() + e.offset, e.nameLength};
    }
    std::string_view ReadingOf(const Entry& e) const {
        return {text_.data() + e.offset + e.nameLength, e.readingLength};
    }
    struct SlotEntry {
        uint32_t index = kEmpty;
        uint32_t tag = 0; // high bits of the name's hash
    };
    struct Policy;                              // for model/probe.h
    uint32_t Slot(std::string_view name) const; // the entry's index, or kEmpty
    void Place(uint32_t index, uint64_t hash);

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<SlotEntry> slots_; // open addressing, power-of-two size, at most half full
    std::bitset<kMaxMatchedName + 1> lengths_;
};

// The CP932 hiragana form of a reading that is all kana (full or half width),
// or nothing for any other reading.
std::optional<std::string> HiraganaReading(std::string_view reading);

// Names whose readings the suggester takes first: the glossary's own terms.
class TKnownReadings {
public:
    struct Match {
        size_t length = 0;   // bytes of the name matched
        std::string reading; // CP932 hiragana
    };
    virtual ~TKnownReadings() = default;
    // The reading of exactly this name.
    virtual std::optional<std::string> Whole(std::string_view name) const = 0;
    // As TReadingTable::LongestAt.
    virtual std::optional<Match> LongestAt(std::string_view text, size_t at,
                                           size_t minChars) const = 0;
};

// A copy of a glossary's readings, for many suggestions at once (an import)
// and for many threads. Building it for a million terms takes about a second;
// Add the terms filed since. A term removed since only leaves its reading
// behind, which still reads that name as the author once did.
class TGlossaryReadings final : public TKnownReadings {
public:
    TGlossaryReadings() = default;
    explicit TGlossaryReadings(const TTermList& glossary);

    void Add(std::string_view name, std::string_view reading) { table_.Add(name, reading); }
    const TReadingTable& Table() const { return table_; }

    std::optional<std::string> Whole(std::string_view name) const override;
    std::optional<Match> LongestAt(std::string_view text, size_t at,
                                   size_t minChars) const override;

private:
    TReadingTable table_;
};

// The glossary itself, looked up on every suggestion through its name index:
// nothing to build and never out of date, for the term editor. A suggestion
// costs some tens of microseconds more than with a copy. The glossary must
// not change while a suggestion reads it. Where several terms share a name,
// the first one FindAnywhere gives counts.
class TLiveGlossaryReadings final : public TKnownReadings {
public:
    explicit TLiveGlossaryReadings(const TTermList& glossary) : glossary_(glossary) {}

    std::optional<std::string> Whole(std::string_view name) const override;
    std::optional<Match> LongestAt(std::string_view text, size_t at,
                                   size_t minChars) const override;

private:
    const TTermList& glossary_;
};

} // namespace qm::reading
