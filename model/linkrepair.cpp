/*
 * Turns a finding of the link report into an edit of one term's Related text. RepairFinding picks
 * the edit by the finding's kind and checks that the terms it will read or change are still the
 * glossary's, then hands over to the add, remove or replace function. These work out the whole new
 * text first and pass it to Change, the one place that writes Related and sets Modified. A nullopt
 * from any step comes back to the caller with the glossary untouched.
 */
#include "model/linkrepair.h"

#include "model/relatededit.h"
#include "model/term.h"
#include "model/termlist.h"
#include "model/termlistbin.h"

namespace qm {

namespace {

// A list keeps one name to a line, so a name with a line break would read back as two entries and
// an empty one as a blank entry.
bool Listable(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string_view::npos;
}

std::optional<RelatedChange> Change(TTermList& glossary, TTerm& term, std::string after) {
    if (after == term.Related)
        return std::nullopt;
    // The old text is copied here, before the assignment below overwrites it.
    RelatedChange change{&term, term.Related, std::move(after)};
    term.Related = change.after;
    glossary.Modified = true;
    return change;
}

// The entry that reads `expected`: `entry` itself if it does, else the first.
std::optional<size_t> EntryReading(const TTerm& term, size_t entry, std::string_view expected) {
    const std::vector<LineSpan> spans = LineSpans(term.Related);
    auto reads = [&](size_t k) {
        const LineSpan& s = spans[k];
        return std::string_view(term.Related).substr(s.begin, s.end - s.begin) == expected;
    };
    // The given entry goes first because a list can repeat a name: with "A", "B", "A" and entry 2,
    // the third line is meant, not the first.
    if (entry < spans.size() && reads(entry))
        return entry;
    // Reached when the list has shifted: if "B" was entry 2 and an earlier line has gone, it is
    // found at 1.
    for (size_t k = 0; k < spans.size(); ++k)
        if (reads(k))
            return k;
    return std::nullopt;
}

} // namespace

LinkRepair RepairOf(LinkFindingKind kind) {
    switch (kind) {
    case LinkFindingKind::OneWay:
        return LinkRepair::MakeMutual;
    case LinkFindingKind::NearMiss:
        return LinkRepair::UseMeantName;
    case LinkFindingKind::Dangling:
    // Pass 1 records neither kind with a target, so there is no other name to put in the entry's
    // place.
    case LinkFindingKind::Self:
        return LinkRepair::RemoveName;
    case LinkFindingKind::UnlinkedMention:
        return LinkRepair::AddName;
    default:
        return LinkRepair::None;
    }
}

std::optional<RelatedChange> AddRelatedName(TTermList& glossary, TTerm& term,
                                            std::string_view name) {
    if (!glossary.Holds(&term) || !Listable(name) || term.HasRelated(name))
        return std::nullopt;
    return Change(glossary, term, WithLineAppended(term.Related, name));
}

std::optional<RelatedChange> AddReverseLink(TTermList& glossary, const TTerm& lister,
                                            TTerm& listed) {
    if (&lister == &listed)
        return std::nullopt;
    return AddRelatedName(glossary, listed, lister.Name);
}

std::optional<RelatedChange> RemoveRelatedName(TTermList& glossary, TTerm& term, size_t entry,
                                               std::string_view expected) {
    if (!glossary.Holds(&term))
        return std::nullopt;
    const std::optional<size_t> k = EntryReading(term, entry, expected);
    if (!k)
        return std::nullopt;
    return Change(glossary, term, WithLineRemoved(term.Related, *k));
}

std::optional<RelatedChange> ReplaceRelatedName(TTermList& glossary, TTerm& term, size_t entry,
                                                std::string_view expected, std::string_view name) {
    if (!glossary.Holds(&term) || !Listable(name))
        return std::nullopt;
    const std::optional<size_t> k = EntryReading(term, entry, expected);
    if (!k)
        return std::nullopt;
    if (term.HasRelated(name))
        return Change(glossary, term, WithLineRemoved(term.Related, *k));
    return Change(glossary, term, WithLineReplaced(term.Related, *k, name));
}

TTerm* HeldTerm(TTermList& glossary, const TTerm* term) {
    // Holds comes first because the next line reads through the pointer. Going by the bin's index
    // then yields a changeable term from a const one without a cast.
    if (!glossary.Holds(term))
        return nullptr;
    TTermListBin& bin = glossary.Bin(term->Bin()->Category());
    return bin.At(bin.IndexOf(term));
}

std::optional<RelatedChange> RepairFinding(TTermList& glossary, const LinkFinding& finding) {
    return RepairFinding(glossary, finding, FindingRelatedName(finding));
}

std::optional<RelatedChange> RepairFinding(TTermList& glossary, const LinkFinding& finding,
                                           std::string_view relatedName) {
    if (!finding.term)
        return std::nullopt;
    // Only the lister's name is read to make a link mutual; every other
    // repair changes the lister's list, which the glossary must hold.
    TTerm* const term = HeldTerm(glossary, finding.term);
    switch (RepairOf(finding.kind)) {
    // The edit falls on the target, not on the finding's term: if A lists B but B does not list A,
    // B's list gains A's name.
    case LinkRepair::MakeMutual:
        if (!finding.target || !glossary.Holds(finding.target))
            return std::nullopt;
        return AddReverseLink(glossary, *finding.term, *finding.target);
    case LinkRepair::UseMeantName:
        if (!finding.target || !glossary.Holds(finding.target) || !term)
            return std::nullopt;
        return ReplaceRelatedName(glossary, *term, finding.entry, relatedName,
                                  finding.target->Name);
    case LinkRepair::RemoveName:
        if (!term)
            return std::nullopt;
        return RemoveRelatedName(glossary, *term, finding.entry, relatedName);
    case LinkRepair::AddName:
        if (!finding.target || !glossary.Holds(finding.target) || !term)
            return std::nullopt;
        return AddRelatedName(glossary, *term, finding.target->Name);
    case LinkRepair::None:
        break;
    }
    return std::nullopt;
}

} // namespace qm
