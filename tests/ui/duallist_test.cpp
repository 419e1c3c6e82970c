/*
 * Works the related-terms chooser with mouse clicks and keys, then compares the rows, selection,
 * focus and enabled buttons it is left with. DstList holds the related terms in the order they
 * were added, SrcList the registered ones in sorted order, and a move takes rows out of one list
 * and puts them into the other. Names go in as Shift_JIS bytes, and are compared either as decoded
 * text or, where the bytes matter, as they are. Where message boxes or help calls matter, their
 * recorder is set up before the click or key that could cause them.
 */
#include "model/sjis.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "tests/support/formrows.h"
#include "tests/ui/termtest.h"
#include "ui/duallist.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace qm;
using namespace qm::test;

namespace {

// A shown chooser, filled as the term editor fills it.
struct Chooser {
    // Fills both lists before the dialog is shown. A name given in both stays in both, as the
    // tests of typed names rely on.
    explicit Chooser(const TStringList& all, const TStringList& related = {}) {
        d.SetDstItems(related);
        d.SetSrcItems(all);
        d.show();
        d.activateWindow(); // for the focus that the moves give
        // Throws because QVERIFY works by returning from the test function, which a constructor
        // cannot do for its caller.
        if (!QTest::qWaitForWindowActive(&d))
            throw std::runtime_error("the chooser did not become active");
    }
    TDualListDlg d;
    // Built from d, so it must be declared after it.
    ChooserWidgets w{d};
};

TStringList Sj(std::initializer_list<const char*> utf8) {
    TStringList out;
    for (const char* s : utf8)
        out.push_back(S(s));
    return out;
}

// The defaulted comparison lets one QCOMPARE check all four buttons, in the order include, include
// all, exclude, exclude all.
struct Buttons {
    bool include, incAll, exclude, exAll;
    friend bool operator==(const Buttons&, const Buttons&) = default;
};
// Looks the widgets up afresh, so it serves a bare TDualListDlg as well as a Chooser.
Buttons Enabled(const TDualListDlg& d) {
    const ChooserWidgets w(d);
    return {w.IncludeBtn->isEnabled(), w.IncAllBtn->isEnabled(), w.ExcludeBtn->isEnabled(),
            w.ExAllBtn->isEnabled()};
}

} // namespace

class DualListTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a widget's name with its text; the lists and the edit field have none.
    void layout_data() {
        FormColumns();
        FormRow("DstLabel", "関連用語リスト :");
        FormRow("DstList", "");
        FormRow("SrcLabel", "全登録用語リスト :");
        FormRow("SrcList", "");
        FormRow("IncludeBtn", "<");
        FormRow("IncAllBtn", "<<");
        FormRow("ExcludeBtn", ">");
        FormRow("ExAllBtn", ">>");
        FormRow("Label1", "その他から追加");
        FormRow("SrcEdit", "");
        FormRow("SpeedButton1", "<");
        FormRow("OKBtn", "OK");
        FormRow("CancelBtn", "キャンセル");
        FormRow("HelpBtn", "ヘルプ(&H)");
    }
    void layout() {
        TDualListDlg d;
        CheckFormRow(d);
    }

    void theDialogAsItStarts() {
        TDualListDlg d;
        const ChooserWidgets w(d);
        d.show();
        const QPoint offset = d.frameGeometry().center() - d.screen()->availableGeometry().center();
        // Allows for rounding when the window or the screen has an odd size.
        QVERIFY(offset.manhattanLength() <= 2); // centred on the screen
        QCOMPARE(d.size(), QSize(345, 292));
        // Equal minimum and maximum sizes mean that the dialog cannot be resized.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(d.windowTitle(), QStringLiteral("関連用語選択ダイアログ"));
        QVERIFY(w.OKBtn->isDefault());
        for (TListBox* list : {w.DstList, w.SrcList})
            QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The state the form starts in, not one worked out from its rows: both lists are empty
        // here, yet the include buttons are on. After a click with both lists empty, all four are
        // off.
        QCOMPARE(Enabled(d), (Buttons{true, true, false, false}));
        QVERIFY(w.SpeedButton1->isEnabled());
    }

    void srcListIgnoresLetterCaseAndKeepsTies() {
        // Full-width letters are compared without case too, so ａａ comes before ＡＢ. Alpha and alpha
        // count as equal and stay in the order they were given.
        Chooser c(Sj({"beta", "かな", "Alpha", "ＡＢ", "alpha", "Zeta", "ａａ", "apple"}));
        QCOMPARE(Rows(c.w.SrcList),
                 (QStringList{"Alpha", "alpha", "apple", "beta", "Zeta", "ａａ", "ＡＢ", "かな"}));
        // Moved back in, a row goes after the rows equal to it.
        Chooser back(Sj({"beta", "alpha", "Alpha"}), Sj({"ALPHA", "Beta"}));
        // SrcList holds alpha, Alpha, beta before the click. ALPHA equals the first two and goes
        // in after both; Beta goes in after beta.
        QTest::mouseClick(back.w.ExAllBtn, Qt::LeftButton);
        QCOMPARE(Rows(back.w.SrcList), (QStringList{"alpha", "Alpha", "ALPHA", "beta", "Beta"}));
    }

    void includeWithAnEmptyGlossary() {
        Chooser c({});
        QTest::mouseClick(c.w.IncludeBtn, Qt::LeftButton);
        QCOMPARE(c.w.SrcList->Count(), 0);
        // With no rows left there is nothing to select, not even the first row.
        QCOMPARE(c.w.SrcList->SelectedRows(), std::vector<int>{});
        QCOMPARE(c.w.DstList->Count(), 0);
        QCOMPARE(Enabled(c.d), (Buttons{false, false, false, false}));
    }

    void includeMovesTheSelectedRowsInReverse() {
        Chooser c(Sj({"a", "b", "c", "d"}), Sj({"x"}));
        ClickRow(c.w.SrcList, 1);
        // Ctrl adds to the selection, so rows 1 and 3 (b and d) are selected, and the first of
        // them is 1.
        ClickRow(c.w.SrcList, 3, Qt::ControlModifier);
        QCOMPARE(c.d.GetFirstSelection(*c.w.SrcList), 1);
        QTest::mouseClick(c.w.IncludeBtn, Qt::LeftButton);
        // The moved rows go in from the last to the first, after what is already there: x, then d,
        // then b.
        QCOMPARE(Rows(c.w.DstList), (QStringList{"x", "d", "b"}));
        QCOMPARE(Rows(c.w.SrcList), (QStringList{"a", "c"}));
        QCOMPARE(c.w.SrcList->SelectedRows(), std::vector<int>{1}); // c, in b's place
        QVERIFY(c.w.SrcList->hasFocus());
        QCOMPARE(Enabled(c.d), (Buttons{true, true, true, true}));
    }

    void includeOfTheLastRowSelectsTheNewLast() {
        Chooser c(Sj({"a", "b", "c"}));
        ClickRow(c.w.SrcList, 2);
        QTest::mouseClick(c.w.IncludeBtn, Qt::LeftButton);
        QCOMPARE(Rows(c.w.SrcList), (QStringList{"a", "b"}));
        // Row 2 no longer exists among the two rows left, so the selection falls back to row 1.
        QCOMPARE(c.w.SrcList->SelectedRows(), std::vector<int>{1});
        QCOMPARE(Enabled(c.d), (Buttons{true, true, true, true}));
    }

    void includeWithNothingSelectedSelectsTheFirst() {
        Chooser c(Sj({"a", "b"}));
        QTest::mouseClick(c.w.IncludeBtn, Qt::LeftButton);
        QCOMPARE(c.w.DstList->Count(), 0);
        // The click moves nothing but selects row 0, so a second click would have a row to move.
        QCOMPARE(c.w.SrcList->SelectedRows(), std::vector<int>{0});
        QCOMPARE(Enabled(c.d), (Buttons{true, true, false, false}));
    }

    void excludeWithNothingSelectedMovesNothing() {
        Chooser c(Sj({"a"}), Sj({"y", "x"}));
        QTest::mouseClick(c.w.ExcludeBtn, Qt::LeftButton);
        // DstList is not sorted: y stays before x.
        QCOMPARE(Rows(c.w.DstList), (QStringList{"y", "x"}));
        QCOMPARE(c.w.DstList->SelectedRows(), std::vector<int>{0});
        QVERIFY(c.w.DstList->hasFocus());
    }

    void excludeSortsTheRowsIn() {
        Chooser c(Sj({"a", "c"}), Sj({"z", "B", "y"}));
        ClickRow(c.w.DstList, 0);
        ClickRow(c.w.DstList, 1, Qt::ControlModifier);
        QTest::mouseClick(c.w.ExcludeBtn, Qt::LeftButton);
        // z and B are each sorted in among a and c, with B between them because case is ignored.
        QCOMPARE(Rows(c.w.SrcList), (QStringList{"a", "B", "c", "z"}));
        QCOMPARE(Rows(c.w.DstList), QStringList{"y"});
        QCOMPARE(c.w.DstList->SelectedRows(), std::vector<int>{0});
        ClickRow(c.w.DstList, 0);
        QTest::mouseClick(c.w.ExcludeBtn, Qt::LeftButton);
        QCOMPARE(c.w.DstList->Count(), 0);
        // Once the last row has left DstList, both exclude buttons go off.
        QCOMPARE(Enabled(c.d), (Buttons{true, true, false, false}));
    }

    void allToTheLeftAndBack() {
        Chooser c(Sj({"a", "b"}), Sj({"z"}));
        QTest::mouseClick(c.w.IncAllBtn, Qt::LeftButton);
        // The rows of SrcList follow z in their own order, not reversed as with a move of selected
        // rows.
        QCOMPARE(Rows(c.w.DstList), (QStringList{"z", "a", "b"}));
        QCOMPARE(c.w.SrcList->Count(), 0);
        QCOMPARE(Enabled(c.d), (Buttons{false, false, true, true}));
        QTest::mouseClick(c.w.ExAllBtn, Qt::LeftButton);
        QCOMPARE(Rows(c.w.SrcList), (QStringList{"a", "b", "z"}));
        QCOMPARE(c.w.DstList->Count(), 0);
        QCOMPARE(Enabled(c.d), (Buttons{true, true, false, false}));
    }

    void manyRowsBackAtOnceSortAsOneByOne() {
        // Ties that differ only in case, in both lists.
        TStringList registered, related;
        // i and i + 15 give the same number but differ in parity, so each name comes in both
        // cases: 0 gives k0 and 15 gives K0.
        for (int i = 0; i < 30; ++i)
            registered.push_back((i % 2 ? "K" : "k") + std::to_string(i % 15));
        // As i grows by one the number moves on by 7 within 0 to 24, so the names come unsorted
        // and each number turns up eight times. Numbers up to 14 also tie with registered names.
        for (int i = 0; i < 200; ++i)
            related.push_back((i % 3 ? "K" : "k") + std::to_string((i * 7) % 25));
        Chooser many(registered, related);
        QTest::mouseClick(many.w.ExAllBtn, Qt::LeftButton);
        // The yardstick for the move of all rows at once: the same names put in singly, with
        // AddRow finding each one's place. Where equal names end up has to agree as well.
        TDualListDlg one;
        one.SetSrcItems(registered);
        for (const std::string& name : related)
            one.AddRow(*ChooserWidgets(one).SrcList, name);
        QCOMPARE(many.w.SrcList->Items(), ChooserWidgets(one).SrcList->Items());
        // 30 + 200 rows: equal names are kept, not merged.
        QCOMPARE(many.w.SrcList->Count(), 230);
    }

    void rowsKeepTheirBytes() {
        // An undecodable byte, a lone lead byte and an NEC duplicate of an IBM code.
        const TStringList odd{std::string("A\x80"), std::string("B\x81"), std::string("C\xED\x40")};
        Chooser c(odd);
        QTest::mouseClick(c.w.IncAllBtn, Qt::LeftButton);
        // Compares the stored bytes, not decoded text, in which such bytes could be lost or
        // changed.
        QCOMPARE(c.w.DstList->Items(), odd);
        ClickRow(c.w.DstList, 2);
        // C goes back alone, then A and B are sorted in before it, which gives the first order
        // again.
        QTest::mouseClick(c.w.ExcludeBtn, Qt::LeftButton);
        QTest::mouseClick(c.w.ExAllBtn, Qt::LeftButton);
        QCOMPARE(c.w.SrcList->Items(), odd);
    }

    void typedNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("left");
        // Blanks and tabs at the ends are dropped, the one inside stays, and the field is cleared
        // once the name is added.
        QTest::newRow("trimmed") << " \t名前 x  " << QStringList{"名前 x"} << "";
        // DstList holds a already and gets it a second time, while the row in SrcList stays where
        // it is.
        QTest::newRow("a registered name") << "a" << QStringList{"a"} << "";
        QTest::newRow("empty") << "" << QStringList{} << "";
        // Nothing is added, and the blanks stay in the field, which is cleared only when a name
        // goes in.
        QTest::newRow("blanks only") << "   " << QStringList{} << "   ";
    }
    void typedNames() {
        QFETCH(QString, typed);
        QFETCH(QStringList, added);
        QFETCH(QString, left);
        Chooser c(Sj({"a"}), Sj({"a"}));
        ScriptedMessageBoxes boxes;
        c.w.SrcEdit->setText(typed);
        QTest::mouseClick(c.w.SpeedButton1, Qt::LeftButton);
        QCOMPARE(Rows(c.w.DstList), QStringList{"a"} + added);
        QCOMPARE(c.w.SrcEdit->text(), left);
        QCOMPARE(Rows(c.w.SrcList), QStringList{"a"});
        QVERIFY(boxes.Calls().empty());
    }

    void aTypedNameFillsTheEmptyList() {
        Chooser c({});
        c.w.SrcEdit->setText(QStringLiteral("x"));
        QTest::mouseClick(c.w.SpeedButton1, Qt::LeftButton);
        // SrcList is still empty, so the include buttons are off; the new row turns the exclude
        // buttons on.
        QCOMPARE(Enabled(c.d), (Buttons{false, false, true, true}));
        const QFontMetrics metrics(c.w.DstList->font());
        // The extent is the width of the widest row's text plus 6 pixels.
        QCOMPARE(c.w.DstList->HorizontalExtent(), metrics.horizontalAdvance("x") + 6);
    }

    void aTypedNameShiftJisCannotHoldIsRefused() {
        Chooser c({});
        ScriptedMessageBoxes boxes;
        c.w.SrcEdit->setText(QStringLiteral("a😀"));
        QTest::mouseClick(c.w.SpeedButton1, Qt::LeftButton);
        // One character that cannot be encoded refuses the whole name: the a before it is not
        // added either, and the text stays in the field to be corrected.
        QCOMPARE(c.w.DstList->Count(), 0);
        QCOMPARE(c.w.SrcEdit->text(), QStringLiteral("a😀"));
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text,
                 QStringLiteral("「その他から追加」の「😀」(U+1F600) は Shift_JIS (CP932) "
                                "で表せない文字です。"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
    }

    void showingSetsBothExtents() {
        TDualListDlg d;
        const ChooserWidgets w(d);
        // Filled directly on the list, past SetDstItems, so that the extent checked below comes
        // from showing the dialog.
        w.DstList->SetItems(Sj({"短い", "ずっと長い関連用語の名前"}));
        d.SetSrcItems(Sj({"x"}));
        d.show();
        const QFontMetrics metrics(w.DstList->font());
        QCOMPARE(w.DstList->HorizontalExtent(),
                 metrics.horizontalAdvance(QStringLiteral("ずっと長い関連用語の名前")) + 6);
        QCOMPARE(w.SrcList->HorizontalExtent(), metrics.horizontalAdvance("x") + 6);
    }

    void helpIsF1Only() {
        HelpRecorder help;
        TDualListDlg d;
        const ChooserWidgets w(d);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::mouseClick(w.HelpBtn, Qt::LeftButton);
        QVERIFY(d.isVisible());
        // The help button neither closes the dialog nor asks for help; F1 from the edit field does
        // ask, with the dialog's context number.
        QCOMPARE(help.Contexts, std::vector<int>{});
        QTest::keyClick(w.SrcEdit, Qt::Key_F1);
        QCOMPARE(help.Contexts, std::vector<int>{35});
    }

    void theRealDialogEndsWithItsButtons_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted);
        QTest::newRow("Enter") << "enter" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("Esc") << "esc" << int(QDialog::Rejected);
    }
    void theRealDialogEndsWithItsButtons() {
        QFETCH(QString, how);
        QFETCH(int, result);
        TDualListDlg d;
        d.SetSrcItems(Sj({"a"}));
        // Has to be set up before ExecDualList, which returns only once the dialog has been
        // closed.
        WhenModalShown<TDualListDlg>([how](TDualListDlg* shown) {
            // Enter and Esc are sent to SrcList, not to a button, so they test that the dialog
            // acts on these keys when a list has the focus.
            if (how == "ok")
                QTest::mouseClick(ChooserWidgets(*shown).OKBtn, Qt::LeftButton);
            else if (how == "cancel")
                QTest::mouseClick(ChooserWidgets(*shown).CancelBtn, Qt::LeftButton);
            else
                QTest::keyClick(ChooserWidgets(*shown).SrcList,
                                how == "esc" ? Qt::Key_Escape : Qt::Key_Return);
        });
        QCOMPARE(ExecDualList(d), result);
    }
};

QTEST_MAIN(DualListTest)
#include "duallist_test.moc"
