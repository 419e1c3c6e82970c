/*
 * Holds one process-wide pointer, null until set and never deleted here; the requiring form throws
 * instead of returning null.
 */
#include "model/currentglossary.h"

#include <stdexcept>

namespace qm {

namespace {
TTermList* current = nullptr;
}

TTermList* CurrentGlossary() {
    return current;
}

void SetCurrentGlossary(TTermList* glossary) {
    current = glossary;
}

TTermList& RequireCurrentGlossary() {
    if (!current)
        throw std::logic_error("no current glossary");
    return *current;
}

} // namespace qm
