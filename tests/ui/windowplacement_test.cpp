// The main window's saved position: brought back onto the screen at start,
// and left as the file holds it where the platform cannot tell where the
// window is (Wayland).
#include "settings/envopt.h"
#include "settings/inifile.h"
#include "tests/platform/guitest.h"
#include "ui/qmmain.h"
#include "ui/windowplace.h"

#include <QFile>
#include <QScreen>
#include <QTest>

using namespace qm;
using namespace qm::test;

namespace {

QByteArray FileBytes(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands for a platform that does not report positions while it lives.
class NoPositions {
public:
    NoPositions() { OverrideWindowPositionReported(false); }
    ~NoPositions() { OverrideWindowPositionReported(std::nullopt); }
    NoPositions(const NoPositions&) = delete;
    NoPositions& operator=(const NoPositions&) = delete;
};

void WriteSettings(const FreshXdg& xdg, bool saveWinPos, TWindowPos pos) {
    std::filesystem::create_directories(xdg.SettingsFile().parent_path());
    TEnvOpt options;
    options.SaveWinPos = saveWinPos;
    options.SaveToIni(pos, xdg.SettingsFile());
}

} // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void clamped_data() {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("shown");
        const QRect screen(0, 0, 800, 600);
        const QSize window(400, 300);
        QTest::newRow("inside") << QPoint(100, 50) << window << screen << QPoint(100, 50);
        QTest::newRow("at the corner") << QPoint(0, 0) << window << screen << QPoint(0, 0);
        QTest::newRow("flush right and bottom")
            << QPoint(400, 300) << window << screen << QPoint(400, 300);
        QTest::newRow("off the left") << QPoint(-3, 50) << window << screen << QPoint(0, 50);
        QTest::newRow("off the top, as Wayland wrote it")
            << QPoint(-3, -30) << window << screen << QPoint(0, 0);
        QTest::newRow("off the right") << QPoint(700, 50) << window << screen << QPoint(400, 50);
        QTest::newRow("off the bottom") << QPoint(100, 500) << window << screen << QPoint(100, 300);
        QTest::newRow("far away") << QPoint(5000, -5000) << window << screen << QPoint(400, 0);
        QTest::newRow("larger than the screen")
            << QPoint(50, 50) << QSize(1000, 700) << screen << QPoint(0, 0);
        QTest::newRow("wider only")
            << QPoint(50, 50) << QSize(1000, 300) << screen << QPoint(0, 50);
        QTest::newRow("below a top panel")
            << QPoint(100, 0) << window << QRect(0, 32, 800, 568) << QPoint(100, 32);
        QTest::newRow("on a second screen")
            << QPoint(900, 100) << window << QRect(800, 0, 1024, 768) << QPoint(900, 100);
        QTest::newRow("off a second screen's right")
            << QPoint(1700, 100) << window << QRect(800, 0, 1024, 768) << QPoint(1424, 100);
    }
    void clamped() {
        QFETCH(QPoint, saved);
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QPoint, shown);
        QCOMPARE(ClampedWindowPos(saved, size, area), shown);
    }

    void waylandIsNoPlatformThatReports() {
        QVERIFY(PlatformReportsWindowPosition()); // offscreen does
        NoPositions none;
        QVERIFY(!PlatformReportsWindowPosition());
    }

    // What one run under Wayland wrote no longer puts the title bar off screen.
    void aPositionOffTheScreenIsBroughtBack() {
        FreshXdg xdg;
        WriteSettings(xdg, true, {-30, -3});
        TQMMainForm form;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(form.frameGeometry().topLeft(), area.topLeft());
        QVERIFY(area.contains(form.frameGeometry()));
    }

    // Where positions are unknown, the file keeps its own, byte for byte,
    // through the start, a move and the exit; options saved meanwhile write
    // it back as it was.
    void noPositionIsWrittenWhereThePlatformCannotTellIt_data() {
        QTest::addColumn<bool>("saveWinPos");
        QTest::newRow("SaveWinPos") << true;
        QTest::newRow("without SaveWinPos") << false;
    }
    void noPositionIsWrittenWhereThePlatformCannotTellIt() {
        QFETCH(bool, saveWinPos);
        FreshXdg xdg;
        WriteSettings(xdg, saveWinPos, {45, 123});
        const QByteArray before = FileBytes(xdg.SettingsFile());
        NoPositions none;
        {
            TQMMainForm form;
            form.move(300, 200);
            QCOMPARE(form.CurrentWindowPos(), (TWindowPos{45, 123}));
            form.EnvOpt->SaveToIni(form.CurrentWindowPos(), xdg.SettingsFile());
            QCOMPARE(FileBytes(xdg.SettingsFile()), before);
        }
        QCOMPARE(FileBytes(xdg.SettingsFile()), before);
    }

    // Under a real compositor (tests/ui/wayland_session.sh runs this alone):
    // the window starts, and its exit leaves the saved position as it was.
    void underWayland() {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP("needs a Wayland session: tests/ui/wayland_session.sh");
        QVERIFY(!PlatformReportsWindowPosition());
        FreshXdg xdg;
        WriteSettings(xdg, true, {45, 123});
        const QByteArray before = FileBytes(xdg.SettingsFile());
        {
            TQMMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(form.close());
        }
        QCOMPARE(FileBytes(xdg.SettingsFile()), before);
    }

    // A platform that reports positions still has them written at exit.
    void thePositionIsWrittenWhereThePlatformTellsIt() {
        FreshXdg xdg;
        WriteSettings(xdg, false, {45, 123});
        {
            TQMMainForm form;
            form.move(300, 200);
        }
        const TWindowPos written = TEnvOpt::ReadWindowPos(ReadIniFile(xdg.SettingsFile()));
        QCOMPARE(written, (TWindowPos{200, 300}));
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "windowplacement_test.moc"
