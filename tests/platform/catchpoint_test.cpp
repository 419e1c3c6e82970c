/*
 * Checks that RunCommand turns whatever a command throws into a message box and a false result,
 * and returns true without a box when the command finishes. Each test puts a ScriptedMessageBoxes
 * in place first, so that boxes are recorded instead of opening a modal dialog that nobody would
 * close.
 */
#include "platform/catchpoint.h"
#include "platform/messagebox.h"

#include <QTest>
#include <new>
#include <stdexcept>

using namespace qm;

class CatchPointTest : public QObject {
    Q_OBJECT
private slots:
    void aCommandThatFinishesShowsNothing() {
        ScriptedMessageBoxes boxes;
        bool ran = false;
        QVERIFY(RunCommand([&] { ran = true; }));
        QVERIFY(ran);
        QVERIFY(boxes.Calls().empty());
    }

    void anExceptionIsShownAndTheProgramGoesOn() {
        ScriptedMessageBoxes boxes;
        bool after = false;
        QVERIFY(!RunCommand([&] {
            throw std::runtime_error("ファイル /tmp/x.qmd を開けません");
            after = true;
        }));
        QVERIFY(!after);
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("ファイル /tmp/x.qmd を開けません"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("Quillmere"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
        QVERIFY(RunCommand([] {})); // still usable
    }

    void aMessageOutsideCp932IsShownAsWell() {
        ScriptedMessageBoxes boxes;
        // The letter é has no code in CP932, so the text would be damaged if it passed through
        // that encoding on its way to the box.
        RunCommand([] { throw std::runtime_error("ファイル /tmp/café.qmd を作成できません"); });
        QCOMPARE(boxes.Calls().at(0).Text,
                 QStringLiteral("ファイル /tmp/café.qmd を作成できません"));
    }

    void runningOutOfMemoryIsToldInJapanese() {
        ScriptedMessageBoxes boxes;
        QVERIFY(!RunCommand([] { throw std::bad_alloc(); }));
        QCOMPARE(boxes.Calls().at(0).Text, QStringLiteral("メモリが足りません。"));
        QVERIFY(RunCommand([] {}));
    }

    void anythingThrownIsCaught() {
        ScriptedMessageBoxes boxes;
        // An int does not derive from std::exception and has no what(), so only a catch-all
        // handler can stop it; some text is required, not particular words.
        QVERIFY(!RunCommand([] { throw 42; }));
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QVERIFY(!boxes.Calls()[0].Text.isEmpty());
    }
};

QTEST_MAIN(CatchPointTest)
#include "catchpoint_test.moc"
