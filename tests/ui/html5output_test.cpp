// ﾂｰﾙ → HTML5形式で出力: the folder question and where it starts, the missing
// folder, the overwrite questions, the browser, the folder remembered per
// glossary, and the errors.
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "settings/lastfolders.h"
#include "tests/platform/guitest.h"
#include "tests/support/filebytes.h"
#include "tests/support/urlcatcher.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmmain.h"

#include <QMenuBar>
#include <QTest>
#include <fstream>

using namespace qm;
using qm::test::Child;
using qm::test::FileBytes;
using qm::test::MainWidgets;
using qm::test::S;
using qm::test::UrlCatcher;
using qm::test::WindowFixture;
using qm::test::WriteGlossary;

namespace fs = std::filesystem;

namespace {

const QString kChooserTitle = QStringLiteral("HTML5形式の出力先フォルダー");

// Binary mode puts the bytes on disk exactly as given. The parent folder has to exist already: the
// stream makes no folders, and a failed open raises no exception.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Turns a path into the text form in which the choosers and messages give it, so the tests can
// compare the two directly.
QString Q(const fs::path& path) {
    return PathToQString(path);
}

// Every file below dir with its bytes, to show that nothing changed.
std::map<fs::path, std::string> Snapshot(const fs::path& dir) {
    std::map<fs::path, std::string> files;
    // With an error code, a dir that cannot be opened gives an empty map instead of an exception.
    std::error_code ec;
    // Folders get an entry of their own with a fixed text, so a newly made empty folder makes two
    // snapshots differ just as a changed file does.
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        files[entry.path()] = entry.is_regular_file() ? FileBytes(entry.path()) : "(folder)";
    return files;
}

// Recognises the HTML5 page by its very first bytes, in lower case. A page that still holds "old",
// for example, does not pass, so this tells a replaced index.html from an untouched one.
bool IsModernIndex(const fs::path& index) {
    return FileBytes(index).starts_with("<!doctype html>");
}

class Fixture : public WindowFixture {
public:
    // Both glossaries are on disk before any window starts, so a test can pass either path to
    // Start or open it later in the same window.
    Fixture() {
        sample = xdg.File("sample.qmd");
        other = xdg.File("other.qmd");
        WriteGlossary(sample, {{"Alpha"}, {"apple"}, {"Beta"}, {"かな", "かな"}});
        WriteGlossary(other, {{"Zeta"}});
    }
    // Not shown, publishing without the browser and the overwrite question.
    static std::unique_ptr<TQMMainForm> Start(const fs::path& argument = {}) {
        // Hides the base class's Start. The options are set on the running form, after it has
        // started, so a test that needs the browser or the overwrite question turns them on again
        // afterwards.
        auto form = WindowFixture::Start(argument);
        form->EnvOpt->OpenBrowser = false;
        form->EnvOpt->VerifySave = false;
        return form;
    }
    // A folder that exists, below the test's own.
    fs::path Folder(const std::string& name) const {
        // Missing parents are made too, so a nested name such as 公開/最後 works, and a folder that
        // already exists is no error.
        fs::create_directories(xdg.File(name));
        return xdg.File(name);
    }
    // Asks the settings file rather than the window, so it shows what would outlast the window.
    // The result is empty when no folder is noted for that glossary.
    std::optional<fs::path> Remembered(const fs::path& glossary) const {
        return LastHtml5Folder(glossary, xdg.SettingsFile());
    }

    fs::path sample, other;
};

QAction* Html5Menu(const TQMMainForm& form) {
    return Child<QAction>(form, "SaveHtml5Menu");
}

// Publishes the form's glossary into folder, answering every question Yes.
void Publish(TQMMainForm& form, const fs::path& folder) {
    // Both scripts must be in place before the menu item is triggered, since the questions are
    // answered while trigger() runs. They end with this function, so a later StartOf brings its
    // own.
    ScriptedFileDialogs choosers;
    ScriptedMessageBoxes boxes;
    choosers.Choose(Q(folder));
    // Three answers are more than an ordinary run takes: publishing into an existing folder with
    // VerifySave off asks nothing.
    for (int i = 0; i < 3; ++i)
        boxes.Then(IDYES);
    Html5Menu(form)->trigger();
}

// The folder the chooser starts in, the chooser cancelled.
QString StartOf(TQMMainForm& form) {
    ScriptedFileDialogs choosers;
    choosers.Cancel();
    Html5Menu(form)->trigger();
    // QCOMPARE cannot be used here, because on failure it returns without a value and this
    // function returns a QString. The odd count goes into the text instead, so the caller's own
    // comparison fails and shows it.
    if (choosers.Calls().size() != 1)
        return QStringLiteral("(asked %1 times)").arg(choosers.Calls().size());
    return choosers.Calls()[0].Dialog.FileName;
}

} // namespace

// One catcher serves the whole class and takes the "file" links that would otherwise reach the
// desktop's browser. What it has caught therefore carries over from test to test unless it is
// cleared.
class Html5OutputTest : public QObject {
    Q_OBJECT
    UrlCatcher browser{{QStringLiteral("file")}};

private slots:
    // Qt Test runs this before each test function and each data row, so a page opened by one row
    // is not counted in the next.
    void init() { browser.opened.clear(); }

    // --- The menu item ---

    void theMenuItemFollowsTheToolMenusOwnItems() {
        Fixture f;
        auto form = f.Start();
        QAction* item = Html5Menu(*form);
        QCOMPARE(item->text(), QStringLiteral("HTML5形式で出力(&5)…"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
        QCOMPARE(item->statusTip(),
                 QStringLiteral("編集中の用語集をHTML5形式のWebｻｲﾄとして出力します。"));
        const QList<QAction*> tools = MainWidgets(*form).ToolMenu->actions();
        // indexOf gives -1 for an item that is not in the menu. The check for more than 0 covers
        // that case and also guards the at - 1 below.
        const qsizetype at = tools.indexOf(item);
        QVERIFY(at > 0);
        QCOMPARE(tools[at - 1]->objectName(), QStringLiteral("RefleshRelatedMenu"));
        item->showStatusText(form->menuBar()); // as when the item is highlighted
        QCOMPARE(MainWidgets(*form).StatusPanel1->text(), item->statusTip());

        // Its shortcut is taken by no other item of the window.
        for (const QAction* other : form->findChildren<QAction*>())
            QVERIFY2(other == item || other->shortcut() != item->shortcut(),
                     qPrintable(other->objectName()));
    }

    void theShortcutAsksForTheFolder() {
        Fixture f;
        auto form = f.Start(f.sample);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The cancel is queued before the key is sent, because the chooser opens and is answered
        // inside keyClick. The key goes to the term list, which shows that the list does not keep
        // it for itself.
        ScriptedFileDialogs choosers;
        choosers.Cancel();
        QTest::keyClick(MainWidgets(*form).TermNameList, Qt::Key_H,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(choosers.Calls().size(), size_t(1));
        QCOMPARE(choosers.Calls()[0].Kind, FileDialogKind::Folder);
        QCOMPARE(choosers.Calls()[0].Title, kChooserTitle);
    }

    // --- Where the chooser starts ---

    void whereTheChooserStarts_data() {
        // The rows go down the order of preference: the remembered folder, the folder of HtmlFile,
        // the glossary's folder, then nothing. A folder that is "gone" must be passed over:
        // remembered "gone" with frameset "there" starts in "frames".
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("remembered"); // "", "there" or "gone"
        QTest::addColumn<QString>("frameset");   // "", "there" or "gone"
        QTest::addColumn<QString>("start");      // "", "last", "frames" or "glossary"
        QTest::newRow("remembered") << true << "there"
                                    << "there"
                                    << "last";
        QTest::newRow("remembered folder gone: beside HtmlFile") << true << "gone"
                                                                 << "there"
                                                                 << "frames";
        QTest::newRow("nothing remembered: beside HtmlFile") << true << ""
                                                             << "there"
                                                             << "frames";
        QTest::newRow("HtmlFile's folder gone: beside the glossary") << true << ""
                                                                     << "gone"
                                                                     << "glossary";
        QTest::newRow("no HtmlFile: beside the glossary") << true << ""
                                                          << ""
                                                          << "glossary";
        QTest::newRow("untitled: beside HtmlFile") << false << ""
                                                   << "there"
                                                   << "frames";
        QTest::newRow("untitled, nothing: the chooser's own") << false << ""
                                                              << ""
                                                              << "";
    }
    void whereTheChooserStarts() {
        QFETCH(bool, titled);
        QFETCH(QString, remembered);
        QFETCH(QString, frameset);
        QFETCH(QString, start);
        Fixture f;
        // The remembered folder lies one level down on purpose. When it is removed its parent 公開
        // remains, and the expected start is still the next choice, not that parent.
        const fs::path last = f.Folder("公開/最後");
        const fs::path frames = f.Folder("フレーム");
        // Written straight to the settings file before the window starts, so the window has to
        // find it there rather than in its own memory.
        if (!remembered.isEmpty())
            RememberHtml5Folder(f.sample, last, f.xdg.SettingsFile());
        // fs::remove deletes a folder only when it is empty, which holds here because nothing has
        // been written into it.
        if (remembered == QStringLiteral("gone"))
            fs::remove(last);
        auto form = f.Start(titled ? f.sample : fs::path());
        // HtmlFile holds CP932 text, so the path's UTF-8 bytes are converted first. The page
        // index.html itself is never made; only its folder matters for the start.
        if (!frameset.isEmpty())
            form->TermList->HtmlFile = Utf8ToCp932((frames / "index.html").native());
        // Removed after HtmlFile is set, so the option still names a page in a folder that no
        // longer exists.
        if (frameset == QStringLiteral("gone"))
            fs::remove(frames);

        ScriptedFileDialogs choosers;
        choosers.Cancel();
        Html5Menu(*form)->trigger();
        QCOMPARE(choosers.Calls().size(), size_t(1));
        const FileDialogCall& call = choosers.Calls()[0];
        QCOMPARE(call.Kind, FileDialogKind::Folder);
        QCOMPARE(call.Title, kChooserTitle);
        // An empty start stands for an empty name, which leaves the choice of folder to the
        // chooser.
        QCOMPARE(call.Dialog.FileName, start == QStringLiteral("last")     ? Q(last)
                                       : start == QStringLiteral("frames") ? Q(frames)
                                       : start == QStringLiteral("glossary")
                                           ? Q(f.sample.parent_path())
                                           : QString());
    }

    // --- The folder remembered per glossary ---

    void eachGlossaryKeepsItsFolder() {
        Fixture f;
        const fs::path a = f.Folder("site-a"), b = f.Folder("site-b");
        {
            // The form lives only in this block, so the checks after it see what is left in the
            // settings file once the window is gone.
            auto form = f.Start(f.sample);
            Publish(*form, a);
            form->OpenGlossary(f.other);
            QCOMPARE(StartOf(*form), Q(f.other.parent_path())); // other has none yet
            Publish(*form, b);
            // The folder just published to now wins over the glossary's own, within the same
            // window and without reopening the glossary.
            QCOMPARE(StartOf(*form), Q(b));
            form->OpenGlossary(f.sample);
            // Publishing the other glossary to site-b in between must not have replaced the folder
            // kept for this one.
            QCOMPARE(StartOf(*form), Q(a));
        }
        QCOMPARE(f.Remembered(f.sample), a);
        QCOMPARE(f.Remembered(f.other), b);
        auto next = f.Start(f.other); // kept in the settings file
        QCOMPARE(StartOf(*next), Q(b));
        QVERIFY(IsModernIndex(a / "index.html") && IsModernIndex(b / "index.html"));
    }

    void anUntitledGlossaryIsRememberedUntilReplaced() {
        Fixture f;
        const fs::path site = f.Folder("site");
        // Read before the window starts, so the comparison below covers the start as well as the
        // publishing.
        const std::string settings = FileBytes(f.xdg.SettingsFile());
        auto form = f.Start();
        form->TermList->Title = S("無題の用語集");
        Publish(*form, site);
        QVERIFY(IsModernIndex(site / "index.html"));
        QCOMPARE(FileBytes(f.xdg.SettingsFile()), settings); // no file to remember it for
        QCOMPARE(StartOf(*form), Q(site));                   // but this window knows
        // A new glossary is untitled too, so being untitled cannot be what the window keys its
        // memory on: the folder has to be dropped when the glossary is replaced.
        MainWidgets(*form).NewMenu->trigger();
        QCOMPARE(StartOf(*form), QString()); // another glossary
    }

    // --- Cancelling and the questions ---

    void cancellingTheChooserWritesNothing() {
        Fixture f;
        const fs::path site = f.Folder("site");
        auto form = f.Start(f.sample);
        const auto before = Snapshot(f.xdg.File("")); // opening notes the recent glossary
        // No answer is queued because no question may come; the object is here to record one if it
        // does.
        ScriptedMessageBoxes boxes;
        QCOMPARE(StartOf(*form), Q(f.sample.parent_path()));
        QVERIFY(boxes.Calls().empty());
        QCOMPARE(Snapshot(f.xdg.File("")), before);
        QVERIFY(browser.opened.isEmpty());
    }

    void aMissingFolder_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes makes it and publishes") << IDYES;
        QTest::newRow("No writes nothing") << IDNO;
    }
    void aMissingFolder() {
        QFETCH(int, answer);
        Fixture f;
        // Two levels are missing, 新しい and site below it. Yes therefore has to make the whole path,
        // and No is checked against the upper level, so that not even half of it is left behind.
        const fs::path site = f.xdg.File("新しい") / "site";
        auto form = f.Start(f.sample);
        form->EnvOpt->OpenBrowser = true;
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(site));
        ScriptedMessageBoxes boxes;
        boxes.Then(answer);
        Html5Menu(*form)->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text,
                 Q(site) + QStringLiteral("は存在しません。\r\n作成しますか？"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("確認"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO);
        // After No there must be no trace: no folder, nothing remembered, no page opened.
        if (answer == IDNO) {
            QVERIFY(!fs::exists(site.parent_path()));
            QVERIFY(!f.Remembered(f.sample));
            QVERIFY(browser.opened.isEmpty());
            return;
        }
        QVERIFY(IsModernIndex(site / "index.html"));
        QVERIFY(fs::exists(site / "quillmere.css"));
        QCOMPARE(f.Remembered(f.sample), site);
        // Comparing the whole list also proves that the page was opened once and not twice.
        QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(Q(site / "index.html"))});
    }

    void overwritingAnIndexPage_data() {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        // The answer 0 is a filler: with VerifySave off no answer is queued and no box may appear.
        QTest::newRow("VerifySave off: replaced unasked") << false << 0 << true;
        QTest::newRow("VerifySave on, No: untouched") << true << IDNO << false;
        QTest::newRow("VerifySave on, Yes: replaced") << true << IDYES << true;
    }
    void overwritingAnIndexPage() {
        QFETCH(bool, verify);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        Fixture f;
        const fs::path site = f.Folder("site");
        // Any content will do as long as it does not begin like the HTML5 page, since
        // IsModernIndex decides below whether it was replaced.
        WriteFile(site / "index.html", "old");
        auto form = f.Start(f.sample);
        const auto before = Snapshot(f.xdg.File("")); // opening notes the recent glossary
        form->EnvOpt->VerifySave = verify;
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(site));
        ScriptedMessageBoxes boxes;
        if (verify)
            boxes.Then(answer);
        Html5Menu(*form)->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(verify ? 1 : 0));
        if (verify) {
            QCOMPARE(boxes.Calls()[0].Text,
                     Q(site / "index.html") +
                         QStringLiteral("はすでに存在します。\r\n上書きしますか？"));
            QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("確認"));
            // MB_DEFBUTTON2 makes No the default button, so pressing Enter without reading does
            // not overwrite the page.
            QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO | MB_DEFBUTTON2);
        }
        QCOMPARE(IsModernIndex(site / "index.html"), replaced);
        // Refusing leaves the old page and everything around it as it was, and the refused folder
        // is not remembered either.
        if (!replaced) {
            QCOMPARE(Snapshot(f.xdg.File("")), before);
            QVERIFY(!f.Remembered(f.sample));
        }
    }

    // The framed site's entry page is not replaced unasked, VerifySave or not.
    void theFramesetPageIsAskedAbout_data() {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<int>("answer");
        QTest::newRow("VerifySave off, No") << false << IDNO;
        QTest::newRow("VerifySave off, Yes") << false << IDYES;
        QTest::newRow("VerifySave on, No") << true << IDNO;
        QTest::newRow("VerifySave on, Yes: asked once") << true << IDYES;
    }
    void theFramesetPageIsAskedAbout() {
        QFETCH(bool, verify);
        QFETCH(int, answer);
        Fixture f;
        const fs::path site = f.Folder("site");
        auto form = f.Start(f.sample);
        // Points the framed output at the very page the HTML5 output will also want to write,
        // which is what sets off the warning.
        form->TermList->HtmlFile = Utf8ToCp932((site / "index.html").native());
        {
            ScriptedMessageBoxes boxes;
            form->SaveHtml(); // the framed site
            QVERIFY(boxes.Calls().empty());
        }
        // Taken once the framed site is written, so it holds the pages that No must leave alone.
        const auto framed = Snapshot(site);
        form->EnvOpt->VerifySave = verify;
        // The chosen path and HtmlFile now differ as text but lead to one file, so comparing the
        // two strings would miss the clash.
        const fs::path alias = f.xdg.File("alias"); // the same folder by another name
        fs::create_directory_symlink(site, alias);
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(alias));
        ScriptedMessageBoxes boxes;
        boxes.Then(answer);
        Html5Menu(*form)->trigger();
        // One box in every row: with VerifySave on, this warning takes the place of the ordinary
        // overwrite question instead of adding to it.
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text,
                 Q(alias / "index.html") +
                     QStringLiteral("はHTMLファイル出力（フレーム形式のサイト）の保存先です。\r\n"
                                    "HTML5形式のサイトで上書きしますか？"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO | MB_DEFBUTTON2);
        if (answer == IDNO) {
            QCOMPARE(Snapshot(site), framed);
            return;
        }
        QVERIFY(IsModernIndex(site / "index.html"));
        // Yes replaces the entry page, while the framed site's body page keeps its bytes. at()
        // throws if that page was not in the snapshot, so this also shows that SaveHtml had
        // written it.
        QCOMPARE(FileBytes(site / "index_body.html"), framed.at(site / "index_body.html"));
    }

    // --- The browser ---

    void openBrowser_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("folder");
        QTest::newRow("on: the index page opens") << true << "site";
        // CP932 has no é, so a path sent through that code page on its way to the files, the
        // browser or the status bar would come out changed and fail the comparisons below.
        QTest::newRow("on, a folder CP932 cannot name") << true << "café";
        QTest::newRow("off: nothing opens") << false << "site";
    }
    void openBrowser() {
        QFETCH(bool, open);
        QFETCH(QString, folder);
        Fixture f;
        // toStdString gives UTF-8, so é reaches the file system unchanged.
        const fs::path site = f.Folder(folder.toStdString());
        auto form = f.Start(f.sample);
        form->EnvOpt->OpenBrowser = open;
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(site));
        ScriptedMessageBoxes boxes;
        Html5Menu(*form)->trigger();
        QVERIFY(boxes.Calls().empty());
        QVERIFY(IsModernIndex(site / "index.html"));
        QCOMPARE(browser.opened,
                 open ? QList<QUrl>{QUrl::fromLocalFile(Q(site / "index.html"))} : QList<QUrl>{});
        QCOMPARE(MainWidgets(*form).StatusPanel1->text(),
                 Q(site / "index.html") + QStringLiteral("に出力しました。"));
        // Publishing changes nothing in the glossary.
        QVERIFY(!form->TermList->Modified);
        QVERIFY(!form->windowTitle().endsWith(QStringLiteral(" (更新)")));
    }

    // --- Errors ---

    void errorsReachTheCatchPoint_data() {
        // "folder" puts a folder where the index page should go; "blocked" puts a plain file where
        // a parent folder would be, so the chosen folder cannot be made even after Yes.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("index.html is a folder") << "folder"
                                                << "は通常のファイルではない";
        QTest::newRow("a folder that cannot be made") << "blocked"
                                                      << "がありません";
    }
    void errorsReachTheCatchPoint() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Fixture f;
        fs::path site;
        if (setup == QStringLiteral("folder")) {
            site = f.Folder("site");
            // The site folder itself is fine here; only the name index.html is taken, by something
            // that cannot be written as a file.
            fs::create_directories(site / "index.html");
        } else {
            WriteFile(f.xdg.File("blocker"), "a file where a folder would be");
            site = f.xdg.File("blocker") / "site";
        }
        auto form = f.Start(f.sample);
        // Taken after the obstacle is in place and the glossary is open, so any later difference
        // comes from the failed publishing.
        const auto before = Snapshot(f.xdg.File("")); // opening notes the recent glossary
        // Both options are on, so that a failure is shown to open no page even when the browser is
        // wanted.
        form->EnvOpt->OpenBrowser = true;
        form->EnvOpt->VerifySave = true;
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(site));
        ScriptedMessageBoxes boxes;
        boxes.Then(IDYES); // make the folder, where asked
        boxes.Then(IDOK);
        Html5Menu(*form)->trigger();
        // The error comes after any question about the folder, so it is the last box, however many
        // came before it.
        const auto& last = boxes.Calls().back();
        QCOMPARE(last.Caption, QStringLiteral("Quillmere"));
        // The message is only searched for, because the full text has more around it; on failure
        // the whole text is printed.
        QVERIFY2(last.Text.contains(message), qPrintable(last.Text));
        QCOMPARE(boxes.Unexpected(), size_t(0));
        QCOMPARE(Snapshot(f.xdg.File("")), before);
        QVERIFY(!f.Remembered(f.sample));
        QVERIFY(browser.opened.isEmpty());
        QVERIFY(!QApplication::overrideCursor()); // the busy cursor went with the error
        // The line that reports a finished output must not appear after an error.
        QVERIFY(MainWidgets(*form).StatusPanel1->text().isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(Html5OutputTest)
#include "html5output_test.moc"
