/*
 * Checks a back and forward history of terms held in ten slots, newest in slot 0, with Position as
 * the slot on display. Back moves to higher slots and Forward to lower ones, both passing over
 * empty slots. Push puts a term in slot 0 and drops what was newer than the entry on display,
 * while Remove empties slots without closing the gaps. The history works with plain pointers, so
 * the fixture owns the terms.
 */
#include "model/term.h"
#include "ui/historylist.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

class HistoryListTest : public ::testing::Test {
protected:
    // The returned pointer stays valid for the whole test: when the vector grows it moves the
    // unique_ptrs, not the terms they own.
    TTerm* T(const std::string& name) {
        terms_.push_back(std::make_unique<TTerm>(name, ""));
        return terms_.back().get();
    }
    std::vector<TTerm*> Terms(int n) {
        std::vector<TTerm*> out;
        for (int i = 0; i < n; ++i)
            out.push_back(T("T" + std::to_string(i)));
        return out;
    }
    // Steps back until nothing is left, returning the names reached.
    static std::string BackAll(THistoryList& h) {
        std::string out;
        // The entry on display at the start is not in the result, because the first Back already
        // steps past it.
        while (TTerm* t = h.Back())
            out += t->Name + " ";
        return out;
    }

    THistoryList h;

private:
    std::vector<std::unique_ptr<TTerm>> terms_;
};

TEST_F(HistoryListTest, StartsEmpty) {
    EXPECT_FALSE(h.CanBack());
    EXPECT_FALSE(h.CanForward());
    EXPECT_EQ(h.Back(), nullptr);
    EXPECT_EQ(h.Forward(), nullptr);
    h.Push(T("A"));
    h.Push(T("B"));
    h.Clear();
    EXPECT_FALSE(h.CanBack());
    EXPECT_FALSE(h.CanForward());
    EXPECT_EQ(h.Position, 0);
}

TEST_F(HistoryListTest, BackAndForwardWalkTheEntries) {
    TTerm *a = T("A"), *b = T("B"), *c = T("C");
    h.Push(a);
    h.Push(b);
    h.Push(c);
    EXPECT_EQ(h.Back(), b);
    EXPECT_EQ(h.Back(), a);
    EXPECT_FALSE(h.CanBack());
    // A step past the oldest entry returns null and leaves Position at 2, so Forward still
    // continues from A.
    EXPECT_EQ(h.Back(), nullptr);
    EXPECT_EQ(h.Position, 2);
    EXPECT_EQ(h.Forward(), b);
    EXPECT_EQ(h.Forward(), c);
    EXPECT_FALSE(h.CanForward());
}

TEST_F(HistoryListTest, PushAfterBackDropsTheNewerEntries) {
    TTerm *a = T("A"), *b = T("B"), *c = T("C"), *d = T("D");
    h.Push(a);
    h.Push(b);
    h.Push(c);
    EXPECT_EQ(h.Back(), b);
    h.Push(d);
    EXPECT_FALSE(h.CanForward());
    // Before the push the slots are C B A with B on display. C is dropped, D takes slot 0, and B
    // moves to slot 1 with A behind it.
    EXPECT_EQ(h.Items[0], d);
    EXPECT_EQ(h.Items[1], b);
    EXPECT_EQ(h.Items[2], a);
    EXPECT_EQ(h.Items[3], nullptr);
    EXPECT_EQ(BackAll(h), "B A ");
}

TEST_F(HistoryListTest, KeepsTenEntries) {
    const std::vector<TTerm*> terms = Terms(11);
    for (TTerm* t : terms)
        h.Push(t);
    // Eleven pushes into ten slots lose T0. T10 is on display and so not listed, which leaves nine
    // names.
    EXPECT_EQ(BackAll(h), "T9 T8 T7 T6 T5 T4 T3 T2 T1 ");
}

TEST_F(HistoryListTest, OldSlotNineAlwaysFallsOff) {
    const std::vector<TTerm*> terms = Terms(10); // T9 newest … T0 in slot 9
    for (TTerm* t : terms)
        h.Push(t);
    for (int i = 0; i < 8; ++i)
        h.Back();
    // Eight steps from slot 0 put T1 on display, with only T0 older.
    EXPECT_EQ(h.Position, 8);
    h.Push(T("N")); // the entry on display follows; T0 in slot 9 goes
    // T0 is lost although dropping the eight newer entries left plenty of room, so the loss does
    // not depend on the history being full after the push.
    EXPECT_EQ(BackAll(h), "T1 ");
    EXPECT_EQ(h.Position, 1);
    h.Clear();
    for (TTerm* t : terms)
        h.Push(t);
    for (int i = 0; i < 9; ++i)
        h.Back();
    h.Push(T("M")); // from slot 9 even the entry on display falls off
    EXPECT_FALSE(h.CanBack());
}

TEST_F(HistoryListTest, PushOfTheEntryOnDisplayChangesNothing) {
    TTerm *a = T("A"), *b = T("B");
    h.Push(a);
    h.Push(a);
    EXPECT_FALSE(h.CanBack());
    h.Push(b);
    EXPECT_EQ(h.Back(), a);
    // Pushing what is already shown returns before anything newer is cut, so B is still reachable
    // by Forward.
    h.Push(a); // after a Back: the newer entry stays
    EXPECT_TRUE(h.CanForward());
    EXPECT_EQ(h.Forward(), b);
}

TEST_F(HistoryListTest, NoneIsRecordedAsAGap) {
    TTerm* a = T("A");
    h.Push(a);
    h.Push(nullptr);
    EXPECT_EQ(h.Items[0], nullptr);
    EXPECT_EQ(h.Items[1], a);
    h.Push(nullptr); // the empty entry is on display already
    EXPECT_EQ(h.Items[1], a);
    EXPECT_EQ(h.Back(), a);
    EXPECT_FALSE(h.CanForward()); // the gap is skipped
    EXPECT_EQ(h.Forward(), nullptr);
    // A failed Forward does not move Position onto the gap in slot 0.
    EXPECT_EQ(h.Position, 1);
}

TEST_F(HistoryListTest, EmptyHistoryRecordsNoneAsNothingNew) {
    // The slot on display is already empty, so this counts as pushing the entry on display and
    // nothing is recorded.
    h.Push(nullptr);
    EXPECT_FALSE(h.CanBack());
    EXPECT_EQ(h.Items[0], nullptr);
}

TEST_F(HistoryListTest, RemoveEmptiesTheEntryOnDisplayAndEqualTerms) {
    TTerm *a = T("A"), *b = T("B"), *twin = T("A"), *c = T("C");
    h.Push(a);
    h.Push(twin); // a different object equal to A
    h.Push(b);
    h.Push(c); // slots: C B twin A
    EXPECT_EQ(h.Back(), b);
    // Two rules act at once: the slot on display is emptied though it holds B, and so is each slot
    // whose term equals A. The twin matches by content, not by address.
    h.Remove(a);
    EXPECT_EQ(h.Items[0], c);
    EXPECT_EQ(h.Items[1], nullptr); // on display
    EXPECT_EQ(h.Items[2], nullptr); // equal to A
    EXPECT_EQ(h.Items[3], nullptr); // A itself
    // Slots are not moved up, so Position keeps pointing at the emptied slot and C is still one
    // step forward.
    EXPECT_EQ(h.Position, 1);
    EXPECT_FALSE(h.CanBack()); // only gaps are older
    EXPECT_EQ(h.Forward(), c);
    EXPECT_EQ(h.Back(), nullptr);
}

TEST_F(HistoryListTest, RemoveOfTheOnDisplaySlotHappensWhateverItHolds) {
    TTerm *a = T("A"), *b = T("B");
    h.Push(a);
    h.Push(b);
    // Matches nothing in the history, yet B in the slot on display is emptied.
    h.Remove(T("unrelated"));
    EXPECT_EQ(h.Items[0], nullptr);
    EXPECT_EQ(h.Back(), a);
    // A null term returns early, so even the slot on display, now holding A, is spared.
    h.Remove(nullptr); // none: nothing at all
    EXPECT_EQ(h.Items[1], a);
}

TEST_F(HistoryListTest, RemoveThenPushOfTheEditedVersion) {
    TTerm *a = T("A"), *old = T("B"), *edited = T("B2");
    h.Push(a);
    h.Push(old);
    // Empties the slot on display, so the push that follows finds a gap there and the old version
    // is not kept as a step back.
    h.Remove(old);
    h.Push(edited);
    EXPECT_EQ(h.Items[0], edited);
    EXPECT_EQ(BackAll(h), "A ");
}

} // namespace
} // namespace qm
