/*
 * Tests TListBox with real font metrics and simulated input: the horizontal extent set by
 * AdjustListExtent, the byte strings held by the rows, and the selection rules for mouse and
 * keyboard. The extent tests take their expected value from Widest, which measures the items one
 * by one. The input tests show the window before sending events, and those that click on rows also
 * fix the row height, so that the positions are known.
 */
#include "platform/listbox.h"
#include "platform/textconv.h"
#include "tests/platform/guitest.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace qm;
using qm::test::S;

namespace {

// Returns the largest advance in pixels in the list's own font, or 0 for an empty list. It takes
// no shortcuts, so it can serve as the reference for the estimate used on long lists.
int Widest(const TListBox& list) {
    const QFontMetrics metrics(list.font());
    int widest = 0;
    for (const std::string& item : list.Items()) {
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(item)));
    }
    return widest;
}

// The point is in viewport coordinates, so a mouse event at it has to be sent to list.viewport(),
// not to the list.
QPoint RowCentre(const TListBox& list, int row) {
    return list.visualRect(list.model()->index(row, 0)).center();
}

} // namespace

class ListBoxTest : public QObject {
    Q_OBJECT
private slots:
    void extentOfAnEmptyListIsSix() {
        TListBox list;
        AdjustListExtent(list);
        // Without items the widest is 0, so only the fixed margin of 6 pixels remains.
        QCOMPARE(list.HorizontalExtent(), 6);
    }

    void extentIsTheWidestItemPlusSix_data() {
        QTest::addColumn<QStringList>("items");
        QTest::newRow("one") << QStringList{"用語"};
        QTest::newRow("mixed") << QStringList{"A", "とても長い用語の名前です", "WWWWWWWW", "iii"};
        QTest::newRow("blank items") << QStringList{"", " ", "x"};
    }
    void extentIsTheWidestItemPlusSix() {
        QFETCH(QStringList, items);
        TListBox list;
        TStringList names;
        for (const QString& item : items)
            names.push_back(FromQString(item));
        list.SetItems(names);
        AdjustListExtent(list);
        QCOMPARE(list.HorizontalExtent(), Widest(list) + 6);
    }

    // Long lists are estimated first and only the likely widest measured.
    void extentOfALongListIsExactToo_data() {
        QTest::addColumn<QString>("widest");
        QTest::addColumn<QString>("filler");
        QTest::newRow("kerned Latin") << "ずっと長いけれど目立たない用語AVAVAVAVAV"
                                      << "用語";
        QTest::newRow("kanji among Latin") << "漢字だけで書いた長い長い名前"
                                           << "Wide";
        // Greek capitals take two bytes in CP932 just as kanji do: twelve letters make 24 bytes,
        // against 20 for the ten kanji. Byte length therefore says little about which text is
        // wider.
        QTest::newRow("narrow Greek among kanji") << "用語用語用語用語用語"
                                                  << "ΑΒΓΔΕΖΗΘΙΚΛΜ";
    }
    void extentOfALongListIsExactToo() {
        QFETCH(QString, widest);
        QFETCH(QString, filler);
        TListBox list;
        TStringList names;
        // Gives scattered but repeatable numbers of one to five digits: i = 1 gives 7919 and i =
        // 13 gives 102947 % 100000 = 2947. Every third name ends in the wide WV, the others in ab,
        // so the fillers differ in width among themselves.
        for (int i = 0; i < 5000; ++i)
            names.push_back(FromQString(filler) + std::to_string(i * 7919 % 100000) +
                            (i % 3 ? "ab" : "WV"));
        // Placed far from both ends, so that looking only at the first or last rows would not find
        // it.
        names[4321] = FromQString(widest);
        list.SetItems(names);
        AdjustListExtent(list);
        QCOMPARE(list.HorizontalExtent(), Widest(list) + 6);
    }

    void extentSetsTheHorizontalScrollRange() {
        TListBox list;
        list.resize(113, 100);
        list.SetItems({S("とても長い用語の名前ですからスクロールします")});
        AdjustListExtent(list);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The scroll range is the part of the extent that does not fit in the viewport. The text
        // has to be wider than the window for this to hold, as a scroll bar would otherwise stop
        // at 0. The comparison is retried because the layout may settle after the window is
        // exposed.
        QTRY_COMPARE(list.horizontalScrollBar()->maximum(),
                     list.HorizontalExtent() - list.viewport()->width());
    }

    void itemsAreKeptAsBytes() {
        TListBox list;
        list.SetItems({S("あ"), "\x80", S("う")});
        list.InsertItem(1, S("い"));
        list.AddItem(S("え"));
        // The rows go from あ, 0x80, う to あ, い, 0x80, う, え, and removing the first leaves the lone
        // byte at row 1.
        list.RemoveItem(0);
        QCOMPARE(list.Count(), 4);
        QCOMPARE(list.Item(0), S("い"));
        QCOMPARE(list.Item(1), std::string("\x80"));
        // The byte is no CP932 character, yet the model's text must convert back to exactly that
        // byte.
        QCOMPARE(FromQString(list.model()->index(1, 0).data().toString()), std::string("\x80"));
        // Nothing was selected, and inserting or removing rows must not select anything.
        QCOMPARE(list.ItemIndex(), -1);
    }

    void onlyTheUsersSelectionsAreSignalled() {
        TListBox list;
        list.resize(120, 200);
        list.SetItemHeight(14);
        list.SetItems({"a", "b", "c", "d"});
        QSignalSpy selected(&list, &TListBox::UserSelected);
        QSignalSpy doubled(&list, &TListBox::UserDoubleClicked);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // A selection made by code moves the row but leaves the signal count at 0.
        list.SetItemIndex(2);
        QCOMPARE(list.ItemIndex(), 2);
        QCOMPARE(selected.count(), 0);

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
        QCOMPARE(list.ItemIndex(), 1);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.takeFirst().at(0).toInt(), 1);

        // takeFirst emptied the spy, so the count of 1 below is a new signal: clicking the row
        // that is already selected is reported again.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 1)); // again
        QCOMPARE(selected.count(), 1);

        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.ItemIndex(), 2);
        QCOMPARE(selected.count(), 2);
        QTest::keyClick(&list, Qt::Key_End);
        QCOMPARE(list.ItemIndex(), 3);
        // The selection is already on the last row, so the count stays at the 3 reached with End;
        // unlike a click, a key that moves nothing is not reported.
        QTest::keyClick(&list, Qt::Key_Down); // nowhere to go
        QCOMPARE(selected.count(), 3);

        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 0));
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.takeFirst().at(0).toInt(), 0);

        list.SetItemIndex(-1);
        QCOMPARE(list.ItemIndex(), -1);
    }

    // Whatever the user does, a selected row stays selected: the window shows the
    // selected term, and Edit and Delete act on it.
    void theUserCannotEmptyTheSelection_data() {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("ctrl+click on the selected row") << "ctrl-click";
        QTest::newRow("ctrl+space") << "ctrl-space";
        QTest::newRow("click below the last row") << "click-below";
        QTest::newRow("ctrl+click below the last row") << "ctrl-click-below";
    }
    void theUserCannotEmptyTheSelection() {
        QFETCH(QString, gesture);
        TListBox list;
        list.resize(120, 200);
        list.SetItemHeight(14);
        list.SetItems({"a", "b", "c"});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
        QCOMPARE(list.ItemIndex(), 1);

        // Three rows of 14 pixels end at y = 42, so y = 150 is blank space still inside the list,
        // which is 200 pixels high.
        const QPoint below(10, 150);
        list.setFocus();
        if (gesture == "ctrl-click")
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                              RowCentre(list, 1));
        else if (gesture == "ctrl-space")
            QTest::keyClick(&list, Qt::Key_Space, Qt::ControlModifier);
        else if (gesture == "click-below")
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, below);
        else
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, below);
        QCOMPARE(list.ItemIndex(), 1);
        // The index alone would not reveal a second selected row, so the whole selection is
        // compared too.
        QCOMPARE(list.SelectedRows(), std::vector<int>{1});
    }

    void ctrlClickOnAnotherRowSelectsItAlone() {
        TListBox list;
        list.resize(120, 200);
        list.SetItemHeight(14);
        list.SetItems({"a", "b", "c"});
        QSignalSpy selected(&list, &TListBox::UserSelected);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Setting the index from code sends no signal, so the single one counted below comes from
        // the click.
        list.SetItemIndex(0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, RowCentre(list, 2));
        QCOMPARE(list.SelectedRows(), std::vector<int>{2});
        QCOMPARE(selected.count(), 1);
    }

    void clickingAnEmptyListSelectsNothing() {
        TListBox list;
        list.resize(120, 100);
        QSignalSpy selected(&list, &TListBox::UserSelected);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        list.setFocus();
        // Neither the click nor the key has a row to go to, so no signal may go out, not even one
        // carrying -1.
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(list.ItemIndex(), -1);
    }
};

QTEST_MAIN(ListBoxTest)
#include "listbox_test.moc"
