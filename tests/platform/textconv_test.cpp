/*
 * Checks that CP932 bytes survive the way to QString and back, that a character CP932 cannot hold
 * raises ConversionError, and that file paths convert by a route of their own. Round trips are
 * compared as bytes, since two codes can look the same on screen.
 */
#include "model/sjis.h"
#include "platform/textconv.h"
#include "tests/platform/guitest.h"

#include <QTest>

using namespace qm;
using qm::test::S;

class TextConvTest : public QObject {
    Q_OBJECT
private slots:
    void showingNeverChangesAText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii and kanji") << QByteArray::fromStdString("ABC " + S("用語集"));
        QTest::newRow("half-width kana") << QByteArray("\xB1\xB2\xDF");
        QTest::newRow("control bytes") << QByteArray("\x1A\x1C\x7F\t", 4);
        QTest::newRow("undecodable singles") << QByteArray("\x80\xA0\xFD\xFE\xFF");
        QTest::newRow("lone lead byte at the end") << QByteArray("A\x82");
        // CP932 has two codes for some characters: 0xED40 and 0xFA5C are the same kanji, yet each
        // must come back as the code it was.
        QTest::newRow("NEC and IBM duplicates") << QByteArray("\x87\x90\xED\x40\xFA\x5C");
        QTest::newRow("wave dash") << QByteArray("\x81\x60");
    }
    void showingNeverChangesAText() {
        QFETCH(QByteArray, bytes);
        const std::string text = bytes.toStdString();
        QCOMPARE(FromQString(ToQString(text)), text);
    }

    void showsTheCharacters() {
        QCOMPARE(ToQString(S("用語：A")), QStringLiteral("用語：A"));
        QCOMPARE(FromQString(QStringLiteral("～")), std::string("\x81\x60"));
    }

    void takingACharacterOutsideCp932Throws() {
        QVERIFY_THROWS_EXCEPTION(ConversionError, FromQString(QStringLiteral("café")));
        try {
            FromQString(QStringLiteral("😀"));
            QFAIL("no error");
        } catch (const ConversionError& e) {
            // QString holds this character as the two units 0xD83D 0xDE00; the exception must
            // report the joined code point.
            QCOMPARE(e.CodePoint(), char32_t(0x1F600));
        }
    }

    void pathsAreShownAsTheyAre() {
        const std::filesystem::path path("/tmp/用語 集/a.qmd");
        QCOMPARE(PathToQString(path), QStringLiteral("/tmp/用語 集/a.qmd"));
        QCOMPARE(QStringToPath(PathToQString(path)), path);
    }
};

QTEST_MAIN(TextConvTest)
#include "textconv_test.moc"
