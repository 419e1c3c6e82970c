// TTerm: one entry of the glossary. Once filed, it belongs to the index bin
// of its category, which links it into the bin's sorted list.
#pragma once

#include "model/stringlist.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

class TTermList;
class TTermListBin;
class BinaryReader;
class BinaryWriter;
struct TermBlock;

// The five texts of a term record, in file order, as messages name them.
inline constexpr const char* kTermFieldLabels[5] = {"用語名", "読み", "スペル", "説明", "関連用語"};

class TTerm {
public:
    std::string Name;        // the term as displayed; identifies it in look-ups
    std::string Reading;     // kana; decides the category of a double-byte name
    std::string Spell;       // Latin spelling, may be empty
    std::string Explanation; // lines separated by CR LF
    std::string Related;     // names, each followed by CR LF

    TTerm() = default;
    TTerm(std::string name, std::string reading, std::string spell = {},
          std::string explanation = {}, std::string related = {});
    TTerm(const TTerm&) = delete;
    TTerm& operator=(const TTerm&) = delete;
    ~TTerm();

    // Neighbours in the bin's list; set only by the bin. Name and Reading
    // (and Spell, which numbers anchors) must not change while filed.
    TTerm* Prev() const { return prev_; }
    TTerm* Next() const { return next_; }
    const TTermListBin* Bin() const { return bin_; }

    int IndexCategory() const;
    bool Equals(const TTerm* other) const;
    bool HasRelated(std::string_view name) const;
    bool AddRelated(std::string_view name); // true when the name was appended
    void RemoveRelated(std::string_view name);

    // Mutual related links, against the current glossary (see currentglossary.h)
    // or a given one.
    void UpdateMutualLinks(std::string_view oldName, std::string_view oldRelated);
    void UpdateMutualLinks(TTermList& glossary, std::string_view oldName,
                           std::string_view oldRelated);
    void CollectReferrers();
    void CollectReferrers(const TTermList& glossary);
    void UnlinkFromRelated();
    void UnlinkFromRelated(TTermList& glossary);

    // One record of the glossary file: Name, Reading, Spell, Explanation, Related.
    void WriteTo(BinaryWriter& out) const;
    void ReadFrom(BinaryReader& in);

private:
    friend class TTermListBin;
    TTerm* prev_ = nullptr;
    TTerm* next_ = nullptr;
    TTermListBin* bin_ = nullptr;
    TermBlock* block_ = nullptr;
    // The sort key, computed once when filed. Most keys equal the text they
    // are made of (a reading without katakana, a name without capitals); those
    // are not stored twice, which saves a copy of the reading or name per term.
    std::string sortKey_;
    bool keyIsText_ = false;
};

} // namespace qm
