/*
 * Runs qm::ParseProgramArguments over a table of command lines and compares the action, the
 * message and, for Action::Run, the glossary path and the arguments kept for Qt. A row holds only
 * what follows the program name; the test body puts the name in front of the input and of the
 * expected Qt list alike. Arguments and paths are byte arrays, so file names are compared byte for
 * byte. A separate test looks into the help text.
 */
#include "platform/programarguments.h"

#include <QTest>

using qm::ProgramArguments;
using Action = ProgramArguments::Action;

// QTest keeps a column's values in QVariant and QFETCH takes them out again, which needs Action to
// be a known metatype.
Q_DECLARE_METATYPE(Action)

class ProgramArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheCommandLine_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("glossary");
        QTest::addColumn<QByteArrayList>("qt"); // after argv[0]
        QTest::addColumn<QString>("message");
        const QByteArrayList none;
        QTest::newRow("nothing") << none << Action::Run << QByteArray() << none << QString();
        QTest::newRow("a glossary")
            << QByteArrayList{"a.qmd"} << Action::Run << QByteArray("a.qmd") << none << QString();
        QTest::newRow("only the first operand counts")
            << QByteArrayList{"a.qmd", "b.qmd"} << Action::Run << QByteArray("a.qmd") << none
            << QString();
        // 0x97 cannot begin a UTF-8 character, so a detour through a UTF-8 decoder would not give
        // these bytes back.
        QTest::newRow("a Shift_JIS file name keeps its bytes")
            << QByteArrayList{"\x97\x70\x8C\xEA.qmd"} << Action::Run
            << QByteArray("\x97\x70\x8C\xEA.qmd") << none << QString();
        QTest::newRow("--version") << QByteArrayList{"--version"} << Action::ShowVersion
                                   << QByteArray() << none << QString();
        // A request for the version wins over the operand before it.
        QTest::newRow("-V after a file") << QByteArrayList{"a.qmd", "-V"} << Action::ShowVersion
                                         << QByteArray() << none << QString();
        QTest::newRow("--help") << QByteArrayList{"--help"} << Action::ShowHelp << QByteArray()
                                << none << QString();
        QTest::newRow("-h") << QByteArrayList{"-h"} << Action::ShowHelp << QByteArray() << none
                            << QString();
        QTest::newRow("a file named like an option, after --")
            << QByteArrayList{"--", "--version"} << Action::Run << QByteArray("--version") << none
            << QString();
        // fusion is taken as the value of -style, so a.qmd is the first operand;
        // --platform=offscreen comes out as two arguments, with a single dash.
        QTest::newRow("Qt's options go to Qt, the file does not")
            << QByteArrayList{"-style", "fusion", "a.qmd", "-reverse", "--platform=offscreen"}
            << Action::Run << QByteArray("a.qmd")
            << QByteArrayList{"-style", "fusion", "-reverse", "-platform", "offscreen"}
            << QString();
        QTest::newRow("after --, Qt gets nothing")
            << QByteArrayList{"--", "-reverse"} << Action::Run << QByteArray("-reverse") << none
            << QString();
        QTest::newRow("unknown long option")
            << QByteArrayList{"a.qmd", "--bogus"} << Action::Fail << QByteArray() << none
            << QStringLiteral("不明なオプション「--bogus」です");
        QTest::newRow("-v is not -V") << QByteArrayList{"-v"} << Action::Fail << QByteArray()
                                      << none << QStringLiteral("不明なオプション「-v」です");
        QTest::newRow("a value for a flag")
            << QByteArrayList{"--version=2"} << Action::Fail << QByteArray() << none
            << QStringLiteral("オプション --version は値を取りません");
        QTest::newRow("a Qt option without its value")
            << QByteArrayList{"a.qmd", "-style"} << Action::Fail << QByteArray() << none
            << QStringLiteral("オプション -style の値がありません");
    }
    void readsTheCommandLine() {
        QFETCH(QByteArrayList, args);
        QFETCH(Action, action);
        QFETCH(QByteArray, glossary);
        QFETCH(QByteArrayList, qt);
        QFETCH(QString, message);
        args.prepend("quillmere");
        // The pointers borrow the buffers held by args, so args must stay unchanged until the
        // parse is over.
        std::vector<const char*> argv;
        for (const QByteArray& arg : args)
            argv.push_back(arg.constData());
        const ProgramArguments parsed =
            qm::ParseProgramArguments(static_cast<int>(argv.size()), argv.data());
        QCOMPARE(parsed.action, action);
        QCOMPARE(QString::fromStdString(parsed.message), message);
        // For the other actions the glossary and qt columns are not compared; their empty values
        // in those rows promise nothing about the parsed fields.
        if (action != Action::Run)
            return;
        QCOMPARE(QByteArray::fromStdString(parsed.glossary.string()), glossary);
        // The parser keeps the program name as the first of Qt's arguments, as argv[0].
        qt.prepend("quillmere");
        QByteArrayList gotQt;
        for (const std::string& arg : parsed.qtArguments)
            gotQt << QByteArray::fromStdString(arg);
        QCOMPARE(gotQt, qt);
    }

    void helpNamesEveryOption() {
        const QString help = QString::fromStdString(qm::ProgramHelpText());
        QVERIFY(help.startsWith(QStringLiteral("使い方: quillmere [オプション] [FILE.qmd]\n")));
        // The two spaces after -- keep it from matching the start of --help or --version.
        for (const char* option : {"-h, --help", "-V, --version", "--  "})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(ProgramArgumentsTest)
#include "programarguments_test.moc"
