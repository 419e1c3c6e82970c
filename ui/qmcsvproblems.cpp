/*
 * Shows the refused rows in a table whose texts are made cell by cell as the view asks for them.
 * The constructor hands the problems to a ProblemModel, puts their number into the label and
 * selects the first row. Rows and Cell read back through that same model, so they report what the
 * view gets.
 */
#include "ui/qmcsvproblems.h"

#include "ui_qmcsvproblems.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPushButton>

namespace qm {
namespace {

// The refused rows as the table shows them; a model, not items, so that a
// million of them cost no wait.
class ProblemModel : public QAbstractTableModel {
public:
    ProblemModel(std::vector<CsvProblem> problems, QObject* parent)
        : QAbstractTableModel(parent), problems_(std::move(problems)) {}

    int rowCount(const QModelIndex& parent) const override {
        // A table has no child rows, so a valid parent must give 0; otherwise Qt would see each
        // cell as the root of another table.
        return parent.isValid() ? 0 : static_cast<int>(problems_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        // at() throws for a row outside the vector, and an invalid index has row -1, so callers
        // must pass an index of an existing row.
        const CsvProblem& p = problems_.at(static_cast<size_t>(index.row()));
        if (role == Qt::TextAlignmentRole && index.column() < 2)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole && index.column() == 2)
            return QString::fromStdString(p.message); // a long reason in full
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        switch (index.column()) {
        case 0:
            return p.line;
        case 1:
            return p.row;
        default:
            return QString::fromStdString(p.message);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const QString names[] = {QStringLiteral("行"), QStringLiteral("表の行"),
                                 QStringLiteral("理由")};
        // The bounds test comes before the array access, so a section outside 0 to 2 gives a null
        // string.
        return section >= 0 && section < 3 ? names[section] : QString();
    }

private:
    std::vector<CsvProblem> problems_;
};

} // namespace

TQMCsvProblemsDlg::TQMCsvProblemsDlg(const QString& file, const std::vector<CsvProblem>& problems,
                                     QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TQMCsvProblemsDlg>()) {
    ui_->setupUi(this);
    ui_->ProblemsLabel->setText(
        file + QStringLiteral(" の次の ") + QString::number(problems.size()) +
        QStringLiteral(" 行は用語集に入れられないため、何も読み込みませんでした。"
                       "用語集は元のままです。\n読み込めない行(&L):"));
    QTableView* table = ui_->ProblemTable;
    // The model takes a copy of the problems, so the caller's vector need not outlive the
    // constructor. setModel does not take ownership; the table as parent is what deletes the
    // model.
    table->setModel(new ProblemModel(problems, table));
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Fixed rows are not measured by their contents, which would cost time for each row of a long
    // table.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    if (!problems.empty())
        table->setCurrentIndex(table->model()->index(0, 0));
    ui_->ButtonBox->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    connect(ui_->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TQMCsvProblemsDlg::~TQMCsvProblemsDlg() = default;

int TQMCsvProblemsDlg::Rows() const {
    return ui_->ProblemTable->model()->rowCount();
}

QString TQMCsvProblemsDlg::Cell(int row, int column) const {
    const QAbstractItemModel* model = ui_->ProblemTable->model();
    return model->data(model->index(row, column)).toString();
}

} // namespace qm
