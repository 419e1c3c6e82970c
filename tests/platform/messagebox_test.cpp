/*
 * Tests ShowMessageBox both with a handler in place, which answers without opening a window, and
 * with the real QMessageBox. The real box blocks in its modal loop until it is closed, so the test
 * first arms WhenModalShown, whose timer fires inside that loop, and only then opens the box.
 * ShowReal wraps these two steps and can copy the box's looks into a Seen for checking afterwards.
 * The expected button texts are Japanese, so the translation has to be installed before any test
 * runs.
 */
#include "platform/japanesefont.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "platform/translation.h"
#include "tests/platform/guitest.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <algorithm>

using namespace qm;
using qm::test::S;
using qm::test::WhenModalShown;

namespace {

// What the real box showed, taken while it was open.
struct Seen {
    QString title;
    QString text;
    QStringList buttons;
    // This and the two defaults below differ from what the tests expect, so a box that was never
    // inspected fails the comparison.
    QMessageBox::Icon icon = QMessageBox::Information;
    Qt::TextFormat format = Qt::AutoText;
    Qt::WindowModality modality = Qt::NonModal;
};

// Shows a real box and lets act close it, after noting what it looks like.
int ShowReal(const QString& text, int flags, const std::function<void(QMessageBox*)>& act,
             Seen* seen = nullptr) {
    // The lambda runs later, from the timer, so it holds its own copy of act. It keeps only a
    // pointer to seen, which stays valid because ShowMessageBox does not return before the box is
    // closed. act must close the box, or the call never ends.
    WhenModalShown<QMessageBox>([=](QMessageBox* box) {
        if (seen) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            for (QAbstractButton* b : box->buttons())
                seen->buttons << b->text();
            // Sorted here and in the test's expected list, so that the order in which the box
            // lists its buttons does not matter.
            seen->buttons.sort();
            seen->icon = box->icon();
            seen->format = box->textFormat();
            seen->modality = box->windowModality();
        }
        act(box);
    });
    return ShowMessageBox(text, QStringLiteral("確認"), flags);
}

// The match is exact and includes the mnemonic, as in "はい(&Y)"; the result is null when no button
// has that text.
QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, and runs none of them if it fails.
    void initTestCase() { QVERIFY(InstallJapaneseQtTranslation(*QCoreApplication::instance())); }

    void scriptedBoxesAnswerInOrderAndRecordCalls() {
        ScriptedMessageBoxes boxes;
        boxes.Then(IDNO);
        boxes.Then(IDYES);
        // Answers are used up in the order they were queued, so this call gets IDNO and the next
        // IDYES. This call passes CP932 bytes and the next a QString; both are recorded as
        // QString.
        QCOMPARE(ShowMessageBox(S("保存しますか？"), S("警告"), MB_YESNOCANCEL), IDNO);
        QCOMPARE(ShowMessageBox(QStringLiteral("a\r\nb"), QStringLiteral("確認"), MB_YESNO), IDYES);
        QCOMPARE(boxes.Calls().size(), size_t(2));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("保存しますか？"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_YESNOCANCEL);
        // A handler receives the line break as it was passed; the real box shows it as a plain \n.
        QCOMPARE(boxes.Calls()[1].Text, QStringLiteral("a\r\nb"));
        QCOMPARE(boxes.Unexpected(), size_t(0));
    }

    void unscriptedBoxAnswersAsIfClosed_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << MB_OK << IDOK;
        QTest::newRow("OK Cancel") << MB_OKCANCEL << IDCANCEL;
        QTest::newRow("Yes No Cancel") << MB_YESNOCANCEL << IDCANCEL;
        // With no Cancel button to stand for closing, the answer is No. Boxes that have Cancel
        // give IDCANCEL, and a lone OK gives IDOK.
        QTest::newRow("Yes No") << MB_YESNO << IDNO;
    }
    void unscriptedBoxAnswersAsIfClosed() {
        QFETCH(int, flags);
        QFETCH(int, result);
        ScriptedMessageBoxes boxes;
        QCOMPARE(ShowMessageBox(QStringLiteral("x"), QStringLiteral("y"), flags), result);
        QCOMPARE(boxes.Unexpected(), size_t(1));
    }

    void handlerIsReplacedAndRestored() {
        int seen = 0;
        // The lambda refers to the local variable seen, so it must be taken out again before the
        // test returns.
        MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxCall&) {
            ++seen;
            return IDYES;
        });
        QVERIFY(!previous); // the real box was in place
        {
            ScriptedMessageBoxes inner;
            inner.Then(IDNO);
            QCOMPARE(ShowMessageBox(QStringLiteral("x"), QStringLiteral("y"), MB_YESNO), IDNO);
        }
        // The end of the block put the counting handler back, not the real box. The call inside
        // the block did not reach it, so seen becomes 1 only now.
        QCOMPARE(ShowMessageBox(QStringLiteral("x"), QStringLiteral("y"), MB_YESNO), IDYES);
        QCOMPARE(seen, 1);
        // Puts back what the test found and receives its own handler in exchange, which must not
        // be empty.
        MessageBoxHandler mine = SetMessageBoxHandler(previous);
        QVERIFY(bool(mine));
    }

    void cp932TextKeepsUndecodableBytes() {
        ScriptedMessageBoxes boxes;
        const std::string text = S("用語") + "\x80" + S("です");
        ShowMessageBox(text, S("警告"), MB_OK);
        QVERIFY(boxes.Calls().front().Text.startsWith(QStringLiteral("用語")));
        // The byte 0x80 in the middle is no CP932 character, but converting the shown text back
        // must still give the original bytes.
        QCOMPARE(FromQString(boxes.Calls().front().Text), text);
    }

    void realBoxShowsButtonsInJapanese_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("OK") << MB_OK << QStringList{"OK"};
        QTest::newRow("OK Cancel") << MB_OKCANCEL << QStringList{"OK", "キャンセル"};
        QTest::newRow("Yes No Cancel")
            << MB_YESNOCANCEL << QStringList{"いいえ(&N)", "キャンセル", "はい(&Y)"};
        QTest::newRow("Yes No") << MB_YESNO << QStringList{"いいえ(&N)", "はい(&Y)"};
    }
    void realBoxShowsButtonsInJapanese() {
        QFETCH(int, flags);
        QFETCH(QStringList, buttons);
        Seen seen;
        ShowReal(
            QStringLiteral("一行目\r\n<b>二行目</b>"), flags,
            [](QMessageBox* box) { box->close(); }, &seen);
        QStringList expected = buttons;
        expected.sort();
        QCOMPARE(seen.buttons, expected);
        QCOMPARE(seen.title, QStringLiteral("確認"));
        // The \r\n has become \n, while the tags remain as typed, since the plain-text format
        // checked below does not treat them as markup.
        QCOMPARE(seen.text, QStringLiteral("一行目\n<b>二行目</b>"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.modality, Qt::ApplicationModal);
    }

    void realBoxReturnsTheWindowsIds_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << MB_OK << "OK" << IDOK;
        QTest::newRow("OK of OK Cancel") << MB_OKCANCEL << "OK" << IDOK;
        QTest::newRow("Cancel of OK Cancel") << MB_OKCANCEL << "キャンセル" << IDCANCEL;
        QTest::newRow("Yes of Yes No Cancel") << MB_YESNOCANCEL << "はい(&Y)" << IDYES;
        QTest::newRow("No of Yes No Cancel") << MB_YESNOCANCEL << "いいえ(&N)" << IDNO;
        QTest::newRow("Cancel of Yes No Cancel") << MB_YESNOCANCEL << "キャンセル" << IDCANCEL;
        QTest::newRow("Yes of Yes No") << MB_YESNO << "はい(&Y)" << IDYES;
        QTest::newRow("No of Yes No") << MB_YESNO << "いいえ(&N)" << IDNO;
    }
    void realBoxReturnsTheWindowsIds() {
        QFETCH(int, flags);
        QFETCH(QString, button);
        QFETCH(int, result);
        // The answers are the Windows ids, so clicking each button shows that Qt's own button
        // codes are translated back correctly.
        const int answer = ShowReal(QStringLiteral("?"), flags, [button](QMessageBox* box) {
            QAbstractButton* b = ButtonWithText(box, button);
            QVERIFY(b);
            b->click();
        });
        QCOMPARE(answer, result);
    }

    // A short text still leaves the caption room in the title bar.
    void theBoxIsWideEnoughForItsCaption_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("the greeting") << QStringLiteral("Quillmereの世界へようこそ！")
                                      << QStringLiteral("ようこそQuillmereへ");
        QTest::newRow("one letter") << QStringLiteral("?") << QStringLiteral("確認");
    }
    void theBoxIsWideEnoughForItsCaption() {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        int width = 0, needed = 0;
        WhenModalShown<QMessageBox>([&](QMessageBox* box) {
            // The width is read while the box is open, because it is settled only once the box has
            // been laid out.
            width = box->width();
            QFont bold = box->font();
            bold.setBold(true);
            // The caption is measured in bold, and 4 * 28 = 112 pixels are added for the rest of
            // the title bar.
            needed = QFontMetrics(bold).horizontalAdvance(caption) + 4 * 28; // icon, 3 buttons
            box->accept();
        });
        const QFont program = QApplication::font();
        // Set before the box is created, since its width follows from the font, and put back
        // afterwards so that other tests keep the font they started with.
        QApplication::setFont(JapaneseUiFont()); // the program's, as main() sets it
        ShowMessageBox(text, caption, MB_OK);
        QApplication::setFont(program);
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    // A close event and the Esc key reach the box by different routes, so both are tried; each
    // must give the same IDCANCEL as an unscripted box with these flags.
    void yesNoCancelClosedByCloseBoxOrEscReturnsCancel() {
        QCOMPARE(
            ShowReal(QStringLiteral("?"), MB_YESNOCANCEL, [](QMessageBox* box) { box->close(); }),
            IDCANCEL);
        QCOMPARE(ShowReal(QStringLiteral("?"), MB_YESNOCANCEL,
                          [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }),
                 IDCANCEL);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "messagebox_test.moc"
