/*
 * Keeps every filed term reachable in two ways: the bins own the terms, one sorted list per
 * category, and names_ finds them by name. Add chooses the bin by category, and Remove returns to
 * it through the term's own Bin(). Each bin's glossary_ points back here, which decides membership
 * in Holds and leads the bin to the name index, so code that empties or exchanges bins has to look
 * after that pointer too.
 */
#include "model/termlist.h"

#include "model/sjis.h"
#include "model/term.h"

#include <algorithm>
#include <functional>
#include <new>

namespace qm {

const std::string& TTermList::DefaultTitle() {
    static const std::string title = Sjis("(無題)");
    return title;
}

const std::string& TTermList::DefaultSummary() {
    static const std::string summary =
        Sjis("（Quillmereの[ファイル(F) | "
             "プロパティ(P)]で用語集のタイトルや紹介文、編集者情報の設定が行えます。）");
    return summary;
}

TTermList::TTermList() {
    Title = DefaultTitle();
    Summary = DefaultSummary();
    // A bin's position equals its category; Add and Remove index by it.
    bins_.reserve(CategoryCount);
    for (int c = 0; c < CategoryCount; ++c) {
        bins_.push_back(std::make_unique<TTermListBin>(c));
        bins_.back()->glossary_ = this;
    }
}

TTermList::~TTermList() {
    Clear();
}

int TTermList::Count() const {
    int count = 0;
    for (const auto& bin : bins_)
        count += bin->Count();
    return count;
}

// A refused term leaves Modified as it was. After FreeBins there are no bins, so every term is
// refused.
bool TTermList::Add(std::unique_ptr<TTerm>& term) {
    if (!term || bins_.empty())
        return false;
    int category = term->IndexCategory();
    if (category == NoCategory)
        return false;
    bins_[static_cast<size_t>(category)]->Insert(std::move(term));
    Modified = true;
    return true;
}

bool TTermList::Holds(const TTerm* term) const {
    return term && term->Bin() && term->Bin()->glossary_ == this;
}

bool TTermList::Remove(TTerm* term) {
    Modified = true;
    if (!Holds(term))
        return false;
    return bins_[static_cast<size_t>(term->Bin()->Category())]->Remove(term);
}

void TTermList::Clear() {
    names_.Clear();
    // The terms are freed in the order of their addresses: after a file in
    // any order was loaded, the bins' order jumps all over memory, and freeing
    // in it would wait for a cache miss at nearly every term.
    std::vector<TTerm*> terms;
    try {
        terms.reserve(static_cast<size_t>(Count()));
    } catch (const std::bad_alloc&) {
        // no room to sort them in: freed in the bins' order below
    }
    for (auto& bin : bins_) {
        bin->glossary_ = nullptr; // the index is already empty
        // Zero capacity means no terms or a failed reserve. TakeAll is noexcept and needs the room
        // reserved; without it the bin's own Clear destroys the terms.
        if (terms.capacity() > 0)
            bin->TakeAll(terms);
        bin->Clear();
        bin->glossary_ = this;
    }
    // std::less orders unrelated pointers reliably, which a plain < does not promise.
    std::sort(terms.begin(), terms.end(), std::less<>());
    for (TTerm* term : terms)
        delete term;
}

void TTermList::FreeBins() {
    Clear();
    bins_.clear();
}

// Several terms may share a name, so the lowest category wins, then list order: with matches in
// bins 30 and 28, the one in 28 is returned whichever the index yields first. Precedes is asked
// only within one bin.
template <typename Pred> TTerm* TTermList::FirstNamed(std::string_view name, Pred inBin) const {
    TTerm* best = nullptr;
    int bestCategory = CategoryCount;
    names_.ForEach(name, [&](TTerm* t) {
        int c = t->Bin()->Category();
        if (!inBin(c))
            return;
        if (!best || c < bestCategory || (c == bestCategory && t->Bin()->Precedes(t, best))) {
            best = t;
            bestCategory = c;
        }
    });
    return best;
}

TTerm* TTermList::FindByName(std::string_view name) const {
    int category = ClassifyKey(NameKey(name));
    if (category < FirstKanaCategory)
        return FirstNamed(name, [&](int c) { return c == category; });
    // Such a name is filed by its reading, which the name alone does not give, so all kana bins
    // are searched.
    return FirstNamed(name, [](int c) { return c >= FirstKanaCategory; });
}

TTerm* TTermList::FindAnywhere(std::string_view name) const {
    return FirstNamed(name, [](int) { return true; });
}

void TTermList::GetAllNames(TStringList& names) const {
    names.clear();
    names.reserve(static_cast<size_t>(Count()));
    for (const auto& bin : bins_)
        for (TTerm* p = bin->Head(); p; p = p->Next())
            names.push_back(p->Name);
}

void TTermList::NamesReferring(std::string_view name, TStringList& names) const {
    for (const auto& bin : bins_)
        bin->NamesReferring(name, names);
}

void TTermList::Swap(TTermList& other) noexcept {
    std::swap(Modified, other.Modified);
    std::swap(HeaderWords, other.HeaderWords);
    std::swap(static_cast<TGlossaryProperties&>(*this), static_cast<TGlossaryProperties&>(other));
    std::swap(bins_, other.bins_);
    std::swap(names_, other.names_);
    // The bins moved as pointers, so terms keep their addresses and Bin(), but glossary_ still
    // names the former owner until reset here; Holds would otherwise deny the terms.
    for (auto& bin : bins_)
        bin->glossary_ = this;
    for (auto& bin : other.bins_)
        bin->glossary_ = &other;
}

} // namespace qm
