/*
 * Words one form for either an import or an export, hiding the controls an export has no use for.
 * Load puts a CsvImportChoices into the controls and Choices reads them back, so the controls hold
 * the only copy. No CSV is touched here: OK and Cancel merely end the dialog.
 */
#include "ui/qmcsv.h"

#include "ui_qmcsv.h"

#include <QPushButton>

namespace qm {

TQMCsvDlg::TQMCsvDlg(Mode mode, const QString& file, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TQMCsvDlg>()) {
    ui_->setupUi(this);
    ui_->FileLabel->setText(QStringLiteral("ファイル: ") + file);
    const bool exporting = mode == Mode::Export;
    if (exporting) {
        setWindowTitle(QStringLiteral("CSVへ書き出し"));
        setAccessibleName(windowTitle());
    }
    // The casts give the list a single element type, which the loop needs. Hidden controls keep
    // their state, so Choices returns their values after an export too.
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->TargetGroup), static_cast<QWidget*>(ui_->RelateCheck),
          static_cast<QWidget*>(ui_->GuessReadingsCheck),
          static_cast<QWidget*>(ui_->CharRefsCheck)})
        w->setVisible(!exporting);
    ui_->ButtonBox->button(QDialogButtonBox::Ok)
        ->setText(exporting ? QStringLiteral("書き出し(&W)") : QStringLiteral("読み込み(&I)"));
    ui_->ButtonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(ui_->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Its size follows the texts, not the controls hidden for an export.
    adjustSize();
}

TQMCsvDlg::~TQMCsvDlg() = default;

void TQMCsvDlg::Load(const CsvImportChoices& choices) {
    // Combo item 0 means UTF-8 and item 1 CP932. Choices reads the index by the same rule, so both
    // must change if the items are reordered.
    ui_->EncodingCombo->setCurrentIndex(choices.encoding == CsvEncoding::Cp932 ? 1 : 0);
    (choices.intoOpen ? ui_->OpenGlossaryRadio : ui_->NewGlossaryRadio)->setChecked(true);
    ui_->RelateCheck->setChecked(choices.relate);
    ui_->GuessReadingsCheck->setChecked(choices.guessReadings);
    ui_->CharRefsCheck->setChecked(choices.charRefs);
}

CsvImportChoices TQMCsvDlg::Choices() const {
    return {.encoding =
                ui_->EncodingCombo->currentIndex() == 1 ? CsvEncoding::Cp932 : CsvEncoding::Utf8,
            .intoOpen = ui_->OpenGlossaryRadio->isChecked(),
            .relate = ui_->RelateCheck->isChecked(),
            .guessReadings = ui_->GuessReadingsCheck->isChecked(),
            .charRefs = ui_->CharRefsCheck->isChecked()};
}

} // namespace qm
