// The glossary's side of the term commands, through a change recorder
// (model/undo.h), so that each command becomes one undoable change. The window
// around them shows the result and keeps the display history.
#pragma once

#include "model/linkrepair.h"
#include "model/progress.h"

#include <memory>
#include <optional>
#include <string_view>

namespace qm {

class TChangeRecorder;
class TTerm;

// Files fresh, a new term or the edited version of old, and with autoDualLink
// makes its links mutual (it gains the names of the terms that name it, the
// terms it names gain its name, and those old named lose old's name). old, if
// any, is still in the glossary afterwards: the caller removes it with
// recorder.Remove. Returns the filed term, or nullptr when the glossary
// refuses it (fresh of no category; it stays with the caller).
TTerm* FileTerm(TChangeRecorder& recorder, std::unique_ptr<TTerm>& fresh, TTerm* old,
                bool autoDualLink);

// With autoDualLink, the terms term names lose its name; then term is removed.
void DeleteTerm(TChangeRecorder& recorder, TTerm* term, bool autoDualLink);

// Every term named in a related list names the term back (relate all).
void RelateAllRecorded(TChangeRecorder& recorder, const Progress& progress = {});

// The repair of a link report's finding (model/linkrepair.h): the one related
// list it changes; nullopt, nothing changed, when there is nothing to do.
std::optional<RelatedChange> RepairRecorded(TChangeRecorder& recorder, const LinkFinding& finding,
                                            std::string_view relatedName);

} // namespace qm
