// The repairs the link report offers, each a change of one term's related
// list that keeps the bytes of every entry it does not touch (see
// model/relatededit.h). A caller that can undo keeps the change's texts.
#pragma once

#include "model/linkreport.h"

#include <optional>
#include <string>
#include <string_view>

namespace qm {

class TTerm;
class TTermList;

enum class LinkRepair : uint8_t {
    None,
    MakeMutual,   // one-way: the listed term lists the lister back
    UseMeantName, // near-miss: the related name becomes the meant term's name
    RemoveName,   // dangling, self: the related name goes
    AddName,      // unlinked-mention: the mentioned term's name joins the list
};

// The repair a finding of this kind takes (None for duplicate, markup and
// orphan, which the author settles in the term or the text).
LinkRepair RepairOf(LinkFindingKind kind);

struct RelatedChange {
    TTerm* term = nullptr;
    std::string before; // the term's Related before the change
    std::string after;  // and after it
};

// Each changes one related list of the glossary, sets its Modified and
// returns the change; nullopt, with nothing changed, when the term is not the
// glossary's, when there is nothing to do, or when the list no longer holds
// what the finding saw.

// `listed` gets `lister`'s name at the end of its list, unless it holds that
// name already (without regard to letter case, as HasRelated).
std::optional<RelatedChange> AddReverseLink(TTermList& glossary, const TTerm& lister,
                                            TTerm& listed);
// Entry `entry` of the term's list, which must read `expected` (else the
// first entry that does), becomes `name`; when the list holds `name` already
// the entry is removed instead, so that the list does not name it twice.
std::optional<RelatedChange> ReplaceRelatedName(TTermList& glossary, TTerm& term, size_t entry,
                                                std::string_view expected, std::string_view name);
// Entry `entry`, which must read `expected` (else the first that does), goes.
std::optional<RelatedChange> RemoveRelatedName(TTermList& glossary, TTerm& term, size_t entry,
                                               std::string_view expected);
// `name` is added at the end of the list, unless the list holds it already.
std::optional<RelatedChange> AddRelatedName(TTermList& glossary, TTerm& term,
                                            std::string_view name);

// The glossary's own term `term`, to change; nullptr when the glossary does
// not hold it.
TTerm* HeldTerm(TTermList& glossary, const TTerm* term);

// The repair of the finding (RepairOf its kind). The finding comes from a
// report of the glossary made since its terms last came or went (its term
// pointers must be live); relatedName is its related name as the report told
// it (FindingRelatedName then), so that a list changed since is not repaired
// at the wrong entry. Without it, the name is read from the list as it is.
std::optional<RelatedChange> RepairFinding(TTermList& glossary, const LinkFinding& finding,
                                           std::string_view relatedName);
std::optional<RelatedChange> RepairFinding(TTermList& glossary, const LinkFinding& finding);

} // namespace qm
