// The window on a scaled screen (QT_SCALE_FACTOR 2 here, 1.5 in the test's
// second run): the pictures are drawn at the screen's pixels, and no button
// is cut by the edge of what holds it.
#include "platform/icons.h"
#include "platform/listbox.h"
#include "tests/platform/guitest.h"
#include "tests/ui/mainwidgets.h"
#include "ui/about.h"
#include "ui/duallist.h"
#include "ui/qmaddterm.h"
#include "ui/qmconfig.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

using namespace qm;
using namespace qm::test;

namespace {

// The picture a label shows is the SVG drawn at the label's own pixels.
void CheckPicture(const QLabel* label, const QString& file, QSize size) {
    const qreal ratio = label->devicePixelRatioF();
    const QPixmap shown = label->pixmap();
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QCOMPARE(shown.deviceIndependentSize().toSize(), size);
    QCOMPARE(shown.size(), (size * ratio));
    QCOMPARE(shown.toImage(), Picture(file, size.width(), size.height(), ratio).toImage());
    // Not the picture of an unscaled screen made larger.
    const QImage upscaled =
        Picture(file, size.width(), size.height())
            .toImage()
            .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QVERIFY(shown.toImage().convertToFormat(upscaled.format()) != upscaled);
}

// Every push button shown lies inside what holds it, clear of its edges (a
// frame drawn on the last line of a page is cut at a scale of 1.5).
void CheckNothingCut(QWidget& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto check = [&] {
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            const QRect inside = button->parentWidget()->rect().adjusted(1, 1, -1, -1);
            QVERIFY2(inside.contains(button->geometry()),
                     qPrintable(window.objectName() + QLatin1Char('/') + button->objectName()));
        }
    };
    const QList<QTabWidget*> tabs = window.findChildren<QTabWidget*>();
    check();
    for (QTabWidget* tab : tabs) {
        for (int page = 0; page < tab->count(); ++page) {
            tab->setCurrentIndex(page);
            check();
        }
    }
}

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void theScreenIsScaled() { QVERIFY(qApp->devicePixelRatio() > 1); }

    void theAboutPicturesAreSharp() {
        TAboutBox box;
        CheckPicture(Child<QLabel>(box, "Image1"), QStringLiteral("about.svg"), QSize(240, 120));
        const QPixmap icon = Child<QLabel>(box, "ProgramIcon")->pixmap();
        QCOMPARE(icon.devicePixelRatio(), box.devicePixelRatioF());
        QCOMPARE(icon.size(), QSize(32, 32) * box.devicePixelRatioF());
    }

    void theLogoIsSharp() {
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        TQMMainForm form;
        CheckPicture(Child<QLabel>(form, "LogoImage"), QStringLiteral("logo.svg"), QSize(88, 31));
    }

    void nothingIsCut_data() {
        QTest::addColumn<std::function<QWidget*()>>("make");
        QTest::newRow("options") << std::function<QWidget*()>([] { return new TQMConfigDlg; });
        QTest::newRow("properties") << std::function<QWidget*()>([] { return new TQMPropertyDlg; });
        QTest::newRow("term editor") << std::function<QWidget*()>([] { return new TQMAddTermDlg; });
        QTest::newRow("related terms")
            << std::function<QWidget*()>([] { return new TDualListDlg; });
        QTest::newRow("about") << std::function<QWidget*()>([] { return new TAboutBox; });
    }
    void nothingIsCut() {
        QFETCH(std::function<QWidget*()>, make);
        FreshXdg xdg;
        std::unique_ptr<QWidget> window(make());
        CheckNothingCut(*window);
        // The options' association button keeps a margin below it, and no more.
        if (auto* relate = window->findChild<QPushButton*>(QStringLiteral("RelateQMD"))) {
            const int gap = relate->parentWidget()->height() - relate->geometry().bottom() - 1;
            QVERIFY2(gap >= 2 && gap <= 12, qPrintable(QString::number(gap)));
        }
    }

    // A list box keeps its frame on every side: at 1.5 its rows' area rounded
    // out over the right line, at the widths the forms give (138 in the term
    // editor, 113 in the main window).
    // A list box keeps its frame on every side: at 1.5 the term editor's
    // related list lost its right line under its rows' area, which rounded
    // out over it.
    void aListBoxKeepsItsFrame() {
        FreshXdg xdg;
        TQMAddTermDlg editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* list = Child<TListBox>(editor, "RelatedListBox");
        const QRect geometry = list->geometry();
        // Where the list lies in the window decides how its edges round.
        const QImage shot = editor.grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QRgb window = editor.palette().color(QPalette::Window).rgb();
        const auto px = [&](int logical) { return qFloor(logical * ratio); };
        const int midX = px(geometry.center().x()), midY = px(geometry.center().y());
        // The frame's colour: the first one met going down into the list.
        QRgb line = window;
        for (int y = px(geometry.top()); line == window && y < midY; ++y)
            line = shot.pixel(midX, y);
        QVERIFY(line != window);
        // Every side shows that colour near its edge.
        const auto drawn = [&](int x, int y, int dx, int dy) {
            for (int i = 0; i < 4; ++i, x += dx, y += dy)
                if (shot.pixel(x, y) == line)
                    return true;
            return false;
        };
        const int right = qCeil((geometry.right() + 1) * ratio) - 1;
        const int bottom = qCeil((geometry.bottom() + 1) * ratio) - 1;
        QVERIFY2(drawn(right, midY, -1, 0), "right");
        QVERIFY2(drawn(px(geometry.left()), midY, 1, 0), "left");
        QVERIFY2(drawn(midX, bottom, 0, -1), "bottom");
    }

    void theMainWindowCutsNothing() {
        FreshXdg xdg;
        xdg.WriteDefaultSettings();
        TQMMainForm form;
        CheckNothingCut(form);
    }
};

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    HiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "hidpi_test.moc"
