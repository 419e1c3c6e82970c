// Undo and Redo in the window, over the real commands and their dialogs: a
// random run of commands, undos, redos and saves, each undo giving back the
// file bytes from before its command; what the window shows afterwards; the
// display history; the hints; New and Open clearing the changes.
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/filedialog.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/termtest.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>
#include <random>
#include <set>

using namespace qm;
using namespace qm::test;

namespace {

// Gathers the addresses of the terms in all bins, for asking whether a pointer still belongs to
// the glossary. The set describes this moment only: take it again after any command.
std::set<const TTerm*> Held(const TTermList& glossary) {
    std::set<const TTerm*> held;
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
            held.insert(t);
    return held;
}

// The main window, shown, on a glossary with terms of equal keys (漢字 and
// 幹事 read かんじ; Alpha and alpha) and mutual links; Beta names Delta,
// which no term bears. No greeting.
class Window : public WindowFixture {
public:
    Window() {
        path = xdg.File("terms.qmd");
        WriteGlossary(path, {{"Alpha", "", "Beta\n漢字"},
                             {"alpha", "", "Alpha"},
                             {"Beta", "", "Alpha\nDelta"},
                             {"漢字", "かんじ", "Alpha"},
                             {"幹事", "かんじ", "", "世話役"},
                             {"桜", "さくら"}});
        form = StartShown(path);
    }
    MainWidgets W() const { return MainWidgets(*form); }
    QString Shown() const { return W().TermEdit->text(); }
    bool TitleMarked() const { return form->windowTitle().endsWith(QStringLiteral(" (更新)")); }
    void Select(const TTerm* term) const {
        form->SelectCategory(term->IndexCategory());
        ClickRow(W().TermNameList, form->TermList->Bin(term->IndexCategory()).IndexOf(term));
    }
    // A shortcut, once the window is active again after a dialog.
    void Key(Qt::Key key) const {
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            throw std::runtime_error("the window is not active");
        QTest::keyClick(form.get(), key, Qt::ControlModifier);
    }
    // Every term the display history holds is in the glossary.
    bool HistoryHeld() const {
        const std::set<const TTerm*> held = Held(*form->TermList);
        for (const TTerm* t : form->HistoryList->Items)
            if (t && !held.contains(t))
                return false;
        return true;
    }

    std::filesystem::path path;
    std::unique_ptr<TQMMainForm> form;
};

// Types a term into the editor, its related rows set directly, and presses OK.
void TypeTerm(EditorScript& editor, const QString& name, const QString& reading,
              const QStringList& related, const QString& explanation) {
    // Only queues the answer: call this before triggering the command that opens the editor. The
    // lambda runs later, inside that command, and so keeps copies of the arguments.
    editor.Then([=](TQMAddTermDlg& d) {
        Type(d, name, reading, QString(), explanation);
        TStringList rows;
        for (const QString& r : related)
            rows.push_back(FromQString(r));
        EditorWidgets(d).RelatedListBox->SetItems(std::move(rows));
        QTest::mouseClick(EditorWidgets(d).OKBtn, Qt::LeftButton);
    });
}

} // namespace

class UndoWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aRandomRunOfCommandsUndoesToTheExactBytes_data() {
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed : {1u, 2u, 3u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void aRandomRunOfCommandsUndoesToTheExactBytes() {
        QFETCH(unsigned, seed);
        std::mt19937 rng(seed);
        const auto below = [&](size_t n) {
            return std::uniform_int_distribution<size_t>(0, n - 1)(rng);
        };
        const QStringList names{"Alpha", "alpha", "Beta", "漢字", "幹事", "桜", "Gamma"};
        const QStringList readings{"", "", "", "かんじ", "かんじ", "さくら", ""};
        Window w;
        ScriptedMessageBoxes boxes;
        std::vector<std::string> states{GlossaryFileBytes(*w.form->TermList)};
        size_t applied = 0;
        long clean = 0;
        for (int step = 0; step < 40; ++step) {
            const size_t what = below(100);
            TTermList& g = *w.form->TermList;
            const std::set<const TTerm*> held = Held(g);
            const std::vector<const TTerm*> terms(held.begin(), held.end());
            bool changed = true;
            if (what < 15 && w.form->Undo.CanUndo()) {
                w.Key(Qt::Key_Z);
                --applied;
                changed = false;
            } else if (what < 25 && w.form->Undo.CanRedo()) {
                w.Key(Qt::Key_Y);
                ++applied;
                changed = false;
            } else if (what < 30) {
                w.W().SaveMenu->trigger();
                clean = static_cast<long>(applied);
                changed = false;
            } else if (what < 50 || terms.empty()) {
                EditorScript editor;
                const size_t n = below(static_cast<size_t>(names.size()));
                TypeTerm(editor, names[n], readings[n], {names[below(names.size())], "Ghost"},
                         QString::number(step));
                w.W().AddTermMenu->trigger();
            } else if (what < 65) {
                w.Select(terms[below(terms.size())]);
                EditorScript editor;
                const size_t n = below(static_cast<size_t>(names.size()));
                TypeTerm(editor, names[n], readings[n], {names[below(names.size())]},
                         QStringLiteral("edited %1").arg(step));
                w.W().EditTermMenu->trigger();
            } else if (what < 80) {
                w.Select(terms[below(terms.size())]);
                w.W().DeleteTermMenu->trigger();
            } else if (what < 88) {
                boxes.Then(IDOK);
                boxes.Then(IDOK);
                w.W().RefleshRelatedMenu->trigger();
            } else {
                WhenModalShown<TQMPropertyDlg>([step](TQMPropertyDlg* d) {
                    Child<QLineEdit>(*d, "TitleEdit")->setText(QStringLiteral("題 %1").arg(step));
                    QTest::mouseClick(Child<QPushButton>(*d, "OKBtn"), Qt::LeftButton);
                });
                w.W().PropertyMenu->trigger();
            }
            if (changed) {
                states.resize(applied + 1);
                if (clean > static_cast<long>(applied))
                    clean = -1;
                states.push_back(GlossaryFileBytes(*w.form->TermList));
                ++applied;
                QCOMPARE(w.form->Undo.Size(), applied);
            }
            QVERIFY2(GlossaryFileBytes(*w.form->TermList) == states[applied],
                     qPrintable(QStringLiteral("step %1 (%2), %3 changes, %4 in force")
                                    .arg(step)
                                    .arg(what)
                                    .arg(w.form->Undo.Size())
                                    .arg(applied)));
            QCOMPARE(w.form->TermList->Modified, clean != static_cast<long>(applied));
            QCOMPARE(w.TitleMarked(), w.form->TermList->Modified);
            QVERIFY(w.HistoryHeld());
            // The history steps over what it holds without falling on a term that is gone.
            while (w.form->HistoryList->CanBack())
                w.W().BackMenu->trigger();
            QVERIFY(w.HistoryHeld());
        }
        QCOMPARE(boxes.Unexpected(), size_t(0));
    }

    // Undoing a delete shows the term again, selected in its category; redoing
    // it selects the term that followed, as the delete did.
    void theWindowShowsTheTermTheChangeTouched() {
        Window w;
        // This pointer serves only until the delete. Later checks look 漢字 up again, as the term
        // that undo brings back need not be at the same address.
        const TTerm* kanji = w.form->TermList->FindAnywhere(S("漢字"));
        w.Select(kanji);
        w.W().DeleteTermMenu->trigger();
        QCOMPARE(w.Shown(), QStringLiteral("幹事"));
        // Leaves the category on purpose, so that undo has to bring the window back to it by
        // itself.
        w.form->SelectCategory(0);
        w.Key(Qt::Key_Z);
        QCOMPARE(w.Shown(), QStringLiteral("漢字"));
        QCOMPARE(w.form->CurrentCategory,
                 w.form->TermList->FindAnywhere(S("漢字"))->IndexCategory());
        QCOMPARE(w.W().TermNameList->ItemIndex(), 0);
        QVERIFY(w.form->HistoryList->Items[0] == w.form->TermList->FindAnywhere(S("漢字")));
        // Alpha names 漢字 again: the mutual link came back with it.
        QVERIFY(w.form->TermList->FindAnywhere(S("Alpha"))->HasRelated(S("漢字")));
        w.Key(Qt::Key_Y);
        QCOMPARE(w.Shown(), QStringLiteral("幹事"));
        QVERIFY(!w.form->TermList->FindAnywhere(S("漢字")));
    }

    // A term an undo removes leaves the display history; Back skips it.
    void theHistoryNeverPointsAtATermAnUndoRemoved() {
        Window w;
        EditorScript editor;
        TypeTerm(editor, QStringLiteral("Gamma"), QString(), {}, QString());
        w.W().AddTermMenu->trigger();
        const TTerm* gamma = w.form->TermList->FindAnywhere("Gamma");
        QVERIFY(gamma);
        w.Select(w.form->TermList->FindAnywhere("Beta"));
        // Makes sure Gamma really was in the history; otherwise the checks after the undo would
        // pass without proving anything.
        QVERIFY(std::count(w.form->HistoryList->Items.begin(), w.form->HistoryList->Items.end(),
                           gamma) == 1);
        w.Key(Qt::Key_Z);
        QVERIFY(!w.form->TermList->FindAnywhere("Gamma"));
        QVERIFY(w.HistoryHeld());
        while (w.form->HistoryList->CanBack()) {
            w.W().BackMenu->trigger();
            QVERIFY(w.Shown() != QStringLiteral("Gamma"));
        }
    }

    // The hints name the change; the menu items follow what can be done.
    void theHintsNameTheChange() {
        Window w;
        QVERIFY(!w.W().UndoMenu->isEnabled() && !w.W().RedoMenu->isEnabled());
        w.Select(w.form->TermList->FindAnywhere("Beta"));
        w.W().DeleteTermMenu->trigger();
        QVERIFY(w.W().UndoMenu->isEnabled() && !w.W().RedoMenu->isEnabled());
        QCOMPARE(w.W().UndoMenu->statusTip(), QStringLiteral("用語「Beta」の削除を元に戻します。"));
        w.W().UndoMenu->trigger();
        QCOMPARE(w.W().RedoMenu->statusTip(), QStringLiteral("用語「Beta」の削除をやり直します。"));
        // The only change is now undone, so the undo hint returns to its general wording.
        QCOMPARE(w.W().UndoMenu->statusTip(), QStringLiteral("直前の変更を元に戻します。"));
        // Sends the form the event that hovering over the item would cause, to see the hint reach
        // the status panel.
        QStatusTipEvent tip(w.W().RedoMenu->statusTip());
        QCoreApplication::sendEvent(w.form.get(), &tip);
        QCOMPARE(w.W().StatusPanel1->text(), QStringLiteral("用語「Beta」の削除をやり直します。"));
        QVERIFY(!w.TitleMarked()); // back to the file's state
    }

    // The properties and the HTML destination are changes like any other.
    void propertiesAndTheHtmlDestinationUndo() {
        Window w;
        const std::string before = GlossaryFileBytes(*w.form->TermList);
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK); // a destination is needed
        boxes.Then(IDNO); // do not create its folder
        ScriptedFileDialogs choosers;
        choosers.Choose(w.xdg.Root() + QStringLiteral("/none/site.html"));
        w.W().SaveHtmlMenu->trigger();
        QCOMPARE(w.W().UndoMenu->statusTip(), QStringLiteral("HTML保存先の指定を元に戻します。"));
        QVERIFY(!w.form->TermList->HtmlFile.empty());
        w.Key(Qt::Key_Z);
        QVERIFY(w.form->TermList->HtmlFile.empty());
        QCOMPARE(GlossaryFileBytes(*w.form->TermList), before);
        QVERIFY(!w.form->TermList->Modified);
    }

    void newAndOpenClearTheChanges_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("New") << false;
        QTest::newRow("Open") << true;
    }
    void newAndOpenClearTheChanges() {
        QFETCH(bool, open);
        Window w;
        w.Select(w.form->TermList->FindAnywhere("Beta"));
        w.W().DeleteTermMenu->trigger();
        ScriptedMessageBoxes boxes;
        // The delete left the glossary modified, so both commands ask about saving first.
        boxes.Then(IDNO); // do not save
        ScriptedFileDialogs choosers;
        if (open) {
            choosers.Choose(PathToQString(w.path));
            w.W().OpenMenu->trigger();
        } else {
            w.W().NewMenu->trigger();
        }
        QVERIFY(!w.form->Undo.CanUndo() && !w.form->Undo.CanRedo());
        QVERIFY(!w.W().UndoMenu->isEnabled());
        w.Key(Qt::Key_Z); // nothing happens
        // Open reads the same file again, which never received the delete, so all six terms are
        // back; New leaves none. Ctrl+Z must alter neither count.
        QCOMPARE(w.form->TermList->Count(), open ? 6 : 0);
    }

    // The offer to add a related name no term bears is undone like an add.
    void theRelatedNameOfferIsUndone() {
        Window w;
        const std::string before = GlossaryFileBytes(*w.form->TermList);
        w.Select(w.form->TermList->FindAnywhere("Beta"));
        EditorScript editor;
        editor.Then([](TQMAddTermDlg& d) {
            EditorWidgets(d).ReadingEdit->setText(QString());
            QTest::mouseClick(EditorWidgets(d).OKBtn, Qt::LeftButton);
        });
        ClickRow(w.W().RelatedListBox, 1); // Delta
        QCOMPARE(editor.Openings.size(), size_t(1));
        QCOMPARE(editor.Openings[0].Fields.Related, QStringList{"Beta"});
        QVERIFY(w.form->TermList->FindAnywhere("Delta"));
        QCOMPARE(w.W().UndoMenu->statusTip(),
                 QStringLiteral("用語「Delta」の追加を元に戻します。"));
        w.Key(Qt::Key_Z);
        QVERIFY(!w.form->TermList->FindAnywhere("Delta"));
        QCOMPARE(GlossaryFileBytes(*w.form->TermList), before);
        QVERIFY(!w.TitleMarked());
    }
};

// Supplies main with a QApplication. The moc include after it is needed because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(UndoWindowTest)
#include "undo_test.moc"
