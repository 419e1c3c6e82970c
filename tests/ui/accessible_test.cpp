// Every control a screen reader can reach says what it is: each widget that
// takes focus has an accessible name, the toolbar buttons are named by their
// hints, and the lists are named.
#include "tests/platform/guitest.h"
#include "tests/ui/windowfixture.h"
#include "ui/about.h"
#include "ui/duallist.h"
#include "ui/qmaddterm.h"
#include "ui/qmconfig.h"
#include "ui/qmlink.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"
#include "ui/qmsearch.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

QString AccessibleName(QWidget* widget) {
    // A widget without an accessible interface yields an empty string, and so does a name made
    // only of blanks; both count as nameless.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// The widgets a keyboard reaches, less the parts of a compound control (a
// spin box's edit, a combo box's list), which speak through it.
QList<QWidget*> Focusable(const QWidget& root) {
    QList<QWidget*> found;
    // The search covers all descendants but not the root. Visibility is not tested, because the
    // forms made by Plain are never shown here and all their widgets would drop out.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // A widget with a focus proxy hands the focus on, so the proxy is the one that needs a
        // name.
        if (widget->focusPolicy() == Qt::NoFocus || widget->focusProxy() || !widget->isEnabled())
            continue;
        const QWidget* parent = widget->parentWidget();
        if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent))
            continue;
        // An editor's parent is the view's viewport, which puts the view itself two levels up.
        if (parent && qobject_cast<const QAbstractItemView*>(parent->parentWidget()))
            continue; // a view's editor or header
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && label->text().isEmpty())
            continue; // selectable text, none yet: its text is its name once shown
        found << widget;
    }
    return found;
}

using Make = std::function<std::unique_ptr<QWidget>()>;

// Gives a function that builds the form later, not the form itself. The rows are set up before the
// test body runs, and the form must not be built until the body has prepared the settings.
template <typename Form> Make Plain() {
    return [] { return std::unique_ptr<QWidget>(new Form); };
}

} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    void everyFocusableWidgetHasAName_data() {
        QTest::addColumn<Make>("make");
        // release gives up the window's own smart pointer so that the row can return it as a plain
        // QWidget, which the caller then owns.
        QTest::newRow("main window")
            << Make([] { return std::unique_ptr<QWidget>(WindowFixture::Start().release()); });
        QTest::newRow("term editor") << Plain<TQMAddTermDlg>();
        QTest::newRow("related terms") << Plain<TDualListDlg>();
        QTest::newRow("properties") << Plain<TQMPropertyDlg>();
        QTest::newRow("options") << Plain<TQMConfigDlg>();
        QTest::newRow("search") << Plain<TQMSearchDlg>();
        QTest::newRow("links") << Plain<TQMLinkDlg>();
        QTest::newRow("about") << Plain<TAboutBox>();
    }
    void everyFocusableWidgetHasAName() {
        QFETCH(Make, make);
        // Declared before the form, so it is destroyed after it and the settings outlast the
        // window.
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        const std::unique_ptr<QWidget> form = make();
        const QList<QWidget*> widgets = Focusable(*form);
        QVERIFY(!widgets.isEmpty());
        // All nameless widgets are gathered first, so a failure lists every one by class and
        // object name, not just the first.
        QStringList nameless;
        for (QWidget* widget : widgets)
            if (AccessibleName(widget).isEmpty())
                nameless << QString::fromLatin1(widget->metaObject()->className()) +
                                QLatin1Char(' ') + widget->objectName();
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));
    }

    // The buttons without text, or with an arrow for text, say what they do.
    void theToolbarButtonsAreNamedByTheirHints() {
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        const auto form = WindowFixture::Start();
        const auto buttons = Child<QWidget>(*form, "ToolBarPanel")->findChildren<QToolButton*>();
        // A button added to or taken from the toolbar needs this number changed too.
        QCOMPARE(buttons.size(), 9);
        for (QToolButton* button : buttons) {
            // Checked first, since an empty hint would otherwise match an empty name and pass.
            QVERIFY(!button->toolTip().isEmpty());
            QCOMPARE(AccessibleName(button), button->toolTip());
        }
        // The loop accepts whatever the hints say, so these two are also held to their exact
        // words.
        QCOMPARE(AccessibleName(Child<QWidget>(*form, "BackToolBtn")), QStringLiteral("戻る"));
        QCOMPARE(AccessibleName(Child<QWidget>(*form, "ForwardToolBtn")), QStringLiteral("進む"));
    }

    // The fields are named by the labels beside them; the lists by name.
    void theFieldsAndListsAreNamed_data() {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("name");
        const Make editor = Plain<TQMAddTermDlg>();
        const Make main = [] { return std::unique_ptr<QWidget>(WindowFixture::Start().release()); };
        const Make search = Plain<TQMSearchDlg>();
        const Make links = Plain<TQMLinkDlg>();
        const auto row = [](const char* tag, const Make& make, const char* widget,
                            const char* name) {
            // The widget name is stored as a QByteArray, which owns its bytes, and the expected
            // name is decoded from UTF-8 because it is Japanese.
            QTest::newRow(tag) << make << QByteArray(widget) << QString::fromUtf8(name);
        };
        row("editor name", editor, "TermEdit", "用語");
        row("editor reading", editor, "ReadingEdit", "読み");
        row("editor spelling", editor, "SpellEdit", "スペル");
        row("editor explanation", editor, "ExplanationMemo", "説明");
        row("editor related", editor, "RelatedListBox", "関連");
        row("main term list", main, "TermNameList", "用語リスト");
        row("main related", main, "RelatedListBox", "関連用語");
        row("search field", search, "SearchEdit", "検索する語");
        row("search results", search, "ResultList", "検索結果");
        row("link kinds", links, "KindList", "問題の種類");
        row("link findings", links, "FindingList", "見つかった問題");
    }
    void theFieldsAndListsAreNamed() {
        QFETCH(Make, make);
        QFETCH(QByteArray, widget);
        QFETCH(QString, name);
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        const std::unique_ptr<QWidget> form = make();
        QString shown = AccessibleName(Child<QWidget>(*form, widget.constData()));
        // A name taken from a label may end in the label's full-width colon. One is cut off, so
        // "用語：" matches the "用語" of the table, and names without a colon pass unchanged.
        if (shown.endsWith(QStringLiteral("：")))
            shown.chop(1);
        QCOMPARE(shown, name);
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_test.moc"
