// The recovery journal's records of the undo stack: random runs of commands,
// undos, redos and saves, journalled as the window journals them (a new
// journal at each save); after every step, the journal replayed onto the file
// it started from gives the glossary's bytes exactly. And a change's record
// read back cut short at every byte is refused.
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/recovery.h"
#include "model/recoverycodec.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termedits.h"
#include "model/termlist.h"
#include "model/undo.h"

#include <gtest/gtest.h>
#include <random>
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

class Script {
public:
    explicit Script(unsigned seed) : rng_(seed) {}
    int Below(size_t n) {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(rng_));
    }
    bool Chance(int percent) { return Below(100) < percent; }
    const std::pair<std::string, std::string>& Name() {
        return names_[static_cast<size_t>(Below(names_.size()))];
    }
    std::unique_ptr<TTerm> Fresh() {
        const auto& [name, reading] = Name();
        std::string related;
        for (int i = Below(4); i > 0; --i)
            related += (Chance(85) ? Name().first : std::string("Ghost")) + "\r\n";
        return std::make_unique<TTerm>(name, reading, Chance(30) ? "spell" : "",
                                       Sjis("説明 ") + std::to_string(Below(5)), related);
    }

private:
    std::mt19937 rng_;
    // Equal keys on purpose: letter case in a Latin bin, one reading in a kana bin.
    std::vector<std::pair<std::string, std::string>> names_{
        {"Alpha", ""},
        {"alpha", ""},
        {"Beta", ""},
        {Sjis("漢字"), Sjis("かんじ")},
        {Sjis("幹事"), Sjis("かんじ")},
        {Sjis("桜"), Sjis("さくら")},
        {"Gamma", ""},
    };
};

// What the window writes: a journal begun at the first step after a save.
struct Journal {
    std::string base; // the file's bytes it starts from
    std::vector<TJournalRecord> records;
    TJournalMirror mirror;
    bool begun = false;
};

TEST(RecoveryJournal, ReplayGivesTheExactBytesAfterEveryStep) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Script script(seed);
        TTermList glossary;
        TUndoStack undo;
        Journal journal;
        journal.base = GlossaryFileBytes(glossary);
        undo.SetObserver([&](TUndoEvent event, const TGlossaryChange* change) {
            if (event == TUndoEvent::Cleared || event == TUndoEvent::MarkedClean) {
                journal = Journal{};
                journal.base = GlossaryFileBytes(glossary);
                journal.mirror.Follow(event);
                return;
            }
            const char kind = journal.mirror.Follow(event);
            journal.records.push_back(
                {kind, kind == 'U' || kind == 'R' ? std::string() : EncodeChange(*change)});
        });
        const int steps = 10 + script.Below(60);
        for (int step = 0; step < steps; ++step) {
            const int what = script.Below(100);
            if (what < 18 && undo.CanUndo()) {
                undo.Undo(glossary, {});
            } else if (what < 30 && undo.CanRedo()) {
                undo.Redo(glossary, {});
            } else if (what < 37) {
                glossary.Modified = false; // a save
                undo.MarkClean();
            } else {
                TChangeRecorder rec(glossary,
                                    Sjis("用語「") + std::to_string(step) + Sjis("」の変更"));
                const std::vector<TTerm*> terms = AllTerms(glossary);
                const bool links = script.Chance(70);
                if (what < 60 || terms.empty()) {
                    auto fresh = script.Fresh();
                    FileTerm(rec, fresh, nullptr, links);
                } else if (what < 75) {
                    TTerm* old = terms[static_cast<size_t>(script.Below(terms.size()))];
                    auto fresh = script.Fresh();
                    if (FileTerm(rec, fresh, old, links))
                        rec.Remove(old);
                } else if (what < 88) {
                    DeleteTerm(rec, terms[static_cast<size_t>(script.Below(terms.size()))], links);
                } else if (what < 94) {
                    RelateAllRecorded(rec);
                } else {
                    rec.TouchProperties();
                    glossary.Title = Sjis("題 ") + std::to_string(step);
                    glossary.ShowEditor = script.Chance(50);
                }
                glossary.Modified = true;
                undo.Push(rec.Finish());
            }

            TTermList replayed;
            LoadGlossaryBytes(replayed, journal.base, "base");
            TUndoStack replayedUndo;
            const TJournalMirror mirror = ReplayJournal(journal.records, replayed, replayedUndo);
            ASSERT_EQ(GlossaryFileBytes(replayed), GlossaryFileBytes(glossary)) << "step " << step;
            EXPECT_EQ(mirror.Size(), journal.mirror.Size());
            EXPECT_EQ(mirror.Applied(), journal.mirror.Applied());
            EXPECT_TRUE(!glossary.Modified || replayed.Modified) << "step " << step;
            // The journal's own changes can be undone and redone after a restore.
            for (size_t i = 0; i < mirror.Applied(); ++i)
                replayedUndo.Undo(replayed, {});
            for (size_t i = 0; i < mirror.Applied(); ++i)
                replayedUndo.Redo(replayed, {});
            ASSERT_EQ(GlossaryFileBytes(replayed), GlossaryFileBytes(glossary)) << "step " << step;
        }
    }
}

// Undo and redo past the save the journal began at: the changes before it are
// written out whole, and the journal's own changes before them are out of reach.
TEST(RecoveryJournal, StepsPastTheJournalsBeginningAreWrittenWhole) {
    TTermList glossary;
    TUndoStack undo;
    const auto add = [&](const char* name) {
        TChangeRecorder rec(glossary, name);
        auto t = std::make_unique<TTerm>(name, "", "", "", "");
        rec.Add(t);
        undo.Push(rec.Finish());
    };
    add("Alpha");
    glossary.Modified = false;
    undo.MarkClean();
    const std::string base = GlossaryFileBytes(glossary);
    std::vector<TJournalRecord> records;
    TJournalMirror mirror;
    undo.SetObserver([&](TUndoEvent event, const TGlossaryChange* change) {
        const char kind = mirror.Follow(event);
        records.push_back(
            {kind, kind == 'U' || kind == 'R' ? std::string() : EncodeChange(*change)});
    });
    add("Beta");
    undo.Undo(glossary, {});
    undo.Undo(glossary, {}); // Alpha, from before the journal
    undo.Redo(glossary, {});
    undo.Redo(glossary, {});
    std::string kinds;
    for (const TJournalRecord& r : records)
        kinds += r.Kind;
    EXPECT_EQ(kinds, "CUBFF");
    EXPECT_EQ(mirror.Size(), 0u);

    TTermList replayed;
    LoadGlossaryBytes(replayed, base, "base");
    TUndoStack replayedUndo;
    const TJournalMirror back = ReplayJournal(records, replayed, replayedUndo);
    EXPECT_EQ(GlossaryFileBytes(replayed), GlossaryFileBytes(glossary));
    EXPECT_EQ(back.Size(), 0u);
    EXPECT_EQ(back.Applied(), 0u);
    EXPECT_FALSE(replayedUndo.CanUndo());
    EXPECT_TRUE(replayed.Modified); // not known to be the file's
}

// Past the stack's limit the oldest changes drop out of both stacks alike.
TEST(RecoveryJournal, TheStacksLimitIsKeptAlike) {
    TTermList glossary;
    TUndoStack undo;
    const std::string base = GlossaryFileBytes(glossary);
    std::vector<TJournalRecord> records;
    TJournalMirror mirror;
    undo.SetObserver([&](TUndoEvent event, const TGlossaryChange* change) {
        const char kind = mirror.Follow(event);
        records.push_back(
            {kind, kind == 'U' || kind == 'R' ? std::string() : EncodeChange(*change)});
    });
    const size_t pushes = TUndoStack::Limit + 20;
    for (size_t i = 0; i < pushes; ++i) {
        TChangeRecorder rec(glossary, Sjis("追加"));
        auto t = std::make_unique<TTerm>("T" + std::to_string(i), "", "", "", "");
        rec.Add(t);
        undo.Push(rec.Finish());
    }
    while (undo.CanUndo())
        undo.Undo(glossary, {});
    for (int i = 0; i < 5; ++i)
        undo.Redo(glossary, {});
    for (const TJournalRecord& r : records)
        ASSERT_NE(r.Kind, 'B'); // every undo was of a change the journal holds
    TTermList replayed;
    LoadGlossaryBytes(replayed, base, "base");
    TUndoStack replayedUndo;
    const TJournalMirror back = ReplayJournal(records, replayed, replayedUndo);
    EXPECT_EQ(GlossaryFileBytes(replayed), GlossaryFileBytes(glossary));
    EXPECT_EQ(replayed.Count(), 20 + 5);
    EXPECT_EQ(back.Size(), TUndoStack::Limit);
    EXPECT_EQ(back.Applied(), 5u);
}

TEST(RecoveryJournal, ARecordCutShortOrForeignIsRefused) {
    TTermList glossary;
    auto a = std::make_unique<TTerm>("Alpha", "", "", "x", "Beta\r\n");
    glossary.Add(a);
    TChangeRecorder rec(glossary, Sjis("変更"));
    rec.TouchProperties();
    for (TTerm* t : AllTerms(glossary))
        rec.Touch(t);
    auto b = std::make_unique<TTerm>("Beta", "", "", "y", "");
    rec.Add(b);
    AllTerms(glossary).front()->Explanation = "z";
    glossary.Title = "t";
    const TGlossaryChange change = rec.Finish();
    const std::string bytes = EncodeChange(change);
    const TGlossaryChange back = DecodeChange(bytes);
    EXPECT_EQ(back.Label, change.Label);
    ASSERT_EQ(back.Added.size(), 1u);
    EXPECT_EQ(back.Added[0].Texts, change.Added[0].Texts);
    ASSERT_EQ(back.Rewritten.size(), 1u);
    EXPECT_EQ(back.Rewritten[0].After, change.Rewritten[0].After);
    EXPECT_EQ(back.PropertiesAfter, change.PropertiesAfter);
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_THROW(DecodeChange(std::string_view(bytes).substr(0, cut)), std::runtime_error)
            << cut;
    EXPECT_THROW(DecodeChange(bytes + "x"), std::runtime_error);

    // Records that do not fit the glossary: told, not a crash.
    const std::vector<std::vector<TJournalRecord>> unfit = {
        {{'U', ""}},
        {{'C', bytes}, {'R', ""}},
        {{'Q', ""}},
        {{'C', bytes}, {'C', bytes}}, // Beta filed twice at one place
    };
    for (const auto& records : unfit) {
        TTermList other;
        auto alpha = std::make_unique<TTerm>("Alpha", "", "", "x", "Beta\r\n");
        other.Add(alpha);
        TUndoStack undo;
        EXPECT_THROW(ReplayJournal(records, other, undo), std::runtime_error);
    }
}

// The nine properties in a record, byte for byte as journals have always held
// them: a byte for "present", then the file's order, a switch as one byte.
TEST(RecoveryJournal, ThePropertiesKeepTheirLayout) {
    TGlossaryChange change;
    TGlossaryProperties after;
    after.Title = "T";
    after.HtmlFile = "h.html";
    after.ShowEditor = false;
    after.Editor = "Ed";
    after.EMail = "e@x";
    after.Summary = "a\r\nb";
    after.ReturnLink = true;
    after.ReturnLabel = "back";
    after.ReturnURL = "../";
    change.PropertiesAfter = after;
    const auto text = [](std::string_view t) {
        const auto n = static_cast<uint32_t>(t.size());
        std::string out;
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((n >> shift) & 0xFF);
        return out + std::string(t);
    };
    const std::string expected = text("") + std::string(12, '\0') + '\0' + '\1' + text("T") +
                                 text("h.html") + '\0' + text("Ed") + text("e@x") + text("a\r\nb") +
                                 '\1' + text("back") + text("../");
    EXPECT_EQ(EncodeChange(change), expected);
    EXPECT_EQ(DecodeChange(expected).PropertiesAfter, change.PropertiesAfter);
}

// A label is CP932 in the change and UTF-8 in the journal, as journals have
// always held it; a name's bytes that CP932 cannot decode, and the NEC and IBM
// duplicates, come back as the same bytes.
TEST(RecoveryJournal, ALabelIsUtf8InTheRecordAndComesBackByteForByte) {
    const struct {
        std::string label, utf8;
    } cases[] = {
        {Sjis("用語「漢字」の削除"), "用語「漢字」の削除"},
        {Sjis("ﾌﾟﾛﾊﾟﾃｨの変更"), "ﾌﾟﾛﾊﾟﾃｨの変更"},
        {"", ""},
        {Sjis("用語「") + "\x80\xA0\xFD\xED\x40" + Sjis("」の追加"),
         "用語「" + Cp932ToUtf8("\x80\xA0\xFD\xED\x40") + "」の追加"},
    };
    for (const auto& c : cases) {
        TGlossaryChange change;
        change.Label = c.label;
        const std::string bytes = EncodeChange(change);
        TRecordWriter label;
        label.Text(c.utf8);
        EXPECT_EQ(bytes.substr(0, label.Bytes().size()), label.Bytes()) << c.utf8;
        EXPECT_EQ(DecodeChange(bytes).Label, c.label) << c.utf8;
    }
}

// A label of characters CP932 cannot hold (no journal of ours has one) reads
// with '?' for each, and the record is not refused for it.
TEST(RecoveryJournal, ALabelCp932CannotHoldReadsWithQuestionMarks) {
    const std::string rest = EncodeChange(TGlossaryChange{}).substr(4); // after the empty label
    const struct {
        std::string utf8, label;
    } cases[] = {
        {"caf\u00e9", "caf?"},
        {"用語「\U0001F600」の削除", Sjis("用語「?」の削除")},
        {"a\xC3", "a?"},
        {"\xFF\xFE"
         "b",
         "??b"},
    };
    for (const auto& c : cases) {
        TRecordWriter w;
        w.Text(c.utf8);
        EXPECT_EQ(DecodeChange(w.Bytes() + rest).Label, c.label) << c.utf8;
    }
}

} // namespace
} // namespace qm
