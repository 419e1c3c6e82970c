// TQMCsvDlg: the choices of a CSV import or export (ﾌｧｲﾙ → CSVから読み込み…,
// CSVへ書き出し…). An import chooses the encoding, where the terms go, and
// what `quillmere-cli import` offers besides (--relate, --guess-readings,
// --char-refs); an export chooses the encoding only.
#pragma once

#include "ui/csvimport.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TQMCsvDlg;
}

namespace qm {

class TQMCsvDlg : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Import, Export };

    // file: the CSV read or written, shown in the dialog.
    TQMCsvDlg(Mode mode, const QString& file, QWidget* parent = nullptr);
    ~TQMCsvDlg() override;

    void Load(const CsvImportChoices& choices);
    CsvImportChoices Choices() const;

private:
    std::unique_ptr<Ui::TQMCsvDlg> ui_;
};

} // namespace qm
