/*
 * Drives the file commands of the main form through its menus, tool buttons and close(), then
 * checks the form, the files on disk, the dialogs shown and the URLs sent to the browser. A test
 * builds its own Fixture, starts a form from it, queues the answers for message boxes and file
 * dialogs, and only then triggers the command, which has run to its end when the trigger returns.
 * What the dialogs contained is read back afterwards from the recorded calls. Data-driven tests
 * take their rows from the slot with the same name plus _data. The URL catcher is the one object
 * shared by all tests, so it is emptied before each run.
 */
#include "model/glossaryfile.h"
#include "platform/filedialog.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "tests/platform/guitest.h"
#include "tests/support/filebytes.h"
#include "tests/support/urlcatcher.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>

using namespace qm;
using qm::test::Child;
using qm::test::FileBytes;
using qm::test::MainWidgets;
using qm::test::S;
using qm::test::UrlCatcher;
using qm::test::WhenModalShown;
using qm::test::WindowFixture;
using qm::test::WriteGlossary;

namespace {

// Position in IndexButtons of the button whose click brings up Beta of the sample glossary.
// Position 0 is the category that New goes back to.
constexpr int kB = 2;

// Label and pattern fields alternate between the bars, so these four fields make two filters.
// FilterIndex counts from 1: 1 stands for *.qmd, 2 for the HTML patterns.
const QString kFilter =
    QStringLiteral("Quillmere用語集（*.qmd）|*.qmd|HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm");
const QString kSaveQuestion = QStringLiteral("現在編集中の用語集を保存しますか？");

// Binary mode keeps \r\n and raw bytes as given. The temporary stream is closed at the end of the
// statement, so the file is complete on return. A path that cannot be opened is passed over
// silently.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

QString Q(const std::filesystem::path& path) {
    return PathToQString(path);
}

// The frameset page of a glossary titled 用語集, default options, pages named after "index".
std::string ExpectedFrameset() {
    // Compared byte for byte with the published file, so the line ends, the indentation and the
    // empty Author count as well. The three frame sources are the frameset's own name with a
    // suffix: index.html leads to index_header.html, index_list.html and index_body.html.
    return S("<HTML>\r\n"
             "<HEAD>\r\n"
             "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=Shift_JIS\">\r\n"
             "  <META NAME=\"GENERATOR\" CONTENT=\"Quillmere - Version1.1.0\">\r\n"
             "  <META NAME=\"Author\" CONTENT=\"\">\r\n"
             "  <TITLE>用語集</TITLE>\r\n"
             "</HEAD>\r\n"
             "\r\n"
             "<FRAMESET ROWS=\"20%,*\">\r\n"
             "  <FRAME NAME=\"_header\" SRC=\"index_header.html\">\r\n"
             "  <FRAMESET COLS=\"20%,*\">\r\n"
             "    <FRAME NAME=\"_list\" SRC=\"index_list.html\">\r\n"
             "    <FRAME NAME=\"_body\" SRC=\"index_body.html\">\r\n"
             "  </FRAMESET>\r\n"
             "</FRAMESET>\r\n"
             "</HTML>\r\n");
}

// The four files that one publishing to index.html writes: three frame pages and the frameset that
// ties them together.
const char* const kPages[] = {"index_header.html", "index_list.html", "index_body.html",
                              "index.html"};

// With the error code passed in, a folder that cannot be opened gives an empty list instead of an
// exception.
QStringList FilesIn(const std::filesystem::path& dir) {
    QStringList names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        names << Q(entry.path().filename());
    // The directory iterator promises no order, and callers compare whole lists.
    names.sort();
    return names;
}

// Adds to WindowFixture the files the tests work on. They are written before any form starts, so a
// form can be given sample as its argument. The Fixture must be declared before the form, which is
// then destroyed first.
class Fixture : public WindowFixture {
public:
    Fixture() {
        sample = xdg.File("sample.qmd");
        other = xdg.File("other.qmd");
        // A regular file. Any path below it, such as blocker/x.qmd, can be neither created nor
        // written, and unlike permission bits this also holds for a privileged user.
        blocker = xdg.File("blocker");
        // Four terms here against two in other: the term count tells which glossary is loaded.
        // Beta is there for the kB button.
        WriteGlossary(sample, {{"Alpha"}, {"apple"}, {"Beta"}, {"かな", "かな"}});
        WriteGlossary(other, {{"Zeta"}, {"Omega"}});
        WriteFile(blocker, "a file where a folder would be");
    }
    // Shown, publishing without the browser and the overwrite question.
    static std::unique_ptr<TQMMainForm> Start(const std::filesystem::path& argument = {}) {
        // The qualified name is needed, since a plain Start would call this function again.
        auto form = WindowFixture::Start(argument);
        // Both options are turned off so that a publishing test meets no extra box or URL. Tests
        // about them turn them on again after this returns.
        form->EnvOpt->OpenBrowser = false;
        form->EnvOpt->VerifySave = false;
        return Show(std::move(form));
    }
    // A titled glossary with a change that only a save puts on disk.
    std::unique_ptr<TQMMainForm> StartChanged(bool titled = true) {
        // The terms come from sample in either case. With titled false only the file name is taken
        // away, so the form holds a changed glossary that has no file.
        auto form = Start(sample);
        if (!titled)
            form->FileName.clear();
        MainWidgets(*form).IndexButtons[kB]->click(); // something for Back
        // This title is the mark of a save: reading sample back gives it only once the form has
        // written the file.
        form->TermList->Title = S("変更");
        form->TermList->Modified = true;
        // The fields were set directly, so the caption has to be brought up to date. Tests expect
        // the " (更新)" suffix from here on.
        form->UpdateTitle(true);
        return form;
    }
    // A glossary ready for publishing into dir.
    std::unique_ptr<TQMMainForm> StartPublishing(const std::filesystem::path& frameset) {
        // The folder of the frameset is not created here. Whether it exists beforehand decides
        // which questions publishing asks, so each test arranges that itself.
        auto form = Start(sample);
        form->TermList->Title = S("用語集");
        // HtmlFile holds the path in CP932, while the native path is UTF-8.
        form->TermList->HtmlFile = Utf8ToCp932(frameset.native());
        // Cleared after the edits above, so that a test can tell whether publishing itself marks
        // the glossary as changed.
        form->TermList->Modified = false;
        return form;
    }

    std::filesystem::path sample, other, blocker;
};

// What becomes of the save question. Only No and YesSaves let the command go on; the other three
// must leave everything as it was.
enum Scenario { Cancel, No, YesSaveAsCancelled, YesSaveFails, YesSaves };

} // namespace

// Needed to use Scenario as a test data column. The macro specializes a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Scenario)

class FileCommandsTest : public QObject {
    Q_OBJECT
    UrlCatcher browser{{QStringLiteral("file")}};

private slots:
    // Qt Test calls this before every test function and every data row. Without it, a URL opened
    // in one test would still be in the list when the next one checks it.
    void init() { browser.opened.clear(); }

    // --- The save question, for New, Open and closing ---

    void theSaveQuestion_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Scenario>("scenario");
        // Three commands with five scenarios each give 15 rows, named like "Open, No".
        for (const char* command : {"New", "Open", "Close"}) {
            const auto row = [&](const char* name, Scenario s) {
                QTest::addRow("%s, %s", command, name) << QString::fromLatin1(command) << s;
            };
            row("Cancel", Cancel);
            row("No", No);
            row("Yes, Save As cancelled", YesSaveAsCancelled);
            row("Yes, save fails", YesSaveFails);
            row("Yes, saved", YesSaves);
        }
    }
    // One body serves all rows: the scenario decides the starting state and the queued answers,
    // the command decides what is triggered and what success looks like.
    void theSaveQuestion() {
        QFETCH(QString, command);
        QFETCH(Scenario, scenario);
        Fixture f;
        // Save asks for a name only when the glossary has none, so the row that cancels Save As
        // starts untitled.
        auto form = f.StartChanged(scenario != YesSaveAsCancelled);
        if (scenario == YesSaveFails)
            form->FileName = f.blocker / "x.qmd";
        // Taken after the file name may have been redirected below blocker, so the later
        // comparison is with the name the command really started from.
        const std::filesystem::path fileName = form->FileName;
        const QString title = form->windowTitle();
        // Kept for its address only: if the command is abandoned, the form must still own this
        // very list and not a reloaded one.
        TTermList* glossary = form->TermList.get();

        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs choosers;
        boxes.Then(scenario == Cancel ? IDCANCEL : scenario == No ? IDNO : IDYES);
        // Answers are used in the order queued. In the Open row with Save As cancelled, the cancel
        // therefore belongs to the Save As dialog and the choice below would go to the Open
        // dialog.
        if (scenario == YesSaveAsCancelled)
            choosers.Cancel();
        // Queued even in rows where Open should never get as far as its dialog. The count of
        // chooser calls further down shows that the choice was not used.
        if (command == QStringLiteral("Open"))
            choosers.Choose(Q(f.other));

        if (command == QStringLiteral("New"))
            MainWidgets(*form).NewMenu->trigger();
        else if (command == QStringLiteral("Open"))
            MainWidgets(*form).OpenMenu->trigger();
        else
            form->close();

        QCOMPARE(boxes.Calls().at(0).Text, kSaveQuestion);
        QCOMPARE(boxes.Calls().at(0).Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls().at(0).Flags, MB_YESNOCANCEL);
        // Covers all rows at once: the new title is on disk if the save succeeded and in no other
        // scenario.
        QCOMPARE(LoadedTitle(f.sample) == S("変更"), scenario == YesSaves);
        if (scenario == YesSaveFails) {
            // The question itself and then the error, which must name the file that could not be
            // written.
            QCOMPARE(boxes.Calls().size(), size_t(2));
            QCOMPARE(boxes.Calls()[1].Caption, QStringLiteral("Quillmere"));
            QVERIFY(boxes.Calls()[1].Text.contains(Q(fileName)));
            QVERIFY(!std::filesystem::exists(fileName));
        } else {
            QCOMPARE(boxes.Calls().size(), size_t(1));
        }
        if (scenario == YesSaveAsCancelled)
            QCOMPARE(choosers.Calls().at(0).Kind, FileDialogKind::Save);

        const bool goesOn = scenario == No || scenario == YesSaves;
        // One chooser call is allowed for the cancelled Save As and none otherwise, so an Open
        // dialog that came up too early would be counted here.
        if (!goesOn) {
            // Abandoned before any other dialog, with nothing changed.
            QCOMPARE(choosers.Calls().size(), size_t(scenario == YesSaveAsCancelled ? 1 : 0));
            QVERIFY(form->isVisible());
            QCOMPARE(form->TermList.get(), glossary);
            QVERIFY(form->TermList->Modified);
            QCOMPARE(form->FileName, fileName);
            QCOMPARE(form->windowTitle(), title);
            // StartChanged left a step to go back to. It is still there only if the command gave
            // up before resetting the history.
            QVERIFY(form->HistoryList->CanBack());
            return;
        }
        // Holds for all three commands, closing included.
        QVERIFY(!form->HistoryList->CanBack());
        QVERIFY(!MainWidgets(*form).BackToolBtn->isEnabled());
        if (command == QStringLiteral("New")) {
            QCOMPARE(form->TermList->Count(), 0);
            QVERIFY(form->FileName.empty());
        } else if (command == QStringLiteral("Open")) {
            // The last call is looked at, the place where a chooser for opening has to come after
            // any saving.
            QCOMPARE(choosers.Calls().back().Kind, FileDialogKind::Open);
            QCOMPARE(form->FileName, f.other);
            QCOMPARE(form->TermList->Count(), 2);
        } else {
            // Closing hides the window, but the test still owns the form through its unique_ptr,
            // so its state can be read here.
            QVERIFY(!form->isVisible());
        }
    }

    void closingUnchangedAsksNothing() {
        Fixture f;
        auto form = f.Start(f.sample);
        ScriptedMessageBoxes boxes;
        QVERIFY(form->close());
        QVERIFY(boxes.Calls().empty());
    }

    // --- New ---

    void newGivesAnEmptyUntitledGlossary() {
        Fixture f;
        auto form = f.Start(f.sample);
        // Moves away from category 0 and makes a history step, so that the checks below can see
        // New undo both.
        MainWidgets(*form).IndexButtons[kB]->click();
        // Filled in so that the check for an empty name after New proves something.
        form->OpenDialog.FileName = Q(f.sample);
        ScriptedMessageBoxes boxes;
        MainWidgets(*form).NewToolBtn->click();
        QVERIFY(boxes.Calls().empty()); // unchanged: nothing to ask
        QCOMPARE(form->TermList->Count(), 0);
        QCOMPARE(form->TermList->Title, TTermList::DefaultTitle());
        QVERIFY(form->TermList->HtmlFile.empty());
        QVERIFY(form->FileName.empty());
        QCOMPARE(form->CurrentCategory, 0);
        QVERIFY(MainWidgets(*form).IndexButtons[0]->isChecked());
        QVERIFY(form->OpenDialog.FileName.isEmpty());
        QCOMPARE(MainWidgets(*form).TermNameList->Count(), 0);
        QVERIFY(MainWidgets(*form).TermEdit->text().isEmpty());
        QCOMPARE(MainWidgets(*form).RelatedListBox->Count(), 0);
        // Each index button shows its number of terms in the tooltip, and all of them have to be
        // back at 0.
        for (QToolButton* button : MainWidgets(*form).IndexButtons)
            QVERIFY(button->toolTip().endsWith(QStringLiteral("の登録用語数： 0")));
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - (無題)"));
        QVERIFY(!MainWidgets(*form).SaveToolBtn->isEnabled());
        QCOMPARE(MainWidgets(*form).StatusPanel0->text(), QStringLiteral("総用語数： 0"));
        QVERIFY(!MainWidgets(*form).BackToolBtn->isEnabled() &&
                !MainWidgets(*form).ForwardToolBtn->isEnabled());
        // The history still has a first entry, but it points to no term. Code that walks the
        // history has to allow for null.
        QVERIFY(form->HistoryList->Items[0] == nullptr);
    }

    // --- Open ---

    void openAsksUnderTheGlossaryFilterAndReadsAnyChoiceAsAGlossary() {
        Fixture f;
        auto form = f.Start(f.sample);
        // Open must start from the glossary filter whatever was used last: 2 is set here and the
        // dialog is expected to receive 1.
        form->OpenDialog.FilterIndex = 2; // left there by an HTML output
        form->OpenDialog.FileName = Q(f.sample);
        ScriptedFileDialogs choosers;
        // The file is read as a glossary all the same. The filter under which it was picked has no
        // influence on the format.
        choosers.Choose(Q(f.other), 2); // chosen under the HTML filter
        MainWidgets(*form).OpenToolBtn->click();
        const FileDialogCall& call = choosers.Calls().at(0);
        QCOMPARE(call.Kind, FileDialogKind::Open);
        QCOMPARE(call.Dialog.Filter, kFilter);
        QCOMPARE(call.Dialog.FilterIndex, 1);
        QCOMPARE(call.Dialog.DefaultExt, QStringLiteral("html"));
        // The last name, in the folder of the glossary in use.
        QCOMPARE(call.Dialog.FileName, QStringLiteral("sample.qmd"));
        QCOMPARE(call.Dialog.Directory, Q(f.sample.parent_path()));
        QCOMPARE(form->FileName, f.other);
        QCOMPARE(form->TermList->Count(), 2);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - ") + Q(f.other));
        QCOMPARE(form->OpenDialog.FileName, Q(f.other));
        // The filter picked by the user is carried back into OpenDialog. It does no harm to the
        // next Open, which sets its own index first.
        QCOMPARE(form->OpenDialog.FilterIndex, 2);
    }

    // The No is given before the chooser appears, so cancelling the chooser comes too late for the
    // history but in time for the glossary: the list, its name and its changed state stay.
    void openAfterNoThenCancelKeepsTheGlossaryOnDisplay() {
        Fixture f;
        auto form = f.StartChanged();
        TTermList* glossary = form->TermList.get();
        ScriptedMessageBoxes boxes;
        boxes.Then(IDNO);
        ScriptedFileDialogs choosers;
        choosers.Cancel();
        MainWidgets(*form).OpenMenu->trigger();
        QCOMPARE(form->TermList.get(), glossary);
        // Beta was brought up by the click in StartChanged, so the display has not moved either.
        QCOMPARE(MainWidgets(*form).TermEdit->text(), QStringLiteral("Beta"));
        QCOMPARE(form->FileName, f.sample);
        QVERIFY(form->TermList->Modified);
        // Answering No has already dropped the history. Both the buttons and the menu items must
        // show that.
        QVERIFY(!MainWidgets(*form).BackToolBtn->isEnabled() &&
                !MainWidgets(*form).BackMenu->isEnabled());
        QVERIFY(!MainWidgets(*form).ForwardToolBtn->isEnabled() &&
                !MainWidgets(*form).ForwardMenu->isEnabled());
    }

    void openingAFileThatCannotBeReadChangesNothing() {
        Fixture f;
        auto form = f.Start(f.sample);
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs choosers;
        // The name is chosen but no such file exists, so reading fails after the dialog has been
        // accepted.
        choosers.Choose(Q(f.xdg.File("missing.qmd")));
        MainWidgets(*form).OpenMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("Quillmere"));
        QCOMPARE(form->FileName, f.sample);
        // Still the four terms of sample: the failed load did not touch the list in use.
        QCOMPARE(form->TermList->Count(), 4);
    }

    // --- A damaged glossary ---

    // Its error comes with the offer to open what it still holds; はい opens
    // that untitled and tells what salvage found. The file is never written.
    void aDamagedGlossaryOffersWhatItHolds_data() {
        // The damage column selects how the bytes are spoiled, and atStart selects the way in: as
        // the start argument or through the Open command. The offer has to be the same for both.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("cut short, はい") << "cut" << IDYES << false;
        QTest::newRow("garbled, はい, at start-up") << "garbled" << IDYES << true;
        QTest::newRow("cut short, いいえ") << "cut" << IDNO << false;
    }
    void aDamagedGlossaryOffersWhatItHolds() {
        QFETCH(QString, damage);
        QFETCH(int, answer);
        QFETCH(bool, atStart);
        Fixture f;
        const auto whole = f.xdg.File("whole.qmd");
        // Ten terms, which is the number the salvage report must give as declared even though one
        // of them is lost.
        WriteGlossary(whole, {{"Alpha0"},
                              {"Alpha1"},
                              {"Alpha2"},
                              {"Alpha3"},
                              {"Alpha4"},
                              {"Alpha5"},
                              {"Alpha6"},
                              {"Alpha7"},
                              {"Alpha8"},
                              {"Alpha9"}});
        std::string bytes = FileBytes(whole);
        if (damage == QStringLiteral("cut")) {
            // Losing the last three bytes leaves the file incomplete at its end, which costs one
            // term and keeps nine.
            bytes.resize(bytes.size() - 3);
        } else { // the length before Alpha5's name swallows the rest
            // The check that follows guards the arithmetic: with npos, name - 4 would lie far
            // outside the string and replace would throw.
            const size_t name = bytes.find("Alpha5");
            QVERIFY(name != std::string::npos);
            // Four bytes replace four, so nothing after them moves. Read as a little-endian number
            // they give 2147483647, far more than the file holds. Salvage has to skip this term
            // and pick up again behind it, which again leaves nine.
            bytes.replace(name - 4, 4, "\xFF\xFF\xFF\x7F");
        }
        const auto bad = f.xdg.File("bad.qmd");
        WriteFile(bad, bytes);

        // Both scripts must exist before the form does, because in the start-up row the boxes come
        // up inside Start.
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs choosers;
        boxes.Then(answer);
        // Answers the salvage report. In the いいえ row there is no report and this answer stays
        // unused.
        boxes.Then(IDOK);
        std::unique_ptr<TQMMainForm> form;
        if (atStart) {
            form = f.Start(bad);
        } else {
            form = f.Start(f.sample);
            choosers.Choose(Q(bad));
            MainWidgets(*form).OpenMenu->trigger();
        }
        const bool yes = answer == IDYES;
        QCOMPARE(boxes.Calls().size(), size_t(yes ? 2 : 1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("確認"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO);
        QVERIFY(boxes.Calls()[0].Text.contains(Q(bad))); // the error
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("新しい無題の用語集")));
        // Declining leaves the glossary that was open, here sample with its four terms.
        if (!yes) {
            QCOMPARE(form->FileName, f.sample);
            QCOMPARE(form->TermList->Count(), 4);
            QCOMPARE(boxes.Unexpected(), size_t(0));
            return;
        }
        const int kept = 9; // all but the one cut or garbled
        const QString report = boxes.Calls()[1].Text;
        QCOMPARE(boxes.Calls()[1].Caption, QStringLiteral("確認"));
        QVERIFY(report.contains(QStringLiteral("宣言された用語数: 10")));
        QVERIFY2(report.contains(QStringLiteral("取り出した用語: %1").arg(kept)),
                 qPrintable(report));
        // Both kinds of damage count as a single skipped range.
        QVERIFY(report.contains(QStringLiteral("読み飛ばした範囲: 1 か所")));
        // Having no name keeps Save away from the damaged file, and being marked as changed makes
        // the form ask before the salvaged terms are dropped.
        QVERIFY(form->FileName.empty());
        QCOMPARE(form->TermList->Count(), kept);
        QVERIFY(form->TermList->Modified);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - (無題) (更新)"));
        QCOMPARE(MainWidgets(*form).TermEdit->text(), QStringLiteral("Alpha0"));
        QCOMPARE(MainWidgets(*form).StatusPanel0->text(),
                 QStringLiteral("総用語数： %1").arg(kept));
        // Salvage is not a step that can be undone.
        QCOMPARE(form->Undo.Size(), size_t(0));
        // 上書き保存 asks for a name; the damaged file stays as it was.
        choosers.Cancel();
        MainWidgets(*form).SaveMenu->trigger();
        // The dialog gets an empty name, so not even the suggestion points to the damaged file.
        QCOMPARE(choosers.Calls().back().Dialog.FileName, QString());
        QCOMPARE(FileBytes(bad), bytes);
        QCOMPARE(boxes.Unexpected(), size_t(0));
    }

    // A file that is no glossary at all is only told.
    void aFileThatIsNoGlossaryGetsNoOffer() {
        Fixture f;
        auto form = f.Start(f.sample);
        const auto text = f.xdg.File("notes.qmd");
        WriteFile(text, "These are notes, not a glossary.\r\nSecond line of them.\r\n");
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(text));
        MainWidgets(*form).OpenMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        // This caption belongs to a plain error. The offer for a damaged glossary comes with 確認
        // instead.
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("Quillmere"));
        QCOMPARE(form->FileName, f.sample);
    }

    // --- Save and Save As ---

    void saveAsWritesTheGlossaryUnderTheChosenName_data() {
        // The filter supplies an extension only if none was typed: words becomes words.qmd under
        // filter 1 and words.html under filter 2, while words.bak stays as it is.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension, glossary filter") << "words" << 1 << "words.qmd";
        QTest::newRow("no extension, HTML filter") << "words" << 2 << "words.html";
        QTest::newRow("own extension") << "words.bak" << 1 << "words.bak";
    }
    void saveAsWritesTheGlossaryUnderTheChosenName() {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, written);
        Fixture f;
        auto form = f.StartChanged(false);
        ScriptedFileDialogs choosers;
        choosers.Choose(f.xdg.Root() + QLatin1Char('/') + typed, filter);
        MainWidgets(*form).SaveToolBtn->click(); // untitled: Save is Save As
        const FileDialogCall& call = choosers.Calls().at(0);
        QCOMPARE(call.Kind, FileDialogKind::Save);
        QCOMPARE(call.Dialog.Filter, kFilter);
        QVERIFY(call.Dialog.ConfirmOverwrite);

        const std::filesystem::path path = f.xdg.File(written.toStdString());
        QCOMPARE(form->FileName, path);
        QCOMPARE(LoadedTitle(path), S("変更")); // the glossary format, whatever the name
        QVERIFY(!form->TermList->Modified);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - ") + Q(path));
        QVERIFY(!MainWidgets(*form).SaveToolBtn->isEnabled());
        QCOMPARE(form->SaveDialog.FileName, Q(path));
        // Exactly one match: no second file, such as a bare words beside words.qmd, may be left
        // behind.
        QCOMPARE(FilesIn(QStringToPath(f.xdg.Root())).filter(QStringLiteral("words")).size(), 1);
    }

    void saveUntitledCancelledWritesNothing() {
        Fixture f;
        auto form = f.StartChanged(false);
        // Listed after the form has started, so files made during start-up are not mistaken for a
        // result of the save.
        const QStringList before = FilesIn(QStringToPath(f.xdg.Root()));
        ScriptedFileDialogs choosers;
        choosers.Cancel();
        MainWidgets(*form).SaveMenu->trigger();
        QCOMPARE(choosers.Calls().size(), size_t(1));
        QCOMPARE(FilesIn(QStringToPath(f.xdg.Root())), before);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - (無題) (更新)"));
        QVERIFY(form->FileName.empty());
    }

    void saveUnchangedTitledWritesAgain() {
        Fixture f;
        auto form = f.Start(f.sample);
        // With the file gone, a skipped save cannot go unnoticed: LoadedTitle would return
        // "(unreadable)". Save on a titled glossary has to write even when nothing has changed.
        std::filesystem::remove(f.sample);
        ScriptedFileDialogs choosers;
        MainWidgets(*form).SaveMenu->trigger();
        QVERIFY(choosers.Calls().empty());
        QCOMPARE(LoadedTitle(f.sample), TTermList::DefaultTitle());
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - ") + Q(f.sample));
    }

    // The window keeps naming the file it really has; the next Save goes there.
    void aFailedSaveAsKeepsTheOldNameAndTheChange() {
        Fixture f;
        auto form = f.StartChanged();
        // The old contents are compared after the failure, to show that the failed attempt did not
        // write to the previous file.
        const std::string old = FileBytes(f.sample);
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(f.blocker / "x.qmd"));
        MainWidgets(*form).SaveAsMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("Quillmere"));
        QCOMPARE(form->FileName, f.sample);
        QVERIFY(form->TermList->Modified);
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("Quillmere - ") + Q(f.sample) + QStringLiteral(" (更新)"));
        QCOMPARE(FileBytes(f.sample), old);
        // No chooser answer is left for this one. It works because the form kept its old name, and
        // it now writes the pending change there.
        MainWidgets(*form).SaveMenu->trigger();
        QCOMPARE(LoadedTitle(f.sample), S("変更"));
    }

    // --- HTML output ---

    void htmlWithoutDestination_data() {
        // In the last row the destination is kept although the publishing then stops at the folder
        // question: choosing a destination is a change to the glossary in its own right.
        QTest::addColumn<int>("warning");
        QTest::addColumn<bool>("chooses");
        QTest::addColumn<bool>("destinationKept");
        QTest::newRow("warning cancelled") << IDCANCEL << false << false;
        QTest::newRow("chooser cancelled") << IDOK << false << false;
        QTest::newRow("chosen, folder question No") << IDOK << true << true;
    }
    void htmlWithoutDestination() {
        QFETCH(int, warning);
        QFETCH(bool, chooses);
        QFETCH(bool, destinationKept);
        Fixture f;
        auto form = f.Start(f.sample);
        const std::filesystem::path destination = f.xdg.File("新しい") / "index.html";
        ScriptedMessageBoxes boxes;
        boxes.Then(warning);
        // For the question about the missing folder, which only the row with a chosen destination
        // reaches.
        boxes.Then(IDNO);
        ScriptedFileDialogs choosers;
        if (chooses)
            choosers.Choose(Q(destination));
        MainWidgets(*form).SaveHtmlMenu->trigger();

        QCOMPARE(boxes.Calls().at(0).Text,
                 QStringLiteral("HTMLファイル保存先を指定してください。"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OKCANCEL);
        QCOMPARE(choosers.Calls().size(), size_t(warning == IDOK ? 1 : 0));
        if (warning == IDOK) {
            // The destination is picked in an Open dialog, started on the HTML filter, and the
            // extension is not tied to the filter.
            QCOMPARE(choosers.Calls()[0].Kind, FileDialogKind::Open);
            QCOMPARE(choosers.Calls()[0].Dialog.FilterIndex, 2);
            QCOMPARE(choosers.Calls()[0].Dialog.DefaultExt, QStringLiteral("html"));
            QVERIFY(!choosers.Calls()[0].Dialog.ExtensionFollowsFilter);
        }
        // Stored in CP932. In the other two rows the field must remain empty and the glossary
        // unchanged.
        QCOMPARE(form->TermList->HtmlFile,
                 destinationKept ? Utf8ToCp932(destination.native()) : std::string());
        QCOMPARE(form->TermList->Modified, destinationKept);
        QCOMPARE(form->windowTitle().endsWith(QStringLiteral(" (更新)")), destinationKept);
        QCOMPARE(boxes.Calls().size(), size_t(destinationKept ? 2 : 1));
        // Neither choosing the destination nor answering No may create its folder.
        QVERIFY(!std::filesystem::exists(destination.parent_path()));
    }

    void aDestinationCp932CannotHoldIsRefused() {
        Fixture f;
        auto form = f.Start(f.sample);
        ScriptedMessageBoxes boxes;
        // Answers the warning that no destination is set. The refusal is the second box.
        boxes.Then(IDOK);
        ScriptedFileDialogs choosers;
        // CP932 has no code for é, so this path could not be stored in HtmlFile without loss. The
        // refusal must name the character and leave the field empty.
        choosers.Choose(f.xdg.Root() + QStringLiteral("/café/index.html"));
        MainWidgets(*form).SaveHtmlMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(2));
        QCOMPARE(boxes.Calls()[1].Caption, QStringLiteral("警告"));
        QVERIFY(boxes.Calls()[1].Text.contains(QStringLiteral("「é」")));
        QVERIFY(form->TermList->HtmlFile.empty());
        QVERIFY(!form->TermList->Modified);
        QVERIFY(!form->windowTitle().endsWith(QStringLiteral(" (更新)")));
    }

    void htmlIntoAMissingFolder_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes creates it and publishes") << IDYES;
        QTest::newRow("No stops") << IDNO;
    }
    void htmlIntoAMissingFolder() {
        QFETCH(int, answer);
        Fixture f;
        // Three levels are missing, so Yes has to create the whole chain. After No, looking at the
        // topmost one is enough to show that none was made.
        const std::filesystem::path site = f.xdg.File("公開") / "a" / "site";
        auto form = f.StartPublishing(site / "index.html");
        ScriptedMessageBoxes boxes;
        boxes.Then(answer);
        MainWidgets(*form).SaveHtmlToolBtn->click();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        // The folder is shown with its trailing slash.
        QCOMPARE(boxes.Calls()[0].Text,
                 Q(site) + QStringLiteral("/は存在しません。\r\n作成しますか？"));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("確認"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO);
        if (answer == IDNO) {
            QVERIFY(!std::filesystem::exists(f.xdg.File("公開")));
            return;
        }
        // The list is exact, so a stray file would fail the test. It is in sorted order, where "."
        // comes before "_". The extra parentheses keep the commas inside the braces from splitting
        // the macro arguments.
        QCOMPARE(FilesIn(site), (QStringList{"index.html", "index_body.html", "index_header.html",
                                             "index_list.html"}));
        QCOMPARE(FileBytes(site / "index.html"), ExpectedFrameset());
        QVERIFY(FileBytes(site / "index_body.html").find("Alpha") != std::string::npos);
        QVERIFY(!form->TermList->Modified); // publishing changes nothing
        QVERIFY(!form->windowTitle().endsWith(QStringLiteral(" (更新)")));
    }

    void htmlWithoutAFolderPart() {
        Fixture f;
        const QString cwd = QDir::currentPath();
        // A bare index.html is relative to the current folder. Moving into the test's own folder
        // makes any file written by mistake land where the listing below finds it.
        QDir::setCurrent(f.xdg.Root());
        auto form = f.StartPublishing("index.html");
        const QStringList before = FilesIn(QStringToPath(f.xdg.Root()));
        ScriptedMessageBoxes boxes;
        boxes.Then(IDYES);
        MainWidgets(*form).SaveHtmlMenu->trigger();
        // Restored before the first check, because a failing QCOMPARE returns at once and would
        // leave the following tests in this folder.
        QDir::setCurrent(cwd);
        QCOMPARE(boxes.Calls().size(), size_t(2));
        // The folder part is empty, so the sentence starts without a name. Yes then leads to the
        // second box, as there is nothing to create.
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("は存在しません。\r\n作成しますか？"));
        QCOMPARE(boxes.Calls()[1].Text, QStringLiteral("ディレクトリを作成することができません"));
        QCOMPARE(boxes.Calls()[1].Caption, QStringLiteral("Quillmere"));
        QCOMPARE(FilesIn(QStringToPath(f.xdg.Root())), before);
    }

    void aFolderThatCannotBeMadeIsReported() {
        Fixture f;
        auto form = f.StartPublishing(f.blocker / "site" / "index.html");
        // Turned on so that the empty list of URLs at the end shows that publishing stopped.
        form->EnvOpt->OpenBrowser = true;
        ScriptedMessageBoxes boxes;
        boxes.Then(IDYES);
        MainWidgets(*form).SaveHtmlMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(2));
        QCOMPARE(boxes.Calls()[1].Text, QStringLiteral("HTML保存先ディレクトリが不正です。"));
        QCOMPARE(boxes.Calls()[1].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[1].Flags, MB_OK);
        QVERIFY(browser.opened.isEmpty());
    }

    void aPageThatCannotBeWrittenStopsThePublishing() {
        Fixture f;
        const std::filesystem::path site = f.xdg.File("site");
        // Creates index.html itself as a folder, so the site folder exists but the frameset cannot
        // be written.
        std::filesystem::create_directories(site / "index.html"); // a folder in its place
        auto form = f.StartPublishing(site / "index.html");
        form->EnvOpt->OpenBrowser = true;
        // No answer is queued for an overwrite question. The single box expected below is the
        // write error, which shows that the question was not asked.
        form->EnvOpt->VerifySave = true; // a folder is not a file to replace
        ScriptedMessageBoxes boxes;
        MainWidgets(*form).SaveHtmlMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("Quillmere"));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("index.html")));
        QVERIFY(browser.opened.isEmpty());
    }

    void verifySave_data() {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        // The answer 0 is a filler: with the option off no box is expected and none is queued.
        QTest::newRow("off: replaced unasked") << false << 0 << true;
        QTest::newRow("on, No: untouched") << true << IDNO << false;
        QTest::newRow("on, Yes: replaced") << true << IDYES << true;
    }
    void verifySave() {
        QFETCH(bool, verify);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        Fixture f;
        const std::filesystem::path site = f.xdg.File("site");
        std::filesystem::create_directories(site);
        // All four pages exist beforehand, so that each one can be checked for having been
        // replaced or left alone.
        for (const char* page : kPages)
            WriteFile(site / page, "old");
        auto form = f.StartPublishing(site / "index.html");
        form->EnvOpt->VerifySave = verify;
        ScriptedMessageBoxes boxes;
        if (verify)
            boxes.Then(answer);
        MainWidgets(*form).SaveHtmlMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(verify ? 1 : 0));
        if (verify) {
            // One question, naming the frameset, stands for all four pages.
            QCOMPARE(boxes.Calls()[0].Text,
                     Q(site / "index.html") +
                         QStringLiteral("はすでに存在します。\r\n上書きしますか？"));
            QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("確認"));
            QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO);
        }
        // All or nothing: after No every page still reads "old", otherwise none does.
        for (const char* page : kPages)
            QCOMPARE(FileBytes(site / page) == "old", !replaced);
        if (replaced)
            QCOMPARE(FileBytes(site / "index.html"), ExpectedFrameset());
    }

    void openBrowser_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("on: the frameset opens") << true;
        QTest::newRow("off: nothing opens") << false;
    }
    void openBrowser() {
        QFETCH(bool, open);
        Fixture f;
        const std::filesystem::path frameset = f.xdg.File("site") / "index.html";
        std::filesystem::create_directories(frameset.parent_path());
        auto form = f.StartPublishing(frameset);
        form->EnvOpt->OpenBrowser = open;
        ScriptedMessageBoxes boxes;
        MainWidgets(*form).SaveHtmlMenu->trigger();
        // The folder exists and the overwrite question is off, so publishing has nothing to ask.
        QVERIFY(boxes.Calls().empty());
        QCOMPARE(FileBytes(frameset), ExpectedFrameset());
        // The catcher receives the frameset as a file URL, exactly once.
        QCOMPARE(browser.opened,
                 open ? QList<QUrl>{QUrl::fromLocalFile(Q(frameset))} : QList<QUrl>{});
    }

    // A dictionary-size body page: written, then a warning that points to the
    // modern site, before the browser opens it.
    void aLargeBodyPageIsWarnedOf() {
        Fixture f;
        const std::filesystem::path frameset = f.xdg.File("site") / "index.html";
        std::filesystem::create_directories(frameset.parent_path());
        auto form = f.StartPublishing(frameset);
        form->EnvOpt->OpenBrowser = true;
        const std::string explanation(10'000, 'x');
        // 1001 explanations of 10,000 bytes make 10,010,000 bytes, so the body page passes the
        // 10,000,000 checked below through its explanations alone. The names run from T0 to T1000,
        // with no duplicates.
        for (int i = 0; i < 1001; ++i) {
            auto term = std::make_unique<TTerm>("T" + std::to_string(i), "", "", explanation, "");
            QVERIFY(form->TermList->Add(term));
        }
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        MainWidgets(*form).SaveHtmlMenu->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QVERIFY2(boxes.Calls()[0].Text.startsWith(QStringLiteral("本文のページが ")),
                 qPrintable(boxes.Calls()[0].Text));
        QVERIFY(boxes.Calls()[0].Text.contains(
            QStringLiteral("HTML5 形式のサイト（ﾂｰﾙ → HTML5形式で出力）")));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        // There is only OK to press: the box informs and does not offer to stop, so the page is on
        // disk and the browser still opens.
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
        QVERIFY(std::filesystem::file_size(frameset.parent_path() / "index_body.html") >
                10'000'000u);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl::fromLocalFile(Q(frameset))});
    }

    // --- Properties ---

    void propertiesCommand_data() {
        // An empty typed text means that the title field is left alone.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("changed");
        QTest::newRow("Cancel") << "新しい題" << false << false;
        QTest::newRow("OK without change") << QString() << true << false;
        QTest::newRow("OK with a new title") << "新しい題" << true << true;
    }
    void propertiesCommand() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(bool, changed);
        Fixture f;
        auto form = f.Start(f.sample);
        const QString title = form->windowTitle();
        bool shown = false;
        // Has to be set up before the trigger, which does not return until the modal dialog is
        // closed.
        WhenModalShown<TQMPropertyDlg>([&](TQMPropertyDlg* dialog) {
            auto* titleEdit = Child<QLineEdit>(*dialog, "TitleEdit");
            // A glossary with the default title shows as (無題). The result goes out through a flag,
            // since a QVERIFY in here would only leave the lambda and not the test.
            shown = titleEdit->text() == QStringLiteral("(無題)");
            if (!typed.isEmpty())
                titleEdit->setText(typed);
            // One of the two buttons must be pressed in any case, or the dialog would stay open
            // and the test would hang.
            Child<QPushButton>(*dialog, ok ? "OKBtn" : "CancelBtn")->click();
        });
        MainWidgets(*form).PropertyMenu->trigger();
        QVERIFY(shown);
        QCOMPARE(form->TermList->Modified, changed);
        // The text typed in the Cancel row must not reach the glossary, although the field in the
        // dialog had it.
        QCOMPARE(form->TermList->Title, changed ? S("新しい題") : TTermList::DefaultTitle());
        QCOMPARE(form->windowTitle(), changed ? title + QStringLiteral(" (更新)") : title);
        QVERIFY(!form->findChild<TQMPropertyDlg*>()); // one dialog per use
    }

    void propertiesChoosingAFileThenCancelKeepsTheDestination() {
        Fixture f;
        auto form = f.Start(f.sample);
        form->TermList->HtmlFile = S("/site/old.html");
        ScriptedFileDialogs choosers;
        choosers.Choose(QStringLiteral("/site/new.html"));
        WhenModalShown<TQMPropertyDlg>([&](TQMPropertyDlg* dialog) {
            // Runs the file chooser from within the open dialog. The new path may stay in the
            // dialog only, because the Cancel that follows has to discard it.
            Child<QPushButton>(*dialog, "HtmlFileBtn")->click();
            Child<QPushButton>(*dialog, "CancelBtn")->click();
        });
        MainWidgets(*form).PropertyMenu->trigger();
        QCOMPARE(choosers.Calls().size(), size_t(1));
        QCOMPARE(form->TermList->HtmlFile, S("/site/old.html"));
        QVERIFY(!form->TermList->Modified);
    }

private:
    // Reads the file into a list of its own, so the result shows what is on disk and not what the
    // form holds. A missing or damaged file gives a text that matches no expected title, so the
    // comparison fails instead of an exception ending the test program. Being no slot, it is not
    // run as a test.
    static std::string LoadedTitle(const std::filesystem::path& path) {
        TTermList loaded;
        try {
            LoadGlossaryFile(loaded, path);
        } catch (const std::exception&) {
            return "(unreadable)";
        }
        return loaded.Title;
    }
};

// The test class is defined in this source file, so its moc output has to be included after it.
QTEST_MAIN(FileCommandsTest)
#include "filecommands_test.moc"
