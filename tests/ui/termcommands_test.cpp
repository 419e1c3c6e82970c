/*
 * Drives a real main window through adding, editing, deleting and relating terms, and checks the
 * glossary, the lists, the history, the title mark and the count after each command. A test builds
 * a Window on a small glossary, queues answers for the dialogs and message boxes to come, then
 * clicks a button or triggers a menu. The queueing has to come first, because a command runs its
 * modal dialog to the end before it returns. Results are read both from the model, through
 * form->TermList, and from the widgets, so a command that updates one and forgets the other fails.
 */
#include "model/term.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/termtest.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmaddterm.h"
#include "ui/qmmain.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

// Category numbers, used alike for CurrentCategory, IndexButtons and TermList->Bin. Letters count
// from A = 1, so D is 4 and Z is 26; the kana rows tested here come after them, か at 28 and さ at
// 29.
constexpr int kA = 1, kD = 4, kZ = 26, kKa = 28, kSa = 29;

// The whole text is compared, so the CR LF between its two sentences counts too.
const QString kNoCategory = QStringLiteral(
    "用語追加エラー！\r\n「読み」の先頭文字が全角の平仮名またはカタカナでない可能性があります。");

// The tooltip expected on an index button: Hint("か", 4) gives "か"の登録用語数： 4. The caption is taken
// as UTF-8.
QString Hint(const char* caption, int count) {
    return QStringLiteral("\"%1\"の登録用語数： %2").arg(QString::fromUtf8(caption)).arg(count);
}

// The main window, shown, on a small glossary: Alpha and Beta name each
// other, Cat names Alpha and Delta (which no term bears), three terms in か
// and one in さ. No greeting: a settings file exists.
class Window : public WindowFixture {
public:
    // A row is name, reading, related names, the last separated by line breaks. The seven rows are
    // the base of the totals below: 8 after an add, 6 after a delete. A, B and C hold one term
    // each, and Z holds none, which gives the tests a category with nothing to select.
    explicit Window(bool autoDualLink = true, bool relatedClickAdd = true)
        : Window({{"Alpha", "", "Beta"},
                  {"Beta", "", "Alpha"},
                  {"Cat", "", "Alpha\nDelta"},
                  {"かき", "かき"},
                  {"かく", "かく"},
                  {"かけ", "かけ"},
                  {"さく", "さく"}},
                 autoDualLink, relatedClickAdd) {}
    Window(std::initializer_list<TermRow> terms, bool autoDualLink = true,
           bool relatedClickAdd = true) {
        // The options are set between Start and Show, so the window already has them when it is
        // shown. Show takes the form over and hands it back, so form is empty during that call.
        const auto path = xdg.File("terms.qmd");
        WriteGlossary(path, terms);
        form = Start(path);
        form->EnvOpt->AutoDualLink = autoDualLink;
        form->EnvOpt->RelatedClickAdd = relatedClickAdd;
        form = Show(std::move(form));
    }

    // Gives null when no term bears the name, which the tests use to show that a term is gone. An
    // edit can put a new TTerm in the place of the old one, so look a term up again after a
    // command.
    TTerm* Find(const char* name) const { return form->TermList->FindAnywhere(S(name)); }
    // Reads the names from the model, not from the list box, so it works for terms that are not
    // selected. The name must exist: the result of Find is used unchecked.
    QStringList RelatedOf(const char* name) const {
        QStringList names;
        for (const std::string& line : ReadLines(Find(name)->Related))
            names << ToQString(line);
        return names;
    }
    QString Shown() const { return MainWidgets(*form).TermEdit->text(); }
    QStringList Listed() const { return Rows(MainWidgets(*form).TermNameList); }
    int Selected() const { return MainWidgets(*form).TermNameList->ItemIndex(); }
    // The mark for unsaved changes is the end of the window title; the tests check it beside
    // TermList->Modified, since the two could drift apart.
    bool TitleMarked() const { return form->windowTitle().endsWith(QStringLiteral(" (更新)")); }
    QString Count() const { return MainWidgets(*form).StatusPanel0->text(); }
    // Marks the count panel, to see whether a command wrote it again.
    void MarkCount() const { MainWidgets(*form).StatusPanel0->setText(QStringLiteral("mark")); }
    void ClickName(int row) const { ClickRow(MainWidgets(*form).TermNameList, row); }

    // A member of the derived class, so the window is destroyed before the parts of WindowFixture
    // it was started on.
    std::unique_ptr<TQMMainForm> form;
};

// Calls see for every event of the application while it lives.
class EventSpy : public QObject {
public:
    // Installed on the application, so it sees an event before the object it is meant for does. An
    // application object must exist by then.
    explicit EventSpy(std::function<void(QObject*, QEvent*)> see) : see_(std::move(see)) {
        qApp->installEventFilter(this);
    }
    // Removed here, while see_ still exists; the QObject base would let go of the filter only
    // after see_ was destroyed.
    ~EventSpy() override { qApp->removeEventFilter(this); }
    EventSpy(const EventSpy&) = delete;
    EventSpy& operator=(const EventSpy&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        see_(watched, event);
        // False lets the event go on to its receiver, so the spy watches without changing what
        // happens.
        return false;
    }

private:
    // The callbacks used here capture locals by reference, so a spy has to be declared after
    // everything its callback touches.
    std::function<void(QObject*, QEvent*)> see_;
};

// The related rows of the editor become names, chosen in the chooser.
void ChooseRelated(TQMAddTermDlg& d, ChooserScript& chooser, const QStringList& names) {
    // Queued before the click below, which opens the chooser and comes back only when it has
    // closed.
    chooser.Then([names](TDualListDlg& c) {
        const ChooserWidgets cw(c);
        // Takes out the names already related first, so names replaces the old list instead of
        // adding to it. For Alpha, choosing Cat drops Beta.
        QTest::mouseClick(cw.ExAllBtn, Qt::LeftButton);
        ChooseRegistered(c, names);
    });
    QTest::mouseClick(EditorWidgets(d).AddRlatedBtn, Qt::LeftButton);
}

} // namespace

// Qt Test runs each private slot as a test of its own, once for each row of the slot with the same
// name and _data at its end. Each test builds its own Window, so no test depends on the order or
// on changes made by another.
class TermCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // --- Add ---

    void addShowsTheNewTermInItsCategory_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("tool button") << "tool";
        QTest::newRow("menu") << "menu";
    }
    void addShowsTheNewTermInItsCategory() {
        QFETCH(QString, how);
        Window w;
        // The window starts on A, so か being current further down shows that the add itself
        // switched the category.
        QCOMPARE(w.form->CurrentCategory, kA);
        EditorScript editor;
        editor.ThenOk(QStringLiteral("かな"), QStringLiteral("かな"), QStringLiteral("kana"),
                      QStringLiteral("説明"));
        if (how == "tool")
            QTest::mouseClick(MainWidgets(*w.form).AddTermToolBtn, Qt::LeftButton);
        else
            MainWidgets(*w.form).AddTermMenu->trigger();

        QCOMPARE(editor.Openings.size(), size_t(1));
        const auto& opened = editor.Openings[0];
        QCOMPARE(opened.Caption, QStringLiteral("用語追加ダイアログ"));
        QCOMPARE(opened.OkText, QStringLiteral("追加"));
        // A new term starts from an empty editor; nothing is carried over from Alpha, which is
        // selected.
        QCOMPARE(opened.Fields, EditorFields{});
        QCOMPARE(opened.Glossary, w.form->TermList.get());
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(opened.Parent, static_cast<const QObject*>(w.form.get()));

        TTerm* kana = w.Find("かな");
        QVERIFY(kana);
        QCOMPARE(kana->Spell, "kana");
        QCOMPARE(kana->Explanation, S("説明"));
        QCOMPARE(w.form->CurrentCategory, kKa);
        QVERIFY(MainWidgets(*w.form).IndexButtons[kKa]->isChecked());
        // The new term is put in its sorted place, not simply appended: な comes after き, く and け,
        // so it lands in row 3, counted from 0.
        QCOMPARE(w.Listed(), (QStringList{"かき", "かく", "かけ", "かな"}));
        QCOMPARE(w.Selected(), 3);
        QCOMPARE(w.Shown(), QStringLiteral("かな"));
        QCOMPARE(MainWidgets(*w.form).IndexButtons[kKa]->toolTip(), Hint("か", 4));
        // The newest entry is in slot 0. Alpha, selected at the start, has moved on to slot 1,
        // which is what gives the Back button somewhere to go.
        QCOMPARE(w.form->HistoryList->Items[0], kana);
        QCOMPARE(w.form->HistoryList->Items[1], w.Find("Alpha"));
        QVERIFY(MainWidgets(*w.form).BackToolBtn->isEnabled());
        QVERIFY(w.TitleMarked());
        QVERIFY(w.form->TermList->Modified);
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 8"));
    }

    // A second Alpha goes behind the first, so the new one is row 1.
    void aNameTwiceIsKeptTwice() {
        Window w;
        EditorScript editor;
        editor.ThenOk(QStringLiteral("Alpha"), QString());
        QTest::mouseClick(MainWidgets(*w.form).AddTermToolBtn, Qt::LeftButton);
        QCOMPARE(w.Listed(), (QStringList{"Alpha", "Alpha"}));
        QCOMPARE(w.Selected(), 1);
        // Both terms have the same name, so only the pointer tells which one was selected and
        // recorded.
        QCOMPARE(w.form->HistoryList->Items[0], w.form->TermList->Bin(kA).At(1));
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 8"));
    }

    void cancelledAddChangesNothing() {
        Window w;
        // The mark must still be there at the end: a cancelled add does not write the count,
        // unlike an edit confirmed without a change.
        w.MarkCount();
        EditorScript editor;
        editor.ThenCancel();
        QTest::mouseClick(MainWidgets(*w.form).AddTermToolBtn, Qt::LeftButton);
        QCOMPARE(editor.Openings.size(), size_t(1));
        QCOMPARE(w.form->TermList->Count(), 7);
        QVERIFY(!w.form->TermList->Modified);
        QVERIFY(!w.TitleMarked());
        QCOMPARE(w.Count(), QStringLiteral("mark"));
        // Slot 0 holds Alpha from the start, so an empty slot 1 means nothing was added to the
        // history.
        QCOMPARE(w.form->HistoryList->Items[1], nullptr);
    }

    // A term of no category is refused in the editor, which stays open with
    // what was typed; cancelled then, nothing has changed.
    void aTermOfNoCategoryIsRefusedInTheEditor_data() {
        // Both ways to have no category are covered: a reading that begins with a kanji, and an
        // empty reading with a name that begins with a blank.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reading");
        QTest::newRow("add, reading begins with a kanji") << false << "用語"
                                                          << "漢字";
        QTest::newRow("add, name begins with a blank") << false << " x"
                                                       << "";
        QTest::newRow("edit, reading begins with a kanji") << true << "用語"
                                                           << "漢字";
    }
    void aTermOfNoCategoryIsRefusedInTheEditor() {
        QFETCH(bool, edit);
        QFETCH(QString, name);
        QFETCH(QString, reading);
        Window w;
        TTerm* alpha = w.Find("Alpha");
        ScriptedMessageBoxes boxes;
        EditorScript editor;
        // Filled inside the script and checked after the command, because a failing QVERIFY in the
        // lambda would leave just the lambda and let the test run on.
        EditorFields kept;
        bool open = false;
        editor.Then([&](TQMAddTermDlg& d) {
            const EditorWidgets ew(d);
            Type(d, name, reading);
            QTest::mouseClick(ew.OKBtn, Qt::LeftButton);
            // Read between the two clicks: still visible after OK means refused, and after Cancel
            // it would say nothing.
            open = d.isVisible();
            kept = FieldsOf(d);
            QTest::mouseClick(ew.CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(edit ? MainWidgets(*w.form).EditTermToolBtn
                               : MainWidgets(*w.form).AddTermToolBtn,
                          Qt::LeftButton);
        QVERIFY(open);
        // Typing replaces the name and the reading only, so in an edit the editor still holds
        // Alpha's related name Beta, while an add has none.
        const QStringList related = edit ? QStringList{"Beta"} : QStringList{};
        QCOMPARE(kept, (EditorFields{name, reading, {}, {}, related}));
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, kNoCategory);
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(w.form->TermList->Count(), 7);
        // The same pointer as before, so the term was not even replaced by an equal one.
        QCOMPARE(w.Find("Alpha"), alpha);
        QCOMPARE(w.RelatedOf("Alpha"), QStringList{"Beta"});
        QVERIFY(!w.TitleMarked());
        QCOMPARE(w.form->HistoryList->Items[1], nullptr);
    }

    // Should a term of no category get past the editor, the window refuses it.
    void theWindowStillRefusesATermOfNoCategory_data() {
        QTest::addColumn<bool>("edit");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }
    void theWindowStillRefusesATermOfNoCategory() {
        QFETCH(bool, edit);
        Window w;
        TTerm* alpha = w.Find("Alpha");
        ScriptedMessageBoxes boxes;
        EditorScript editor;
        editor.Then([](TQMAddTermDlg& d) {
            const EditorWidgets ew(d);
            Type(d, QStringLiteral("用語"), QStringLiteral("漢字"));
            // The qualified call is not dispatched virtually, so no override of done runs, yet the
            // window gets Accepted together with the unfit texts.
            d.QDialog::done(QDialog::Accepted); // past the checks
        });
        w.MarkCount();
        if (edit)
            MainWidgets(*w.form).EditTermMenu->trigger();
        else
            MainWidgets(*w.form).AddTermMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, kNoCategory);
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
        QCOMPARE(w.form->TermList->Count(), 7);
        QCOMPARE(w.Find("Alpha"), alpha);
        QCOMPARE(w.RelatedOf("Alpha"), QStringList{"Beta"});
        QVERIFY(!w.TitleMarked());
        // The count replaces the mark although nothing was added: once the editor is accepted, the
        // window writes it even if it then refuses the term.
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 7"));
    }

    // --- Edit ---

    void editWithoutChangeChangesNothing() {
        Window w;
        TTerm* alpha = w.Find("Alpha");
        // The mark is overwritten by the end, so the count is written after an accepted edit even
        // when the term is unchanged.
        w.MarkCount();
        EditorScript editor;
        editor.Then(
            [](TQMAddTermDlg& d) { QTest::mouseClick(EditorWidgets(d).OKBtn, Qt::LeftButton); });
        // Sent to the viewport, because that is the widget in an item view that receives mouse
        // events. Row 0 is Alpha, the only term in A.
        QTest::mouseDClick(MainWidgets(*w.form).TermNameList->viewport(), Qt::LeftButton, {},
                           RowCentre(MainWidgets(*w.form).TermNameList, 0));
        QCOMPARE(editor.Openings.size(), size_t(1));
        const auto& opened = editor.Openings[0];
        QCOMPARE(opened.Caption, QStringLiteral("用語編集ダイアログ"));
        QCOMPARE(opened.OkText, QStringLiteral("更新"));
        QCOMPARE(opened.Fields, (EditorFields{"Alpha", "", "", "", {"Beta"}}));
        QCOMPARE(opened.Glossary, w.form->TermList.get());
        // The pointer is unchanged: confirming equal fields keeps the term itself, so the history
        // entry stays good and no second one is made.
        QCOMPARE(w.Find("Alpha"), alpha);
        QVERIFY(!w.form->TermList->Modified);
        QVERIFY(!w.TitleMarked());
        QCOMPARE(w.form->HistoryList->Items[0], alpha);
        QCOMPARE(w.form->HistoryList->Items[1], nullptr);
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 7"));
    }

    // Texts that do not come back unchanged through the widgets: lone line
    // breaks, a related list without its last CR LF, undecodable bytes and
    // an NEC duplicate of an IBM code. (Without mutual links, which would
    // write the related list anew.)
    void aTermWhoseBytesDoNotSurviveUnicodeEditedWithoutChange() {
        Window w({{"Other"}}, false);
        // The arguments are name, reading, spell, explanation and related names. The name ends in
        // a byte that does not decode, the explanation mixes a lone LF, a lone CR and a CR LF, and
        // the related list has no line break at its end.
        auto odd = std::make_unique<TTerm>(
            std::string("Odd\x80"), S("おっど"), std::string("sp\xED\x40"),
            std::string("one\ntwo\rthree\r\n"), std::string("Other\nC\xFD\r\nD"));
        // Taken before Add, which gets the unique_ptr itself by reference and may empty it.
        TTerm* original = odd.get();
        QVERIFY(w.form->TermList->Add(odd));
        // Cleared after the setup, so that the flag tells about the edit alone.
        w.form->TermList->Modified = false;
        // The term went straight into the model, so the category is opened to list it. It is filed
        // under O by its name, though its reading begins with お; O is the 15th letter.
        MainWidgets(*w.form).IndexButtons[15]->click(); // O
        QCOMPARE(w.Listed().size(), 2);
        // Odd sorts before Other, so it is row 0; the check below guards that assumption.
        w.ClickName(0);
        QCOMPARE(w.form->SelectedTerm(), original);

        EditorScript editor;
        editor.Then(
            [](TQMAddTermDlg& d) { QTest::mouseClick(EditorWidgets(d).OKBtn, Qt::LeftButton); });
        MainWidgets(*w.form).EditTermToolBtn->click();
        // The texts read back from the widgets differ from the stored bytes, so comparing those
        // two would see a change here. The pointer, the flag and the title show that none was
        // seen.
        QCOMPARE(w.form->SelectedTerm(), original);
        QVERIFY(!w.form->TermList->Modified);
        QVERIFY(!w.TitleMarked());

        // Only the changed field changes; the others keep their bytes.
        editor.Then([](TQMAddTermDlg& d) {
            const EditorWidgets ew(d);
            ew.SpellEdit->setText(QStringLiteral("spell"));
            QTest::mouseClick(ew.OKBtn, Qt::LeftButton);
        });
        MainWidgets(*w.form).EditTermToolBtn->click();
        // Fetched anew, since a changed term may be a new object; original is not used after this.
        TTerm* edited = w.form->SelectedTerm();
        QVERIFY(edited);
        QCOMPARE(edited->Name, std::string("Odd\x80"));
        QCOMPARE(edited->Reading, S("おっど"));
        QCOMPARE(edited->Spell, "spell");
        QCOMPARE(edited->Explanation, std::string("one\ntwo\rthree\r\n"));
        QCOMPARE(edited->Related, std::string("Other\nC\xFD\r\nD"));
        QVERIFY(w.TitleMarked());
    }

    void anEditThatMovesTheTermToAnotherCategory() {
        Window w;
        MainWidgets(*w.form).IndexButtons[kKa]->click();
        // The history is now かく, かき, Alpha: opening か selected its first row, then this click
        // selected the second.
        w.ClickName(1); // かく
        TTerm* old = w.form->SelectedTerm();
        QCOMPARE(w.form->HistoryList->Items[0], old);
        EditorScript editor;
        editor.Then([](TQMAddTermDlg& d) {
            const EditorWidgets ew(d);
            // Only the reading changes, and it alone moves the term; the name かく still begins with
            // か.
            ew.ReadingEdit->setText(QStringLiteral("さか"));
            QTest::mouseClick(ew.OKBtn, Qt::LeftButton);
        });
        MainWidgets(*w.form).EditTermMenu->trigger();

        // さか sorts before さく, so the moved term comes first in its new category.
        TTerm* moved = w.form->TermList->Bin(kSa).At(0);
        QCOMPARE(ToQString(moved->Reading), QStringLiteral("さか"));
        QCOMPARE(w.form->TermList->Bin(kKa).Count(), 2);
        QCOMPARE(w.form->CurrentCategory, kSa);
        QVERIFY(MainWidgets(*w.form).IndexButtons[kSa]->isChecked());
        QCOMPARE(w.Listed(), (QStringList{"かく", "さく"}));
        QCOMPARE(w.Selected(), 0);
        QCOMPARE(MainWidgets(*w.form).ReadingEdit->text(), QStringLiteral("さか"));
        QCOMPARE(MainWidgets(*w.form).IndexButtons[kKa]->toolTip(), Hint("か", 2));
        QCOMPARE(MainWidgets(*w.form).IndexButtons[kSa]->toolTip(), Hint("さ", 2));
        QCOMPARE(w.form->HistoryList->Items[0], moved);
        // From かく, かき, Alpha the history becomes the moved term, an empty slot, かき. The old object
        // is no longer in the glossary, so its slot is emptied, not closed up.
        QCOMPARE(w.form->HistoryList->Items[1], nullptr); // the old version's slot
        QCOMPARE(w.form->HistoryList->Items[2], w.form->TermList->Bin(kKa).At(0));
        QVERIFY(w.TitleMarked());
        // Still 7: the new version takes the place of the old one and is not counted as a term
        // more.
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 7"));
    }

    void editWithNothingSelectedOpensNothing() {
        Window w;
        // Z is empty, so opening it leaves nothing selected.
        MainWidgets(*w.form).IndexButtons[kZ]->click();
        EditorScript editor;
        MainWidgets(*w.form).EditTermMenu->trigger();
        MainWidgets(*w.form).EditTermToolBtn->click();
        // Called directly, as an empty list has no row to double-click.
        w.form->TermNameListDblClick();
        QVERIFY(editor.Openings.empty());
    }

    // --- Mutual links ---

    void addingLinksBothWays_data() {
        QTest::addColumn<bool>("mutual");
        QTest::newRow("AutoDualLink on") << true;
        QTest::newRow("AutoDualLink off") << false;
    }
    void addingLinksBothWays() {
        QFETCH(bool, mutual);
        Window w(mutual);
        EditorScript editor;
        ChooserScript chooser;
        editor.Then([&](TQMAddTermDlg& d) {
            const EditorWidgets ew(d);
            // Delta is a name Cat already lists, so adding it tests both directions: the link to
            // Beta made in the editor, and the one waiting in Cat.
            Type(d, QStringLiteral("Delta"), QString());
            ChooseRelated(d, chooser, {"Beta"});
            QTest::mouseClick(ew.OKBtn, Qt::LeftButton);
        });
        MainWidgets(*w.form).AddTermMenu->trigger();
        QCOMPARE(chooser.Opened(), size_t(1));
        QVERIFY(w.Find("Delta"));
        if (mutual) {
            // The chosen name comes first and the one found in another term is appended. With the
            // option off, Delta keeps just what was chosen and Beta learns nothing of it.
            QCOMPARE(w.RelatedOf("Delta"), (QStringList{"Beta", "Cat"})); // Cat named it before
            QCOMPARE(w.RelatedOf("Beta"), (QStringList{"Alpha", "Delta"}));
            QCOMPARE(Rows(MainWidgets(*w.form).RelatedListBox), (QStringList{"Beta", "Cat"}));
        } else {
            QCOMPARE(w.RelatedOf("Delta"), QStringList{"Beta"});
            QCOMPARE(w.RelatedOf("Beta"), QStringList{"Alpha"});
        }
        // The same in both cases: Cat already named Delta and must not get it twice.
        QCOMPARE(w.RelatedOf("Cat"), (QStringList{"Alpha", "Delta"}));
    }

    // Uses the same two rows, AutoDualLink on and off, under the name Qt Test looks for.
    void aRenameCarriesTheLinks_data() { addingLinksBothWays_data(); }
    void aRenameCarriesTheLinks() {
        QFETCH(bool, mutual);
        Window w(mutual);
        EditorScript editor;
        ChooserScript chooser;
        editor.Then([&](TQMAddTermDlg& d) {
            const EditorWidgets ew(d);
            ew.TermEdit->setText(QStringLiteral("Alpha2"));
            // The edit changes the name and the links at once, so the old links have to be undone
            // under the name Alpha and the new ones made under Alpha2.
            ChooseRelated(d, chooser, {"Cat"}); // Beta out, Cat in
            QTest::mouseClick(ew.OKBtn, Qt::LeftButton);
        });
        MainWidgets(*w.form).EditTermMenu->trigger();
        QVERIFY(!w.Find("Alpha"));
        QCOMPARE(w.RelatedOf("Alpha2"), QStringList{"Cat"});
        if (mutual) {
            QCOMPARE(w.RelatedOf("Beta"), QStringList{});
            // Cat keeps Alpha, which no term bears now. The old term named Beta alone, so
            // unlinking touches only Beta; Cat just gains Alpha2 at the end.
            QCOMPARE(w.RelatedOf("Cat"), (QStringList{"Alpha", "Delta", "Alpha2"}));
        } else {
            QCOMPARE(w.RelatedOf("Beta"), QStringList{"Alpha"});
            QCOMPARE(w.RelatedOf("Cat"), (QStringList{"Alpha", "Delta"}));
        }
        QCOMPARE(w.Shown(), QStringLiteral("Alpha2"));
        QCOMPARE(MainWidgets(*w.form).IndexButtons[kA]->toolTip(), Hint("A", 1));
    }

    void deletingUnlinks_data() { addingLinksBothWays_data(); }
    void deletingUnlinks() {
        QFETCH(bool, mutual);
        Window w(mutual);
        MainWidgets(*w.form).DeleteTermMenu->trigger(); // Alpha, selected at the start
        QVERIFY(!w.Find("Alpha"));
        // Beta was named by Alpha and loses its link back. With the option off it keeps the name
        // of a term that is gone.
        QCOMPARE(w.RelatedOf("Beta"), mutual ? QStringList{} : QStringList{"Alpha"});
        QCOMPARE(w.RelatedOf("Cat"), (QStringList{"Alpha", "Delta"})); // not named by Alpha
    }

    // --- Delete ---

    void deleteSelectsTheNextThenTheLastThenNothing() {
        Window w;
        MainWidgets(*w.form).IndexButtons[kKa]->click();
        w.ClickName(1); // かく, in the middle
        TTerm* middle = w.form->SelectedTerm();
        QCOMPARE(w.form->HistoryList->Items[0], middle);
        MainWidgets(*w.form).DeleteToolBtn->click();
        QCOMPARE(w.Listed(), (QStringList{"かき", "かけ"}));
        // The row number stays and the next term moves up into it: with かく gone, row 1 is かけ.
        QCOMPARE(w.Selected(), 1);
        QCOMPARE(w.Shown(), QStringLiteral("かけ"));
        QCOMPARE(w.form->HistoryList->Items[0], w.form->TermList->Bin(kKa).At(1));
        // Searches from slot 1 on, so the newly selected term stands in the history once, at the
        // front.
        QVERIFY(std::find(w.form->HistoryList->Items.begin() + 1, w.form->HistoryList->Items.end(),
                          w.form->TermList->Bin(kKa).At(1)) == w.form->HistoryList->Items.end());
        QCOMPARE(MainWidgets(*w.form).IndexButtons[kKa]->toolTip(), Hint("か", 2));
        QVERIFY(w.TitleMarked());
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 6"));

        // No term follows the last row, so the selection goes back to the one before it, かき in row
        // 0.
        MainWidgets(*w.form).DeleteToolBtn->click(); // the last one
        QCOMPARE(w.Listed(), QStringList{"かき"});
        QCOMPARE(w.Selected(), 0);
        QCOMPARE(w.Shown(), QStringLiteral("かき"));
        QCOMPARE(w.form->HistoryList->Items[0], w.form->TermList->Bin(kKa).At(0));

        MainWidgets(*w.form).DeleteToolBtn->click(); // the only one
        QCOMPARE(w.Listed(), QStringList{});
        // -1 means no row is selected. The fields must be emptied as well, or they would go on
        // showing the deleted term.
        QCOMPARE(w.Selected(), -1);
        for (QLineEdit* edit : {MainWidgets(*w.form).TermEdit, MainWidgets(*w.form).ReadingEdit,
                                MainWidgets(*w.form).SpellEdit})
            QVERIFY(edit->text().isEmpty());
        QVERIFY(MainWidgets(*w.form).ExplanationMemo->toPlainText().isEmpty());
        QCOMPARE(MainWidgets(*w.form).RelatedListBox->Count(), 0);
        QCOMPARE(MainWidgets(*w.form).IndexButtons[kKa]->toolTip(), Hint("か", 0));
        // An emptied category stays open; the window does not jump to another one.
        QCOMPARE(w.form->CurrentCategory, kKa);
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 4"));
        // The history holds plain pointers, so a deleted term must leave every slot. Three were
        // deleted here, and each slot is either null or a term the glossary still has.
        for (TTerm* slot : w.form->HistoryList->Items)
            QVERIFY(!slot || w.form->TermList->Holds(slot));
    }

    void deleteWithNothingSelectedOnlyWritesTheCount() {
        Window w;
        MainWidgets(*w.form).IndexButtons[kZ]->click();
        // Overwritten even though there was nothing to delete; the command writes the count in
        // either case.
        w.MarkCount();
        MainWidgets(*w.form).DeleteTermMenu->trigger();
        QCOMPARE(w.form->TermList->Count(), 7);
        QVERIFY(!w.TitleMarked());
        QCOMPARE(w.Count(), QStringLiteral("総用語数： 7"));
    }

    // --- Relate all ---

    void relateAll_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("confirmed") << IDOK;
        QTest::newRow("cancelled") << IDCANCEL;
    }
    void relateAll() {
        QFETCH(int, answer);
        // With automatic links off, the one-sided link from Cat to Alpha is left for the command
        // to complete.
        Window w(false);
        QCOMPARE(Rows(MainWidgets(*w.form).RelatedListBox), QStringList{"Beta"});
        ScriptedMessageBoxes boxes;
        boxes.Then(answer);
        // For the closing message. When the question is cancelled this answer is not used, and the
        // number of calls shows it: 1 instead of 2.
        boxes.Then(IDOK);
        MainWidgets(*w.form).RefleshRelatedMenu->trigger();
        const bool done = answer == IDOK;
        QCOMPARE(boxes.Calls().size(), size_t(done ? 2 : 1));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("全用語の相互関連づけを行いますか？"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("確認"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OKCANCEL);
        if (done) {
            QCOMPARE(boxes.Calls()[1].Text, QStringLiteral("全用語の相互関連づけを完了しました。"));
            QCOMPARE(boxes.Calls()[1].Caption, QStringLiteral("確認"));
            QCOMPARE(boxes.Calls()[1].Flags, MB_OK);
        }
        // Cat names Alpha, so Alpha gains Cat behind Beta. The list box must show it as well,
        // because Alpha is the selected term.
        const QStringList alpha = done ? QStringList{"Beta", "Cat"} : QStringList{"Beta"};
        QCOMPARE(w.RelatedOf("Alpha"), alpha);
        QCOMPARE(Rows(MainWidgets(*w.form).RelatedListBox), alpha);
        QCOMPARE(w.form->TermList->Modified, done);
        QCOMPARE(w.TitleMarked(), done);
        // Cat keeps Delta, which no term bears: relating adds missing links and does not tidy up
        // loose names.
        QCOMPARE(w.RelatedOf("Cat"), (QStringList{"Alpha", "Delta"}));
    }

    // A large glossary is related on a thread of its own, under a modal busy
    // notice (nothing can change the glossary meanwhile); it stays one change.
    void aLargeGlossaryIsRelatedUnderAModalBusyNotice() {
        Window w(false);
        // With the limit at 0, seven terms are enough to take the path with the thread and the
        // notice.
        w.form->SetRelateAllInlineTerms(0); // this small one counts as large
        // The related texts as they are stored, so that the undo is checked byte for byte. The
        // terms left out have no links.
        std::vector<std::pair<std::string, std::string>> before;
        for (const char* name : {"Alpha", "Beta", "Cat"})
            before.emplace_back(name, w.Find(name)->Related);
        struct Seen {
            bool shown = false, modal = false, mainBlocked = false;
            QString text;
            // Starts at -1, so a bar that never moved fails the test for a maximum above 0 and
            // cannot pass as two equal values.
            int value = -1, maximum = -1; // the bar's last, as the work told it
        } seen;
        EventSpy spy([&](QObject* o, QEvent* e) {
            // Null for objects that are not dialogs; the spy sees the events of the whole
            // application and must pick out this one.
            auto* notice = qobject_cast<QDialog*>(o);
            if (e->type() != QEvent::Show || !notice ||
                notice->objectName() != QStringLiteral("BusyNotice"))
                return;
            seen.shown = true;
            seen.modal = notice->windowModality() == Qt::ApplicationModal;
            // Records that the main window is the parent of the notice; the blocking itself comes
            // from the modality.
            seen.mainBlocked = notice->parentWidget() == w.form.get();
            seen.text = Child<QLabel>(*notice, "BusyLabel")->text();
            auto* bar = Child<QProgressBar>(*notice, "BusyBar");
            // Connected as the notice is shown, while the bar still exists; the connection ends
            // with the bar, and seen outlives both.
            QObject::connect(bar, &QProgressBar::valueChanged, [&seen, bar](int value) {
                seen.value = value;
                seen.maximum = bar->maximum();
            });
        });
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        boxes.Then(IDOK);
        MainWidgets(*w.form).RefleshRelatedMenu->trigger();
        QVERIFY(seen.shown);
        QVERIFY(seen.modal);
        QVERIFY(seen.mainBlocked);
        QCOMPARE(seen.text, QStringLiteral("全用語の相互関連づけを行っています…"));
        QVERIFY(seen.maximum > 0); // the bar showed how far the work was, to its end
        QCOMPARE(seen.value, seen.maximum);
        // The notice is gone by the time the command returns, so a second run would not find an
        // old one.
        QVERIFY(!w.form->findChild<QDialog*>(QStringLiteral("BusyNotice")));
        QCOMPARE(boxes.Calls().size(), size_t(2));
        QCOMPARE(boxes.Calls()[1].Text, QStringLiteral("全用語の相互関連づけを完了しました。"));
        QCOMPARE(w.RelatedOf("Alpha"), (QStringList{"Beta", "Cat"}));
        // Links may change in many terms, but a single undo takes them all back and a single redo
        // makes them again.
        QCOMPARE(w.form->Undo.Size(), size_t(1));
        MainWidgets(*w.form).UndoMenu->trigger();
        for (const auto& [name, related] : before)
            QCOMPARE(w.form->TermList->FindAnywhere(name)->Related, related);
        QVERIFY(!w.form->Undo.CanUndo());
        MainWidgets(*w.form).RedoMenu->trigger();
        QCOMPARE(w.RelatedOf("Alpha"), (QStringList{"Beta", "Cat"}));
    }

    // A glossary dropped just before relate all began (the drop opens it
    // once the drop has ended, from the event loop) opens once relate all
    // has ended, not inside its busy loop: the change is made and recorded
    // on the glossary it began on. (The notice's modality refuses drops.)
    void aGlossaryDroppedMeanwhileOpensAfterwards() {
        Window w(false);
        w.form->SetRelateAllInlineTerms(0);
        const auto other = w.xdg.File("other.qmd");
        // Omega names Zeta without an answer, so relating this glossary by mistake would give Zeta
        // a link and show below.
        WriteGlossary(other, {{"Omega", "", "Zeta"}, {"Zeta"}});
        bool dropped = false;
        EventSpy spy([&](QObject* o, QEvent* e) {
            if (e->type() != QEvent::Show || o->objectName() != QStringLiteral("BusyNotice") ||
                std::exchange(dropped, true))
                return;
            // Queued, so it runs from an event loop and not inside the show event. The busy notice
            // runs such a loop, which is where the drop could cut in.
            QMetaObject::invokeMethod(
                w.form.get(), [&] { RunCommand([&] { w.form->OpenDropped(other); }); },
                Qt::QueuedConnection);
        });
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        boxes.Then(IDOK);
        // The answers are used in the order they were queued, so this one reaches the save
        // question only if the drop waited for both boxes of relate all.
        boxes.Then(IDNO); // the save question of the drop, once relate all is done
        MainWidgets(*w.form).RefleshRelatedMenu->trigger();
        QVERIFY(dropped);
        // Checked before the wait below, while the window still holds the glossary that was
        // related.
        QCOMPARE(w.form->Undo.Size(), size_t(1)); // recorded on the glossary it changed
        QCOMPARE(w.RelatedOf("Alpha"), (QStringList{"Beta", "Cat"}));
        // Runs the event loop for up to five seconds until the postponed drop has opened its file;
        // other and w must live until then, as the queued call refers to them.
        QVERIFY(QTest::qWaitFor([&] { return w.form->FileName == other; }, 5000));
        QCOMPARE(w.form->TermList->Count(), 2);
        QCOMPARE(w.RelatedOf("Zeta"), QStringList{}); // not related: that was the other one
        QCOMPARE(boxes.Calls().size(), size_t(3));
        QCOMPARE(boxes.Calls()[2].Text, QStringLiteral("現在編集中の用語集を保存しますか？"));
    }

    // --- The related-name offer ---

    void aRelatedNameNoTermBears_data() {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("offer confirmed") << true << true;
        QTest::newRow("offer cancelled") << true << false;
        QTest::newRow("no offer") << false << false;
    }
    void aRelatedNameNoTermBears() {
        QFETCH(bool, offered);
        QFETCH(bool, confirmed);
        // Alpha is selected at the start and names Delta alone, so row 0 of its related list is a
        // name without a term. The last argument switches the offer on or off.
        Window w({{"Alpha", "", "Delta"}, {"Beta", "", "Alpha"}, {"Cat", "", "Alpha\nDelta"}}, true,
                 offered);
        TTerm* alpha = w.Find("Alpha");
        EditorScript editor;
        if (confirmed) {
            editor.Then([](TQMAddTermDlg& d) {
                const EditorWidgets ew(d);
                ew.SpellEdit->setText(QStringLiteral("delta"));
                QTest::mouseClick(ew.OKBtn, Qt::LeftButton);
            });
        } else {
            // Also queued when no offer is expected; the number of openings tells whether it was
            // used.
            editor.ThenCancel();
        }
        ClickRow(MainWidgets(*w.form).RelatedListBox, 0); // Delta, which no term bears

        QCOMPARE(editor.Openings.size(), size_t(offered ? 1 : 0));
        if (offered) {
            const auto& opened = editor.Openings[0];
            QCOMPARE(opened.Caption, QStringLiteral("用語追加ダイアログ"));
            QCOMPARE(opened.OkText, QStringLiteral("追加"));
            // The editor comes filled with the clicked name and with the terms that already name
            // it: Alpha and Cat, but not Beta.
            QCOMPARE(opened.Fields, (EditorFields{"Delta", "", "", "", {"Alpha", "Cat"}}));
        }
        if (confirmed) {
            TTerm* delta = w.Find("Delta");
            QVERIFY(delta);
            QCOMPARE(delta->Spell, "delta");
            QCOMPARE(w.RelatedOf("Delta"), (QStringList{"Alpha", "Cat"}));
            QCOMPARE(w.form->CurrentCategory, kD);
            QCOMPARE(w.Shown(), QStringLiteral("Delta"));
            QCOMPARE(w.form->HistoryList->Items[0], delta);
            QCOMPARE(w.form->TermList->Count(), 4);
        } else {
            QVERIFY(!w.Find("Delta"));
            QCOMPARE(w.form->TermList->Count(), 3);
            QVERIFY(!w.form->TermList->Modified);
            QCOMPARE(w.form->CurrentCategory, kA);
            QCOMPARE(w.Shown(), QStringLiteral("Alpha"));
            // A cancelled offer leaves the window where it was, with the same term object selected
            // and no new step in the history.
            QCOMPARE(w.form->SelectedTerm(), alpha);
            QCOMPARE(w.form->HistoryList->Items[0], alpha);
            QCOMPARE(w.form->HistoryList->Items[1], nullptr);
        }
        // Alpha named Delta from the start, so linking back adds no second entry.
        QCOMPARE(w.RelatedOf("Alpha"), QStringList{"Delta"});
    }

    // The real editor, through the window's command.
    void theRealEditorAddsATerm() {
        Window w;
        // Set up before the menu is triggered, because the trigger does not return until the
        // editor has closed.
        WhenModalShown<TQMAddTermDlg>([](TQMAddTermDlg* d) {
            // Typed key by key with the reading left empty, so the name alone puts the term under
            // Z.
            QTest::keyClicks(EditorWidgets(*d).TermEdit, QStringLiteral("Zulu"));
            QTest::mouseClick(EditorWidgets(*d).OKBtn, Qt::LeftButton);
        });
        MainWidgets(*w.form).AddTermMenu->trigger();
        QVERIFY(w.Find("Zulu"));
        QCOMPARE(w.form->CurrentCategory, kZ);
        QCOMPARE(w.Shown(), QStringLiteral("Zulu"));
    }
};

// Creates the QApplication before the tests run, which the windows and EventSpy need. The moc file
// is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TermCommandsTest)
#include "termcommands_test.moc"
