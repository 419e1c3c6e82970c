// Enter in a real message box presses the button its flags name as default,
// whatever order the style shows the buttons in.
#include "platform/messagebox.h"
#include "platform/translation.h"
#include "tests/platform/guitest.h"

#include <QMessageBox>
#include <QTest>

using namespace qm;
using qm::test::WhenModalShown;

class MessageBoxDefaultTest : public QObject {
    Q_OBJECT
private slots:
    // A translation that fails to install fails this function, and Qt Test then runs none of the
    // others.
    void initTestCase() { QVERIFY(InstallJapaneseQtTranslation(*QCoreApplication::instance())); }

    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << MB_OK << IDOK;
        QTest::newRow("OK Cancel, first") << MB_OKCANCEL << IDOK;
        QTest::newRow("OK Cancel, second") << (MB_OKCANCEL | MB_DEFBUTTON2) << IDCANCEL;
        QTest::newRow("Yes No Cancel, first") << MB_YESNOCANCEL << IDYES;
        QTest::newRow("Yes No Cancel, second") << (MB_YESNOCANCEL | MB_DEFBUTTON2) << IDNO;
        QTest::newRow("Yes No Cancel, third") << (MB_YESNOCANCEL | MB_DEFBUTTON3) << IDCANCEL;
        QTest::newRow("Yes No, first") << MB_YESNO << IDYES;
        QTest::newRow("Yes No, second") << (MB_YESNO | MB_DEFBUTTON2) << IDNO;
        // Two buttons leave no third one to choose, so the default falls back to Yes instead of
        // clamping to No.
        QTest::newRow("a third of two is the first") << (MB_YESNO | MB_DEFBUTTON3) << IDYES;
    }
    void enterPressesTheDefaultButton() {
        QFETCH(int, flags);
        QFETCH(int, result);
        // Checks the mapping from flags to result without a window. QCOMPARE returns on a
        // mismatch, so the box below opens only when the mapping already agrees.
        QCOMPARE(DefaultButtonResult(flags), result);
        bool hasDefault = false;
        // Has to be set up before ShowMessageBox, which returns only after the box closes.
        // Capturing by reference works because hasDefault outlives that call.
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            hasDefault = box->defaultButton() != nullptr;
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(ShowMessageBox(QStringLiteral("?"), QStringLiteral("確認"), flags), result);
        // Tested out here because a failing QVERIFY inside the callback would leave only the
        // callback, before the key press that closes the box.
        QVERIFY(hasDefault);
    }

    // The default adds to the button set; closing still answers as before.
    void closingIgnoresTheDefault() {
        QCOMPARE(CloseBoxResult(MB_YESNO | MB_DEFBUTTON2), IDNO);
        // Here the default and the closing answer differ: Enter would give IDNO, closing gives
        // IDCANCEL.
        QCOMPARE(CloseBoxResult(MB_YESNOCANCEL | MB_DEFBUTTON2), IDCANCEL);
        QCOMPARE(CloseBoxResult(MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
        // With Yes as the default, IDNO can only come from Escape being treated as closing, not
        // from the default button.
        WhenModalShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(
            ShowMessageBox(QStringLiteral("?"), QStringLiteral("確認"), MB_YESNO | MB_DEFBUTTON1),
            IDNO);
    }
};

QTEST_MAIN(MessageBoxDefaultTest)
#include "messageboxdefault_test.moc"
