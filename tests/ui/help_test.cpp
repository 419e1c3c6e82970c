/*
 * Checks where the help page is looked for, which context numbers the windows ask for, and how the
 * help window shows them. A context number becomes an anchor name, the anchor becomes the fragment
 * of the browser's address, and the view scrolls to the text that carries it. The help file and
 * the one help window are shared by the whole program, so a test that opens the window sets the
 * file first, and cleanup resets both. Tests of who asks for help record the calls instead of
 * looking at a page.
 */
#include "platform/help.h"
#include "platform/helpwindow.h"
#include "platform/messagebox.h"
#include "tests/platform/guitest.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmconfig.h"
#include "ui/qmmain.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

using namespace qm;
using qm::test::MainWidgets;
using qm::test::WhenModalShown;
using qm::test::WindowFixture;

namespace {

// The page in the source tree, so that the window tests need neither the build's copy nor an
// installed one.
const QString kSourcePage = QStringLiteral(QM_SOURCE_DIR "/data/help/quillmere.html");

// The top of the text that carries anchor, in document coordinates; -1 when
// the page has no such anchor.
int AnchorTop(const QTextBrowser* browser, const QString& anchor) {
    // Looks through the pieces of text block by block and stops at the first that carries the
    // anchor. The result is the top of the whole block, even when the anchor sits further down in
    // it.
    const QTextDocument* document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(anchor)) {
                return static_cast<int>(document->documentLayout()->blockBoundingRect(block).top());
            }
        }
    }
    return -1;
}

// The anchor is at the top of the view, or as near as scrolling goes.
bool ScrolledTo(const QTextBrowser* browser, const QString& anchor) {
    const int top = AnchorTop(browser, anchor);
    const QScrollBar* bar = browser->verticalScrollBar();
    // An anchor near the end cannot reach the top of the view: with its top at 900 and a scroll
    // range ending at 700, 700 is expected, and 698 to 700 pass.
    const int expected = std::min(top, bar->maximum());
    // The test for top >= 0 is needed: a missing anchor gives -1, which an unscrolled bar at 0
    // would match within the 2 allowed.
    return top >= 0 && std::abs(bar->value() - expected) <= 2;
}

// The main window shown, and active.
std::unique_ptr<TQMMainForm> StartForm(const WindowFixture& f) {
    auto form = f.Start();
    form->show();
    // This only asks for activation. A test that sends keys still has to wait until the window is
    // active.
    form->activateWindow();
    return form;
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every slot, failed ones too. Without it the next test would meet the old window,
    // with its page and its history.
    void cleanup() {
        DestroyHelpWindow();
        SetHelpFile({});
    }

    // --- Where the page is ---

    void theBuildTreeHoldsThePageBesideTheProgram() {
        // In the build tree the program lies beside share, not in a bin folder, so the page is
        // found from the program's own folder.
        const QString page = HelpPageFor(QStringLiteral(QM_BINARY_DIR "/quillmere"));
        QCOMPARE(page, QStringLiteral(QM_BINARY_DIR "/share/quillmere/help/quillmere.html"));
        QVERIFY(QFile::exists(page));
    }

    void anInstalledProgramFindsThePageUnderShare() {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/quillmere/help")));
        const QString page = prefix.filePath(QStringLiteral("share/quillmere/help/quillmere.html"));
        // QFile::copy makes no folders, so the path has to be made first. The program itself is
        // never created; its path alone leads from bin to share beside it.
        QVERIFY(QFile::copy(kSourcePage, page));
        QCOMPARE(HelpPageFor(prefix.filePath(QStringLiteral("bin/quillmere"))), page);
    }

    void withoutAPageTheInstalledPlaceIsNamed() {
        QTemporaryDir prefix;
        // Nothing exists under this prefix, yet a full path comes back and not an empty one, which
        // leaves a file name to show when the page is missing.
        QCOMPARE(HelpPageFor(prefix.filePath(QStringLiteral("bin/quillmere"))),
                 prefix.filePath(QStringLiteral("share/quillmere/help/quillmere.html")));
    }

    void theWindowsHelpFileIsItsProgramsPage() {
        WindowFixture f;
        auto form = StartForm(f);
        // Here the running program is the test itself, so the window's page follows from the
        // test's own path.
        QCOMPARE(form->HelpFile, HelpPageFor(QCoreApplication::applicationFilePath()));
        QCOMPARE(TQMMainForm::HelpFileFor(QStringLiteral(QM_BINARY_DIR "/quillmere")),
                 HelpPageFor(QStringLiteral(QM_BINARY_DIR "/quillmere")));
    }

    // --- Asking for help ---

    void f1AndTheHelpMenuAskForTheirContexts() {
        WindowFixture f;
        auto form = StartForm(f);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Made only once the window is active, just before the key, so the list holds what the two
        // requests below cause: 1 from F1, then 0 from the menu.
        RecordedHelpCalls help;
        QTest::keyClick(form.get(), Qt::Key_F1);
        MainWidgets(*form).HelpIndexMenu->trigger();
        QCOMPARE(help.Contexts(), (std::vector<int>{1, 0}));
    }

    void theOptionsDialogAsksForContext11() {
        TQMConfigDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        RecordedHelpCalls help;
        QTest::keyClick(&dialog, Qt::Key_F1);
        qm::test::Child<QPushButton>(dialog, "HelpBtn")->click();
        // The key and the button must agree, so the same number is expected twice.
        QCOMPARE(help.Contexts(), (std::vector<int>{11, 11}));
        QVERIFY(dialog.isVisible()); // help leaves the dialog open
    }

    // --- The help window ---

    void everyContextOpensThePageAtItsAnchor_data() {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("contents") << 0 << "contents";
        QTest::newRow("main window") << 1 << "mainwindow";
        QTest::newRow("term editor") << 10 << "termeditor";
        QTest::newRow("options") << 11 << "options";
        QTest::newRow("properties") << 13 << "properties";
        QTest::newRow("related terms") << 35 << "relatedterms";
        QTest::newRow("search window") << 50 << "search-window";
        QTest::newRow("link report window") << 51 << "linkcheck-window";
    }
    void everyContextOpensThePageAtItsAnchor() {
        QFETCH(int, context);
        QFETCH(QString, anchor);
        // Checked apart from the window, so a wrong number in the table shows up before any page
        // is loaded.
        QCOMPARE(HelpAnchor(context), anchor);
        SetHelpFile(kSourcePage);
        ShowHelpContext(context);
        THelpWindow* window = HelpWindowInstance();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->Browser->source().fragment(), anchor);
        // The address takes any fragment, even one the page lacks. This finds an anchor missing
        // from the page itself.
        QVERIFY(AnchorTop(window->Browser, anchor) >= 0);
        // Tried repeatedly, because the view may reach its place only after events have been
        // handled.
        QTRY_VERIFY(ScrolledTo(window->Browser, anchor));
    }

    void theOneWindowIsReusedAndTheContentsButtonWorks() {
        SetHelpFile(kSourcePage);
        ShowHelpContext(35);
        THelpWindow* first = HelpWindowInstance();
        QTRY_VERIFY(ScrolledTo(first->Browser, QStringLiteral("relatedterms")));
        // Closing must only hide the window: first is used again below and has to be the same,
        // living object.
        first->close();
        ShowHelpContext(1);
        QCOMPARE(HelpWindowInstance(), first);
        QVERIFY(first->isVisible());
        QTRY_VERIFY(ScrolledTo(first->Browser, QStringLiteral("mainwindow")));
        // The history is now relatedterms, mainwindow, contents, so one step back must give
        // mainwindow.
        first->ContentsBtn->click();
        QCOMPARE(first->Browser->source().fragment(), QStringLiteral("contents"));
        QVERIFY(first->BackBtn->isEnabled());
        first->BackBtn->click();
        QCOMPARE(first->Browser->source().fragment(), QStringLiteral("mainwindow"));
    }

    void anUnknownContextShowsThePageFromItsTop() {
        SetHelpFile(kSourcePage);
        // No anchor belongs to 99, so the address has no fragment and the page stays at its top.
        ShowHelpContext(99);
        THelpWindow* window = HelpWindowInstance();
        QVERIFY(window->Browser->source().fragment().isEmpty());
        QCOMPARE(window->Browser->verticalScrollBar()->value(), 0);
    }

    void aMissingPageIsTold() {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("quillmere.html"));
        SetHelpFile(missing);
        ScriptedMessageBoxes boxes;
        // The answer is set beforehand, so the message does not wait for a user.
        boxes.Then(IDOK);
        ShowHelpContents();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text,
                 QStringLiteral("ヘルプファイル %1 が見つかりません。").arg(missing));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
        // The message comes in place of the window, not on top of an empty one.
        QVERIFY(!HelpWindowInstance());
    }

    // A modal dialog blocks other windows; help opened from it must not be.
    void helpFromAModalDialogCanBeUsed() {
        SetHelpFile(kSourcePage);
        QDialog dialog;
        bool usable = false;
        // Set up before exec, which does not return until the dialog is closed; the function runs
        // while exec is waiting.
        WhenModalShown<QDialog>([&](QDialog* shown) {
            ShowHelpContext(11);
            THelpWindow* window = HelpWindowInstance();
            QToolButton* contents = window->ContentsBtn;
            // Sent to the native window, where Qt holds back input that a modal dialog blocks.
            // Calling click() on the button would go past that and prove nothing.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                              contents->mapTo(window, contents->rect().center()));
            // Context 11 opened the page at "options", so "contents" can only come from the click.
            // The result is kept and checked after exec has returned.
            usable = window->Browser->source().fragment() == QStringLiteral("contents");
            shown->accept();
        });
        dialog.exec();
        QVERIFY(usable);
    }

    void theHelpWindowDoesNotKeepTheProgramRunning() {
        SetHelpFile(kSourcePage);
        ShowHelpContents();
        // Qt ends the program when the last window with this attribute closes. Without it, a help
        // window left open does not hold the program back.
        QVERIFY(!HelpWindowInstance()->testAttribute(Qt::WA_QuitOnClose));
    }
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
