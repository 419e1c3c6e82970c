// Undo and redo against random sequences of the term commands, the property
// changes and saves: every undo gives back the glossary's file bytes as they
// were before the command, every redo those after it, Modified follows the
// saved state, and a holder of term pointers told of every replaced term
// never keeps one the glossary no longer holds.
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termedits.h"
#include "model/termlist.h"
#include "model/undo.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qm {
namespace {

std::vector<TTerm*> AllTerms(const TTermList& glossary) {
    std::vector<TTerm*> terms;
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
            terms.push_back(t);
    return terms;
}

// Names and readings that collide on purpose: letter case gives equal keys in
// a Latin bin, and words of one reading equal keys in a kana bin.
struct Pool {
    std::vector<std::pair<std::string, std::string>> names{
        {"Alpha", ""},
        {"alpha", ""},
        {"ALPHA", ""},
        {"Beta", ""},
        {Sjis("漢字"), Sjis("かんじ")},
        {Sjis("幹事"), Sjis("かんじ")},
        {Sjis("感じ"), Sjis("カンジ")},
        {Sjis("桜"), Sjis("さくら")},
        {Sjis("さくら"), Sjis("さくら")},
        {"Gamma", ""},
    };
    std::vector<std::string> extra{"Ghost", Sjis("未登録")};
};

class Script {
public:
    explicit Script(unsigned seed) : rng_(seed) {}

    int Below(size_t n) {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(rng_));
    }
    bool Chance(int percent) { return Below(100) < percent; }

    std::string Related() {
        std::string out;
        for (int i = Below(4); i > 0; --i) {
            out += Chance(80) ? pool_.names[static_cast<size_t>(Below(pool_.names.size()))].first
                              : pool_.extra[static_cast<size_t>(Below(pool_.extra.size()))];
            out += "\r\n";
        }
        return out;
    }
    std::unique_ptr<TTerm> Fresh() {
        const auto& [name, reading] = pool_.names[static_cast<size_t>(Below(pool_.names.size()))];
        return std::make_unique<TTerm>(name, reading, Chance(30) ? "spell" : "",
                                       "expl " + std::to_string(Below(3)), Related());
    }
    // An edited version: some fields kept, some changed.
    std::unique_ptr<TTerm> EditOf(const TTerm& old) {
        auto fresh = Fresh();
        if (Chance(50)) {
            fresh->Name = old.Name;
            fresh->Reading = old.Reading;
        }
        if (Chance(50))
            fresh->Related = old.Related;
        return fresh;
    }

private:
    std::mt19937 rng_;
    Pool pool_;
};

// A holder of term pointers (as the display history is), kept up to date
// through the notifications alone.
struct Holder {
    std::vector<TTerm*> pointers;
    TTermReplaced Notifier() {
        return [this](const TTerm* gone, TTerm* successor) {
            for (TTerm*& slot : pointers)
                if (slot == gone)
                    slot = successor;
        };
    }
    void ExpectHeldBy(const TTermList& glossary) const {
        const std::vector<TTerm*> all = AllTerms(glossary);
        const std::set<TTerm*> held(all.begin(), all.end());
        for (TTerm* slot : pointers)
            EXPECT_TRUE(!slot || held.contains(slot)) << "a pointer to a term that is gone";
    }
};

// A command of the kind `what` picks (30 to 99: add, edit, delete, relate
// all, properties), recorded.
TGlossaryChange RandomChange(Script& script, int what, int step, TTermList& glossary,
                             Holder& holder) {
    TChangeRecorder rec(glossary, "step", holder.Notifier());
    const std::vector<TTerm*> terms = AllTerms(glossary);
    const bool links = script.Chance(70);
    if (what < 55 || terms.empty()) {
        auto fresh = script.Fresh();
        FileTerm(rec, fresh, nullptr, links);
    } else if (what < 75) {
        TTerm* old = terms[static_cast<size_t>(script.Below(terms.size()))];
        auto fresh = script.EditOf(*old);
        if (FileTerm(rec, fresh, old, links))
            rec.Remove(old);
    } else if (what < 88) {
        DeleteTerm(rec, terms[static_cast<size_t>(script.Below(terms.size()))], links);
    } else if (what < 94) {
        RelateAllRecorded(rec);
    } else {
        rec.TouchProperties();
        glossary.Title = "title " + std::to_string(step);
        if (script.Chance(50))
            glossary.ReturnLink = !glossary.ReturnLink;
        glossary.Modified = true;
    }
    return rec.Finish();
}

TEST(Undo, RandomCommandsUndoAndRedoToTheExactBytes) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Script script(seed);
        TTermList glossary;
        TUndoStack undo;
        Holder holder;
        // states[i]: the file's bytes with the first i changes in force.
        std::vector<std::string> states{GlossaryFileBytes(glossary)};
        long clean = 0; // -1: no state reachable is the saved one
        size_t applied = 0;

        for (int step = 0; step < 60; ++step) {
            const int what = script.Below(100);
            if (what < 15 && undo.CanUndo()) {
                undo.Undo(glossary, holder.Notifier());
                --applied;
            } else if (what < 25 && undo.CanRedo()) {
                undo.Redo(glossary, holder.Notifier());
                ++applied;
            } else if (what < 30) {
                glossary.Modified = false; // a save
                undo.MarkClean();
                clean = static_cast<long>(applied);
                continue;
            } else {
                undo.Push(RandomChange(script, what, step, glossary, holder));
                states.resize(applied + 1);
                if (clean > static_cast<long>(applied))
                    clean = -1;
                ++applied;
                states.push_back(GlossaryFileBytes(glossary));
                if (script.Chance(40) && !AllTerms(glossary).empty())
                    holder.pointers.push_back(AllTerms(glossary).back());
            }
            ASSERT_EQ(GlossaryFileBytes(glossary), states[applied]) << "step " << step;
            EXPECT_EQ(glossary.Modified, clean != static_cast<long>(applied)) << "step " << step;
            holder.ExpectHeldBy(glossary);
        }
        // All the way back, and forth again.
        while (undo.CanUndo()) {
            undo.Undo(glossary, holder.Notifier());
            ASSERT_EQ(GlossaryFileBytes(glossary), states[--applied]);
            holder.ExpectHeldBy(glossary);
        }
        while (undo.CanRedo()) {
            undo.Redo(glossary, holder.Notifier());
            ASSERT_EQ(GlossaryFileBytes(glossary), states[++applied]);
            holder.ExpectHeldBy(glossary);
        }
    }
}

// A term deleted among terms of an equal key comes back at its own place,
// and those after it keep their order.
TEST(Undo, ADeletedTermReturnsToItsPlaceAmongEqualKeys) {
    TTermList glossary;
    for (const char* explanation : {"1", "2", "3", "4"}) {
        auto t = std::make_unique<TTerm>(Sjis("漢字"), Sjis("かんじ"), "", explanation, "");
        glossary.Add(t);
    }
    const std::string before = GlossaryFileBytes(glossary);
    const int category = glossary.FindByName(Sjis("漢字"))->IndexCategory();
    TUndoStack undo;
    TChangeRecorder rec(glossary, "delete");
    DeleteTerm(rec, glossary.Bin(category).At(1), true);
    undo.Push(rec.Finish());
    EXPECT_EQ(undo.NextUndo()->FocusAfterUndo(), (TTermPlace{category, 1}));
    undo.Undo(glossary, {});
    EXPECT_EQ(GlossaryFileBytes(glossary), before);
    EXPECT_EQ(glossary.Bin(category).At(1)->Explanation, "2");
}

TEST(Undo, TheCleanPointFollowsSavesAndIsLostWhenOvertaken) {
    TTermList glossary;
    TUndoStack undo;
    const auto add = [&](const char* name) {
        TChangeRecorder rec(glossary, name);
        auto t = std::make_unique<TTerm>(name, "");
        FileTerm(rec, t, nullptr, true);
        undo.Push(rec.Finish());
    };
    add("A");
    glossary.Modified = false; // saved
    undo.MarkClean();
    add("B");
    undo.Undo(glossary, {});
    EXPECT_FALSE(glossary.Modified);
    undo.Undo(glossary, {});
    EXPECT_TRUE(glossary.Modified);
    undo.Redo(glossary, {});
    EXPECT_FALSE(glossary.Modified);
    undo.Undo(glossary, {});
    add("C"); // the saved state can no longer be reached
    undo.Undo(glossary, {});
    EXPECT_TRUE(glossary.Modified);
    EXPECT_EQ(undo.NextRedo()->Label, "C");
}

TEST(Undo, TheStackKeepsItsLimit) {
    TTermList glossary;
    TUndoStack undo;
    for (size_t i = 0; i < TUndoStack::Limit + 5; ++i) {
        TChangeRecorder rec(glossary, std::to_string(i));
        rec.TouchProperties();
        glossary.Title = std::to_string(i);
        undo.Push(rec.Finish());
    }
    EXPECT_EQ(undo.Size(), TUndoStack::Limit);
    size_t undone = 0;
    while (undo.CanUndo()) {
        undo.Undo(glossary, {});
        ++undone;
    }
    EXPECT_EQ(undone, TUndoStack::Limit);
    EXPECT_EQ(glossary.Title, "4");
    EXPECT_TRUE(glossary.Modified); // the saved, untitled state fell off
}

TEST(Undo, ARecorderMisusedIsTold) {
    TTermList glossary;
    auto a = std::make_unique<TTerm>("A", "");
    auto b = std::make_unique<TTerm>("B", "");
    TTerm* ta = a.get();
    glossary.Add(a);
    TChangeRecorder rec(glossary, "x");
    rec.Add(b);
    EXPECT_THROW(rec.Remove(ta), std::logic_error); // not touched before the change
    EXPECT_THROW(rec.TouchAllRelated(), std::logic_error);
}

} // namespace
} // namespace qm
