// The glossary's document on its own: no window, and no widget could be made
// (the program has no QApplication). Its commands, their undo and redo back
// to the exact bytes, what it signals and in what order, and Modified.
#include "model/currentglossary.h"
#include "model/glossaryfile.h"
#include "model/linkreport.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/textconv.h"
#include "tests/platform/guitest.h"
#include "ui/glossarydocument.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

// What the document signalled, in order.
class Signals {
public:
    // The connections name no receiver object, so they last as long as the document does, and the
    // recorder has to be alive whenever the document signals. Tests that open a glossary first and
    // make the recorder afterwards keep the signals of the opening out of their first Take.
    explicit Signals(GlossaryDocument& d) {
        QObject::connect(&d, &GlossaryDocument::AboutToChange, [this] { seen_ << "about"; });
        QObject::connect(&d, &GlossaryDocument::Changed, [this] { seen_ << "changed"; });
        QObject::connect(&d, &GlossaryDocument::UndoChanged, [this] { seen_ << "undo"; });
        QObject::connect(&d, &GlossaryDocument::PropertiesChanged,
                         [this] { seen_ << "properties"; });
        // The name is copied into the list at once; the term pointer is not kept, as the term is
        // about to go.
        QObject::connect(&d, &GlossaryDocument::TermRemoving,
                         [this](const TTerm* t) { seen_ << "removing " + ToQString(t->Name); });
        QObject::connect(
            &d, &GlossaryDocument::TermReplaced, [this](const TTerm* gone, const TTerm* successor) {
                // A null successor is written as "none", so a deleted Gamma reads "replaced Gamma
                // by none".
                seen_ << QStringLiteral("replaced %1 by %2")
                             .arg(ToQString(gone->Name),
                                  successor ? ToQString(successor->Name) : QStringLiteral("none"));
            });
    }
    // Hands over the list and leaves an empty one, so each call gives just the signals since the
    // call before.
    QStringList Take() { return std::exchange(seen_, {}); }

private:
    QStringList seen_;
};

// Read in binary so that line ends arrive unchanged and can be compared with Bytes. A file that
// cannot be opened gives an empty string, not an error.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The glossary as it would be written now, without touching the disk. Comparing this text finds a
// difference in anything the file holds, which checking single terms would miss.
std::string Bytes(const GlossaryDocument& d) {
    return GlossaryFileBytes(*d.TermList);
}

// Throws instead of returning null, so callers can use the result without a check. The term still
// belongs to the document's list: the pointer is good only until that term is deleted or replaced.
TTerm* Find(const GlossaryDocument& d, std::string_view utf8) {
    TTerm* term = d.TermList->FindAnywhere(S(utf8));
    if (!term)
        throw std::logic_error("no such term in the test glossary");
    return term;
}

// A loose term in no list yet; FileTerm takes it over. The names in related are only text here,
// and the links back to this term are made when it is filed.
std::unique_ptr<TTerm> Term(std::string_view name, std::string_view related,
                            std::string_view explanation = {}) {
    return std::make_unique<TTerm>(S(name), std::string(), std::string(), S(explanation),
                                   RelatedText(related));
}

// A glossary file in its own folder: Alpha names Beta, 漢字 names Alpha, and
// no term names them back.
struct Folder {
    // Both members are set by their initialisers before this body runs, so the folder exists and
    // the path is known when the glossary is written.
    Folder() {
        WriteGlossary(path, {{"Alpha", "", "Beta"}, {"Beta"}, {"漢字", "かんじ", "Alpha"}});
    }
    // Must stay declared before path, whose initialiser asks it for the folder's name. Its
    // destructor removes the folder with everything a test put there.
    QTemporaryDir dir;
    std::filesystem::path path = QStringToPath(dir.filePath(QStringLiteral("terms.qmd")));
};

} // namespace

// Each slot makes its own document, and its own folder where it needs a file, so the slots can run
// alone or in any order.
class GlossaryDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void startsEmptyUntitledAndCurrent() {
        GlossaryDocument d;
        QCOMPARE(d.TermList->Count(), 0);
        QVERIFY(d.FileName.empty());
        QVERIFY(!d.Modified());
        QVERIFY(!d.Undo.CanUndo());
        // Making a document is enough to make its list the current glossary; no call is needed.
        QCOMPARE(CurrentGlossary(), d.TermList.get());
    }

    void openNamesTheFileAndSignalsOneChange() {
        Folder f;
        GlossaryDocument d;
        // Connected before Open, unlike in most tests here, because the signals of opening are
        // what is checked.
        Signals s(d);
        d.Open(f.path);
        QCOMPARE(s.Take(), QStringList({"about", "undo", "changed"}));
        QCOMPARE(d.FileName, f.path);
        QCOMPARE(d.TermList->Count(), 3);
        QVERIFY(!d.Modified());
        // Reading and writing back gives the same bytes. The tests below rest on this when they
        // compare an undone document with the file.
        QCOMPARE(Bytes(d), FileBytes(f.path));
    }

    // Add, edit and delete, with mutual links; each undo gives back the bytes
    // from before its command and each redo those after it; Modified follows
    // the clean point, which a save moves.
    void commandsUndoAndRedoToTheExactBytes() {
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        Signals s(d);
        // states[i] holds the bytes after i commands, states[0] being the file as opened. Three
        // commands make four entries.
        std::vector<std::string> states{Bytes(d)};

        // Null as the second argument files a new term. Gamma names Alpha, and true asks for the
        // link back, so Alpha comes to name Gamma.
        TTerm* gamma = d.FileTerm(Term("Gamma", "Alpha"), nullptr, true);
        QVERIFY(gamma);
        QVERIFY(d.Modified());
        QVERIFY(Find(d, "Alpha")->HasRelated(S("Gamma")));
        QCOMPARE(s.Take(), QStringList({"about", "undo", "changed"}));
        states.push_back(Bytes(d));

        TTerm* beta = Find(d, "Beta");
        TTerm* edited = d.FileTerm(Term("Beta", "", "the second"), beta, true);
        // An edit files a new object in place of the old one. From here beta may only be compared,
        // not followed.
        QVERIFY(edited && edited != beta);
        QCOMPARE(ToQString(edited->Explanation), QStringLiteral("the second"));
        // The signal names no successor although a new Beta was filed; the new term is known from
        // what FileTerm returns.
        QCOMPARE(s.Take(), QStringList({"about", "removing Beta", "replaced Beta by none", "undo",
                                        "changed"}));
        states.push_back(Bytes(d));

        // The pointer from the first command is still good, since editing Beta left Gamma's object
        // alone. Deleting with true also takes Gamma out of Alpha's related terms.
        d.DeleteTerm(gamma, true);
        QVERIFY(!Find(d, "Alpha")->HasRelated(S("Gamma")));
        QCOMPARE(d.TermList->FindAnywhere(S("Gamma")), nullptr);
        QCOMPARE(s.Take(), QStringList({"about", "removing Gamma", "replaced Gamma by none", "undo",
                                        "changed"}));
        states.push_back(Bytes(d));
        QCOMPARE(d.Undo.Size(), size_t{3});

        // Goes from i = 3 down to 1, each undo leading from states[i] to states[i - 1]. Stopping
        // above 0 keeps the index of the earlier state from wrapping round.
        for (size_t i = states.size() - 1; i > 0; --i) {
            d.UndoChange();
            QCOMPARE(Bytes(d), states[i - 1]);
            // What comes in between depends on the terms the undo removes, so only the ends are
            // checked: "about" first, "undo" and "changed" last.
            const QStringList seen = s.Take();
            QCOMPARE(seen.front(), QStringLiteral("about"));
            QCOMPARE(seen.mid(seen.size() - 2), QStringList({"undo", "changed"}));
        }
        QVERIFY(!d.Modified()); // back at the file's state
        QVERIFY(!d.Undo.CanUndo());
        QCOMPARE(d.UndoChange(), std::nullopt);
        QCOMPARE(s.Take(), QStringList()); // nothing to undo: no change at all

        for (size_t i = 1; i < states.size(); ++i) {
            d.RedoChange();
            QCOMPARE(Bytes(d), states[i]);
        }
        QVERIFY(d.Modified());

        // Saving after the third command moves the clean point there, so one undo now makes the
        // document modified instead of bringing it nearer to clean.
        d.Save();
        QVERIFY(!d.Modified());
        QCOMPARE(FileBytes(f.path), states.back());
        d.UndoChange();
        QVERIFY(d.Modified());
        d.RedoChange();
        QVERIFY(!d.Modified()); // the saved state again
    }

    void aTermOfNoCategoryChangesNothing() {
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        Signals s(d);
        QCOMPARE(d.FileTerm(Term("", ""), nullptr, true), nullptr);
        // The change scope opens before the term is turned down, hence "about" and "changed". No
        // command is recorded, so "undo" stays out.
        QCOMPARE(s.Take(), QStringList({"about", "changed"}));
        QVERIFY(!d.Modified());
        QVERIFY(!d.Undo.CanUndo());
        QCOMPARE(Bytes(d), FileBytes(f.path));
    }

    void relateAllRunsItsWorkWhereTheRunnerSays_data() {
        QTest::addColumn<bool>("runner");
        QTest::newRow("here") << false;
        QTest::newRow("by the runner") << true;
    }
    void relateAllRunsItsWorkWhereTheRunnerSays() {
        QFETCH(bool, runner);
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        Signals s(d);
        int runs = 0;
        if (runner)
            d.RelateAll([&runs](const GlossaryDocument::Work& work) {
                // The runner must call the work itself, and does so before it returns, so the
                // links are there when RelateAll comes back. The function it passes in takes two
                // numbers and ignores them.
                ++runs;
                work([](uint64_t, uint64_t) {});
            });
        else
            d.RelateAll();
        QCOMPARE(runs, runner ? 1 : 0);
        // Alpha named Beta and 漢字 named Alpha; both links now run the other way too, and the
        // single undo below takes both back.
        QVERIFY(Find(d, "Beta")->HasRelated(S("Alpha")));
        QVERIFY(Find(d, "Alpha")->HasRelated(S("漢字")));
        QVERIFY(d.Modified());
        QCOMPARE(s.Take(), QStringList({"about", "undo", "changed"}));
        d.UndoChange();
        QCOMPARE(Bytes(d), FileBytes(f.path));
        QVERIFY(!d.Modified());
    }

    // The change scope ends even when the command throws.
    void anOpenThatFailsLeavesTheDocumentAsItWas() {
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        // Gives the document an unsaved change and an undo step, so that a failed Open which
        // cleared either would be noticed.
        d.DeleteTerm(Find(d, "Beta"), false);
        const std::string before = Bytes(d);
        const std::filesystem::path bad = f.path.parent_path() / "bad.qmd";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before Open reads it.
        std::ofstream(bad, std::ios::binary) << "not a glossary";
        Signals s(d);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, d.Open(bad));
        // No "undo" here: the history was not touched.
        QCOMPARE(s.Take(), QStringList({"about", "changed"}));
        QCOMPARE(d.FileName, f.path);
        QCOMPARE(Bytes(d), before);
        QVERIFY(d.Modified());
        QVERIFY(d.Undo.CanUndo());
    }

    void saveAsNamesTheFileOnlyOnceWritten() {
        QTemporaryDir dir;
        GlossaryDocument d;
        QVERIFY(d.FileTerm(Term("Alpha", ""), nullptr, true));
        // The folder "none" is never made, so the file cannot be written.
        const std::filesystem::path nowhere = QStringToPath(dir.filePath("none/terms.qmd"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, d.SaveAs(nowhere));
        QVERIFY(d.FileName.empty());
        QVERIFY(d.Modified());

        const std::filesystem::path there = QStringToPath(dir.filePath("terms.qmd"));
        d.SaveAs(there);
        QCOMPARE(d.FileName, there);
        QVERIFY(!d.Modified());
        QCOMPARE(FileBytes(there), Bytes(d));
    }

    // A repaired finding has nothing left to do: the second try changes nothing.
    void aLinkRepairIsOneChange() {
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        LinkReportOptions options;
        // Only one-way links are reported: Alpha to Beta and 漢字 to Alpha. The loop below picks the
        // first by its term.
        options.kinds = LinkKindBit(LinkFindingKind::OneWay);
        const LinkReport report = MakeLinkReport(*d.TermList, options);
        // Points into report.findings, so report has to outlive both repairs.
        const LinkFinding* alpha = nullptr;
        for (const LinkFinding& finding : report.findings)
            if (finding.term == Find(d, "Alpha"))
                alpha = &finding;
        QVERIFY(alpha);
        Signals s(d);
        QVERIFY(d.RepairLink(*alpha, FindingRelatedName(*alpha)));
        QVERIFY(Find(d, "Beta")->HasRelated(S("Alpha")));
        QCOMPARE(s.Take(), QStringList({"about", "undo", "changed"}));
        QCOMPARE(d.Undo.NextUndo()->Label, S("「Alpha」と「Beta」の相互関連付け"));

        // The same finding is used again though the link is now mutual: the scope still signals,
        // but the result is false and the history stays at one step.
        QVERIFY(!d.RepairLink(*alpha, FindingRelatedName(*alpha)));
        QCOMPARE(s.Take(), QStringList({"about", "changed"}));
        QCOMPARE(d.Undo.Size(), size_t{1});
        d.UndoChange();
        QCOMPARE(Bytes(d), FileBytes(f.path));
    }

    // Properties are no terms: no change scope, and a signal of their own.
    void propertiesAndTheHtmlFileAreUndoable() {
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        Signals s(d);
        // A function that changes nothing leaves no undo step and sends no signal.
        QVERIFY(!d.ChangeProperties([](TTermList&) {}));
        QCOMPARE(s.Take(), QStringList());
        QVERIFY(!d.Modified());

        QVERIFY(d.ChangeProperties([](TTermList& g) {
            g.Title = S("用語集");
            g.Modified = true;
        }));
        QCOMPARE(s.Take(), QStringList({"undo", "properties"}));
        QCOMPARE(d.TermList->Title, S("用語集"));
        QVERIFY(d.Modified());

        // Recorded as a step of its own, but without "properties". Two undos are therefore needed
        // below, one for this and one for the title.
        d.SetHtmlFile(S("/site/index.html"));
        QCOMPARE(s.Take(), QStringList({"undo"}));
        QCOMPARE(d.TermList->HtmlFile, S("/site/index.html"));
        d.UndoChange();
        d.UndoChange();
        QCOMPARE(Bytes(d), FileBytes(f.path));
        QVERIFY(!d.Modified());
    }

    void nestedChangesSignalOnce() {
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        Signals s(d);
        {
            // Held open around two commands that would each signal a change by themselves. They
            // add no second "about", and "changed" waits until this scope ends.
            GlossaryDocument::Change outer(d);
            d.DeleteTerm(Find(d, "Beta"), false);
            d.UndoChange();
            // Take also empties the list, so the check after the block sees only what the end of
            // the outer scope sends.
            QCOMPARE(s.Take().count(QStringLiteral("about")), 1);
        }
        QCOMPARE(s.Take(), QStringList({"changed"}));
    }

    void newForgetsTheFileAndTheChanges() {
        Folder f;
        GlossaryDocument d;
        d.Open(f.path);
        // Leaves a modified document with an undo step, so New has something to forget.
        d.DeleteTerm(Find(d, "Beta"), true);
        Signals s(d);
        d.New();
        QCOMPARE(s.Take(), QStringList({"about", "undo", "changed"}));
        QCOMPARE(d.TermList->Count(), 0);
        QVERIFY(d.FileName.empty());
        QVERIFY(!d.Modified());
        QVERIFY(!d.Undo.CanUndo());
        // The current glossary must be the document's list after New as well, not one left from
        // before.
        QCOMPARE(CurrentGlossary(), d.TermList.get());
    }
};

QTEST_GUILESS_MAIN(GlossaryDocumentTest)
#include "glossarydocument_test.moc"
