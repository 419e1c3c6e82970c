// Filing many terms at once: loading a file, importing, salvaging.
//
// Add files a term at its sorted place at once, which for terms in no
// particular order costs a search and a move per term. The filer collects the
// terms per bin instead and, at Finish, sorts each bin's new terms once by the
// same key and with the same tie rule (equal keys in the order given, after
// the terms already held), then builds the bin anew. The glossary ends
// exactly as if Add had filed the terms one by one in the order given.
#pragma once

#include "model/indexcategory.h"
#include "model/tuning.h"

#include <array>
#include <memory>
#include <vector>

namespace qm {

class TTerm;
class TTermList;

class TBulkFiler {
public:
    explicit TBulkFiler(TTermList& glossary, const ThreadTuning& tuning = {});
    ~TBulkFiler(); // destroys the terms collected and not filed
    TBulkFiler(const TBulkFiler&) = delete;
    TBulkFiler& operator=(const TBulkFiler&) = delete;

    // As TTermList::Add: takes a term that has a category (term becomes
    // empty) and returns true; a term of no category stays with the caller.
    // The term is in the glossary after Finish.
    bool Add(std::unique_ptr<TTerm>& term);
    // For a term whose category is known and whose sort key SetKeyFor has
    // set for it (loading works both out on several threads).
    void AddKeyed(std::unique_ptr<TTerm> term, int category);
    size_t Pending() const { return added_.size(); }
    // Room for this many terms to come (a file's term count, say).
    void Reserve(size_t terms) { added_.reserve(terms); }

    // Files every term collected and sets the glossary's Modified when there
    // was any. The glossary is unchanged if this throws (out of memory).
    void Finish();

private:
    TTermList& glossary_;
    ThreadTuning tuning_;
    std::vector<TTerm*> added_; // owned until Finish, in the order given
    std::array<std::vector<TTerm*>, CategoryCount> perBin_;
};

} // namespace qm
