// The window and its dialogs from the keyboard alone: every key goes to the
// widget that has the focus, as a real keyboard's would.
#include "model/termlist.h"
#include "platform/listbox.h"
#include "platform/textconv.h"
#include "settings/envopt.h"
#include "tests/platform/guitest.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/termtest.h"
#include "tests/ui/windowfixture.h"
#include "ui/duallist.h"
#include "ui/qmaddterm.h"
#include "ui/qmconfig.h"
#include "ui/qmmain.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

using namespace qm;
using namespace qm::test;

namespace {

QWidget* Focused() {
    return QApplication::focusWidget();
}

// Where a key goes: the focus, or the active window before it has one.
QWidget* KeyTarget() {
    if (QWidget* focused = Focused())
        return focused;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// A key pressed and released where the focus is.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = KeyTarget();
    QVERIFY2(target, "no widget has the focus");
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Tab until target has the focus; false when it never gets it. The keys
// wait for the focus to reach target's window, which a slow start (under
// the sanitizers) leaves a while in the window before it.
bool TabTo(const QWidget* target, int most = 40) {
    (void)QTest::qWaitFor(
        [target] {
            const QWidget* focused = Focused();
            return focused && focused->window() == target->window();
        },
        5000);
    for (int i = 0; i < most && Focused() != target && KeyTarget(); ++i)
        QTest::keyClick(KeyTarget(), Qt::Key_Tab);
    return Focused() == target;
}

QString Shown(const MainWidgets& w) {
    return w.TermEdit->text();
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // The category か, a related jump and a related name added in the term
    // editor, with no mouse at all.
    void keysAloneReachACategoryJumpAndAddARelatedName() {
        WindowFixture f;
        const std::filesystem::path path = f.xdg.Root().toStdString() + "/keys.qmd";
        WriteGlossary(
            path,
            {{"あめ", "あめ"}, {"あお", "あお"}, {"かさ", "かさ", "あめ\nあお"}, {"くも", "くも"}});
        auto form = WindowFixture::StartShown(path);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const MainWidgets w(*form);
        QCOMPARE(Shown(w), QStringLiteral("あお")); // first in the bin of あ

        // Tab to the index buttons: the down one, あ, takes the focus.
        QToolButton* a = w.IndexButtons[static_cast<size_t>(27)];
        QToolButton* ka = w.IndexButtons[static_cast<size_t>(28)];
        w.TermNameList->setFocus();
        QVERIFY(TabTo(a, 6));
        Press(Qt::Key_Right);
        QCOMPARE(Focused(), ka);
        // The focus is seen: a frame of the highlight colour.
        const QImage seen = ka->grab().toImage();
        QCOMPARE(seen.pixelColor(seen.width() / 2, 1), ka->palette().color(QPalette::Highlight));
        QVERIFY(a->isChecked()); // moving the focus chooses nothing
        QCOMPARE(Shown(w), QStringLiteral("あお"));
        Press(Qt::Key_Space);
        QVERIFY(ka->isChecked());
        QCOMPARE(form->CurrentCategory, 28);
        QCOMPARE(Shown(w), QStringLiteral("かさ"));

        // Back to 関連: the arrows choose, Enter jumps.
        Press(Qt::Key_Backtab);
        QCOMPARE(Focused(), w.RelatedListBox);
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        QCOMPARE(w.RelatedListBox->ItemIndex(), 1);
        QCOMPARE(Shown(w), QStringLiteral("かさ"));
        Press(Qt::Key_Up);
        Press(Qt::Key_Return);
        QCOMPARE(Shown(w), QStringLiteral("あめ"));
        QVERIFY(a->isChecked());

        // The editor on あめ (Ctrl+E), its chooser from the keyboard: くも added.
        bool chooserSeen = false;
        WhenModalShown<TQMAddTermDlg>([&](TQMAddTermDlg* editor) {
            const EditorWidgets e(*editor);
            const auto closeEditor = qScopeGuard([editor] {
                if (editor->isVisible())
                    editor->reject();
            });
            QVERIFY(QTest::qWaitForWindowActive(editor));
            WhenModalShown<TDualListDlg>([&](TDualListDlg* chooser) {
                chooserSeen = true;
                const ChooserWidgets c(*chooser);
                QVERIFY(QTest::qWaitForWindowActive(chooser));
                // A failed check returns early: the chooser must not stay open.
                const auto closeChooser = qScopeGuard([chooser] {
                    if (chooser->isVisible())
                        chooser->reject();
                });
                QVERIFY(TabTo(c.SrcList));
                for (int i = 0; i < 50 && (c.SrcList->ItemIndex() < 0 ||
                                           c.SrcList->Item(c.SrcList->ItemIndex()) != S("くも"));
                     ++i)
                    Press(Qt::Key_Down);
                Press(Qt::Key_Insert);
                QCOMPARE(c.DstList->Items(), TStringList{S("くも")});
                QVERIFY(TabTo(c.OKBtn));
                Press(Qt::Key_Space);
            });
            QVERIFY(TabTo(e.AddRlatedBtn));
            Press(Qt::Key_Space);
            editor->activateWindow(); // what a window manager does when the chooser goes
            QVERIFY(QTest::qWaitForWindowActive(editor));
            QVERIFY(TabTo(e.OKBtn));
            Press(Qt::Key_Space);
        });
        Press(Qt::Key_E, Qt::ControlModifier);
        QVERIFY(chooserSeen);
        const TStringList& related = w.RelatedListBox->Items();
        QVERIFY(std::find(related.begin(), related.end(), S("くも")) != related.end());
    }

    // Left and Right follow the categories, Up and Down the rows on screen,
    // Home and End the ends; none of them chooses.
    void theArrowKeysMoveTheFocusOverTheIndex() {
        WindowFixture f;
        auto form = WindowFixture::StartShown();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const MainWidgets w(*form);
        struct Case {
            int from;
            int key;
            int to;
        };
        const Case cases[] = {
            {0, Qt::Key_Right, 1},   {1, Qt::Key_Left, 0},   {0, Qt::Key_Left, 0},
            {36, Qt::Key_Right, 36}, {1, Qt::Key_Down, 14},  {14, Qt::Key_Down, 27},
            {27, Qt::Key_Up, 14},    {14, Qt::Key_Up, 1},    {0, Qt::Key_Down, 14},
            {36, Qt::Key_Down, 36},  {20, Qt::Key_Home, 0},  {3, Qt::Key_End, 36},
            {13, Qt::Key_Down, 26},  {26, Qt::Key_Down, 36},
        };
        for (const Case& c : cases) {
            w.IndexButtons[static_cast<size_t>(c.from)]->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w.IndexButtons[static_cast<size_t>(c.from)],
                            static_cast<Qt::Key>(c.key));
            QVERIFY2(Focused() == w.IndexButtons[static_cast<size_t>(c.to)],
                     qPrintable(QStringLiteral("from %1 key %2").arg(c.from).arg(c.key)));
            QVERIFY(w.IndexButtons[static_cast<size_t>(0)]->isChecked());
        }
        // Enter presses the focused one; the Tab stop then stays on it.
        QTest::keyClick(Focused(), Qt::Key_Return);
        QVERIFY(w.IndexButtons[static_cast<size_t>(36)]->isChecked());
        w.TermNameList->setFocus();
        QVERIFY(TabTo(w.IndexButtons[static_cast<size_t>(36)], 6));
        // Tab goes on past the group in one step: one stop for all 37.
        Press(Qt::Key_Tab);
        QVERIFY(!qobject_cast<QToolButton*>(Focused()) ||
                !Focused()->objectName().startsWith(QStringLiteral("SpeedButton")));
    }

    // Tab passes 用語リスト, 説明, 関連 and the index buttons in that order.
    void tabReachesTheExplanationAndTheRelatedNames() {
        WindowFixture f;
        auto form = WindowFixture::StartShown();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const MainWidgets w(*form);
        w.TermNameList->setFocus();
        const QWidget* order[] = {w.ExplanationMemo, w.RelatedListBox,
                                  w.IndexButtons[static_cast<size_t>(0)], w.TermNameList};
        for (const QWidget* next : order) {
            Press(Qt::Key_Tab);
            QCOMPARE(Focused(), next);
        }
    }

    // In the chooser's lists: Enter or Insert adds, Delete takes away, a
    // double-click moves the name across; the move buttons take the focus.
    void theChooserMovesNamesByKeysAndDoubleClicks() {
        TDualListDlg d;
        const ChooserWidgets c(d);
        d.SetSrcItems({S("a"), S("b"), S("c")});
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        c.SrcList->setFocus();
        c.SrcList->SetItemIndex(0);
        QTest::keyClick(c.SrcList, Qt::Key_Return);
        QCOMPARE(c.DstList->Items(), TStringList{S("a")});
        QVERIFY(d.isVisible()); // Enter in the list is not OK
        c.SrcList->SetItemIndex(0);
        QTest::keyClick(c.SrcList, Qt::Key_Insert);
        QCOMPARE(c.DstList->Items(), (TStringList{S("a"), S("b")}));
        c.DstList->setFocus();
        c.DstList->SetItemIndex(0);
        QTest::keyClick(c.DstList, Qt::Key_Delete);
        QCOMPARE(c.DstList->Items(), TStringList{S("b")});
        QCOMPARE(c.SrcList->Items(), (TStringList{S("a"), S("c")}));
        const QPoint row0 = c.SrcList->visualRect(c.SrcList->model()->index(0, 0)).center();
        QTest::mouseClick(c.SrcList->viewport(), Qt::LeftButton, {}, row0);
        QTest::mouseDClick(c.SrcList->viewport(), Qt::LeftButton, {}, row0);
        QCOMPARE(c.DstList->Items(), (TStringList{S("b"), S("a")}));
        const QPoint dst1 = c.DstList->visualRect(c.DstList->model()->index(1, 0)).center();
        QTest::mouseClick(c.DstList->viewport(), Qt::LeftButton, {}, dst1);
        QTest::mouseDClick(c.DstList->viewport(), Qt::LeftButton, {}, dst1);
        QCOMPARE(c.DstList->Items(), TStringList{S("b")});
        // Enter in the edit adds the typed name; the dialog stays open.
        c.SrcEdit->setFocus();
        QTest::keyClicks(c.SrcEdit, QStringLiteral("x"));
        QTest::keyClick(c.SrcEdit, Qt::Key_Return);
        QCOMPARE(c.DstList->Items(), (TStringList{S("b"), S("x")}));
        QVERIFY(d.isVisible());
        // The move buttons come after Help, in their order on the form.
        c.HelpBtn->setFocus();
        for (QWidget* next : std::initializer_list<QWidget*>{
                 c.IncludeBtn, c.IncAllBtn, c.ExcludeBtn, c.ExAllBtn, c.SpeedButton1}) {
            QTest::keyClick(Focused(), Qt::Key_Tab);
            QCOMPARE(Focused(), next);
        }
    }

    // Tab reaches every enabled control of both pages of the options.
    void tabReachesEveryControlOfTheOptions() {
        FreshXdg xdg;
        TEnvOpt options;
        options.AllFrameSame = false; // so that the frame choice is enabled
        TQMConfigDlg d;
        d.LoadFromEnvOpt(options);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto* pages = Child<QTabWidget>(d, "PageControl");
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            Child<QPushButton>(d, "OKBtn")->setFocus();
            QSet<QWidget*> reached;
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(Focused(), Qt::Key_Tab);
                reached.insert(Focused());
            }
            const QList<QWidget*> all = pages->widget(page)->findChildren<QWidget*>();
            for (QWidget* control : all) {
                const bool wanted = (qobject_cast<QAbstractButton*>(control) ||
                                     qobject_cast<QAbstractSpinBox*>(control)) &&
                                    control->isVisibleTo(&d) && control->isEnabled();
                const auto* radio = qobject_cast<QRadioButton*>(control);
                if (!wanted || (radio && !radio->isChecked())) // one stop for a group
                    continue;
                QVERIFY2(reached.contains(control) || (qobject_cast<QAbstractSpinBox*>(control) &&
                                                       reached.contains(control->focusProxy())),
                         qPrintable(control->objectName()));
            }
        }
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
