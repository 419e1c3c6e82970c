/*
 * Keeps the terms of one category sorted by key in two forms at once: a doubly linked list for
 * walking, and a row of blocks, each knowing the position of its first term, for searching and for
 * positions. The bin owns the terms; both forms hold plain pointers and must change together. A
 * term's key has to be set before InsertKeyed or PlanFiling, because they compare by it. Single
 * terms go through Insert, while many go through PlanFiling, which builds new blocks aside, and
 * Commit, which puts them in place.
 */
#include "model/termlistbin.h"

#include "model/binaryio.h"
#include "model/indexcategory.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termrecords.h"

#include <algorithm>
#include <cstring>

namespace qm {

TTermListBin::TTermListBin(int category) : category_(category) {}

TTermListBin::~TTermListBin() {
    // When a glossary is destroyed its name index goes before the bins, being declared after them,
    // so Clear must not reach for it.
    glossary_ = nullptr;
    Clear();
}

std::string TTermListBin::SortKey(const TTerm& term) const {
    if (category_ >= FirstKanaCategory)
        return KatakanaToHiragana(term.Reading);
    return FoldCase(term.Name);
}

// The result refers into the term itself. This bin's category picks the text, so it must be the
// category the key was made for.
const std::string& TTermListBin::KeyOf(const TTerm* term) const {
    if (!term->keyIsText_)
        return term->sortKey_;
    return category_ >= FirstKanaCategory ? term->Reading : term->Name;
}

void TTermListBin::SetKey(TTerm* term) const {
    SetKeyFor(*term, category_);
}

void TTermListBin::SetKeyFor(TTerm& term, int category) {
    const bool kana = category >= FirstKanaCategory;
    const std::string& text = kana ? term.Reading : term.Name;
    // In a Latin bin the name "abc" serves as its own key and leaves sortKey_ empty, while "Abc"
    // stores "abc".
    term.keyIsText_ = kana ? !HasKatakanaUnit(text) : !FoldCaseChanges(text);
    if (term.keyIsText_)
        term.sortKey_.clear();
    else
        term.sortKey_ = kana ? KatakanaToHiragana(text) : FoldCase(text);
}

bool TTermListBin::Holds(const TTerm* term) const {
    return term && term->bin_ == this;
}

void TTermListBin::LinkAtTail(TTerm* term) {
    term->prev_ = tail_;
    term->next_ = nullptr;
    if (tail_)
        tail_->next_ = term;
    else
        head_ = term;
    tail_ = term;
}

void TTermListBin::LinkBefore(TTerm* term, TTerm* next) {
    term->next_ = next;
    term->prev_ = next->prev_;
    if (next->prev_)
        next->prev_->next_ = term;
    else
        head_ = term;
    next->prev_ = term;
}

size_t TTermListBin::SlotOf(const TTerm* term) {
    const auto& items = term->block_->items;
    return static_cast<size_t>(std::find(items.begin(), items.end(), term) - items.begin());
}

void TTermListBin::ShiftFirsts(size_t fromBlock, int by) {
    for (size_t i = fromBlock; i < blocks_.size(); ++i)
        blocks_[i]->first += by;
}

void TTermListBin::InsertIntoBlock(size_t blockIndex, size_t slot, TTerm* term) {
    TermBlock& block = *blocks_[blockIndex];
    block.items.insert(block.items.begin() + static_cast<std::ptrdiff_t>(slot), term);
    term->block_ = &block;
    // The block's own first stays, since the new term lies at or after it; each later block starts
    // one place further on.
    ShiftFirsts(blockIndex + 1, 1);
    if (block.items.size() > kMaxBlock)
        SplitBlock(blockIndex);
}

void TTermListBin::SplitBlock(size_t blockIndex) {
    TermBlock& block = *blocks_[blockIndex];
    auto half = block.items.begin() + static_cast<std::ptrdiff_t>(block.items.size() / 2);
    auto tail = std::make_unique<TermBlock>();
    // Copied out before the erase, which invalidates half.
    tail->items.assign(half, block.items.end());
    block.items.erase(half, block.items.end());
    // The size is taken after the erase: a block of 5 with first 10 keeps 2, and the tail of 3
    // gets first 12. Later blocks keep theirs, as no position changed.
    tail->first = block.first + static_cast<int>(block.items.size());
    for (TTerm* moved : tail->items)
        moved->block_ = tail.get();
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(blockIndex) + 1, std::move(tail));
}

void TTermListBin::Insert(std::unique_ptr<TTerm> owned) {
    TTerm* term = owned.release();
    SetKey(term);
    InsertKeyed(term);
}

void TTermListBin::InsertKeyed(TTerm* term) {
    term->bin_ = this;
    const std::string& key = KeyOf(term);
    // A key equal to the last one comes here too, so equal keys stay in filing order.
    if (!tail_ || key >= KeyOf(tail_)) {
        // In order (the way a saved file comes back): fill the last block.
        if (blocks_.empty() || blocks_.back()->items.size() >= kMaxBlock) {
            blocks_.push_back(std::make_unique<TermBlock>());
            blocks_.back()->first = count_;
        }
        TermBlock& last = *blocks_.back();
        last.items.push_back(term);
        term->block_ = &last;
        LinkAtTail(term);
    } else {
        // The first block whose last key is greater holds the place; within it,
        // the place after every equal key.
        auto byLastKey = [this](const std::string& k, const std::unique_ptr<TermBlock>& b) {
            return k < KeyOf(b->items.back());
        };
        // The key is less than the tail's, so both searches find an element and their results can
        // be dereferenced.
        auto blockIt = std::upper_bound(blocks_.begin(), blocks_.end(), key, byLastKey);
        auto& items = (*blockIt)->items;
        auto slotIt =
            std::upper_bound(items.begin(), items.end(), key,
                             [this](const std::string& k, const TTerm* t) { return k < KeyOf(t); });
        // Read before InsertIntoBlock, whose vector insert and possible split invalidate slotIt.
        TTerm* next = *slotIt;
        InsertIntoBlock(static_cast<size_t>(blockIt - blocks_.begin()),
                        static_cast<size_t>(slotIt - items.begin()), term);
        LinkBefore(term, next);
    }
    ++count_;
    if (glossary_)
        glossary_->NoteFiled(term);
}

size_t TTermListBin::BlockIndexOf(const TermBlock* block) const {
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [&](const auto& b) { return b.get() == block; });
    return static_cast<size_t>(it - blocks_.begin());
}

bool TTermListBin::Remove(TTerm* term) {
    if (!Holds(term))
        return false;
    if (glossary_)
        glossary_->NoteRemoving(term);
    if (term->prev_)
        term->prev_->next_ = term->next_;
    else
        head_ = term->next_;
    if (term->next_)
        term->next_->prev_ = term->prev_;
    else
        tail_ = term->prev_;

    TermBlock* block = term->block_;
    size_t blockIndex = BlockIndexOf(block);
    block->items.erase(block->items.begin() + static_cast<std::ptrdiff_t>(SlotOf(term)));
    // Either way blockIndex ends on the block after the removed term's. With firsts 0, 3 and 4,
    // removing the one term of the middle block drops that block, and the last one's first goes
    // from 4 to 3.
    if (block->items.empty())
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(blockIndex));
    else
        ++blockIndex;
    ShiftFirsts(blockIndex, -1);
    --count_;
    delete term;
    return true;
}

void TTermListBin::Clear() {
    TTerm* p = head_;
    while (p) {
        TTerm* next = p->next_;
        if (glossary_)
            glossary_->NoteRemoving(p);
        delete p;
        p = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
    blocks_.clear();
}

// Hands ownership of the terms to the caller, whose vector needs room beforehand: a failed
// allocation inside noexcept ends the program. The terms' bin and block pointers go stale, and the
// glossary is not told.
void TTermListBin::TakeAll(std::vector<TTerm*>& terms) noexcept {
    for (const auto& block : blocks_)
        terms.insert(terms.end(), block->items.begin(), block->items.end());
    head_ = tail_ = nullptr;
    count_ = 0;
    blocks_.clear();
}

TTerm* TTermListBin::At(int position) const {
    if (position < 0 || position >= count_)
        return nullptr;
    auto it = std::upper_bound(
        blocks_.begin(), blocks_.end(), position,
        [](int pos, const std::unique_ptr<TermBlock>& b) { return pos < b->first; });
    // The first block starts at 0, so there is a block to step back to. With firsts 0, 4 and 7,
    // position 5 stops at 7, steps back to 4 and takes slot 1.
    const TermBlock& block = **(it - 1);
    return block.items[static_cast<size_t>(position - block.first)];
}

int TTermListBin::IndexOf(const TTerm* term) const {
    // A term not in this bin, null included, gives one past the last position.
    if (!Holds(term))
        return count_;
    return term->block_->first + static_cast<int>(SlotOf(term));
}

bool TTermListBin::Precedes(const TTerm* a, const TTerm* b) const {
    // Both terms must be in this bin. No block is left empty, so different blocks have different
    // firsts; within one block, whichever term turns up first decides.
    if (a->block_ != b->block_)
        return a->block_->first < b->block_->first;
    for (const TTerm* t : a->block_->items) {
        if (t == a)
            return t != b;
        if (t == b)
            return false;
    }
    return false;
}

TTerm* TTermListBin::FindByName(std::string_view name) const {
    for (TTerm* p = head_; p; p = p->next_)
        if (p->Name == name)
            return p;
    return nullptr;
}

void TTermListBin::GetNames(TStringList& names) const {
    names.clear();
    names.reserve(static_cast<size_t>(count_));
    for (TTerm* p = head_; p; p = p->next_)
        names.push_back(p->Name);
}

void TTermListBin::NamesReferring(std::string_view name, TStringList& names) const {
    for (TTerm* p = head_; p; p = p->next_)
        if (p->HasRelated(name))
            names.push_back(p->Name);
}

int TTermListBin::AnchorIndex(const TTerm* term) const {
    if (!term || !term->Spell.empty())
        return -1;
    // Counts the terms without a Spell ahead of the match: with spells empty, "x", empty, the
    // third term gets 1. Equals compares contents, so a copy of a held term is found too, and
    // twins share the first one's number.
    int counter = 0;
    for (TTerm* p = head_; p; p = p->next_) {
        if (p->Equals(term))
            return counter;
        if (p->Spell.empty())
            ++counter;
    }
    return -1;
}

void TTermListBin::RelateAll(TTermList& glossary) {
    // With an empty former list the removal step walks no lines, so links are added and none taken
    // away. Related is no part of the key, so the order holds during the walk.
    for (TTerm* p = head_; p; p = p->next_)
        p->UpdateMutualLinks(glossary, {}, {});
}

namespace {

// The first eight bytes of a key as a number that compares as they do (an
// absent byte counts as 0, which a shorter key's whole comparison then sorts).
uint64_t KeyPrefix(const std::string& key) {
    unsigned char b[8] = {};
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): eight bytes of a key, not a string
    std::memcpy(b, key.data(), std::min<size_t>(key.size(), 8));
    // The first byte ends in the highest place: "ab" becomes 0x6162 followed by six zero bytes,
    // less than "b" with 0x62 and seven.
    uint64_t v = 0;
    for (unsigned char byte : b)
        v = v << 8 | byte;
    return v;
}

} // namespace

// Leaves the bin as it is and does the allocating, so that Commit can be noexcept.
TTermListBin::Plan TTermListBin::PlanFiling(const std::vector<TTerm*>& added) const {
    // The added terms sorted by key, equal keys in the order given: Insert
    // puts a term after every equal key, so that is where one by one would
    // put them. Most comparisons are settled by the prefix, without reading
    // the keys (which lie all over memory when the terms came in any order).
    struct Entry {
        uint64_t prefix;
        size_t given;
        TTerm* term;
    };
    std::vector<Entry> entries;
    entries.reserve(added.size());
    for (size_t i = 0; i < added.size(); ++i)
        entries.push_back({KeyPrefix(KeyOf(added[i])), i, added[i]});
    auto before = [this](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        // Equal prefixes may hide different keys, so these are compared whole; given then settles
        // ties, since std::sort is not stable.
        const int byKey = KeyOf(a.term).compare(KeyOf(b.term));
        return byKey != 0 ? byKey < 0 : a.given < b.given;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), before))
        std::sort(entries.begin(), entries.end(), before);

    // Merged with the held terms into new blocks; equal keys: the held ones
    // first, as they were filed first.
    const size_t total = static_cast<size_t>(count_) + added.size();
    Plan plan;
    // Rounded up: were kMaxBlock 4, nine terms would get three blocks with firsts 0, 4 and 8,
    // holding 4, 4 and 1.
    plan.blocks.reserve((total + kMaxBlock - 1) / kMaxBlock);
    for (size_t from = 0; from < total; from += kMaxBlock) {
        plan.blocks.push_back(std::make_unique<TermBlock>());
        plan.blocks.back()->items.reserve(std::min(kMaxBlock, total - from));
        plan.blocks.back()->first = static_cast<int>(from);
    }
    size_t at = 0;
    auto put = [&](TTerm* term) { plan.blocks[at++ / kMaxBlock]->items.push_back(term); };
    auto next = entries.begin();
    for (const auto& block : blocks_) {
        for (TTerm* held : block->items) {
            for (; next != entries.end() && KeyOf(next->term) < KeyOf(held); ++next)
                put(next->term);
            put(held);
        }
    }
    for (; next != entries.end(); ++next)
        put(next->term);
    return plan;
}

// The plan must come from the bin's present state: a term filed after planning would be missing
// from the new blocks. The glossary's name index is not told about the new terms.
void TTermListBin::Commit(Plan& plan) noexcept {
    constexpr size_t kAhead = 8; // the terms lie scattered when they came in any order
    TTerm* prev = nullptr;
    int count = 0;
    for (const auto& block : plan.blocks) {
        const auto& items = block->items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i + kAhead < items.size())
                __builtin_prefetch(items[i + kAhead], 1);
            TTerm* term = items[i];
            term->prev_ = prev;
            term->next_ = nullptr;
            if (prev)
                prev->next_ = term;
            term->bin_ = this;
            term->block_ = block.get();
            prev = term;
            ++count;
        }
    }
    head_ = plan.blocks.empty() ? nullptr : plan.blocks.front()->items.front();
    tail_ = prev;
    count_ = count;
    blocks_.swap(plan.blocks);
    plan.blocks.clear();
}

void TTermListBin::WriteTo(BinaryWriter& out) const {
    WriteRecords(out, Terms());
}

std::vector<const TTerm*> TTermListBin::Terms() const {
    std::vector<const TTerm*> order;
    order.reserve(static_cast<size_t>(count_));
    // The blocks give list order without touching the terms themselves.
    for (const auto& block : blocks_)
        order.insert(order.end(), block->items.begin(), block->items.end());
    return order;
}

} // namespace qm
