// A form's widgets checked from a table of Qt Test rows: each names a widget
// of the form (ui/NAME.ui) and the caption it shows. Where the widgets stand
// is the form file's, guarded by the screenshots (scripts/screenshot.sh).
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

namespace qm::test {

// In a test's _data function: the columns, then one row per widget.
inline void FormColumns() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
}
inline void FormRow(const char* name, const char* text) {
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text);
}

// In the test: the row's widget is in the form and, a label or a button,
// shows the row's text.
inline void CheckFormRow(const QWidget& form) {
    QFETCH(QString, name);
    QFETCH(QString, text);
    const auto* w = form.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        QCOMPARE(b->text(), text);
    if (const auto* l = qobject_cast<const QLabel*>(w))
        QCOMPARE(l->text(), text);
}

} // namespace qm::test
