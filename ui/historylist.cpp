/*
 * Keeps visited terms in a fixed row of slots with a cursor that Back moves to higher, older slots
 * and Forward to lower ones; CanBack and CanForward make the same scan without moving it.
 */
#include "ui/historylist.h"

#include "model/term.h"

namespace qm {

void THistoryList::Clear() {
    Items.fill(nullptr);
    Position = 0;
}

void THistoryList::Push(TTerm* t) {
    if (Items[static_cast<size_t>(Position)] == t)
        return;
    // Copied first because source and target slots overlap: from Position 2, old slots 2 and 3 go
    // to 1 and 2.
    const auto old = Items;
    Items.fill(nullptr);
    Items[0] = t;
    for (int j = 1; j < Capacity - Position; ++j) {
        Items[static_cast<size_t>(j)] = old[static_cast<size_t>(Position + j - 1)];
    }
    Position = 0;
}

void THistoryList::Remove(const TTerm* t) {
    if (!t)
        return;
    Items[static_cast<size_t>(Position)] = nullptr;
    for (TTerm*& slot : Items) {
        if (slot && slot->Equals(t))
            slot = nullptr;
    }
}

// Compares addresses without reading through gone, whereas Remove calls Equals on the stored terms
// and needs them alive.
void THistoryList::Replace(const TTerm* gone, TTerm* successor) {
    if (!gone)
        return;
    for (TTerm*& slot : Items) {
        if (slot == gone)
            slot = successor;
    }
}

TTerm* THistoryList::Back() {
    for (int i = Position + 1; i < Capacity; ++i) {
        if (TTerm* t = Items[static_cast<size_t>(i)]) {
            // Moves only on a find, so a failed call leaves the display position alone.
            Position = i;
            return t;
        }
    }
    return nullptr;
}

TTerm* THistoryList::Forward() {
    for (int i = Position - 1; i >= 0; --i) {
        if (TTerm* t = Items[static_cast<size_t>(i)]) {
            Position = i;
            return t;
        }
    }
    return nullptr;
}

bool THistoryList::CanBack() const {
    for (int i = Position + 1; i < Capacity; ++i) {
        if (Items[static_cast<size_t>(i)])
            return true;
    }
    return false;
}

bool THistoryList::CanForward() const {
    for (int i = Position - 1; i >= 0; --i) {
        if (Items[static_cast<size_t>(i)])
            return true;
    }
    return false;
}

} // namespace qm
