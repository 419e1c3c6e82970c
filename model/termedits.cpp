#include "model/termedits.h"

#include "model/term.h"
#include "model/termlist.h"
#include "model/undo.h"

#include <string>

namespace qm {

TTerm* FileTerm(TChangeRecorder& recorder, std::unique_ptr<TTerm>& fresh, TTerm* old,
                bool autoDualLink) {
    recorder.Touch(old); // before anything changes: it is removed afterwards
    TTerm* added = recorder.Add(fresh);
    if (!added || !autoDualLink)
        return added;
    // Copies: the links being mended may include the old term's own list.
    const std::string oldName = old ? old->Name : std::string();
    const std::string oldRelated = old ? old->Related : std::string();
    TTermList& glossary = recorder.Glossary();
    added->CollectReferrers(glossary);
    recorder.TouchNamed(added->Related);
    recorder.TouchNamed(oldRelated);
    added->UpdateMutualLinks(glossary, oldName, oldRelated);
    return added;
}

void DeleteTerm(TChangeRecorder& recorder, TTerm* term, bool autoDualLink) {
    recorder.Touch(term);
    if (autoDualLink) {
        recorder.TouchNamed(term->Related);
        term->UnlinkFromRelated(recorder.Glossary());
    }
    recorder.Remove(term);
}

void RelateAllRecorded(TChangeRecorder& recorder, const Progress& progress) {
    recorder.TouchAllRelated();
    recorder.Glossary().RelateAll({}, progress);
}

std::optional<RelatedChange> RepairRecorded(TChangeRecorder& recorder, const LinkFinding& finding,
                                            std::string_view relatedName) {
    // The repair changes the list of one of the two: the lister's or, to make
    // a link mutual, the listed term's.
    recorder.Touch(HeldTerm(recorder.Glossary(), finding.term));
    recorder.Touch(finding.target);
    return RepairFinding(recorder.Glossary(), finding, relatedName);
}

} // namespace qm
