// TReadingTable: names with the readings they are known to have, found as
// the longest name that starts at a place in a longer name. It holds the
// glossary's own terms (TGlossaryReadings below) and our own dictionary.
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
    uint32_t Slot(std::string_view name) const; // the entry's index, or kEmpty
    void Place(uint32_t index, uint64_t hash);

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<SlotEntry> slots_; // open addressing, power-of-two size, at most half full
    std::bitset<kMaxMatchedName + 1> lengths_;
};

// The glossary's own terms with readings, for the rule that a name made of
// glossary terms is read as the glossary reads them. Build it once for a
// glossary (a million terms take a fraction of a second) and Add the terms
// filed since; a term removed since only leaves its reading behind, which
// still reads that name as the author once did.
class TGlossaryReadings {
public:
    TGlossaryReadings() = default;
    explicit TGlossaryReadings(const TTermList& glossary);

    void Add(std::string_view name, std::string_view reading) { table_.Add(name, reading); }
    const TReadingTable& Table() const { return table_; }

private:
    TReadingTable table_;
};

} // namespace qm::reading
