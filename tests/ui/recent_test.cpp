// The recent glossaries at the end of the File menu, a glossary dropped on the
// window, and the folder the file choosers start in.
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "settings/envopt.h"
#include "settings/inifile.h"
#include "settings/windowmemory.h"
#include "tests/support/filebytes.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <fstream>

using namespace qm;
using namespace qm::test;

namespace {

class Fixture : public WindowFixture {
public:
    Fixture() {
        std::filesystem::create_directories(xdg.File("a"));
        std::filesystem::create_directories(xdg.File("b"));
        for (int i = 1; i <= 9; ++i)
            WriteGlossary(File(i), {{"Alpha"}, {"Beta"}});
    }
    std::filesystem::path File(int i) const {
        return xdg.File(i % 2 ? "a" : "b") / ("用語集 " + std::to_string(i) + ".qmd");
    }
    // Shown, as every test here wants it.
    static std::unique_ptr<TQMMainForm> Start(const std::filesystem::path& argument = {}) {
        return StartShown(argument);
    }
};

// The texts of the visible entries, in menu order. An action's visibility is its own property, so
// the File menu need not be open for this.
QStringList Shown(const MainWidgets& w) {
    QStringList texts;
    for (QAction* a : w.RecentMenus)
        if (a->isVisible())
            texts << a->text();
    return texts;
}

// Plays a drag as Qt delivers it: the enter event first, and the drop only if the enter was
// accepted. The answer to the enter event is handed back through accepted, when given, before the
// early return, so a refusal can be checked too.
void Drop(QWidget* target, const QList<QUrl>& urls, bool* accepted = nullptr) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (accepted)
        *accepted = enter.isAccepted();
    if (!enter.isAccepted())
        return;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents(); // the drop opens once it has ended
}

} // namespace

class RecentTest : public QObject {
    Q_OBJECT
private slots:
    // Opened and saved glossaries come first, once, eight at most, numbered.
    void theLastEightOpenedOrSaved() {
        Fixture f;
        auto form = f.Start();
        const MainWidgets w(*form);
        QVERIFY(Shown(w).isEmpty());
        for (int i = 1; i <= 9; ++i)
            form->OpenGlossary(f.File(i));
        form->OpenGlossary(f.File(5));
        const QStringList shown = Shown(w);
        QCOMPARE(shown.size(), 8);
        QCOMPARE(shown[0], QStringLiteral("&1 ") + PathToQString(f.File(5)));
        QCOMPARE(shown[1], QStringLiteral("&2 ") + PathToQString(f.File(9)));
        QCOMPARE(shown[7], QStringLiteral("&8 ") + PathToQString(f.File(2)));
        QCOMPARE(w.RecentMenus[0]->statusTip(),
                 PathToQString(f.File(5)) + QStringLiteral(" を開きます。"));
        ScriptedFileDialogs choosers;
        choosers.Choose(PathToQString(f.xdg.File("saved.qmd")));
        w.SaveAsMenu->trigger();
        QCOMPARE(Shown(w)[0], QStringLiteral("&1 ") + PathToQString(f.xdg.File("saved.qmd")));
        // Between CSVへ書き出し and 終了, set off by separators.
        QStringList order;
        for (QAction* a : w.FileMenu->actions())
            if (a->isVisible())
                order << (a->isSeparator() ? "-" : a->objectName());
        QCOMPARE(order.mid(7, 3), (QStringList{"CsvExportMenu", "-", "RecentMenu1"}));
        QCOMPARE(order.mid(order.size() - 3), (QStringList{"RecentMenu8", "-", "ExitMenu"}));
    }

    // The list lives in a section of our own; the options' seven stay as they are.
    void theListIsKeptInASectionOfOurOwn() {
        Fixture f;
        const std::string options = FileBytes(f.xdg.SettingsFile());
        {
            auto form = f.Start(f.File(1));
            form->OpenGlossary(f.File(2));
        }
        const std::string written = FileBytes(f.xdg.SettingsFile());
        const IniDocument ini(written);
        QCOMPARE(ini.ReadString("Quillmere Recent", "File1", ""), f.File(2).native());
        QCOMPARE(ini.ReadString("Quillmere Recent", "File2", ""), f.File(1).native());
        QCOMPARE(ini.ReadString("Quillmere", "LastFolder", ""), f.File(2).parent_path().native());
        TEnvOpt read;
        read.LoadFrom(ini);
        TEnvOpt before;
        before.LoadFrom(IniDocument(options));
        QCOMPARE(read, before);
        // The next start lists them again.
        auto form = f.Start();
        QCOMPARE(Shown(MainWidgets(*form)).size(), 2);
    }

    void aRecentGlossaryOpensThroughTheSaveQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No: opened") << IDNO;
        QTest::newRow("Cancel: stays") << IDCANCEL;
    }
    void aRecentGlossaryOpensThroughTheSaveQuestion() {
        QFETCH(int, answer);
        Fixture f;
        auto form = f.Start(f.File(1));
        form->OpenGlossary(f.File(2));
        // Set by hand, since without a change there would be nothing to ask about.
        form->TermList->Modified = true;
        ScriptedMessageBoxes boxes;
        boxes.Then(answer);
        MainWidgets(*form).RecentMenus[1]->trigger(); // &2: File(1)
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("現在編集中の用語集を保存しますか？"));
        // No discards the change and opens File(1); Cancel leaves File(2) as the current glossary.
        QCOMPARE(form->FileName, answer == IDNO ? f.File(1) : f.File(2));
    }

    // A file that is gone is told, taken off the list, and nothing is asked.
    void aMissingFileIsToldAndTakenOff() {
        Fixture f;
        auto form = f.Start(f.File(1));
        form->OpenGlossary(f.File(2));
        form->TermList->Modified = true;
        // Removed only after it was opened, so that it is on the list. Although the glossary is
        // marked modified, a single box is expected: the missing file is noticed before the save
        // question is reached.
        std::filesystem::remove(f.File(1));
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        MainWidgets(*form).RecentMenus[1]->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text,
                 PathToQString(f.File(1)) +
                     QStringLiteral(" が見つかりません。\r\n最近使った用語集の一覧から外します。"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(form->FileName, f.File(2));
        QCOMPARE(Shown(MainWidgets(*form)).size(), 1);
        // Read while the form is still alive, so the shortened list must be in the settings file
        // at once and not only after closing.
        QCOMPARE(TWindowMemory::Load(f.xdg.SettingsFile()).Recent.size(), size_t(1));
    }

    // A path with & shows it, not a mnemonic.
    void anAmpersandInAPathIsShown() {
        Fixture f;
        const auto odd = f.xdg.File("R&D.qmd");
        WriteGlossary(odd, {{"Alpha"}});
        auto form = f.Start(odd);
        // In an action's text a single & marks the mnemonic and && shows one &. So "R&D.qmd" is
        // expected as "R&&D.qmd", while the & before the number stays single.
        QCOMPARE(Shown(MainWidgets(*form))[0],
                 QStringLiteral("&1 ") + PathToQString(odd).replace("&", "&&"));
    }

    // --- A settings file that cannot be read or written ---

    // The settings file made a folder: it can be neither read nor replaced,
    // whoever runs the tests. The glossary work goes on; the first failure is
    // told, once.
    void anUnwritableSettingsFileNeverRedirectsTheGlossary() {
        Fixture f;
        ScriptedMessageBoxes boxes; // outlives the window: its last write fails too
        auto form = f.Start(f.File(1));
        const MainWidgets w(*form);
        const std::string first = FileBytes(f.File(1));
        std::filesystem::remove(f.xdg.SettingsFile());
        std::filesystem::create_directories(f.xdg.SettingsFile());
        ScriptedFileDialogs choosers;
        const auto saved = f.xdg.File("saved.qmd");
        choosers.Choose(PathToQString(saved));
        boxes.Then(IDOK);
        w.SaveAsMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QVERIFY(boxes.Calls()[0].Text.startsWith(QStringLiteral("設定ファイル ") +
                                                 PathToQString(f.xdg.SettingsFile())));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("最近使った用語集の一覧")));
        QCOMPARE(form->FileName, saved);
        QCOMPARE(Shown(w)[0], QStringLiteral("&1 ") + PathToQString(saved)); // for this run
        // The next 上書き保存 writes the new file, not the old one.
        form->TermList->Modified = true;
        form->TermList->Title = "changed";
        w.SaveMenu->trigger();
        QCOMPARE(FileBytes(f.File(1)), first);
        QVERIFY(FileBytes(saved) != first);
        QVERIFY(!form->TermList->Modified);
        // Open, New, the File menu and the close question's はい go on, untold.
        choosers.Choose(PathToQString(f.File(2)));
        w.OpenMenu->trigger();
        QCOMPARE(form->FileName, f.File(2));
        emit w.FileMenu->aboutToShow();
        w.NewMenu->trigger();
        QVERIFY(form->FileName.empty());
        form->OpenGlossary(f.File(3));
        form->TermList->Modified = true;
        boxes.Then(IDYES);
        QVERIFY(form->close());
        QVERIFY(!form->TermList->Modified);
        QCOMPARE(boxes.Calls().size(), size_t(2)); // the warning and the close question
        form.reset();
        QCOMPARE(boxes.Unexpected(), size_t(0));
        QCOMPARE(choosers.Unexpected(), size_t(0));
    }

    // The glossary given still opens, on the default options, and the File
    // menu opens without a word.
    void anUnreadableSettingsFileFallsBackToTheDefaults_data() {
        QTest::addColumn<bool>("loop");
        QTest::newRow("a folder") << false;
        QTest::newRow("a link to itself: not even its kind is known") << true;
    }
    void anUnreadableSettingsFileFallsBackToTheDefaults() {
        QFETCH(bool, loop);
        Fixture f;
        std::filesystem::remove(f.xdg.SettingsFile());
        if (loop)
            std::filesystem::create_symlink(f.xdg.SettingsFile().filename(), f.xdg.SettingsFile());
        else
            std::filesystem::create_directories(f.xdg.SettingsFile());
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        auto form = f.Start(f.File(1));
        QCOMPARE(form->FileName, f.File(1));
        QCOMPARE(form->TermList->Count(), 2);
        QVERIFY(*form->EnvOpt == TEnvOpt());
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QVERIFY(boxes.Calls()[0].Text.startsWith(QStringLiteral("設定ファイル ") +
                                                 PathToQString(f.xdg.SettingsFile())));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("既定の設定で続けます")));
        const MainWidgets w(*form);
        for (int i = 0; i < 3; ++i)
            emit w.FileMenu->aboutToShow();
        QCOMPARE(Shown(w).size(), 1);
        form.reset();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Unexpected(), size_t(0));
    }

    // --- Drag and drop ---

    void aDroppedGlossaryOpensThroughTheSaveQuestion() {
        Fixture f;
        auto form = f.Start(f.File(1));
        form->TermList->Modified = true;
        ScriptedMessageBoxes boxes;
        // The question comes up while Drop() processes events, so its answer has to be waiting
        // before the drop.
        boxes.Then(IDNO);
        // Dropped on a field of the window, it reaches the window.
        Drop(MainWidgets(*form).ExplanationMemo->viewport(),
             {QUrl::fromLocalFile(PathToQString(f.File(2)))});
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(form->FileName, f.File(2));
        QCOMPARE(Shown(MainWidgets(*form))[0], QStringLiteral("&1 ") + PathToQString(f.File(2)));
    }

    void onlyAGlossaryFileIsTaken() {
        Fixture f;
        auto form = f.Start(f.File(1));
        // Starts as true, so the check below fails unless Drop() really reports a refusal.
        bool accepted = true;
        Drop(form.get(), {QUrl::fromLocalFile(PathToQString(f.xdg.File("page.html")))}, &accepted);
        QVERIFY(!accepted);
        // The name ends in .qmd, but the URL is not a local file, and that is enough to refuse it.
        Drop(form.get(), {QUrl(QStringLiteral("https://example.org/x.qmd"))}, &accepted);
        QVERIFY(!accepted);
        QCOMPARE(form->FileName, f.File(1));
        // Of several files, the first glossary.
        QMimeData data;
        // a.txt is passed over, and B.QMD wins over c.qmd by coming first, its extension matching
        // in capitals too. The choice is made from the URLs alone, without any drop.
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/a.txt")),
                      QUrl::fromLocalFile(QStringLiteral("/x/B.QMD")),
                      QUrl::fromLocalFile(QStringLiteral("/x/c.qmd"))});
        QCOMPARE(TQMMainForm::DroppedGlossary(&data), std::filesystem::path("/x/B.QMD"));
    }

    // --- Where the choosers start ---

    // Open and Save As start in the glossary's folder; for an untitled one in
    // the last folder used, also after a new start.
    void theChoosersStartInTheWorkingFolder() {
        Fixture f;
        auto form = f.Start(f.File(2));
        const MainWidgets w(*form);
        ScriptedFileDialogs choosers;
        // One Cancel for each of the two choosers below. Cancelling keeps File(2) open and its
        // folder the one in use; the calls are recorded in order, so at(0) is Open and at(1) is
        // Save As.
        choosers.Cancel();
        choosers.Cancel();
        w.OpenMenu->trigger();
        w.SaveAsMenu->trigger();
        QCOMPARE(choosers.Calls().at(0).Dialog.Directory, PathToQString(f.File(2).parent_path()));
        QCOMPARE(choosers.Calls().at(1).Dialog.Directory, PathToQString(f.File(2).parent_path()));
        w.NewMenu->trigger(); // untitled: the folder last used
        choosers.Cancel();
        w.OpenMenu->trigger();
        QCOMPARE(choosers.Calls().at(2).Dialog.Directory, PathToQString(f.File(2).parent_path()));
        // Destroys the first window before the second is built. Assigning directly would construct
        // the new form, and have it read the settings, while the old one was still alive.
        form.reset();
        form = f.Start();
        choosers.Cancel();
        MainWidgets(*form).SaveAsMenu->trigger();
        QCOMPARE(choosers.Calls().at(3).Dialog.Directory, PathToQString(f.File(2).parent_path()));
        QCOMPARE(choosers.Unexpected(), size_t(0));
    }

    // The HTML destination starts in the folder of HtmlFile (or the nearest
    // above it that exists); without one, in the glossary's folder.
    void theHtmlDestinationStartsInItsFolder_data() {
        QTest::addColumn<QString>("htmlFile");
        QTest::addColumn<QString>("folder");
        QTest::newRow("its folder") << "b/site.html"
                                    << "b";
        QTest::newRow("a folder yet to be made") << "b/new/deeper/site.html"
                                                 << "b";
        // With no HtmlFile the folder expected is that of File(1), which is a.
        QTest::newRow("none yet") << ""
                                  << "a";
    }
    void theHtmlDestinationStartsInItsFolder() {
        QFETCH(QString, htmlFile);
        QFETCH(QString, folder);
        Fixture f;
        auto form = f.Start(f.File(1)); // in a/
        const QString root = f.xdg.Root() + QLatin1Char('/');
        if (!htmlFile.isEmpty())
            form->TermList->HtmlFile = FromQString(root + htmlFile);
        ScriptedFileDialogs choosers;
        choosers.Cancel();
        // Registered before the trigger, which does not return while the dialog is open. The
        // button's chooser is cancelled by the script, and reject() then closes the dialog so that
        // the test can go on.
        WhenModalShown<TQMPropertyDlg>([](TQMPropertyDlg* d) {
            Child<QPushButton>(*d, "HtmlFileBtn")->click();
            d->reject();
        });
        MainWidgets(*form).PropertyMenu->trigger();
        QCOMPARE(choosers.Calls().at(0).Dialog.Directory, root + folder);
        // The full path is offered as the file name even when its folder does not exist yet: for
        // b/new/deeper/site.html the chooser starts in b but keeps the whole path.
        QCOMPARE(choosers.Calls().at(0).Dialog.FileName,
                 htmlFile.isEmpty() ? QString() : root + htmlFile);
        if (htmlFile.isEmpty()) { // and the output's own chooser
            ScriptedMessageBoxes boxes;
            boxes.Then(IDOK);
            choosers.Cancel();
            MainWidgets(*form).SaveHtmlMenu->trigger();
            QCOMPARE(choosers.Calls().at(1).Dialog.Directory, root + folder);
        }
    }
};

QTEST_MAIN(RecentTest)
#include "recent_test.moc"
