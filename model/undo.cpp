/*
 * Moves a glossary between the states before and after a command, using recorded texts and places
 * instead of pointers. TChangeRecorder takes snapshots while a command runs, and Finish compares
 * them with the glossary to build a change. TUndoStack owns finished changes and passes one at a
 * time to Revert or Reapply, which check the terms to be removed or rewritten against their
 * recorded texts. A place holds only in one particular state of the glossary, so the order of
 * steps matters throughout.
 */
#include "model/undo.h"

#include "model/stringlist.h"
#include "model/term.h"
#include "model/termlist.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace qm {
namespace {

[[noreturn]] void OutOfStep(const char* what) {
    throw std::logic_error(std::string("undo: the glossary is not as the change expects (") + what +
                           ")");
}

TTerm* TermAt(TTermList& glossary, const TTermPlace& place) {
    if (place.Category < 0 || place.Category >= glossary.BinCount())
        return nullptr;
    return glossary.Bin(place.Category).At(place.Position);
}

TTerm* ExpectAt(TTermList& glossary, const TTermPlace& place, const TTermTexts& texts) {
    TTerm* term = TermAt(glossary, place);
    if (!term || TTermTexts::Of(*term) != texts)
        OutOfStep("a term is not at its place");
    return term;
}

TTermPlace PlaceOf(const TTermList& glossary, const TTerm* term) {
    const int category = term->IndexCategory();
    return {category, glossary.Bin(category).IndexOf(term)};
}

void Notify(const TTermReplaced& replaced, const TTerm* gone, TTerm* successor) {
    if (replaced)
        replaced(gone, successor);
}

// Files a term of these texts at its place. Filing puts a term after every
// term of an equal key; the ones of an equal key that belong after it are
// filed again behind it, as copies, in their order.
void InsertAt(TTermList& glossary, const TPlacedTerm& placed, const TTermReplaced& replaced) {
    std::unique_ptr<TTerm> owned = placed.Texts.MakeTerm();
    TTerm* term = owned.get();
    if (owned->IndexCategory() != placed.Place.Category || !glossary.Add(owned))
        OutOfStep("a term fits no longer its bin");
    TTermListBin& bin = glossary.Bin(placed.Place.Category);
    // With equal keys A, B, C in the bin and X due at position 1, filing gives A B C X and the
    // loop starts at 3. B is copied behind X, then C, which leaves A X B C after two rounds.
    for (int at = bin.IndexOf(term); at > placed.Place.Position; --at) {
        TTerm* before = bin.At(placed.Place.Position);
        std::unique_ptr<TTerm> copy = TTermTexts::Of(*before).MakeTerm();
        TTerm* successor = copy.get();
        Notify(replaced, before, successor);
        glossary.Remove(before);
        if (!glossary.Add(copy))
            OutOfStep("a term fits no longer its bin");
    }
    if (bin.IndexOf(term) != placed.Place.Position)
        OutOfStep("a term cannot go back to its place");
}

void RemoveAll(TTermList& glossary, const std::vector<TPlacedTerm>& terms,
               const TTermReplaced& replaced) {
    std::vector<TTerm*> found;
    found.reserve(terms.size());
    // All terms are looked up before one is removed, since removing position 2 would move the term
    // at 5 to 4. A mismatch therefore throws with nothing removed by this call.
    for (const TPlacedTerm& t : terms)
        found.push_back(ExpectAt(glossary, t.Place, t.Texts));
    for (TTerm* term : found) {
        Notify(replaced, term, nullptr);
        glossary.Remove(term);
    }
}

void Rewrite(TTermList& glossary, const std::vector<TRewrittenTerm>& terms, bool back) {
    std::vector<TTerm*> found;
    found.reserve(terms.size());
    // The expected side is the opposite of the one to be written: After when going back, Before
    // when going forth. All are verified before the first is rewritten.
    for (const TRewrittenTerm& t : terms)
        found.push_back(ExpectAt(glossary, t.Place, back ? t.After : t.Before));
    for (size_t i = 0; i < terms.size(); ++i) {
        const TTermTexts& to = back ? terms[i].Before : terms[i].After;
        found[i]->Explanation = to.Explanation;
        found[i]->Related = to.Related;
    }
}

bool ByPlace(const TTermPlace& a, const TTermPlace& b) {
    return a < b;
}

} // namespace

// --- Texts and properties ---

TTermTexts TTermTexts::Of(const TTerm& term) {
    return {term.Name, term.Reading, term.Spell, term.Explanation, term.Related};
}

std::unique_ptr<TTerm> TTermTexts::MakeTerm() const {
    return std::make_unique<TTerm>(Name, Reading, Spell, Explanation, Related);
}

bool TTermTexts::SamePlaceAs(const TTermTexts& other) const {
    return Name == other.Name && Reading == other.Reading && Spell == other.Spell;
}

TGlossaryProperties TGlossaryProperties::Of(const TTermList& g) {
    return static_cast<const TGlossaryProperties&>(g);
}

void TGlossaryProperties::ApplyTo(TTermList& g) const {
    static_cast<TGlossaryProperties&>(g) = *this;
}

// --- A change ---

bool TGlossaryChange::Empty() const {
    return Removed.empty() && Added.empty() && Rewritten.empty() &&
           PropertiesBefore == PropertiesAfter;
}

// Terms that came back are preferred, because their places hold again. An added term's place is
// only where it used to stand, and may now belong to a neighbour or lie past the end of the bin.
std::optional<TTermPlace> TGlossaryChange::FocusAfterUndo() const {
    if (!Removed.empty())
        return Removed.front().Place;
    if (!Added.empty())
        return Added.front().Place;
    if (!Rewritten.empty())
        return Rewritten.front().Place;
    return std::nullopt;
}

std::optional<TTermPlace> TGlossaryChange::FocusAfterRedo() const {
    if (!Added.empty())
        return Added.front().Place;
    if (!Removed.empty())
        return Removed.front().Place;
    if (!Rewritten.empty())
        return Rewritten.front().Place;
    return std::nullopt;
}

void Revert(const TGlossaryChange& change, TTermList& glossary, const TTermReplaced& replaced) {
    // Rewritten places describe the glossary after the change, so this runs while the added terms
    // are in and the removed ones still out.
    Rewrite(glossary, change.Rewritten, true);
    RemoveAll(glossary, change.Added, replaced);
    // Ascending order makes each position right on arrival: of terms removed from 2 and 5, the one
    // for 2 must be back before 5 counts correctly.
    for (const TPlacedTerm& t : change.Removed)
        InsertAt(glossary, t, replaced);
    if (change.PropertiesBefore)
        change.PropertiesBefore->ApplyTo(glossary);
}

void Reapply(const TGlossaryChange& change, TTermList& glossary, const TTermReplaced& replaced) {
    RemoveAll(glossary, change.Removed, replaced);
    for (const TPlacedTerm& t : change.Added)
        InsertAt(glossary, t, replaced);
    // Last, because the rewritten places hold only once the removed terms are out and the added
    // ones in.
    Rewrite(glossary, change.Rewritten, false);
    if (change.PropertiesAfter)
        change.PropertiesAfter->ApplyTo(glossary);
}

// --- The recorder ---

TChangeRecorder::TChangeRecorder(TTermList& glossary, std::string label, TTermReplaced replaced)
    : glossary_(glossary), label_(std::move(label)), replaced_(std::move(replaced)) {}

void TChangeRecorder::Touch(TTerm* term) {
    if (!term || known_.contains(term))
        return;
    known_.insert(term);
    Touched t{term, TTermTexts::Of(*term), std::nullopt};
    // After an Add or Remove the positions may have shifted, so no place is kept, and Remove
    // refuses such a term.
    if (!changed_)
        t.PlaceBefore = PlaceOf(glossary_, term);
    touched_.push_back(std::move(t));
}

void TChangeRecorder::TouchNamed(std::string_view related) {
    for (const std::string& name : ReadLines(related))
        Touch(glossary_.FindByName(name));
}

void TChangeRecorder::TouchAllRelated() {
    if (changed_ || !allRelated_.empty())
        throw std::logic_error("TouchAllRelated: touch before the first change, once");
    allRelated_.reserve(static_cast<size_t>(glossary_.Count()));
    for (int category = 0; category < glossary_.BinCount(); ++category) {
        int position = 0;
        for (TTerm* t = glossary_.Bin(category).Head(); t; t = t->Next())
            allRelated_.push_back({t, {category, position++}, t->Related});
    }
}

void TChangeRecorder::TouchProperties() {
    if (!properties_)
        properties_ = TGlossaryProperties::Of(glossary_);
}

TTerm* TChangeRecorder::Add(std::unique_ptr<TTerm>& term) {
    TTerm* filed = term.get();
    if (!glossary_.Add(term))
        return nullptr;
    changed_ = true;
    // Makes a later Touch do nothing: the texts of an added term are read in Finish, so edits
    // after filing are part of Added.
    known_.insert(filed);
    added_.push_back(filed);
    return filed;
}

void TChangeRecorder::Remove(TTerm* term) {
    if (const auto a = std::find(added_.begin(), added_.end(), term); a != added_.end()) {
        added_.erase(a); // in and out again: no part of the change
    } else {
        const auto t = std::find_if(touched_.begin(), touched_.end(),
                                    [&](const Touched& e) { return e.Term == term; });
        if (t == touched_.end() || !t->PlaceBefore || t->Removed)
            throw std::logic_error("Remove: touch the term before the first change");
        t->Removed = true;
    }
    changed_ = true;
    // The memory may be reused for a new term, which must not be taken for one already touched.
    known_.erase(term);
    Notify(replaced_, term, nullptr);
    glossary_.Remove(term);
}

TGlossaryChange TChangeRecorder::Finish() {
    if (!allRelated_.empty() &&
        (!added_.empty() ||
         std::any_of(touched_.begin(), touched_.end(), [](const Touched& t) { return t.Removed; })))
        throw std::logic_error("TouchAllRelated: the command added or removed a term");
    TGlossaryChange change;
    change.Label = label_;
    for (Touched& t : touched_) {
        if (t.Removed) {
            // The term is destroyed by now, so only the stored place and texts are used, not
            // t.Term.
            change.Removed.push_back({*t.PlaceBefore, std::move(t.Before)});
            continue;
        }
        TTermTexts after = TTermTexts::Of(*t.Term);
        if (after == t.Before)
            continue;
        if (!after.SamePlaceAs(t.Before))
            throw std::logic_error("a term's Name, Reading or Spell changed in its bin");
        change.Rewritten.push_back({PlaceOf(glossary_, t.Term), std::move(t.Before), after});
    }
    for (const RelatedOnly& r : allRelated_) {
        // A term touched on its own was compared above and would otherwise be recorded twice.
        if (r.Term->Related == r.Related || known_.contains(r.Term))
            continue;
        TTermTexts after = TTermTexts::Of(*r.Term);
        // Only Related was stored, so the earlier texts are the present ones with the old Related
        // put back; this relies on the other four being unchanged.
        TTermTexts before = after;
        before.Related = r.Related;
        change.Rewritten.push_back({r.Place, std::move(before), std::move(after)});
    }
    for (TTerm* t : added_)
        change.Added.push_back({PlaceOf(glossary_, t), TTermTexts::Of(*t)});
    if (properties_) {
        TGlossaryProperties after = TGlossaryProperties::Of(glossary_);
        if (after != *properties_) {
            change.PropertiesBefore = std::move(properties_);
            change.PropertiesAfter = std::move(after);
        }
    }
    const auto place = [](const auto& a, const auto& b) { return ByPlace(a.Place, b.Place); };
    // InsertAt needs ascending places, while these lists are in order of touching or adding.
    std::sort(change.Removed.begin(), change.Removed.end(), place);
    std::sort(change.Added.begin(), change.Added.end(), place);
    std::sort(change.Rewritten.begin(), change.Rewritten.end(), place);
    touched_.clear();
    known_.clear();
    added_.clear();
    allRelated_.clear();
    properties_.reset();
    return change;
}

// --- The stack ---

void TUndoStack::Push(TGlossaryChange change) {
    // With five changes and three applied, the last two can no longer be redone and go. A clean
    // point of 4 would lie among them, whereas 3 is the present state and stays.
    changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(applied_), changes_.end());
    if (clean_ && *clean_ > applied_)
        clean_.reset(); // the file's state was undone and is now out of reach
    changes_.push_back(std::move(change));
    ++applied_;
    if (changes_.size() > Limit) {
        changes_.pop_front();
        --applied_;
        // Dropping the oldest change lowers the count of each remaining state by one: a clean
        // point of 40 becomes 39, while 0, the state before the dropped change, cannot be reached
        // again.
        if (clean_)
            clean_ = *clean_ == 0 ? std::nullopt : std::optional<size_t>(*clean_ - 1);
    }
    Tell(TUndoEvent::Pushed, &changes_.back());
}

const TGlossaryChange* TUndoStack::NextUndo() const {
    return CanUndo() ? &changes_[applied_ - 1] : nullptr;
}

const TGlossaryChange* TUndoStack::NextRedo() const {
    return CanRedo() ? &changes_[applied_] : nullptr;
}

const TGlossaryChange& TUndoStack::Undo(TTermList& glossary, const TTermReplaced& replaced) {
    if (!CanUndo())
        throw std::logic_error("nothing to undo");
    const TGlossaryChange& change = changes_[applied_ - 1];
    // A throw here leaves applied_ as it was, and the observer is not told.
    Revert(change, glossary, replaced);
    --applied_;
    // Compared after the count has moved, so undoing back to the saved state clears Modified.
    glossary.Modified = !IsClean();
    Tell(TUndoEvent::Undone, &change);
    return change;
}

const TGlossaryChange& TUndoStack::Redo(TTermList& glossary, const TTermReplaced& replaced) {
    if (!CanRedo())
        throw std::logic_error("nothing to redo");
    const TGlossaryChange& change = changes_[applied_];
    Reapply(change, glossary, replaced);
    ++applied_;
    glossary.Modified = !IsClean();
    Tell(TUndoEvent::Redone, &change);
    return change;
}

void TUndoStack::Clear() {
    changes_.clear();
    applied_ = 0;
    clean_ = 0;
    Tell(TUndoEvent::Cleared, nullptr);
}

void TUndoStack::ClearUnsaved() {
    changes_.clear();
    applied_ = 0;
    // An empty clean_ equals no count, so IsClean stays false until MarkClean or Clear.
    clean_.reset();
}

void TUndoStack::MarkClean() {
    clean_ = applied_;
    Tell(TUndoEvent::MarkedClean, nullptr);
}

} // namespace qm
