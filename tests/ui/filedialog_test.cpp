/*
 * Checks how filter strings, default extensions and the open, save and folder choosers behave,
 * first against scripted answers and then against Qt's own dialog. A TFileDialog carries the
 * request in and, after an accepted choice, the new FileName and FilterIndex out. Scripted tests
 * queue their answers before calling an Execute function and then read the recorded calls.
 * Real-dialog tests register a WhenModalShown handler first, because the Execute call blocks until
 * that handler has accepted or rejected the dialog. What the handler saw is copied into locals and
 * compared after the call returns.
 */
#include "platform/filedialog.h"
#include "platform/textconv.h"
#include "platform/translation.h"
#include "tests/platform/guitest.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

using namespace qm;
using qm::test::WhenModalShown;

namespace {

// Labels and patterns alternate between the bars, so this string holds two filters: index 1 is the
// glossary, index 2 is HTML. The full-width parentheses belong to the labels; only the part after
// each bar is a pattern.
const QString kBothFilters =
    QStringLiteral("Quillmere用語集（*.qmd）|*.qmd|HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm");

// DefaultExt is html while the first filter stands for qmd. The two differ on purpose of the
// checks: under filter 1 the resulting extension tells whether it came from the filter or from
// DefaultExt.
TFileDialog GlossaryDialog(bool followsFilter) {
    TFileDialog d;
    d.Filter = kBothFilters;
    d.DefaultExt = QStringLiteral("html");
    d.ExtensionFollowsFilter = followsFilter;
    return d;
}

// What the real dialog showed, taken while it was open.
struct Seen {
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString typed;
    // Starts as true so that a handler that never ran fails the later check for a non-native
    // dialog.
    bool native = true;
    QString suffix;
};

// Has to run while the dialog is open, and before a handler changes anything, since it records the
// state the user would first see. The name field is found by the object name it has in Qt's widget
// dialog; if there is none, typed stays empty.
Seen Look(QFileDialog* d) {
    Seen s;
    s.title = d->windowTitle();
    s.filters = d->nameFilters();
    s.selectedFilter = d->selectedNameFilter();
    s.native = !d->testOption(QFileDialog::DontUseNativeDialog);
    s.suffix = d->defaultSuffix();
    if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        s.typed = edit->text();
    return s;
}

// Turns both outcomes into a string, so one QCOMPARE covers a path and a cancel and prints the
// actual value when it fails.
QString Chosen(const std::optional<std::filesystem::path>& path) {
    return path ? PathToQString(*path) : QStringLiteral("(cancelled)");
}

// Replaces the whole name, including any proposed one. A failed QVERIFY marks the test as failed
// and leaves this helper before the null pointer is used.
void Type(QFileDialog* d, const QString& name) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
}

} // namespace

class FileDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests. The titles expected from the real dialogs, such as 開く,
    // depend on this translation being installed.
    void initTestCase() { InstallJapaneseQtTranslation(*QCoreApplication::instance()); }

    void nameFilters() {
        // Each label and pattern pair becomes one Qt filter: the label unchanged, then the
        // patterns in ASCII parentheses with spaces in place of semicolons, so *.html;*.htm turns
        // into (*.html *.htm).
        QCOMPARE(NameFilters(kBothFilters),
                 (QStringList{QStringLiteral("Quillmere用語集（*.qmd） (*.qmd)"),
                              QStringLiteral("HTMLﾌｧｲﾙ（*.html;*.htm） (*.html *.htm)")}));
        QCOMPARE(NameFilters(QStringLiteral("HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm")).size(), 1);
        // An empty string gives no filters at all, not a single blank one.
        QVERIFY(NameFilters(QString()).isEmpty());
    }

    // Indexes count from 1. When following, index 1 gives qmd and index 2 gives html, the first
    // pattern of its filter; index 7 matches no filter, so DefaultExt is used instead.
    void defaultExtension_data() {
        QTest::addColumn<bool>("follows");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("extension");
        QTest::newRow("fixed, glossary filter") << false << 1 << "html";
        QTest::newRow("fixed, HTML filter") << false << 2 << "html";
        QTest::newRow("following, glossary filter") << true << 1 << "qmd";
        QTest::newRow("following, HTML filter") << true << 2 << "html";
        QTest::newRow("following, no such filter") << true << 7 << "html";
    }
    void defaultExtension() {
        QFETCH(bool, follows);
        QFETCH(int, index);
        QFETCH(QString, extension);
        QCOMPARE(DefaultExtensionFor(GlossaryDialog(follows), index), extension);
    }

    // An extension is added only when the last path component is not empty and has no dot. Thus
    // /d.x/words gains .html, because its dot is in the folder, while /d/a.b and /d/ stay as they
    // are.
    void withDefaultExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("bare") << "/d/words"
                              << "/d/words.html";
        QTest::newRow("with extension") << "/d/words.htm"
                                        << "/d/words.htm";
        QTest::newRow("any dot counts") << "/d/a.b"
                                        << "/d/a.b";
        QTest::newRow("dot in a folder only") << "/d.x/words"
                                              << "/d.x/words.html";
        QTest::newRow("no folder") << "words"
                                   << "words.html";
        QTest::newRow("a folder") << "/d/"
                                  << "/d/";
    }
    void withDefaultExtension() {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QCOMPARE(WithDefaultExtension(name, QStringLiteral("html")), result);
        // With no default extension, the names in these rows come back unchanged, even the bare
        // ones.
        QCOMPARE(WithDefaultExtension(name, QString()), name);
    }

    void scriptedChoosersAreAskedAndRemember() {
        // While this object exists the Execute functions take their answers from it, in the order
        // queued, and no real dialog opens.
        ScriptedFileDialogs choosers;
        TFileDialog save = GlossaryDialog(true);
        save.ConfirmOverwrite = true;
        save.FileName = QStringLiteral("/d/old.qmd");
        choosers.Choose(QStringLiteral("/d/words")); // under the filter asked for
        // The second argument is the filter the user switched to. It makes the extension follow
        // filter 2, so /d/site becomes /d/site.html.
        choosers.Choose(QStringLiteral("/d/site"), 2);
        choosers.Cancel();

        QCOMPARE(Chosen(ExecuteSaveDialog(save)), QStringLiteral("/d/words.qmd"));
        // The accepted name, extension included, is written back to the request and is therefore
        // what the next call proposes.
        QCOMPARE(save.FileName, QStringLiteral("/d/words.qmd"));
        QCOMPARE(Chosen(ExecuteSaveDialog(save)), QStringLiteral("/d/site.html"));
        QCOMPARE(save.FilterIndex, 2);
        QCOMPARE(Chosen(ExecuteSaveDialog(save)), QStringLiteral("(cancelled)"));
        QCOMPARE(save.FileName, QStringLiteral("/d/site.html")); // a cancel changes nothing
        QCOMPARE(save.FilterIndex, 2);

        // Each record holds the request as it stood when that call was made. That is why calls[0]
        // still shows old.qmd and index 1, although save has since moved on to site.html and index
        // 2.
        const auto& calls = choosers.Calls();
        QCOMPARE(calls.size(), size_t(3));
        QCOMPARE(calls[0].Kind, FileDialogKind::Save);
        QCOMPARE(calls[0].Dialog.Filter, kBothFilters);
        // GlossaryDialog sets no index, so this also pins the initial FilterIndex at 1.
        QCOMPARE(calls[0].Dialog.FilterIndex, 1);
        QCOMPARE(calls[0].Dialog.FileName, QStringLiteral("/d/old.qmd"));
        QVERIFY(calls[0].Dialog.ConfirmOverwrite);
        QCOMPARE(calls[1].Dialog.FileName, QStringLiteral("/d/words.qmd"));
        QCOMPARE(calls[2].Dialog.FilterIndex, 2);
        QCOMPARE(choosers.Unexpected(), size_t(0));
    }

    void aScriptedFolderChooserIsAskedWhereItStarts() {
        ScriptedFileDialogs choosers;
        choosers.Choose(QStringLiteral("/d/サイト"));
        choosers.Cancel();
        QCOMPARE(Chosen(ExecuteFolderDialog("/d/前回", QStringLiteral("出力先"))),
                 QStringLiteral("/d/サイト"));
        QCOMPARE(Chosen(ExecuteFolderDialog({}, QStringLiteral("出力先"))),
                 QStringLiteral("(cancelled)"));
        QCOMPARE(choosers.Calls()[0].Kind, FileDialogKind::Folder);
        QCOMPARE(choosers.Calls()[0].Title, QStringLiteral("出力先"));
        // The starting folder is recorded in FileName, as a folder request has no field of its own
        // for it; an empty start leaves FileName empty.
        QCOMPARE(choosers.Calls()[0].Dialog.FileName, QStringLiteral("/d/前回"));
        QVERIFY(choosers.Calls()[0].Dialog.Filter.isEmpty());
        QVERIFY(choosers.Calls()[1].Dialog.FileName.isEmpty());
    }

    void anUnscriptedChooserIsCancelled() {
        ScriptedFileDialogs choosers;
        TFileDialog open = GlossaryDialog(false);
        // With no answer queued, the call ends as a cancel instead of waiting for a user. It is
        // still recorded, and Unexpected counts it so a test can notice a chooser it did not plan
        // for.
        QCOMPARE(Chosen(ExecuteOpenDialog(open)), QStringLiteral("(cancelled)"));
        QCOMPARE(choosers.Calls().front().Kind, FileDialogKind::Open);
        QCOMPARE(choosers.Unexpected(), size_t(1));
    }

    // --- The real dialog ---

    void realOpenDialogTakesANewFileUnderThePreselectedFilter() {
        QTemporaryDir dir;
        TFileDialog open = GlossaryDialog(false);
        open.FilterIndex = 2;
        open.FileName = dir.filePath(QStringLiteral("old.html"));
        Seen seen;
        // Must be registered before ExecuteOpenDialog, which does not return until the dialog
        // closes. Capturing locals by reference works because the handler runs inside that call.
        WhenModalShown<QFileDialog>([&](QFileDialog* d) {
            seen = Look(d);
            Type(d, QStringLiteral("新しい"));
            // QFileDialog makes accept protected, while QDialog has it public. The cast gets at
            // it, and as the function is virtual, QFileDialog's own version still runs.
            static_cast<QDialog*>(d)->accept(); // the Open or Save button
        });
        QCOMPARE(Chosen(ExecuteOpenDialog(open)), dir.filePath(QStringLiteral("新しい.html")));
        // The open dialog accepted a name for which no file exists, and did not create one.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("新しい.html"))));
        QVERIFY(!seen.native);
        QCOMPARE(seen.filters, NameFilters(kBothFilters));
        // The filter list keeps the patterns added by NameFilters, but the selected filter reads
        // back as the label alone, without (*.html *.htm).
        QCOMPARE(seen.selectedFilter, QStringLiteral("HTMLﾌｧｲﾙ（*.html;*.htm）")); // as shown
        QCOMPARE(seen.typed, QStringLiteral("old.html"));
        QCOMPARE(seen.title, QStringLiteral("開く"));
        QCOMPARE(open.FilterIndex, 2);
        QCOMPARE(open.FileName, dir.filePath(QStringLiteral("新しい.html")));
    }

    // A bare name is proposed in the folder asked for; a name with a folder
    // of its own starts there.
    void realDialogStartsInTheFolderAskedFor_data() {
        QTest::addColumn<bool>("bare");
        QTest::newRow("bare name") << true;
        QTest::newRow("name with a folder") << false;
    }
    void realDialogStartsInTheFolderAskedFor() {
        QFETCH(bool, bare);
        QTemporaryDir asked, own;
        TFileDialog open = GlossaryDialog(false);
        open.Directory = asked.path();
        // Both rows set Directory. Only the second gives FileName a folder of its own, which must
        // then win over Directory.
        open.FileName = bare ? QStringLiteral("用語集.qmd") : own.filePath(QStringLiteral("a.qmd"));
        QString shown;
        WhenModalShown<QFileDialog>([&](QFileDialog* d) {
            shown = d->directory().absolutePath();
            d->reject();
        });
        QVERIFY(!ExecuteOpenDialog(open));
        QCOMPARE(shown, QDir(bare ? asked.path() : own.path()).absolutePath());
    }

    void realFolderDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted at once: the folder it started in") << true;
        QTest::newRow("cancelled") << false;
    }
    void realFolderDialog() {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        const QString start = dir.filePath(QStringLiteral("前回のサイト"));
        QDir().mkpath(start);
        // A second folder beside the start, so the parent that the dialog shows holds more than
        // the preselected one.
        QDir().mkpath(dir.filePath(QStringLiteral("ほか")));
        Seen seen;
        // Starts with a value other than the expected Directory, so the comparison cannot pass
        // unless the handler ran.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool dirsOnly = false;
        QString shownIn;
        WhenModalShown<QFileDialog>([&](QFileDialog* d) {
            seen = Look(d);
            mode = d->fileMode();
            dirsOnly = d->testOption(QFileDialog::ShowDirsOnly);
            shownIn = d->directory().absolutePath();
            if (accept)
                static_cast<QDialog*>(d)->accept(); // the Choose button
            else
                d->reject();
        });
        // Accepting without typing returns the start folder itself, not the parent being
        // displayed, because the start folder is already in the name field.
        QCOMPARE(Chosen(ExecuteFolderDialog(QStringToPath(start), QStringLiteral("出力先"))),
                 accept ? start : QStringLiteral("(cancelled)"));
        QVERIFY(!seen.native);
        QCOMPARE(seen.title, QStringLiteral("出力先"));
        QCOMPARE(mode, QFileDialog::Directory);
        QVERIFY(dirsOnly);
        QCOMPARE(shownIn, dir.path()); // beside its siblings, itself selected
        QCOMPARE(seen.typed, QStringLiteral("前回のサイト"));
    }

    void realSaveDialogFollowsTheFilterAndAsksBeforeReplacing() {
        QTemporaryDir dir;
        // The temporary stream is closed at the end of this statement, so the file is on disk
        // before any dialog looks for it.
        std::ofstream(QStringToPath(dir.filePath(QStringLiteral("there.qmd")))) << "x";
        TFileDialog save = GlossaryDialog(true);
        save.ConfirmOverwrite = true;
        save.FileName = dir.filePath(QStringLiteral("x"));

        Seen seen;
        WhenModalShown<QFileDialog>([&](QFileDialog* d) {
            seen = Look(d);
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            types->setCurrentIndex(1);
            // Changing the index from code does not emit the signals for a user's choice, so both
            // are emitted by hand for whatever listens to them.
            emit types->activated(1); // as chosen by the user
            emit types->textActivated(types->itemText(1));
            Type(d, QStringLiteral("site"));
            static_cast<QDialog*>(d)->accept(); // the Open or Save button
        });
        QCOMPARE(Chosen(ExecuteSaveDialog(save)), dir.filePath(QStringLiteral("site.html")));
        // Taken before the switch to HTML: the suffix begins as that of filter 1, and the accepted
        // site.html shows that it changed with the filter.
        QCOMPARE(seen.suffix, QStringLiteral("qmd"));
        QCOMPARE(seen.title, QStringLiteral("名前を付けて保存"));
        QCOMPARE(save.FilterIndex, 2);

        // An existing file: the dialog asks before it takes the name.
        save.FilterIndex = 1;
        QString question;
        WhenModalShown<QFileDialog>([&](QFileDialog* d) {
            Type(d, QStringLiteral("there"));
            // Registered before accept, because accept opens the question and waits there for its
            // answer.
            WhenModalShown<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            });
            static_cast<QDialog*>(d)->accept(); // the Open or Save button
        });
        QCOMPARE(Chosen(ExecuteSaveDialog(save)), dir.filePath(QStringLiteral("there.qmd")));
        // The question names there.qmd although only "there" was typed, so the extension is added
        // before the check for an existing file.
        QVERIFY(question.contains(QStringLiteral("there.qmd")));
    }
};

// Supplies main with a QApplication. The moc include after it is needed because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(FileDialogTest)
#include "filedialog_test.moc"
