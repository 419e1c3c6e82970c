/*
 * Checks the about box, first on its own and then as opened from the main window's menu, along
 * with the two menu items that open web pages. The modal box is driven by a callback registered
 * before the menu item is triggered, and the web addresses are caught by a UrlCatcher, so no
 * browser starts.
 */
#include "platform/icons.h"
#include "tests/platform/guitest.h"
#include "tests/support/urlcatcher.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/about.h"
#include "ui/qmmain.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace qm;
using qm::test::Child;
using qm::test::MainWidgets;
using qm::test::UrlCatcher;
using qm::test::WhenModalShown;
using qm::test::WindowFixture;

namespace {} // namespace

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void theBoxAsDrawn() {
        TAboutBox box;
        auto* Image1 = Child<QLabel>(box, "Image1");
        auto* Version = Child<QLabel>(box, "Version");
        auto* Copyright = Child<QLabel>(box, "Copyright");
        auto* ProgramIcon = Child<QLabel>(box, "ProgramIcon");
        auto* OKButton = Child<QPushButton>(box, "OKButton");
        QCOMPARE(box.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
        QCOMPARE(box.size(), QSize(257, 165));
        // Equal minimum and maximum sizes mean that the user cannot resize the box.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(Version->text(), QStringLiteral("Version 1.1.0"));
        QCOMPARE(TAboutBox::VersionText(), QStringLiteral("Version 1.1.0"));
        QVERIFY(!Copyright->text().isEmpty());
        QVERIFY(!Image1->pixmap().isNull());
        QCOMPARE(OKButton->text(), QStringLiteral("OK"));
        QVERIFY(OKButton->isDefault());
        // Both labels are sized to their text, on white, and lie on the picture.
        for (QLabel* label : {Version, Copyright}) {
            QCOMPARE(label->size(), label->sizeHint());
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->palette().color(QPalette::Window), QColor(Qt::white));
            QVERIFY(Image1->geometry().contains(label->geometry()));
        }
        QVERIFY(ProgramIcon->hasScaledContents());
        // Compared as images, which compares the pixels; two pixmaps made separately need not
        // share anything else.
        QCOMPARE(ProgramIcon->pixmap().toImage(), qm::ProgramIcon().pixmap(32, 32).toImage());
    }

    void theMainWindowsFontIsTheBoxs() {
        QWidget owner;
        QFont font = owner.font();
        // A Qt window does not take over its parent's font by itself, so the box has to adopt it;
        // 17 pixels is set here to be recognisable.
        font.setPixelSize(17);
        owner.setFont(font);
        TAboutBox box(&owner);
        QCOMPARE(box.font().pixelSize(), 17);
    }

    // Each opening is a new box, gone when it closes; Enter closes it.
    void enterClosesEachOfTwoSeparateBoxes() {
        WindowFixture f;
        auto form = f.Start();
        for (int opening = 0; opening < 2; ++opening) {
            QPointer<TAboutBox> seen;
            // No dialog result is -1, so the value shows whether the callback ran at all.
            int result = -1;
            // This has to come before trigger, which returns only after the box has closed. The
            // result is read inside the callback because the box is gone by the time trigger
            // returns, as the null QPointer confirms.
            WhenModalShown<TAboutBox>([&](TAboutBox* box) {
                seen = box;
                QCOMPARE(box->parentWidget(), static_cast<QWidget*>(form.get()));
                QTest::keyClick(box, Qt::Key_Return);
                result = box->result();
            });
            Child<QAction>(*form, "AboutMenu")->trigger();
            QCOMPARE(result, int(QDialog::Accepted));
            QVERIFY(seen.isNull());
        }
    }

    void theWebPagesOpenTheirAddresses_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("address");
        QTest::newRow("latest information") << "NewestInfoMenu" << kNewestInfoAddress;
        QTest::newRow("support board") << "SupportConferenceMenu" << kSupportConferenceAddress;
    }
    void theWebPagesOpenTheirAddresses() {
        QFETCH(QString, menu);
        QFETCH(QString, address);
        WindowFixture f;
        auto form = f.Start();
        const QString title = form->windowTitle();
        const QString status = MainWidgets(*form).StatusPanel1->text();
        // Both schemes are claimed, so an address is caught whichever of them it uses.
        UrlCatcher catcher({QStringLiteral("https"), QStringLiteral("http")});
        form->findChild<QAction*>(menu)->trigger();
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(address)}));
        QVERIFY(QUrl(address).isValid());
        // Opening a page must leave the window as it was: title, status text and category.
        QCOMPARE(form->windowTitle(), title);
        QCOMPARE(MainWidgets(*form).StatusPanel1->text(), status);
        QCOMPARE(form->CurrentCategory, 0);
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
