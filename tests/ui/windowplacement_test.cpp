// The main window's saved position: brought back onto the screen at start,
// and left as the file holds it where the platform cannot tell where the
// window is (Wayland).
#include "platform/helpwindow.h"
#include "settings/envopt.h"
#include "settings/inifile.h"
#include "settings/windowmemory.h"
#include "tests/platform/guitest.h"
#include "ui/qmlink.h"
#include "ui/qmmain.h"
#include "ui/qmsearch.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QFile>
#include <QScreen>
#include <QTest>

using namespace qm;
using namespace qm::test;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so the tests that
// compare bytes first put a file in place with WriteSettings.
QByteArray FileBytes(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stands for a platform that does not report positions while it lives.
class NoPositions {
public:
    NoPositions() { OverrideWindowPositionReported(false); }
    // Passing nullopt withdraws the override instead of forcing true, so later tests get the
    // platform's own answer again.
    ~NoPositions() { OverrideWindowPositionReported(std::nullopt); }
    // A copy's destructor would lift the override while the first object still lives.
    NoPositions(const NoPositions&) = delete;
    NoPositions& operator=(const NoPositions&) = delete;
};

// Writes a settings file holding the given position and default options apart from SaveWinPos. The
// folder is created first, since a fresh XDG tree need not have it. TWindowPos lists top before
// left: {45, 123} is 45 down and 123 across, the reverse of QPoint's order.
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
        // The far edges are inclusive: 400 + 400 is exactly the width of 800 and 300 + 300 the
        // height of 600, so nothing moves.
        QTest::newRow("flush right and bottom")
            << QPoint(400, 300) << window << screen << QPoint(400, 300);
        QTest::newRow("off the left") << QPoint(-3, 50) << window << screen << QPoint(0, 50);
        QTest::newRow("off the top, as Wayland wrote it")
            << QPoint(-3, -30) << window << screen << QPoint(0, 0);
        // The window would end at 700 + 400 = 1100, past 800, so its left becomes 800 - 400 = 400.
        // The top already fits and stays, as each axis is clamped by itself.
        QTest::newRow("off the right") << QPoint(700, 50) << window << screen << QPoint(400, 50);
        QTest::newRow("off the bottom") << QPoint(100, 500) << window << screen << QPoint(100, 300);
        QTest::newRow("far away") << QPoint(5000, -5000) << window << screen << QPoint(400, 0);
        // When the window cannot fit, the left and top edges win: 800 - 1000 would give -200, yet
        // 0 is expected, which keeps the title bar in reach.
        QTest::newRow("larger than the screen")
            << QPoint(50, 50) << QSize(1000, 700) << screen << QPoint(0, 0);
        QTest::newRow("wider only")
            << QPoint(50, 50) << QSize(1000, 300) << screen << QPoint(0, 50);
        // The area need not start at zero: with 32 pixels taken at the top, a saved top of 0
        // becomes 32.
        QTest::newRow("below a top panel")
            << QPoint(100, 0) << window << QRect(0, 32, 800, 568) << QPoint(100, 32);
        QTest::newRow("on a second screen")
            << QPoint(900, 100) << window << QRect(800, 0, 1024, 768) << QPoint(900, 100);
        // Positions are in desktop coordinates, not relative to the screen. The right edge is 800
        // + 1024 = 1824, so the left is at most 1824 - 400 = 1424.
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
        // The window is never shown here; the constructor alone has to bring the position back.
        TQMMainForm form;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The saved top of -30 and left of -3 both lie before the area, so both clamp to its
        // corner.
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
        // Declared outside the block below, so the override still holds while the form is
        // destroyed and whatever it writes at exit is covered too.
        NoPositions none;
        {
            TQMMainForm form;
            form.move(300, 200);
            // The move is ignored: the form goes on answering with the position read from the
            // file, which makes the save below harmless.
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
        // SaveWinPos is off, and the position is expected in the file all the same.
        WriteSettings(xdg, false, {45, 123});
        {
            TQMMainForm form;
            form.move(300, 200);
        }
        const TWindowPos written = TEnvOpt::ReadWindowPos(ReadIniFile(xdg.SettingsFile()));
        // move takes x, y and TWindowPos takes top, left, so move(300, 200) reads back as {200,
        // 300}.
        QCOMPARE(written, (TWindowPos{200, 300}));
    }

    // --- The tool windows ---

    void toolWindowPos_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QPoint>("placed");
        const QSize main(540, 420); // the tool window is 300 x 400
        // The tool window goes 8 pixels beside its owner, tops level: 100 + 540 + 8 = 648.
        QTest::newRow("room on the right")
            << QRect(QPoint(100, 100), main) << QRect(0, 0, 1280, 1024) << QList<QRect>{}
            << QPoint(648, 100);
        // On the right it would end at 1248 + 300 = 1548, past 1280, so it goes left: 700 - 8 -
        // 300 = 392.
        QTest::newRow("room on the left only")
            << QRect(QPoint(700, 100), main) << QRect(0, 0, 1280, 1024) << QList<QRect>{}
            << QPoint(392, 100);
        // Neither side has 308 pixels free, so it goes under the owner: 50 + 420 + 8 = 478.
        QTest::newRow("only below") << QRect(QPoint(50, 50), main) << QRect(0, 0, 640, 1024)
                                    << QList<QRect>{} << QPoint(50, 478);
        // The place on the right is taken, so the next one is under the other window: 100 + 400 +
        // 8 = 508.
        QTest::newRow("below the other tool window")
            << QRect(QPoint(100, 100), main) << QRect(0, 0, 1920, 1080)
            << QList<QRect>{QRect(648, 100, 300, 400)} << QPoint(648, 508);
        // No side has room. Pushed against the right edge, 800 - 300 = 500, it covers only a strip
        // 40 pixels wide of the owner, which ends at 540.
        QTest::newRow("a small screen: what covers least")
            << QRect(QPoint(0, 0), main) << QRect(0, 0, 800, 600) << QList<QRect>{}
            << QPoint(500, 0);
        // At (500, 0) it would hide the other window entirely; in the bottom right corner, 600 -
        // 400 = 200 down, it covers half of it.
        QTest::newRow("a small screen with the other window")
            << QRect(QPoint(0, 0), main) << QRect(0, 0, 800, 600)
            << QList<QRect>{QRect(500, 0, 300, 400)} << QPoint(500, 200);
    }
    void toolWindowPos() {
        QFETCH(QRect, owner);
        QFETCH(QRect, area);
        QFETCH(QList<QRect>, others);
        QFETCH(QPoint, placed);
        const std::vector<QRect> around(others.begin(), others.end());
        QCOMPARE(ToolWindowPos(owner, QSize(300, 400), area, around), placed);
    }

    // The search window comes back where it was and as large, next run.
    void aToolWindowKeepsItsPlaceBetweenRuns() {
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        {
            TQMMainForm form;
            form.show();
            Child<QAction>(form, "SearchMenu")->trigger();
            auto* search = form.findChild<TQMSearchDlg*>();
            QVERIFY(search && search->isVisible());
            search->resize(410, 350);
            search->move(333, 222);
            search->close();
        }
        // The place lists left, top, width, height, unlike TWindowPos. It is read once the first
        // form is gone, so the run has finished its writing.
        QCOMPARE(TWindowMemory::Load(xdg.SettingsFile()).SearchWindow,
                 (std::optional<TToolWindowPlace>{{333, 222, 410, 350}}));
        // A second form on the same folders stands for the next run.
        TQMMainForm form;
        form.show();
        Child<QAction>(form, "SearchMenu")->trigger();
        auto* search = form.findChild<TQMSearchDlg*>();
        QCOMPARE(search->pos(), QPoint(333, 222));
        QCOMPARE(search->size(), QSize(410, 350));
    }

    // Without positions (Wayland) the size is kept, the place as the file has it.
    void aToolWindowsPlaceIsKeptWhereThePlatformCannotTellIt() {
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        // Planted before the form exists, so that the run starts with a known place to keep.
        TWindowMemory::Update(xdg.SettingsFile(), [](TWindowMemory& m) {
            m.LinkWindow = TToolWindowPlace{10, 20, 400, 300};
        });
        NoPositions none;
        QSize size;
        {
            TQMMainForm form;
            form.show();
            Child<QAction>(form, "LinkCheckMenu")->trigger();
            auto* links = form.findChild<TQMLinkDlg*>();
            QVERIFY(links && links->isVisible());
            // Taken from the minimum size because Qt would enlarge a smaller request. The unequal
            // additions, 20 and 30, make the new size differ from the minimum in both directions.
            size = QSize(links->minimumWidth() + 20, links->minimumHeight() + 30);
            links->resize(links->minimumWidth() + 20, links->minimumHeight() + 30);
            links->move(300, 200);
        } // still open at the end
        const auto kept = TWindowMemory::Load(xdg.SettingsFile()).LinkWindow;
        // QVERIFY leaves the test on failure, so the lines below never dereference an empty
        // optional.
        QVERIFY(kept);
        QCOMPARE(QPoint(kept->Left, kept->Top), QPoint(10, 20));
        QCOMPARE(QSize(kept->Width, kept->Height), size);
    }

    // The size is 600 x 520 at most, and leaves at least 16 pixels of the width and 48 of the
    // height free: 540 - 48 = 492, 500 - 16 = 484, 400 - 48 = 352.
    void helpWindowFitsTheScreen_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a large screen") << QSize(1920, 1040) << QSize(600, 520);
        QTest::newRow("a low screen") << QSize(1024, 540) << QSize(600, 492);
        QTest::newRow("a small screen") << QSize(500, 400) << QSize(484, 352);
    }
    void helpWindowFitsTheScreen() {
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        QCOMPARE(HelpWindowSize(available), size);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "windowplacement_test.moc"
