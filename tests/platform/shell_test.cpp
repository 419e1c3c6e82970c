/*
 * Checks how strings become URLs, and that opening them hands those URLs to the desktop. The table
 * test calls ShellTarget alone and compares its result. The other test goes through the opening
 * functions while a UrlCatcher takes the file and https URLs, so what was requested can be read
 * back in order.
 */
#include "platform/shell.h"
#include "tests/platform/guitest.h"
#include "tests/support/urlcatcher.h"

#include <QDir>
#include <QTest>

using namespace qm;
using qm::test::S;
using qm::test::UrlCatcher;

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void targets_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QUrl>("url");
        // The target is in CP932 bytes while the expected URL is built from Unicode, so a wrong
        // decoding of the Japanese name shows up as a different URL.
        QTest::newRow("file path")
            << QByteArray::fromStdString(S("/tmp/用語 集/index.html"))
            << QUrl::fromLocalFile(QStringLiteral("/tmp/用語 集/index.html"));
        QTest::newRow("web address") << QByteArray("https://example.org/q?a=1&b=2#top")
                                     << QUrl(QStringLiteral("https://example.org/q?a=1&b=2#top"));
        QTest::newRow("mail address") << QByteArray("mailto:editor@example.org")
                                      << QUrl(QStringLiteral("mailto:editor@example.org"));
        // A relative path is expected to resolve against the current directory of the test
        // process.
        QTest::newRow("relative path") << QByteArray("site/index.html")
                                       << QUrl::fromLocalFile(QDir::current().absoluteFilePath(
                                              QStringLiteral("site/index.html")));
    }
    void targets() {
        QFETCH(QByteArray, target);
        QFETCH(QUrl, url);
        QCOMPARE(ShellTarget(target.toStdString()), url);
    }

    void openingGoesToTheDesktop() {
        // Must exist before the first open call, and names both schemes used below.
        UrlCatcher catcher({QStringLiteral("file"), QStringLiteral("https")});
        // 410 characters in all, to show that a long path arrives uncut.
        const std::string longPath = "/tmp/" + std::string(400, 'a') + ".html";
        QVERIFY(ShellOpen(longPath));
        ShellOpenHidden("https://example.org/news");
        QVERIFY(ShellOpenFile("/tmp/café/index.html")); // a path CP932 cannot hold
        QVERIFY(ShellOpenFile("site/index.html"));
        // Compared first, since a mismatch returns here and keeps the indexing below within the
        // list.
        QCOMPARE(catcher.opened.size(), 4);
        QCOMPARE(catcher.opened[0], QUrl::fromLocalFile(QString::fromStdString(longPath)));
        QCOMPARE(catcher.opened[1], QUrl(QStringLiteral("https://example.org/news")));
        QCOMPARE(catcher.opened[2], QUrl::fromLocalFile(QStringLiteral("/tmp/café/index.html")));
        QCOMPARE(catcher.opened[3], QUrl::fromLocalFile(QDir::current().absoluteFilePath(
                                        QStringLiteral("site/index.html"))));
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
