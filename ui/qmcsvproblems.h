// TQMCsvProblemsDlg: every row of a CSV that import refused, with its line in
// the file, its row as a spreadsheet shows it, and why (the field and the
// characters Shift_JIS cannot hold, as quillmere-cli import tells them).
#pragma once

#include "model/csv.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

namespace Ui {
class TQMCsvProblemsDlg;
}

namespace qm {

class TQMCsvProblemsDlg : public QDialog {
    Q_OBJECT
public:
    TQMCsvProblemsDlg(const QString& file, const std::vector<CsvProblem>& problems,
                      QWidget* parent = nullptr);
    ~TQMCsvProblemsDlg() override;

    // What the table shows, for tests.
    int Rows() const;
    QString Cell(int row, int column) const;

private:
    std::unique_ptr<Ui::TQMCsvProblemsDlg> ui_;
};

} // namespace qm
