/*
 * Keeps names with their hiragana readings in one text block, finds them through a hash table of
 * entry numbers, and answers the suggester's questions from such a table or from the live
 * glossary. Add normalises a reading with HiraganaReading, appends name and reading to text_, then
 * files the entry with Place; Slot is the lookup behind Add, Find and LongestAt. Entries are not
 * removed, so an entry's number stays valid while slots_ is rebuilt around it. TGlossaryReadings
 * copies what it needs into a table, while TLiveGlossaryReadings converts the term's reading at
 * every call.
 */
#include "reading/readingtable.h"

#include "model/hash.h"
#include "model/indexcategory.h"
#include "model/probe.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "reading/kana.h"

#include <span>
#include <stdexcept>

namespace qm::reading {

namespace {

// The core's name hash: the low bits pick the slot, the high ones are the tag.
uint64_t Hash(std::string_view s) {
    return HashName(s);
}

// Full-width kana and ー only: the usual reading, folded without conversion.
bool IsDoubleByteKana(std::string_view s) {
    if (s.empty() || s.size() % 2)
        return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        const unsigned v = (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8) |
                           static_cast<unsigned char>(s[i + 1]);
        // 0x837F is a gap inside the katakana range, since 7F is no trail byte in CP932.
        if (!(v == 0x815B || (v >= 0x829F && v <= 0x82F1) ||
              (v >= 0x8340 && v <= 0x8396 && v != 0x837F)))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> HiraganaReading(std::string_view reading) {
    if (IsDoubleByteKana(reading))
        return KatakanaToHiragana(reading);
    std::u32string text = WidenKatakana(DecodeUtf8(Cp932ToUtf8(reading)));
    // Refuses an empty reading too, so a term without one yields nothing to callers that pass it
    // on unchecked.
    if (!IsKanaOnly(text))
        return std::nullopt;
    try {
        return Utf8ToCp932(EncodeUtf8(ToHiragana(text)));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

bool TReadingTable::Add(std::string_view name, std::string_view reading) {
    // The first reading filed for a name stays; a later one does not replace it.
    if (name.empty() || Slot(name) != kEmpty)
        return false;
    auto hiragana = HiraganaReading(reading);
    if (!hiragana)
        return false;
    // Offsets are 32 bits wide. The check comes before any change, so the table is as it was when
    // this throws.
    if (text_.size() + name.size() + hiragana->size() > 0xFFFFFFF0u)
        throw std::length_error("reading table too large");
    // Must come before the new entry is pushed: Reserve places every entry it finds, and the Place
    // below would then file this one twice. With 64 slots, the 33rd name (66 > 64) makes the table
    // grow to 128.
    if ((entries_.size() + 1) * 2 > slots_.size())
        Reserve(entries_.size() + 1);
    const auto index = static_cast<uint32_t>(entries_.size());
    // The offset is the size of text_ before the name goes in. The reading must follow the name
    // directly, as ReadingOf computes its start from the name's end.
    entries_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(name.size()),
                        static_cast<uint32_t>(hiragana->size())});
    text_ += name;
    text_ += *hiragana;
    Place(index, Hash(name));
    // Tells LongestAt which byte lengths are worth a lookup. Longer names are left out, and Find
    // still reaches them.
    if (name.size() <= kMaxMatchedName)
        lengths_.set(name.size());
    return true;
}

struct TReadingTable::Policy {
    static constexpr std::string_view kTable = "読みの表";
    struct Key {
        std::string_view name;
        uint64_t hash;
    };
    const TReadingTable& table;
    static bool IsEmpty(const SlotEntry& slot) { return slot.index == kEmpty; }
    // The tag spares most comparisons a visit to the text.
    bool Matches(const SlotEntry& slot, const Key& key) const {
        // The comparison of names decides; equal tags alone may belong to different names. The
        // slot must be in use, because its index goes straight into entries_.
        return slot.tag == static_cast<uint32_t>(key.hash >> 32) &&
               table.NameOf(table.entries_[slot.index]) == key.name;
    }
    static size_t Home(const Key& key) { return static_cast<size_t>(key.hash); }
};

uint32_t TReadingTable::Slot(std::string_view name) const {
    if (slots_.empty())
        return kEmpty;
    const size_t s = probe::Find(Policy{*this}, std::span(slots_), Policy::Key{name, Hash(name)});
    return s == probe::kNoSlot ? kEmpty : slots_[s].index;
}

// Does not look whether the name is already there: Add has checked that, and Reserve starts from
// cleared slots.
void TReadingTable::Place(uint32_t index, uint64_t hash) {
    const size_t s = probe::FreeSlot(Policy{*this}, std::span(slots_), static_cast<size_t>(hash));
    slots_[s] = {index, static_cast<uint32_t>(hash >> 32)};
}

void TReadingTable::Reserve(size_t names) {
    size_t size = 64;
    // Keeps the table at most half full: 100 names need 200 slots and get 256.
    while (size < names * 2)
        size *= 2;
    if (size <= slots_.size())
        return;
    entries_.reserve(names);
    // This wipes every slot, and hashes are not stored whole, so each is computed again from the
    // name in text_.
    slots_.assign(size, SlotEntry{});
    for (uint32_t i = 0; i < entries_.size(); ++i)
        Place(i, Hash(NameOf(entries_[i])));
}

std::optional<std::string_view> TReadingTable::Find(std::string_view name) const {
    const uint32_t index = Slot(name);
    if (index == kEmpty)
        return std::nullopt;
    return ReadingOf(entries_[index]);
}

std::optional<TReadingTable::Match> TReadingTable::LongestAt(std::string_view text, size_t at,
                                                             size_t minChars) const {
    if (entries_.empty())
        return std::nullopt;
    // Character ends after `at`, up to the longest name that can match.
    size_t ends[kMaxMatchedName + 1];
    size_t count = 0;
    for (size_t p = at; p < text.size() && p - at < kMaxMatchedName;) {
        p += CharLength(text, p);
        // A double-byte character may start at byte 254 and end past the limit.
        if (p - at > kMaxMatchedName)
            break;
        ends[count++] = p;
    }
    // k counts characters, so the longest candidate comes first: three double-byte characters end
    // at 2, 4 and 6, and with minChars 2 the lengths tried are 6 and 4. The test k > 0 ends the
    // loop when minChars is 0.
    for (size_t k = count; k >= minChars && k > 0; --k) {
        const size_t length = ends[k - 1] - at;
        if (!lengths_.test(length))
            continue;
        const uint32_t index = Slot(text.substr(at, length));
        if (index != kEmpty)
            return Match{length, ReadingOf(entries_[index])};
    }
    return std::nullopt;
}

std::optional<std::string> TGlossaryReadings::Whole(std::string_view name) const {
    auto reading = table_.Find(name);
    return reading ? std::optional<std::string>(*reading) : std::nullopt;
}

std::optional<TKnownReadings::Match> TGlossaryReadings::LongestAt(std::string_view text, size_t at,
                                                                  size_t minChars) const {
    auto m = table_.LongestAt(text, at, minChars);
    return m ? std::optional<Match>(Match{m->length, std::string(m->reading)}) : std::nullopt;
}

std::optional<std::string> TLiveGlossaryReadings::Whole(std::string_view name) const {
    // Only the term FindAnywhere gives is asked; if its reading is not kana, the answer is
    // nothing.
    const TTerm* term = glossary_.FindAnywhere(name);
    return term ? HiraganaReading(term->Reading) : std::nullopt;
}

std::optional<TKnownReadings::Match>
TLiveGlossaryReadings::LongestAt(std::string_view text, size_t at, size_t minChars) const {
    std::vector<size_t> ends;
    for (size_t p = at; p < text.size();) {
        p += CharLength(text, p);
        ends.push_back(p);
    }
    // Unlike the table's search, this has no length limit and tries every end up to the end of
    // text. A name found without a usable reading does not stop it; shorter names are still tried.
    for (size_t k = ends.size(); k >= minChars && k > 0; --k) {
        const std::string_view name = text.substr(at, ends[k - 1] - at);
        if (const TTerm* term = glossary_.FindAnywhere(name))
            if (auto reading = HiraganaReading(term->Reading))
                return Match{name.size(), std::move(*reading)};
    }
    return std::nullopt;
}

TGlossaryReadings::TGlossaryReadings(const TTermList& glossary) {
    // Sized once for all terms, so that filling does not rehash step by step.
    table_.Reserve(static_cast<size_t>(glossary.Count()));
    // Among terms with the same name, the first in bin order with a kana reading counts, as Add
    // ignores the rest.
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
            if (!t->Reading.empty())
                table_.Add(t->Name, t->Reading);
}

} // namespace qm::reading
