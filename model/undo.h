// Undo and redo of the changes to the glossary, over operations of the core.
//
// A change (TGlossaryChange) keeps the exact bytes of every term and property
// that one command touched, before and after, and where each of those terms
// stands: its bin and its position in the bin. It holds no pointer to a term:
// when a change is undone or redone, the glossary is exactly as the change
// left it or found it, so the positions find the terms again. Terms removed
// by a command come back as new objects at their old positions, even among
// terms of an equal sort key; everyone who holds term pointers is told of
// each term that undo or redo destroys (TTermReplaced).
//
// A command records its change with a TChangeRecorder:
//
//   TChangeRecorder rec(*TermList, label, notify);
//   rec.Touch(term);              // before the first change: every term the
//                                 // command may remove (and any it may rewrite)
//   rec.TouchNamed(term->Related) // the terms that mutual links of a related
//                                 // text can rewrite (those FindByName finds)
//   rec.TouchProperties();        // when it may change the nine properties
//   TTerm* added = rec.Add(fresh); rec.Remove(old);   // terms in and out
//   ... change Explanation or Related of touched terms, run core operations ...
//   undo.Push(rec.Finish());
//
// A term is rewritten in place only in Explanation and Related (Name,
// Reading and Spell place it in its bin); anything else is a Remove and an Add.
#pragma once

#include "model/properties.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qm {

class TTerm;
class TTermList;

// The five texts of a term, byte for byte.
struct TTermTexts {
    std::string Name, Reading, Spell, Explanation, Related;

    static TTermTexts Of(const TTerm& term);
    std::unique_ptr<TTerm> MakeTerm() const;
    bool SamePlaceAs(const TTermTexts& other) const; // Name, Reading and Spell equal
    bool operator==(const TTermTexts&) const = default;
};

// Where a term stands: its index category and its position in that bin.
struct TTermPlace {
    int Category = 0;
    int Position = 0;
    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 sees a 0 in the defaulted comparison
    auto operator<=>(const TTermPlace&) const = default;
};

struct TPlacedTerm {
    TTermPlace Place;
    TTermTexts Texts;
};

struct TRewrittenTerm {
    TTermPlace Place; // in the glossary after the change
    TTermTexts Before, After;
};

// One undoable change of the glossary.
struct TGlossaryChange {
    // What the user did, for the hints (CP932, as every text of the core:
    // a term's name in it is the name's own bytes).
    std::string Label;
    std::vector<TPlacedTerm> Removed;      // places before the change, in order
    std::vector<TPlacedTerm> Added;        // places after the change, in order
    std::vector<TRewrittenTerm> Rewritten; // places after the change, in order
    std::optional<TGlossaryProperties> PropertiesBefore, PropertiesAfter;

    bool Empty() const;
    // The term to show once the change is undone, or redone: the term that
    // came back, or the place of the one that went (its bin, near its
    // position); none when only properties changed.
    std::optional<TTermPlace> FocusAfterUndo() const;
    std::optional<TTermPlace> FocusAfterRedo() const;
};

// Told of each term undo, redo or a recorded Remove destroys, just before it
// goes, with the term that takes its place (the same texts) or none.
using TTermReplaced = std::function<void(const TTerm* gone, TTerm* successor)>;

// Turn the glossary from the state after the change back to the one before,
// and forth. Both throw std::logic_error when the glossary is not in the state
// the change expects (a change recorded wrongly), before or while changing it.
void Revert(const TGlossaryChange& change, TTermList& glossary, const TTermReplaced& replaced);
void Reapply(const TGlossaryChange& change, TTermList& glossary, const TTermReplaced& replaced);

class TChangeRecorder {
public:
    TChangeRecorder(TTermList& glossary, std::string label, TTermReplaced replaced = {});
    TChangeRecorder(const TChangeRecorder&) = delete;
    TChangeRecorder& operator=(const TChangeRecorder&) = delete;

    // A term the command may rewrite or remove, as it is now. A term to be
    // removed must be touched before the command changes anything.
    void Touch(TTerm* term);
    // Every term FindByName finds for a name of related (the written form):
    // the terms the mutual links of that text reach.
    void TouchNamed(std::string_view related);
    // The Related of every term, for a command that changes nothing but
    // related lists and adds and removes no term (relate all).
    void TouchAllRelated();
    void TouchProperties();

    // Files the term (nullptr when the glossary refuses it; it stays with the caller).
    TTerm* Add(std::unique_ptr<TTerm>& term);
    // Removes and destroys a touched term.
    void Remove(TTerm* term);

    TGlossaryChange Finish();

    TTermList& Glossary() const { return glossary_; }

private:
    struct Touched {
        TTerm* Term;
        TTermTexts Before;
        std::optional<TTermPlace> PlaceBefore; // known when touched before any change
        bool Removed = false;
    };
    struct RelatedOnly {
        TTerm* Term;
        TTermPlace Place;
        std::string Related;
    };

    TTermList& glossary_;
    std::string label_;
    TTermReplaced replaced_;
    bool changed_ = false;
    std::vector<Touched> touched_;
    std::unordered_set<const TTerm*> known_; // touched or added
    std::vector<TTerm*> added_;
    std::vector<RelatedOnly> allRelated_;
    std::optional<TGlossaryProperties> properties_;
};

// What the stack did, told to its observer after it did it (the recovery
// journal follows the glossary's changes by it).
enum class TUndoEvent { Pushed, Undone, Redone, Cleared, MarkedClean };
using TUndoObserver = std::function<void(TUndoEvent, const TGlossaryChange*)>;

// The changes in the order they were made, and how many of them are in force.
// The clean point is the state the glossary's file holds; Modified follows it
// through undo and redo.
class TUndoStack {
public:
    static constexpr size_t Limit = 100;

    // Told of each Push, Undo, Redo, Clear and MarkClean (with the change, or none).
    void SetObserver(TUndoObserver observer) { observer_ = std::move(observer); }

    void Push(TGlossaryChange change);
    bool CanUndo() const { return applied_ > 0; }
    bool CanRedo() const { return applied_ < changes_.size(); }
    // The change Undo or Redo would act on (none when it cannot).
    const TGlossaryChange* NextUndo() const;
    const TGlossaryChange* NextRedo() const;
    // Undoes or redoes one change and sets the glossary's Modified; returns it.
    const TGlossaryChange& Undo(TTermList& glossary, const TTermReplaced& replaced);
    const TGlossaryChange& Redo(TTermList& glossary, const TTermReplaced& replaced);

    void Clear(); // no changes; the glossary as it is counts as its file
    // No changes, and no state reachable is the file's (a restored glossary
    // whose earlier changes are not known). The observer is not told.
    void ClearUnsaved();
    void MarkClean();
    bool IsClean() const { return clean_ == applied_; }
    size_t Size() const { return changes_.size(); }

private:
    std::deque<TGlossaryChange> changes_;
    size_t applied_ = 0;
    std::optional<size_t> clean_ = 0; // none: no state reachable by undo or redo is the file's
    TUndoObserver observer_;

    void Tell(TUndoEvent event, const TGlossaryChange* change) const {
        if (observer_)
            observer_(event, change);
    }
};

} // namespace qm
