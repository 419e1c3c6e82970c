/*
 * Compares the family the program picks for Japanese with the answer of the fc-match tool, and
 * checks that the user-interface font is 12 pixels high and resolves to that family.
 */
#include "platform/japanesefont.h"

#include <QFontInfo>
#include <QProcess>
#include <QTest>

using namespace qm;

class JapaneseFontTest : public QObject {
    Q_OBJECT
private slots:
    void isTheGothicFontconfigPicksForJapanese() {
        QProcess fcMatch;
        fcMatch.start(QStringLiteral("fc-match"),
                      {QStringLiteral("-f"), QStringLiteral("%{family[0]}"),
                       QStringLiteral("sans-serif:lang=ja")});
        // Also false when the program could not be started, which is how a machine without it is
        // recognised.
        if (!fcMatch.waitForFinished())
            QSKIP("fc-match is not installed");
        const QString expected = QString::fromUtf8(fcMatch.readAllStandardOutput()).trimmed();
        QCOMPARE(JapaneseGothicFamily(), expected);
    }

    void isTwelvePixelsAndAvailable() {
        const QFont font = JapaneseUiFont();
        QCOMPARE(font.pixelSize(), 12);
        // QFontInfo reports the font actually matched, while QFont only repeats the request, so a
        // substituted family shows up here.
        QCOMPARE(QFontInfo(font).family(), JapaneseGothicFamily());
        QVERIFY(QFontMetrics(font).inFont(QChar(u'語')));
    }
};

QTEST_MAIN(JapaneseFontTest)
#include "japanesefont_test.moc"
