// The current glossary: the one the main window owns, for the forms of the
// mutual-link operations that take no glossary (TTerm::UpdateMutualLinks,
// CollectReferrers and UnlinkFromRelated without one), which are how a
// term's links to the one glossary of the program are described.
//
// Nothing else reads it: the window and the rest of the core pass their
// glossary explicitly, so that no hidden state decides what an operation
// works on, and tests and worker threads can hold several glossaries at once.
// The window keeps it pointing at its glossary only so that those short
// forms act on the right one; new code should pass the glossary instead.
#pragma once

namespace qm {

class TTermList;

TTermList* CurrentGlossary();
void SetCurrentGlossary(TTermList* glossary);
// The current glossary; throws std::logic_error when none is set.
TTermList& RequireCurrentGlossary();

// Sets the current glossary for a scope and restores the previous one after.
class CurrentGlossaryScope {
public:
    explicit CurrentGlossaryScope(TTermList& glossary) : previous_(CurrentGlossary()) {
        SetCurrentGlossary(&glossary);
    }
    ~CurrentGlossaryScope() { SetCurrentGlossary(previous_); }
    CurrentGlossaryScope(const CurrentGlossaryScope&) = delete;
    CurrentGlossaryScope& operator=(const CurrentGlossaryScope&) = delete;

private:
    TTermList* previous_;
};

} // namespace qm
