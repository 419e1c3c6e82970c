// The recovery journal's records (model/recovery.h) of the undo layer's
// changes, byte for byte, and the replay that makes a glossary of them.
//
// Kinds: 'C' a new change (pushed and applied), 'U' and 'R' an undo and a
// redo of a change the journal holds, 'B' and 'F' an undo and a redo of a
// change made before the journal began (written out in full; after one, the
// changes before it are out of reach, as at a fresh start that is not saved).
#pragma once

#include "model/undo.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct TJournalRecord;

std::string EncodeChange(const TGlossaryChange& change);
// Throws std::runtime_error for bytes that are no change.
TGlossaryChange DecodeChange(std::string_view bytes);

// What the journal holds of the undo stack: the top `Size` changes of it, of
// which `Applied` are in force. Follows the stack's events, and says which
// record each gives.
class TJournalMirror {
public:
    // The kind of the record for this event; 0 for none.
    char Follow(TUndoEvent event);
    size_t Size() const { return size_; }
    size_t Applied() const { return applied_; }

private:
    size_t size_ = 0, applied_ = 0;
};

// Replays the records onto glossary (the base, as loaded) and undo (empty).
// Throws std::runtime_error (UTF-8) when a record does not fit; the glossary
// is then changed in part. Sets Modified. Returns the mirror the records leave.
TJournalMirror ReplayJournal(const std::vector<TJournalRecord>& records, TTermList& glossary,
                             TUndoStack& undo, const TTermReplaced& replaced = {});

} // namespace qm
