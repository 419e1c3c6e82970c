// The current glossary: the one the main window owns. The mutual-link
// operations of a term reach it here; the window sets it, tests set their own.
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
