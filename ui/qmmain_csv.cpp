// The glossary's terms as CSV in the window: ﾌｧｲﾙ → CSVから読み込み… and
// CSVへ書き出し…, and a CSV file dropped on the window. They read and write
// what quillmere-cli import and export do.
#include "model/atomicfile.h"
#include "model/glossarycsv.h"
#include "model/indexcategory.h"
#include "model/termlist.h"
#include "platform/busycursor.h"
#include "platform/catchpoint.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/busynotice.h"
#include "ui/csvimport.h"
#include "ui/qmcsv.h"
#include "ui/qmcsvproblems.h"
#include "ui/qmmain.h"

#include <QApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace qm {

namespace {

// How often a dropped CSV looks again whether the window is free.
constexpr int kDropRetryMs = 100;

// The save flag becomes ConfirmOverwrite, so the export's chooser asks before an existing file is
// replaced and the import's does not.
TFileDialog CsvChooser(bool save) {
    TFileDialog dialog;
    dialog.Filter = QStringLiteral("CSVファイル（*.csv）|*.csv");
    dialog.DefaultExt = QStringLiteral("csv");
    dialog.ConfirmOverwrite = save;
    return dialog;
}

} // namespace

void TQMMainForm::CsvImportMenuClick() {
    // An empty Filter marks a chooser that was never set up. Setting it up only once keeps the
    // FileName of the last use, which StartChooserIn then proposes again.
    if (csvOpenDialog_.Filter.isEmpty())
        csvOpenDialog_ = CsvChooser(false);
    StartChooserIn(csvOpenDialog_, WorkingFolder());
    const auto chosen = ExecuteOpenDialog(csvOpenDialog_);
    if (chosen)
        ImportCsvFile(*chosen);
}

void TQMMainForm::CsvExportMenuClick() {
    if (csvSaveDialog_.Filter.isEmpty())
        csvSaveDialog_ = CsvChooser(true);
    StartChooserIn(csvSaveDialog_, WorkingFolder());
    // This must follow StartChooserIn, which cuts FileName to its bare name. A name is derived
    // from the glossary only when the chooser has none yet: /a/terms.qmd proposes terms.csv.
    if (csvSaveDialog_.FileName.isEmpty() && !FileName.empty())
        csvSaveDialog_.FileName = PathToQString(FileName.stem()) + QStringLiteral(".csv");
    const auto chosen = ExecuteSaveDialog(csvSaveDialog_);
    if (!chosen)
        return;
    TQMCsvDlg dialog(TQMCsvDlg::Mode::Export, PathToQString(*chosen), this);
    dialog.Load(csvChoices_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only the encoding is taken over, so the import choices remembered in csvChoices_ stay as
    // they were.
    csvChoices_.encoding = dialog.Choices().encoding;
    TBusyCursor busy;
    // The whole text is built before the file is touched, so an export that throws here leaves the
    // chosen file alone.
    const std::string csv = ExportCsv(*TermList, csvChoices_.encoding);
    AtomicFile file(*chosen);
    file.Write(csv.data(), csv.size());
    file.Commit();
}

// The choices first, then the save question (for a new glossary), then the
// reading: a refused row leaves the glossary as it was.
void TQMMainForm::ImportCsvFile(const std::filesystem::path& path) {
    TQMCsvDlg dialog(TQMCsvDlg::Mode::Import, PathToQString(path), this);
    dialog.Load(csvChoices_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CsvImportChoices choices = dialog.Choices();
    csvChoices_ = choices;
    // An import into the open glossary gives nothing up, so it skips QuerySave, which would also
    // clear the display history.
    if (!choices.intoOpen && !QuerySave())
        return;
    CsvImportResult result;
    RunUnderBusyNotice(
        this, QStringLiteral("CSVを読み込んでいます…"),
        [&](const Progress& progress) { result = ReadCsvFile(path, choices, progress); });
    // No glossary means the reading was refused: the problems are shown and nothing in the window
    // has changed yet.
    if (!result.glossary) {
        TQMCsvProblemsDlg problems(PathToQString(path), result.problems, this);
        problems.exec();
        return;
    }
    // Counted now because the else branch below moves the glossary out of result.
    const int count = result.glossary->Count();
    if (choices.intoOpen) {
        // The scope also spans the refresh below, so GlossaryChanged is emitted once the window
        // shows the new terms, and before the closing message box.
        GlossaryChange change(*this);
        Document.AddImported(
            *result.glossary, choices.relate, [this](const GlossaryDocument::Work& work) {
                RunUnderBusyNotice(this, QStringLiteral("用語を加えています…"), work);
            });
        // Imported terms can fall into several categories, so each index hint is renewed, but only
        // the category on show needs its list refilled.
        for (int category = 0; category < CategoryCount; ++category)
            UpdateIndexHint(category);
        FillTermNameList(CurrentCategory);
        UpdateTitle(TermList->Modified);
        ShowTotalCount(TermList->Count());
    } else {
        // A new import takes the same way as a salvaged glossary: untitled and modified, so that
        // Save asks for a name.
        ShowSalvaged(std::move(result.glossary));
    }
    QString told = QString::number(count) + QStringLiteral(" 件の用語を読み込みました。");
    if (result.readingsGuessed > 0)
        told += QStringLiteral("\r\n読みを補った用語が ") +
                QString::number(result.readingsGuessed) +
                QStringLiteral(" 件あります。確かめてください。");
    ShowMessageBox(told, QStringLiteral("確認"), MB_OK);
}

std::optional<std::filesystem::path> TQMMainForm::DroppedCsv(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        const QString file = url.isLocalFile() ? url.toLocalFile() : QString();
        // The first match wins and letter case is ignored, so DATA.CSV counts. A URL that is not
        // local gives an empty name, which fails this test.
        if (file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            return QStringToPath(file);
    }
    return std::nullopt;
}

void TQMMainForm::ImportDropped(const std::filesystem::path& path) {
    if (QApplication::activeModalWidget()) {
        // The call repeats itself every 100 ms until no modal window is left. The path is captured
        // by value because the caller's is gone by then, and with this as context the timer does
        // not fire after the window is destroyed.
        QTimer::singleShot(kDropRetryMs, this,
                           [this, path] { RunCommand([&] { ImportDropped(path); }); });
        return;
    }
    activateWindow();
    raise();
    ImportCsvFile(path);
}

} // namespace qm
