// The glossary's terms as CSV in the window: ﾌｧｲﾙ → CSVから読み込み… and
// CSVへ書き出し…, and a CSV file dropped on the window.
#include "model/glossarycsv.h"
#include "model/termlist.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "tests/support/filebytes.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmcsv.h"
#include "ui/qmcsvproblems.h"
#include "ui/qmmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QUrl>
#include <fstream>

using namespace qm;
using namespace qm::test;

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the window can read it at once. Binary mode keeps "\r\n", a bare "\n" and Shift_JIS
// bytes exactly as given. An existing file is replaced, which lets a test swap the fixture's CSV
// for its own.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

QString Q(const std::filesystem::path& path) {
    return PathToQString(path);
}

// What the import dialog is to choose when it shows.
struct Answer {
    // Used as the row index of EncodingCombo, so the numbers must follow the order of its entries.
    int encoding = 0; // 0 UTF-8, 1 Shift_JIS
    bool intoOpen = false;
    bool relate = false;
    // False rejects the dialog, after the other choices have been set in it.
    bool accept = true;
};

// Answers the next import or export dialog; *shown tells what it showed.
void AnswerCsvDialog(Answer answer, QString* shown = nullptr) {
    // To be called before the action that opens the dialog. The lambda runs later, so it holds the
    // answer and the pointer by value; what the pointer leads to must still exist then.
    WhenModalShown<TQMCsvDlg>([answer, shown](TQMCsvDlg* d) {
        if (shown)
            *shown = Child<QLabel>(*d, "FileLabel")->text();
        Child<QComboBox>(*d, "EncodingCombo")->setCurrentIndex(answer.encoding);
        // The export test comes through here too, so the radio buttons and the check box are
        // looked up in the export dialog as well as in the import one.
        Child<QRadioButton>(*d, answer.intoOpen ? "OpenGlossaryRadio" : "NewGlossaryRadio")
            ->setChecked(true);
        Child<QCheckBox>(*d, "RelateCheck")->setChecked(answer.relate);
        if (answer.accept)
            d->accept();
        else
            d->reject();
    });
}

constexpr std::string_view kHeader = "name,reading,spell,explanation,related\r\n";

// The paths are member initialisers and so are set before the constructor body writes to them.
// Alpha is linked to Beta but Beta not to Alpha, and the Gamma row of the CSV names Alpha, which
// is in the glossary and not in the CSV.
class Fixture : public WindowFixture {
public:
    Fixture() {
        WriteGlossary(glossary, {{"Alpha", "", "Beta"}, {"Beta"}});
        WriteBytes(csv,
                   std::string(kHeader) + "Gamma,,,ガンマ線,Alpha\r\nあいさつ,あいさつ,,,\r\n");
    }
    std::filesystem::path glossary = xdg.File("words.qmd");
    std::filesystem::path csv = xdg.File("terms.csv");
};

// A snapshot for comparing glossaries before and after a step. It holds the terms alone, so
// Modified, FileName and the undo history need checks of their own.
std::string Csv(const TTermList& glossary) {
    return ExportCsv(glossary, CsvEncoding::Utf8);
}

} // namespace

// Each test builds its own Fixture, so no glossary or file passes from one to the next. The
// answers for the file chooser, the CSV dialog and the message boxes are lined up before the menu
// item is triggered, since they are used up while it runs.
class CsvWindowTest : public QObject {
    Q_OBJECT
private slots:
    // After ﾌﾟﾛﾊﾟﾃｨ, set off by separators, before the recent glossaries.
    void theMenuItemsComeAfterPropertiesBeforeTheRecentOnes() {
        Fixture f;
        auto form = f.StartShown(f.glossary);
        const MainWidgets w(*form);
        QStringList order;
        // Hidden actions are skipped, so the positions counted below are those a user sees.
        for (QAction* a : w.FileMenu->actions())
            if (a->isVisible())
                order << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        // Skips the first four visible entries and takes the next six. An entry added higher in
        // the menu shifts this window, and RecentMenu1 has to be visible to fill the last place.
        QCOMPARE(order.mid(4, 6), (QStringList{"PropertyMenu", "-", "CsvImportMenu",
                                               "CsvExportMenu", "-", "RecentMenu1"}));
        QCOMPARE(Child<QAction>(*form, "CsvImportMenu")->text(),
                 QStringLiteral("CSVから読み込み(&I)…"));
        QCOMPARE(Child<QAction>(*form, "CsvExportMenu")->text(),
                 QStringLiteral("CSVへ書き出し(&E)…"));
    }

    // The save question comes first; Cancel there reads nothing.
    void aNewGlossaryComesAfterTheSaveQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No: imported") << IDNO;
        QTest::newRow("Cancel: nothing") << IDCANCEL;
    }
    void aNewGlossaryComesAfterTheSaveQuestion() {
        QFETCH(int, answer);
        Fixture f;
        auto form = f.StartShown(f.glossary);
        // Set by hand to bring up the save question; the terms themselves are not edited.
        form->TermList->Modified = true;
        const std::string before = Csv(*form->TermList);
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(f.csv));
        ScriptedMessageBoxes boxes;
        // The first answer goes to the save question, the second to the message with the number of
        // terms. With Cancel the second is not asked for, which the count of calls below confirms.
        boxes.Then(answer);
        boxes.Then(IDOK);
        // The defaults: UTF-8, a new glossary, links left as they are, accepted.
        AnswerCsvDialog({});
        Child<QAction>(*form, "CsvImportMenu")->trigger();
        QCOMPARE(boxes.Calls().at(0).Text, QStringLiteral("現在編集中の用語集を保存しますか？"));
        if (answer == IDCANCEL) {
            QCOMPARE(boxes.Calls().size(), size_t(1));
            QCOMPARE(form->FileName, f.glossary);
            QCOMPARE(Csv(*form->TermList), before);
            return;
        }
        QCOMPARE(boxes.Calls().at(1).Text, QStringLiteral("2 件の用語を読み込みました。"));
        // The imported glossary has no file yet and counts as unsaved. Its undo history is empty,
        // so no undo leads back to the glossary it replaced.
        QVERIFY(form->FileName.empty());
        QVERIFY(form->TermList->Modified);
        QVERIFY(!form->Undo.CanUndo());
        // Just the two rows of the CSV; Alpha and Beta are gone with the old glossary.
        QCOMPARE(form->TermList->Count(), 2);
        QVERIFY(form->TermList->FindByName("Gamma"));
        QVERIFY(form->windowTitle().contains(QStringLiteral("(無題)")));
    }

    // Into the open glossary, with its links made mutual: one step back
    // gives the glossary as it was, byte for byte; one step forth again.
    void intoTheOpenGlossaryIsOneUndoableStep() {
        Fixture f;
        auto form = f.StartShown(f.glossary);
        const std::string before = Csv(*form->TermList);
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(f.csv));
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        // Designated initialisers must keep the order of Answer's members; those left out keep
        // their defaults, here UTF-8 and accept.
        AnswerCsvDialog({.intoOpen = true, .relate = true});
        Child<QAction>(*form, "CsvImportMenu")->trigger();
        QCOMPARE(boxes.Calls().size(), size_t(1)); // no save question
        QCOMPARE(form->FileName, f.glossary);
        // Two terms from words.qmd and two from the CSV.
        QCOMPARE(form->TermList->Count(), 4);
        QVERIFY(form->TermList->Modified);
        const TTerm* alpha = form->TermList->FindByName("Alpha");
        // Beta was there before. Gamma is added because its own row names Alpha and RelateCheck
        // asks for the link back. Each name in Related ends with "\r\n".
        QCOMPARE(alpha->Related, std::string("Beta\r\nGamma\r\n"));
        const std::string after = Csv(*form->TermList);
        // The new terms and the change to Alpha are one step together; with more than one, a
        // single undo would not give back the first snapshot.
        QCOMPARE(form->Undo.Size(), size_t(1));
        form->UndoMenuClick();
        QCOMPARE(Csv(*form->TermList), before);
        QVERIFY(!form->Undo.CanUndo());
        form->RedoMenuClick();
        QCOMPARE(Csv(*form->TermList), after);
    }

    // Every refused row is listed with its line, row and reason, and the
    // glossary stays as it was, whichever way the terms were to go.
    void refusedRowsAreListedAndNothingChanges_data() {
        QTest::addColumn<bool>("intoOpen");
        QTest::newRow("new") << false;
        QTest::newRow("into the open one") << true;
    }
    void refusedRowsAreListedAndNothingChanges() {
        QFETCH(bool, intoOpen);
        Fixture f;
        WriteBytes(f.csv, std::string(kHeader) + "Good,,,,\r\n" + "\"Bad\nname 😀\",,,,\r\n" +
                              "Fine,,,,\r\n" + "x,,,,,\r\n");
        auto form = f.StartShown(f.glossary);
        const std::string before = Csv(*form->TermList);
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(f.csv));
        ScriptedMessageBoxes boxes; // none: the glossary is unchanged
        AnswerCsvDialog({.intoOpen = intoOpen});
        int rows = 0;
        QStringList cells;
        // The cells are copied while the dialog is up, and the test reads them after it has
        // closed. The captures are references to locals, which outlive the trigger below.
        WhenModalShown<TQMCsvProblemsDlg>([&](TQMCsvProblemsDlg* d) {
            rows = d->Rows();
            for (int r = 0; r < rows; ++r)
                cells << d->Cell(r, 0) + "|" + d->Cell(r, 1) + "|" + d->Cell(r, 2);
            d->reject();
        });
        Child<QAction>(*form, "CsvImportMenu")->trigger();
        // Comes before the cells are indexed: a failed QCOMPARE leaves the function, so cells[0]
        // and cells[1] exist from here on.
        QCOMPARE(rows, 2);
        QVERIFY2(cells[0].startsWith(QStringLiteral("3|3|name")), qPrintable(cells[0]));
        QVERIFY2(cells[0].contains(QStringLiteral("😀")), qPrintable(cells[0]));
        QVERIFY2(cells[1].startsWith(QStringLiteral("6|5|")), qPrintable(cells[1]));
        QCOMPARE(Csv(*form->TermList), before);
        QCOMPARE(form->FileName, f.glossary);
        QVERIFY(!form->TermList->Modified);
        QVERIFY(!form->Undo.CanUndo());
        QCOMPARE(boxes.Calls().size(), size_t(0));
    }

    // A Shift_JIS file read as Shift_JIS; as UTF-8 its bytes are refused.
    void theEncodingIsTheOneChosen_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("Shift_JIS") << 1;
        QTest::newRow("UTF-8") << 0;
    }
    void theEncodingIsTheOneChosen() {
        QFETCH(int, encoding);
        Fixture f;
        // The header is ASCII and reads the same in both encodings; the term row alone tells them
        // apart.
        WriteBytes(f.csv, std::string(kHeader) + S("用語,ようご,,説明,") + "\r\n");
        auto form = f.StartShown(f.glossary);
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(f.csv));
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        AnswerCsvDialog({.encoding = encoding, .intoOpen = true});
        bool refused = false;
        WhenModalShown<TQMCsvProblemsDlg>([&](TQMCsvProblemsDlg* d) {
            refused = true;
            d->reject();
        });
        Child<QAction>(*form, "CsvImportMenu")->trigger();
        QCOMPARE(refused, encoding == 0);
        const TTerm* term = form->TermList->FindByName(S("用語"));
        // In the UTF-8 case the term must be absent, and the null pointer then skips the check of
        // its explanation.
        QCOMPARE(term != nullptr, encoding == 1);
        if (term)
            QCOMPARE(term->Explanation, S("説明"));
    }

    // The file written is what quillmere-cli export writes of the glossary.
    void exportWritesWhatTheCommandLineWrites_data() {
        // The combo index and the command line's name for the same encoding: index 1 goes with
        // cp932.
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("option");
        QTest::newRow("UTF-8") << 0 << "utf-8";
        QTest::newRow("Shift_JIS") << 1 << "cp932";
    }
    void exportWritesWhatTheCommandLineWrites() {
        QFETCH(int, encoding);
        QFETCH(QString, option);
        Fixture f;
        // Replaces the fixture's glossary before the window opens it. A list of two related names,
        // a line break, a comma and quotation marks inside fields put the CSV quoting to the test.
        WriteGlossary(f.glossary, {{"Alpha", "", "Beta\nガンマ", "説明\n二行目, \"引用\""},
                                   {"ガンマ", "がんま", "", "", "gamma"},
                                   {"Beta"}});
        auto form = f.StartShown(f.glossary);
        const std::filesystem::path out = f.xdg.File("out.csv");
        ScriptedFileDialogs choosers;
        choosers.Choose(Q(out));
        QString shown;
        AnswerCsvDialog({.encoding = encoding}, &shown);
        Child<QAction>(*form, "CsvExportMenu")->trigger();
        QCOMPARE(choosers.Calls().at(0).Kind, FileDialogKind::Save);
        // The suggested name is the open glossary's with its ending changed, words.qmd to
        // words.csv. The scripted choice then overrides it with out.csv.
        QCOMPARE(choosers.Calls().at(0).Dialog.FileName, QStringLiteral("words.csv"));
        QVERIFY(shown.contains(Q(out)));
        const std::filesystem::path cli = f.xdg.File("cli.csv");
        QProcess process;
        // The command line reads words.qmd from disk while the window exports the glossary it has
        // open. The two agree because nothing was edited in between.
        process.start(QStringLiteral(QM_CLI_PATH),
                      {"export", Q(f.glossary), Q(cli), "--encoding", option});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(FileBytes(out), FileBytes(cli));
        QVERIFY(!form->TermList->Modified);
    }

    // A .csv dropped on the window offers its import; a cancelled offer
    // changes nothing.
    void aDroppedCsvOffersTheImport() {
        Fixture f;
        auto form = f.StartShown(f.glossary);
        const std::string before = Csv(*form->TermList);
        // Both events keep a pointer to this object, so it has to outlive them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Q(f.csv))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QString shown;
        AnswerCsvDialog({.accept = false}, &shown);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &drop);
        // QTRY_VERIFY runs the event loop while it waits, so the dialog may open after the drop
        // event has returned.
        QTRY_VERIFY(shown.contains(Q(f.csv)));
        // Waits until the cancelled dialog has closed; the comparisons below are about the state
        // after that.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Csv(*form->TermList), before);
        QCOMPARE(form->FileName, f.glossary);
    }
};

QTEST_MAIN(CsvWindowTest)
#include "csvwindow_test.moc"
