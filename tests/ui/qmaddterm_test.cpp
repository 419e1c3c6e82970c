/*
 * Drives the term editor dialog through its real widgets and checks what a user would see and what
 * ends up in a TTerm. A typical test fills the widgets with LoadTerm or Type, clicks something,
 * and reads the result back with FieldsOf or StoreTerm. Message boxes, the chooser and help are
 * answered by scripts and recorders, which are set up before the click that needs them because a
 * modal window would otherwise hold up that click. OddTerm supplies bytes that decoding and
 * encoding alone would change, so the byte comparisons show whether the dialog kept the loaded
 * text.
 */
#include "model/term.h"
#include "model/termlist.h"
#include "platform/japanesefont.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "tests/support/formrows.h"
#include "tests/ui/termtest.h"
#include "ui/qmaddterm.h"

#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace qm;
using namespace qm::test;

namespace {

// Compared as a whole with the recorded box text, so the CR LF in the middle has to match too.
// Four rows of okChecksTheFields_data expect it.
const QString kNoCategory = QStringLiteral(
    "用語追加エラー！\r\n「読み」の先頭文字が全角の平仮名またはカタカナでない可能性があります。");

// A term whose texts do not come back unchanged through the widgets: lone
// line breaks, a related list without its last CR LF, a byte CP932 cannot
// decode and an NEC duplicate of an IBM code.
std::unique_ptr<TTerm> OddTerm() {
    // The arguments are name, reading, spelling, explanation and related list. The related text
    // counts as three rows, B, C\xFD and D: the lone line feed separates rows just as CR LF does,
    // and the last row needs no line end.
    return std::make_unique<TTerm>(std::string("Odd\x80"), S("おっど"), std::string("sp\xED\x40"),
                                   std::string("one\ntwo\rthree\r\n"),
                                   std::string("B\nC\xFD\r\nD"));
}

// Equals takes a pointer, and its answer is a plain bool, so a failing QVERIFY on it does not tell
// which text differs. Compare the fields one by one when that matters, as
// anUntouchedTermKeepsItsBytes does after its edits.
bool SameTexts(const TTerm& a, const TTerm& b) {
    return a.Equals(&b);
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills a table first, and the
// test of the same name then runs once per row. Each test builds its own dialog, so nothing typed
// in one reaches the next.
class TermEditorTest : public QObject {
    Q_OBJECT
private slots:
    // --- Look ---

    void layout_data() {
        // Sets up the table's columns and so comes before the first row; layout() later fetches
        // the column called name. Controls without a caption have an empty second text.
        FormColumns();
        FormRow("Label1", "用語：");
        FormRow("TermEdit", "");
        FormRow("Label2", "読み：");
        FormRow("ReadingEdit", "");
        FormRow("Label5", "スペル：");
        FormRow("SpellEdit", "");
        FormRow("Label3", "説明：");
        FormRow("ExplanationMemo", "");
        FormRow("Label4", "関連：");
        FormRow("RelatedListBox", "");
        // The key is the widget's object name, so it has to be spelled exactly as in the form, or
        // the lookup finds nothing.
        FormRow("AddRlatedBtn", "選択");
        FormRow("OKBtn", "OK");
        FormRow("CancelBtn", "キャンセル");
        FormRow("ClearBtn", "クリア(&C)");
        FormRow("HelpBtn", "ヘルプ(&H)");
    }
    void layout() {
        TQMAddTermDlg d;
        CheckFormRow(d);
        QFETCH(QString, name);
        // findChild gives null for names that belong to no label, so this geometry check applies
        // to the five label rows only. A label starting at x = 8 may be 44 wide, ending at 52; at
        // 45 it would fail, unless it starts to the right of 241.
        if (const auto* l = d.findChild<QLabel*>(name)) // clear of the edits
            QVERIFY(l->x() + l->width() <= 52 || l->x() > 241);
    }

    void theDialogAsItStarts() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.show();
        // Measured after show(), because the frame around the window is known only then.
        // manhattanLength adds the horizontal and vertical distances, so a pixel off in both
        // directions, as rounding of the centres can give, still passes with 2.
        const QPoint offset = d.frameGeometry().center() - d.screen()->availableGeometry().center();
        QVERIFY(offset.manhattanLength() <= 2); // centred on the screen
        QCOMPARE(d.size(), QSize(437, 273));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(d.windowTitle(), QStringLiteral("ダイアログ"));
        QCOMPARE(d.font().family(), JapaneseGothicFamily());
        QVERIFY(w.OKBtn->isDefault());
        QVERIFY(w.ReadingEdit->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(w.SpellEdit->inputMethodHints() & Qt::ImhLatinOnly);
        QCOMPARE(w.ExplanationMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(w.ExplanationMemo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(w.RelatedListBox->selectionMode(), QAbstractItemView::SingleSelection);
        // The caller sets the glossary after construction. Null is a state the dialog has to cope
        // with: afterClearTheChooserStartsEmpty opens the chooser without one and expects nothing
        // on offer.
        QCOMPARE(d.Glossary, nullptr);
        QCOMPARE(FieldsOf(d), EditorFields{});
    }

    // --- Input methods ---

    // fcitx5 and IBus compose only where the focus answers ImEnabled with
    // true; QLineEdit turns its attribute back on when it changes mode.
    void theSpellingTurnsTheInputMethodOff_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("enabled");
        // Three changes times three fields give nine rows. The empty change leaves the edit as the
        // dialog built it, so a failure there points to the set-up and not to a mode switch.
        for (const char* change : {"", "readOnly", "echoMode"}) {
            QTest::addRow("SpellEdit %s", change)
                << QByteArray("SpellEdit") << QString::fromLatin1(change) << false;
            QTest::addRow("ReadingEdit %s", change)
                << QByteArray("ReadingEdit") << QString::fromLatin1(change) << true;
            QTest::addRow("TermEdit %s", change)
                << QByteArray("TermEdit") << QString::fromLatin1(change) << true;
        }
    }
    void theSpellingTurnsTheInputMethodOff() {
        QFETCH(QByteArray, field);
        QFETCH(QString, change);
        QFETCH(bool, enabled);
        TQMAddTermDlg d;
        auto* edit = Child<QLineEdit>(d, field.constData());
        if (change == QLatin1String("readOnly")) {
            // The edit ends up writable again, as the typing at the end of the test needs. What is
            // tested is whether the answer for ImEnabled survives the switch there and back.
            edit->setReadOnly(true);
            edit->setReadOnly(false);
        } else if (change == QLatin1String("echoMode")) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setEchoMode(QLineEdit::Normal);
        }
        // Three questions travel in one event, so an answer to ImEnabled that drops the other two
        // is noticed by the checks on the hints and the cursor position below. This first query
        // goes out before the dialog is shown and does not depend on focus.
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints | Qt::ImCursorPosition);
        QCoreApplication::sendEvent(edit, &query);
        QCOMPARE(query.value(Qt::ImEnabled).toBool(), enabled);
        d.show();
        // focusObject() belongs to the active window, so the dialog has to be active before the
        // focus is set; the focus itself may arrive some events later, which is why the comparison
        // retries.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        edit->setFocus();
        QTRY_COMPARE(QGuiApplication::focusObject(), edit);
        // As the input contexts ask (QPlatformInputContext::inputMethodAccepted).
        QInputMethodQueryEvent asked(Qt::ImEnabled);
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &asked);
        QCOMPARE(asked.value(Qt::ImEnabled).toBool(), enabled);
        // Only the SpellEdit rows go on from here; the other fields must leave the input method
        // on, and no Latin hints are expected of them.
        if (enabled)
            return;
        // testFlags wants both bits set, whereas the check in theDialogAsItStarts is content with
        // ImhLatinOnly.
        const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
        QVERIFY(hints.testFlags(Qt::ImhLatinOnly | Qt::ImhPreferLatin));
        QVERIFY(query.value(Qt::ImCursorPosition).isValid()); // the rest still answered
        QTest::keyClicks(edit, QStringLiteral("kanji"));
        QCOMPARE(edit->text(), QStringLiteral("kanji"));
    }

    // --- Checks on OK ---

    void okChecksTheFields_data() {
        // The rows also fix which complaint wins. A missing name is reported whether or not a
        // reading is there, and exactly one message is expected even where more than one field is
        // empty.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("spell");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("message"); // empty: the dialog closes with OK
        const QString noReading = QStringLiteral("読みを入力してください。");
        const QString notKana =
            QStringLiteral("読みは全角ひらがなor全角カタカナで入力してください。");
        QTest::newRow("no name") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "用語を入力してください。";
        QTest::newRow("no name, a reading") << ""
                                            << "よみ"
                                            << ""
                                            << ""
                                            << "用語を入力してください。";
        // A name that begins with a Latin letter does without a reading; 用語 in the next row does
        // not, because its first character gives no category by itself.
        QTest::newRow("ABC without reading") << "ABC"
                                             << ""
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("用語 without reading") << "用語"
                                              << ""
                                              << ""
                                              << "" << noReading;
        QTest::newRow("用語 read yougo") << "用語"
                                         << "yougo"
                                         << ""
                                         << "" << notKana;
        QTest::newRow("用語 read ようご") << "用語"
                                          << "ようご"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("用語 read ヨウゴ") << "用語"
                                          << "ヨウゴ"
                                          << ""
                                          << ""
                                          << "";
        // Fit no category: refused here, while what was typed can still be mended.
        QTest::newRow("用語 read 漢字") << "用語"
                                        << "漢字"
                                        << ""
                                        << "" << kNoCategory;
        // The first character decides: ー is full-width and so escapes the notKana message, but no
        // category starts with it, although the ご after it would have one.
        QTest::newRow("用語 read ー") << "用語"
                                      << "ーご"
                                      << ""
                                      << "" << kNoCategory;
        // A space is not an empty name, so it passes the first check and is stopped only by the
        // category check.
        QTest::newRow("one space") << " "
                                   << ""
                                   << ""
                                   << "" << kNoCategory;
        QTest::newRow("half-width kana") << "ｱｲ"
                                         << ""
                                         << ""
                                         << "" << kNoCategory;
        // Characters Shift_JIS cannot hold, named with their field.
        QTest::newRow("emoji in the name")
            << "A😀"
            << ""
            << ""
            << ""
            << "「用語」の「😀」(U+1F600) は Shift_JIS (CP932) で表せない文字です。";
        // In the same field 漢字 gets the category message; a character that cannot be encoded is
        // expected to be reported as such instead, with its code point.
        QTest::newRow("hangul in the reading")
            << "用語"
            << "한"
            << ""
            << ""
            << "「読み」の「한」(U+D55C) は Shift_JIS (CP932) で表せない文字です。";
        // In a QString this emoji is the pair D83D DE00. The message has to show it as one
        // character and one number, U+1F600, so the pair must be joined before it is reported.
        QTest::newRow("emoji in the spell")
            << "A"
            << ""
            << "b😀"
            << ""
            << "「スペル」の「😀」(U+1F600) は Shift_JIS (CP932) で表せない文字です。";
        // The offending character stands on the second line, so the search has to cover the whole
        // explanation and not stop at the line break.
        QTest::newRow("euro in the explanation")
            << "A"
            << ""
            << ""
            << "一行目\n€"
            << "「説明」の「€」(U+20AC) は Shift_JIS (CP932) で表せない文字です。";
    }
    void okChecksTheFields() {
        QFETCH(QString, name);
        QFETCH(QString, reading);
        QFETCH(QString, spell);
        QFETCH(QString, explanation);
        QFETCH(QString, message);
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.show();
        Type(d, name, reading, spell, explanation);
        // Created before the press, so that a warning is recorded here and no real box waits for a
        // click.
        ScriptedMessageBoxes boxes;
        const int result = Press(d, w.OKBtn);
        if (message.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QVERIFY(boxes.Calls().empty());
            return;
        }
        QCOMPARE(result, -1); // still open
        // QCOMPARE leaves the test when it fails, so Calls()[0] below is reached only when there
        // is an entry.
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, message);
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
        // A refused OK must leave the texts exactly as typed, so that the user can correct them.
        QCOMPARE(FieldsOf(d), (EditorFields{name, reading, spell, explanation, {}}));
    }

    void cancelClosesWithoutChecks_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }
    void cancelClosesWithoutChecks() {
        QFETCH(QString, how);
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.show();
        ScriptedMessageBoxes boxes;
        if (how == "cancel")
            QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
        else if (how == "esc")
            QTest::keyClick(w.TermEdit, Qt::Key_Escape);
        else
            d.close();
        // This line proves the closing. Rejected is 0, which is also the result of a dialog that
        // was never closed, so the next check alone would say little. The name is empty here, and
        // OK would have complained about it.
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(boxes.Calls().empty());
    }

    void enterInAnEditPressesOk() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        w.ReadingEdit->setFocus();
        ScriptedMessageBoxes boxes;
        // A line edit does not use up Return, so the dialog gets it and presses its default
        // button. The name is still empty, which brings the first warning.
        QTest::keyClick(w.ReadingEdit, Qt::Key_Return);
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("用語を入力してください。"));
        QVERIFY(w.ReadingEdit->hasFocus()); // the focus stays where it was
        w.TermEdit->setText(QStringLiteral("A"));
        QTest::keyClick(w.TermEdit, Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // --- Filling and storing ---

    void loadAndStore() {
        // The blanks at both ends of the explanation have to survive. In the widgets CR LF becomes
        // a single line feed, and the final CR LF of the related list makes no third, empty row.
        TTerm term(S("用語"), S("ようご"), "yougo", S(" 一行目\r\n二行目 "), S("A\r\nかな\r\n"));
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.LoadTerm(term);
        QCOMPARE(FieldsOf(d),
                 (EditorFields{"用語", "ようご", "yougo", " 一行目\n二行目 ", {"A", "かな"}}));
        QCOMPARE(w.TermEdit->cursorPosition(), 0);
        const QFontMetrics metrics(w.RelatedListBox->font());
        // The extent is the width of the widest row plus 6; of "A" and "かな" the second is the
        // wider.
        QCOMPARE(w.RelatedListBox->HorizontalExtent(),
                 metrics.horizontalAdvance(QStringLiteral("かな")) + 6);
        TTerm stored;
        d.StoreTerm(stored);
        QVERIFY(SameTexts(stored, term));
    }

    void storeTakesWhatWasTyped() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        Type(d, QStringLiteral(" 名 "), QStringLiteral("な"), QStringLiteral("n"),
             QStringLiteral("a\nb"));
        TTerm stored;
        d.StoreTerm(stored);
        QCOMPARE(stored.Name, S(" 名 ")); // nothing trimmed
        QCOMPARE(stored.Reading, S("な"));
        QCOMPARE(stored.Spell, "n");
        QCOMPARE(stored.Explanation, "a\r\nb"); // nothing added at the end
        QCOMPARE(stored.Related, "");
    }

    void anUntouchedTermKeepsItsBytes() {
        const auto odd = OddTerm();
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.LoadTerm(*odd);
        TTerm stored;
        // stored starts out empty, so bytes the widgets cannot hold, such as \x80 or the lone
        // carriage return, can come only from what the dialog kept when the term was loaded.
        d.StoreTerm(stored);
        QVERIFY(SameTexts(stored, *odd));

        // Changed and changed back is untouched as well.
        w.ExplanationMemo->appendPlainText(QStringLiteral("x"));
        w.ExplanationMemo->setPlainText(
            w.ExplanationMemo->toPlainText().chopped(2)); // the line break and the x
        w.SpellEdit->setText(w.SpellEdit->text() + QStringLiteral("!"));
        d.StoreTerm(stored);
        // Adding one character must not change the rest: \xED\x40 stays as loaded although the
        // field as a whole has been edited.
        QCOMPARE(stored.Spell, std::string("sp\xED\x40!"));
        QCOMPARE(stored.Explanation, odd->Explanation);
        QCOMPARE(stored.Name, odd->Name);
        QCOMPARE(stored.Related, odd->Related);

        // A changed explanation is written with CR LF between its lines.
        w.ExplanationMemo->setPlainText(QStringLiteral("one\ntwo"));
        d.StoreTerm(stored);
        QCOMPARE(stored.Explanation, "one\r\ntwo");
    }

    void clearEmptiesEverything() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.LoadTerm(*OddTerm());
        QTest::mouseClick(w.ClearBtn, Qt::LeftButton);
        QCOMPARE(FieldsOf(d), EditorFields{});
        // With no rows the widest text is 0 wide, which leaves just the 6 that are added to it.
        QCOMPARE(w.RelatedListBox->HorizontalExtent(), 6);
        TTerm stored;
        d.StoreTerm(stored);
        // Clearing counts as a change, so the bytes kept from LoadTerm must not come back here.
        QVERIFY(SameTexts(stored, TTerm()));
    }

    // --- The chooser ---

    void theChooserOffersEveryNameAndTheRelatedOnes() {
        auto glossary = MakeGlossary({{"beta"}, {"Alpha"}, {"かな", "かな"}, {"Zeta"}});
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        // The dialog gets a bare pointer. The glossary is declared before the dialog and is
        // therefore destroyed after it.
        d.Glossary = glossary.get();
        d.LoadTerm(TTerm("Zeta", "", "", "", S("Zeta\r\nかな\r\n")));
        ChooserScript chooser;
        QStringList offered, related;
        bool exclude = false, exAll = false;
        // The script runs inside the click on AddRlatedBtn below, while the chooser is open. It
        // copies the rows and button states out, because the chooser's widgets are not there to
        // ask once the click returns.
        chooser.Then([&](TDualListDlg& c) {
            const ChooserWidgets cw(c);
            offered = Rows(cw.SrcList);
            related = Rows(cw.DstList);
            exclude = cw.ExcludeBtn->isEnabled();
            exAll = cw.ExAllBtn->isEnabled();
            QCOMPARE(c.parent(), &d);
            ChooseRegistered(c, {"Alpha"});
        });
        QTest::mouseClick(w.AddRlatedBtn, Qt::LeftButton);
        QCOMPARE(chooser.Opened(), size_t(1));
        // Sorted without regard to case: by plain character codes Zeta would come before beta. The
        // names already related, and the name of the term itself, are offered as well.
        QCOMPARE(offered, (QStringList{"Alpha", "beta", "Zeta", "かな"}));
        QCOMPARE(related, (QStringList{"Zeta", "かな"}));
        QVERIFY(exclude && exAll);
        // New choices go after the existing rows, whose order is kept.
        QCOMPARE(Rows(w.RelatedListBox), (QStringList{"Zeta", "かな", "Alpha"}));
        const QFontMetrics metrics(w.RelatedListBox->font());
        QCOMPARE(w.RelatedListBox->HorizontalExtent(), metrics.horizontalAdvance("Alpha") + 6);
        TTerm stored;
        d.StoreTerm(stored);
        QCOMPARE(stored.Related, S("Zeta\r\nかな\r\nAlpha\r\n"));
    }

    void cancellingTheChooserChangesNothing() {
        auto glossary = MakeGlossary({{"Alpha"}});
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.Glossary = glossary.get();
        d.LoadTerm(*OddTerm());
        ChooserScript chooser;
        chooser.Then([](TDualListDlg& c) {
            const ChooserWidgets cw(c);
            // Empties the related side inside the chooser, so that Cancel has a real change to
            // throw away.
            QTest::mouseClick(cw.ExAllBtn, Qt::LeftButton);
            QTest::mouseClick(cw.CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(w.AddRlatedBtn, Qt::LeftButton);
        TTerm stored;
        d.StoreTerm(stored);
        QCOMPARE(stored.Related, OddTerm()->Related);
    }

    void relatedRowsKeepTheirBytesThroughTheChooser() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.LoadTerm(*OddTerm());
        ChooserScript chooser;
        chooser.Then([](TDualListDlg& c) { // out and back in, in the same order
            const ChooserWidgets cw(c);
            QTest::mouseClick(cw.ExAllBtn, Qt::LeftButton);
            QTest::mouseClick(cw.IncAllBtn, Qt::LeftButton);
            QTest::mouseClick(cw.OKBtn, Qt::LeftButton);
        });
        chooser.Then([](TDualListDlg& c) { // the other way round
            const ChooserWidgets cw(c);
            QTest::mouseClick(cw.ExAllBtn, Qt::LeftButton);
            // Counting down from 2 picks D, then C\xFD, then B, which reverses the list. It also
            // keeps the lower row numbers valid if a chosen row leaves the source list.
            for (int row = 2; row >= 0; --row) {
                ClickRow(cw.SrcList, row);
                QTest::mouseClick(cw.IncludeBtn, Qt::LeftButton);
            }
            QTest::mouseClick(cw.OKBtn, Qt::LeftButton);
        });
        TTerm stored;
        QTest::mouseClick(w.AddRlatedBtn, Qt::LeftButton);
        d.StoreTerm(stored);
        QCOMPARE(stored.Related, OddTerm()->Related); // the same rows: the text as it was
        QTest::mouseClick(w.AddRlatedBtn, Qt::LeftButton);
        d.StoreTerm(stored);
        // A changed order is written anew with CR LF after every row, the last included, but each
        // row keeps its own bytes, \xFD among them.
        QCOMPARE(stored.Related, std::string("D\r\nC\xFD\r\nB\r\n"));
    }

    void afterClearTheChooserStartsEmpty() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.LoadTerm(*OddTerm());
        QTest::mouseClick(w.ClearBtn, Qt::LeftButton);
        ChooserScript chooser;
        // The starting values are the opposite of what is expected, so the test fails if the
        // script never runs.
        int rows = -1, offered = -1;
        bool exclude = true, exAll = true;
        chooser.Then([&](TDualListDlg& c) {
            const ChooserWidgets cw(c);
            rows = cw.DstList->Count();
            offered = cw.SrcList->Count(); // no glossary given
            exclude = cw.ExcludeBtn->isEnabled();
            exAll = cw.ExAllBtn->isEnabled();
            QTest::mouseClick(cw.CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(w.AddRlatedBtn, Qt::LeftButton);
        QCOMPARE(rows, 0);
        QCOMPARE(offered, 0);
        QVERIFY(!exclude && !exAll);
    }

    // --- Help and the real dialog ---

    void helpShowsTheEditorsTopic() {
        HelpRecorder help;
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::mouseClick(w.HelpBtn, Qt::LeftButton);
        // F1 in an edit has to lead to the same topic as the button, hence two equal entries.
        QTest::keyClick(w.TermEdit, Qt::Key_F1);
        QCOMPARE(help.Contexts, (std::vector<int>{10, 10}));
        QVERIFY(d.isVisible());
    }

    void theRealDialogStaysOpenUntilTheFieldsWillDo() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        ScriptedMessageBoxes boxes;
        bool openAfterRefusal = false;
        // Registered before ExecTermEditor, which does not return until the dialog closes. The
        // first OK is refused for want of a reading, the second goes through, and only then does
        // the call come back.
        WhenModalShown<TQMAddTermDlg>([&](TQMAddTermDlg* shown) {
            EditorWidgets(*shown).TermEdit->setText(QStringLiteral("用語"));
            QTest::mouseClick(EditorWidgets(*shown).OKBtn, Qt::LeftButton);
            openAfterRefusal = shown->isVisible();
            EditorWidgets(*shown).ReadingEdit->setText(QStringLiteral("ようご"));
            QTest::mouseClick(EditorWidgets(*shown).OKBtn, Qt::LeftButton);
        });
        QCOMPARE(ExecTermEditor(d), int(QDialog::Accepted));
        QVERIFY(openAfterRefusal);
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("読みを入力してください。"));
    }

    void theRealDialogCancels() {
        TQMAddTermDlg d;
        const EditorWidgets w(d);
        WhenModalShown<TQMAddTermDlg>([](TQMAddTermDlg* shown) {
            QTest::keyClick(EditorWidgets(*shown).TermEdit, Qt::Key_Escape);
        });
        QCOMPARE(ExecTermEditor(d), int(QDialog::Rejected));
    }
};

// The line after this one pulls in the generated code for Q_OBJECT; it has to follow the class,
// whose full definition that code needs.
QTEST_MAIN(TermEditorTest)
#include "qmaddterm_test.moc"
