// TTermListBin: the terms of one index category as a sorted doubly linked
// list (Head, Prev, Next), stable for equal keys.
//
// Beside the links the bin keeps its terms in a list of blocks of at most
// kMaxBlock entries, each block knowing its first position. That makes
// Count constant, At logarithmic, IndexOf a scan of one block, appending in
// order constant and inserting in the middle a binary search, a short move
// inside one block and a count added to the blocks after it. Terms know their
// block but not their slot in it, so an insertion touches no other term (only
// a split re-points the half it moves).
//
// The positions are kept up to date by every change, so the const members
// only read: any number of threads may call them at once while nothing
// changes the bin.
#pragma once

#include "model/stringlist.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TTerm;
class TTermList;
class BinaryWriter;

struct TermBlock {
    std::vector<TTerm*> items;
    int first = 0; // position of items[0] in the bin
};

class TTermListBin {
public:
    explicit TTermListBin(int category);
    ~TTermListBin(); // destroys the terms still held
    TTermListBin(const TTermListBin&) = delete;
    TTermListBin& operator=(const TTermListBin&) = delete;

    int Category() const { return category_; }
    TTerm* Head() const { return head_; }
    TTerm* Tail() const { return tail_; }

    // Links the term in after every term of an equal or lower key; takes ownership.
    void Insert(std::unique_ptr<TTerm> term);
    // Unlinks and destroys a term this bin holds; anything else is left alone.
    bool Remove(TTerm* term);
    void Clear();

    int Count() const { return count_; }
    bool Holds(const TTerm* term) const;
    TTerm* At(int position) const;
    int IndexOf(const TTerm* term) const; // Count() when not held
    // Whether held term a stands before held term b (without counting positions).
    bool Precedes(const TTerm* a, const TTerm* b) const;
    TTerm* FindByName(std::string_view name) const;
    void GetNames(TStringList& names) const;
    void NamesReferring(std::string_view name, TStringList& names) const;
    // The number the body page anchors a term without Spell by; -1 with a Spell.
    int AnchorIndex(const TTerm* term) const;

    void RelateAll(TTermList& glossary);
    void WriteTo(BinaryWriter& out) const;
    // The terms in list order, read from the blocks (faster than the links).
    std::vector<const TTerm*> Terms() const;

    // The key this bin sorts a term by.
    std::string SortKey(const TTerm& term) const;
    // Gives a term that is in no bin yet the key it will sort by in the bin of
    // category, so that filing need not work it out (loading does this for
    // many terms at once, on several threads).
    static void SetKeyFor(TTerm& term, int category);

private:
    friend class TTermList;
    friend class TBulkFiler;
    static constexpr size_t kMaxBlock = 512;

    // Filing many terms at once, in two steps: the plan does everything that
    // can fail (sorting, the new blocks); committing it cannot fail.
    struct Plan {
        std::vector<std::unique_ptr<TermBlock>> blocks; // the whole bin, in list order
    };
    // The bin with `added` (their keys set by SetKeyFor) filed after the
    // terms it holds, as Insert one by one in that order would file them.
    Plan PlanFiling(const std::vector<TTerm*>& added) const;
    void Commit(Plan& plan) noexcept;
    // Empties the bin without destroying its terms, which go to `terms`
    // (reserved for them by the caller, who destroys them).
    void TakeAll(std::vector<TTerm*>& terms) noexcept;

    void LinkBefore(TTerm* term, TTerm* next);
    void LinkAtTail(TTerm* term);
    void InsertIntoBlock(size_t blockIndex, size_t slot, TTerm* term);
    void SplitBlock(size_t blockIndex);
    static size_t SlotOf(const TTerm* term);
    // The key a held term sorts by.
    const std::string& KeyOf(const TTerm* term) const;
    void SetKey(TTerm* term) const;
    // Insert, for a term whose key SetKeyFor has set.
    void InsertKeyed(TTerm* term);
    void ShiftFirsts(size_t fromBlock, int by);
    size_t BlockIndexOf(const TermBlock* block) const;

    int category_;
    TTerm* head_ = nullptr;
    TTerm* tail_ = nullptr;
    int count_ = 0;
    std::vector<std::unique_ptr<TermBlock>> blocks_;
    TTermList* glossary_ = nullptr; // told of every term filed or removed, for its name index
};

} // namespace qm
