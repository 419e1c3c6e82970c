// The window under a dark desktop theme: the search window's marks and the
// help page stay readable (WCAG contrast 4.5 : 1), measured on what is drawn.
#include "model/termlist.h"
#include "platform/contrast.h"
#include "platform/helpwindow.h"
#include "tests/platform/guitest.h"
#include "ui/qmsearch.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeView>

using namespace qm;
using namespace qm::test;

namespace {

// Taken from the source tree through a build macro, so the test needs no installed copy.
const QString kHelpPage = QStringLiteral(QM_SOURCE_DIR "/data/help/quillmere.html");

// Adwaita dark, as Qt's GTK theme gives it.
QPalette AdwaitaDark() {
    QPalette p;
    // Both groups get the same colours, so it makes no difference to the drawing whether the
    // window has the focus. Roles not named here keep the values of the default palette.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, QColor(0x35, 0x35, 0x35));
        p.setColor(g, QPalette::WindowText, QColor(0xee, 0xee, 0xec));
        p.setColor(g, QPalette::Base, QColor(0x24, 0x24, 0x24));
        p.setColor(g, QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
        p.setColor(g, QPalette::Text, QColor(0xff, 0xff, 0xff));
        p.setColor(g, QPalette::Button, QColor(0x35, 0x35, 0x35));
        p.setColor(g, QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
        p.setColor(g, QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
        p.setColor(g, QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
        p.setColor(g, QPalette::Link, QColor(0x35, 0x84, 0xe4));
    }
    return p;
}

QPalette Plain(QColor base, QColor text) {
    QPalette p;
    // Without a group, setColor sets the colour for all groups.
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    return p;
}

// The colours of a region as drawn: the commonest is its background; the
// ink is the pixel that stands out most from it (the core of a stroke).
struct Drawn {
    QColor background, ink;
    double Contrast() const { return ContrastRatio(background, ink); }
};
// Counts each colour in the part of rect that lies inside the image. Of 70 dark, 20 grey and 10
// white pixels, dark is the background, and white is the ink although grey is commoner, since
// white contrasts more. The default leaveOut drops nothing from an RGB32 image, whose pixels read
// with full alpha.
Drawn DrawnColours(const QImage& image, const QRect& rect, QRgb leaveOut = 0) {
    QHash<QRgb, int> counts;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // Dropped before the commonest colour is sought; otherwise the row's own background would
    // outnumber a small mark.
    counts.remove(leaveOut);
    Drawn d;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), d.background = QColor::fromRgb(it.key());
    // Starting from the background gives a contrast of 1, so a region of one colour reports no
    // ink. In the loop below d.Contrast() grows with each better ink, which makes it a search for
    // the maximum.
    d.ink = d.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (ContrastRatio(QColor::fromRgb(it.key()), d.background) > d.Contrast())
            d.ink = QColor::fromRgb(it.key());
    return d;
}

// The smallest rectangle holding every pixel of one colour.
QRect PixelsOf(const QImage& image, const QRect& rect, QRgb colour) {
    // Starts as a null rectangle, which a union ignores, and stays null when no pixel matches; the
    // caller tests for that with isValid. Unlike DrawnColours this does not clip, so rect must lie
    // inside the image.
    QRect found;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

// Sends the whole text as one key press with no key code, so Japanese text arrives without an
// input method. sendEvent returns once the widget has handled it.
void Type(QWidget* edit, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
}

QString Describe(const Drawn& d) {
    return QStringLiteral("%1 on %2: %3")
        .arg(d.ink.name(), d.background.name())
        .arg(d.Contrast(), 0, 'f', 2);
}

} // namespace

class DarkPaletteTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, also when one failed, so a dark
    // palette does not reach the next.
    void cleanup() { QApplication::setPalette(QPalette()); }

    void contrastIsWcags_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, here 1.05 / 0.05
        // = 21, the highest there is. The next row swaps the colours, as the order must not
        // matter.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("the same") << QColor(0x24, 0x40, 0x6e) << QColor(0x24, 0x40, 0x6e) << 1.0;
        QTest::newRow("#777 on white, just short")
            << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("white on yellow, as it was")
            << QColor(Qt::white) << QColor(255, 226, 110) << 1.28;
    }
    void contrastIsWcags() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The expected ratios are given to two decimals, hence the tolerance.
        QVERIFY2(qAbs(ContrastRatio(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(ContrastRatio(a, b))));
    }

    void marksAreReadableInAnyPalette_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("Qt's own") << QPalette();
        QTest::newRow("Adwaita dark") << AdwaitaDark();
        QTest::newRow("high contrast, light") << Plain(Qt::white, Qt::black);
        QTest::newRow("high contrast, dark") << Plain(Qt::black, Qt::white);
        QTest::newRow("yellow on black") << Plain(Qt::black, Qt::yellow);
        // Mid grey leaves the least room: against this base black reaches about 5.3 : 1 and white
        // about 3.9 : 1.
        QTest::newRow("mid grey") << Plain(QColor(0x80, 0x80, 0x80), Qt::black);
        QTest::newRow("dark blue") << Plain(QColor(0x00, 0x2b, 0x36), QColor(0x83, 0x94, 0x96));
    }
    void marksAreReadableInAnyPalette() {
        QFETCH(QPalette, palette);
        // Two demands meet here: the ink is measured against the mark it stands on, and the mark
        // against the row's Base. The yellow on white above, at 1.28, would just meet the second.
        const MarkColors mark = MatchMarkColors(palette);
        QVERIFY(ContrastRatio(mark.Ink, mark.Background) >= kReadableContrast);
        // A mark that stands out from the row, as a highlighter's yellow does on white.
        QVERIFY(ContrastRatio(mark.Background, palette.color(QPalette::Base)) >= 1.25);
    }

    // A row painted as the window paints it, in Adwaita dark.
    void aMarkedRowInADarkPalette() {
        QApplication::setPalette(AdwaitaDark());
        // Declared before the dialog, which is given the bare pointer, so that it is destroyed
        // after it.
        const auto glossary = MakeGlossary({{"文字化け対策", "もじばけたいさく"}});
        TQMSearchDlg d(nullptr);
        d.SetGlossary(glossary.get());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* list = d.findChild<QTreeView*>(QStringLiteral("ResultList"));
        Type(d.findChild<QLineEdit*>(QStringLiteral("SearchEdit")), QStringLiteral("化け"));
        // Results may arrive after the key press has returned, so both the row and the end of the
        // search are waited for.
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QTRY_VERIFY(!d.Busy());
        // A selected or current row could be painted in other colours than Base, and the
        // measurements below depend on Base being the row's background.
        list->clearSelection();
        list->setCurrentIndex({});
        // In RGB32 each pixel reads with full alpha and so can equal QColor::rgb() exactly, as
        // leaving out Base and finding the mark require.
        const QImage shot =
            list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect cell = list->visualRect(list->model()->index(0, 0));
        const QRgb base = AdwaitaDark().color(QPalette::Base).rgb();
        // With Base left out, the commonest colour in the cell is the mark's background.
        const Drawn mark = DrawnColours(shot, cell, base);
        const QRect marked = PixelsOf(shot, cell, mark.background.rgb());
        QVERIFY(marked.isValid());
        QVERIFY2(marked.width() > 10, "a mark as wide as two characters");
        // Two pixel rows are cut off at the top and the bottom to keep the mark's edges out.
        // Nothing is left out this time, so the ink is the text inside the mark.
        const Drawn inMark = DrawnColours(shot, marked.adjusted(0, 2, 0, -2));
        QVERIFY2(inMark.Contrast() >= kReadableContrast, qPrintable(Describe(inMark)));
        // Moves the left edge to two pixels past the mark: with the mark ending at x = 60 the area
        // starts at 62. It holds the unmarked characters after the match.
        const Drawn plain =
            DrawnColours(shot, cell.adjusted(marked.right() - cell.left() + 2, 0, 0, 0));
        QVERIFY2(plain.Contrast() >= kReadableContrast, qPrintable(Describe(plain)));
    }

    // The help page as its window draws it, in Adwaita dark: every heading and
    // every table cell, and every other line, readable.
    void theHelpPageInADarkPalette() {
        QApplication::setPalette(AdwaitaDark());
        THelpWindow window;
        window.ShowPage(kHelpPage, {});
        QTextBrowser* browser = window.Browser;
        // Laid out apart from the browser, which lays out as it is resized.
        std::unique_ptr<QTextDocument> laidOut(browser->document()->clone());
        QTextDocument* doc = laidOut.get();
        // A fixed width settles the line breaks, and only then does size() give the height for the
        // image.
        doc->setTextWidth(600);
        const QSize size = doc->size().toSize();
        QImage page(size, QImage::Format_RGB32);
        page.fill(browser->palette().color(QPalette::Base)); // the viewport's own
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before the pixels are read.
            QPainter painter(&page);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette = browser->palette();
            context.clip = QRectF(page.rect()); // as the browser gives it: the body's colour too
            doc->documentLayout()->draw(&painter, context);
        }
        int headings = 0, headerCells = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // A blank block has no ink; its contrast would be 1 and fail the test.
            if (block.text().trimmed().isEmpty())
                continue;
            // The page was drawn from the origin at its full size, so the document's coordinates
            // are also the image's.
            const QRect rect = doc->documentLayout()->blockBoundingRect(block).toAlignedRect();
            const Drawn drawn = DrawnColours(page, rect);
            QVERIFY2(drawn.Contrast() >= kReadableContrast,
                     qPrintable(block.text().left(20) + QStringLiteral(": ") + Describe(drawn) +
                                QStringLiteral(" at %1,%2").arg(rect.x()).arg(rect.y())));
            headings += block.blockFormat().headingLevel() > 0;
            // currentTable is null outside a table. Row 0 is taken as the header row.
            if (QTextTable* table = QTextCursor(block).currentTable())
                headerCells += table->cellAt(block.position()).row() == 0;
        }
        // A page that failed to load has no blocks and would pass the loop unchecked; the two
        // counts rule that out.
        QVERIFY(headings > 20);
        QVERIFY(headerCells > 10);
    }
};

QTEST_MAIN(DarkPaletteTest)
#include "darkpalette_test.moc"
