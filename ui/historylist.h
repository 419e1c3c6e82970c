// THistoryList: the terms shown in the main window, newest first, for Back
// and Forward. Ten slots; slot 0 is the newest, Position the one on display.
// An empty slot is a gap that Back and Forward skip. The history refers to
// terms of the glossary and never owns or frees one.
#pragma once

#include <array>

namespace qm {

class TTerm;

class THistoryList {
public:
    static constexpr int Capacity = 10;

    std::array<TTerm*, Capacity> Items{};
    int Position = 0;

    THistoryList() { Clear(); }

    void Clear();
    // Records t (or none) as the newest entry, dropping the entries newer than
    // the one on display; nothing changes when t is already on display.
    void Push(TTerm* t);
    // Empties the slot on display and every slot holding a term equal to t.
    void Remove(const TTerm* t);
    // Every slot holding this very term holds successor instead (none: empty),
    // for a term that undo or redo destroys.
    void Replace(const TTerm* gone, TTerm* successor);
    TTerm* Back();
    TTerm* Forward();
    bool CanBack() const;
    bool CanForward() const;
};

} // namespace qm
