/*
 * Checks a glossary's links and offers a repair for the finding selected. SetGlossary drops the
 * old report and has a new one made, at once for a small glossary and by a background job
 * otherwise; ShowReport then fills the counts and the list. The list shows a range of the shared
 * report, and UpdateActions fits the buttons to its current row. Repairs leave as signals, so the
 * glossary is not changed here. GlossaryAboutToChange must run before any change, because the job
 * and the findings point into the glossary. generation_ tells late results from current ones.
 */
#include "ui/qmlink.h"

#include "model/linkrepair.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/textconv.h"
#include "ui/windowplace.h"
#include "ui_qmlink.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <exception>
#include <stop_token>
#include <utility>

namespace qm {

namespace {

enum Column { KindColumn, TermColumn, MessageColumn, ColumnCount };

// How far from where it was the selection is looked for after a new report.
constexpr int kRememberedReach = 64;
// From how many findings a dropped report is freed on a thread of its own.
constexpr size_t kReleasedOnAThread = 100000;

// The kinds as the window and the help page name them; orphans only inform.
constexpr std::array<const char*, kLinkFindingKindCount> kKindCaptions{
    "リンク切れ", "打ち間違い",         "片方向", "自分自身",
    "同名",       "関連用語にない言及", "タグ",   "孤立（参考）",
};

QString KindCaption(LinkFindingKind kind) {
    return QString::fromUtf8(kKindCaptions[static_cast<size_t>(kind)]);
}

QString Quoted(std::string_view cp932) {
    return QStringLiteral("「") + ToOneLineText(cp932) + QStringLiteral("」");
}

// Where a finding is: its term, or the property that holds the markup.
QString PlaceOf(const LinkFinding& f) {
    if (f.term)
        return ToOneLineText(f.term->Name);
    return f.field == MarkupField::Title ? QStringLiteral("（タイトル）")
                                         : QStringLiteral("（見出し文章）");
}

QString MessageOf(const LinkFinding& f) {
    return ToOneLineText(FindingMessage(f));
}

// What tells one finding from another across reports (not its pointers).
std::string KeyOf(const LinkFinding& f) {
    // The zero bytes keep the parts apart: without them the name "ab" with message "c" would give
    // the same key as "a" with "bc". The offset separates two findings that read alike but stand
    // at different places in one text.
    std::string key(1, static_cast<char>(f.kind));
    key += static_cast<char>(f.field);
    key += f.term ? f.term->Name : std::string();
    key += '\0';
    key += FindingMessage(f);
    key += '\0';
    key += std::to_string(f.offset);
    return key;
}

} // namespace

// The findings of one kind (or all), a range of the report's: the texts are
// made only for the rows on show.
class TQMLinkDlg::FindingModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(end_ - begin_);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // At gives null for row -1, so an invalid index ends in an empty QVariant rather than a
        // read outside the report.
        const LinkFinding* f = At(index.row());
        if (!f || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        switch (index.column()) {
        case KindColumn:
            return KindCaption(f->kind);
        case TermColumn:
            return PlaceOf(*f);
        default:
            return MessageOf(*f);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const kHeaders[] = {"種類", "用語", "内容"};
        return QString::fromUtf8(kHeaders[section]);
    }

    // The model keeps its own share of the report, so the findings stay alive while the view can
    // ask for them. Without a report the range is forced to 0, 0, and At then has no row to look
    // up.
    void Show(std::shared_ptr<const LinkReport> report, size_t begin, size_t end) {
        beginResetModel();
        report_ = std::move(report);
        begin_ = report_ ? begin : 0;
        end_ = report_ ? end : 0;
        endResetModel();
    }
    const LinkFinding* At(int row) const {
        // The sign is tested before the cast, which would turn -1 into a huge number. With begin_
        // 5 and end_ 8, rows 0 to 2 are findings 5 to 7 and row 3 gives null.
        if (row < 0 || static_cast<size_t>(row) >= end_ - begin_)
            return nullptr;
        return &report_->findings[begin_ + static_cast<size_t>(row)];
    }

private:
    std::shared_ptr<const LinkReport> report_;
    size_t begin_ = 0, end_ = 0;
};

TQMLinkDlg::TQMLinkDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TQMLinkDlg>()) {
    // A dialog does not take its owner's font by itself.
    setFont(parent ? parent->font() : JapaneseUiFont());
    ui_->setupUi(this);
    InstallHelpKey(this, HelpContext);
    const QFontMetrics metrics(font());

    QTreeWidget* kinds = ui_->KindList;
    auto* all = new QTreeWidgetItem(kinds, QStringList{QStringLiteral("すべて"), QString()});
    // The kinds follow the row for all in the order of their enum values, so kind k stands in row
    // k + 1. ShowKind counts back from the row by this rule.
    for (size_t k = 0; k < kLinkFindingKindCount; ++k)
        new QTreeWidgetItem(kinds, QStringList{KindCaption(static_cast<LinkFindingKind>(k)), {}});
    for (int row = 0; row < kinds->topLevelItemCount(); ++row)
        kinds->topLevelItem(row)->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    kinds->header()->setStretchLastSection(false);
    kinds->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    kinds->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    kinds->header()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("9,999,999")) + 12);
    kinds->setFixedWidth(metrics.horizontalAdvance(KindCaption(LinkFindingKind::UnlinkedMention)) +
                         kinds->header()->sectionSize(1) + 36);
    // Selected before the signal is connected: the handler calls ShowKind, which needs model_, and
    // that is created only further down.
    kinds->setCurrentItem(all);
    connect(kinds, &QTreeWidget::currentItemChanged, this,
            [this] { ShowKind(ui_->KindList->indexOfTopLevelItem(ui_->KindList->currentItem())); });

    model_ = new FindingModel(this);
    QTableView* list = ui_->FindingList;
    list->setModel(model_);
    // Rows of one height, never measured one by one: a report may hold millions.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    list->horizontalHeader()->setSectionsMovable(false);
    list->horizontalHeader()->resizeSection(
        KindColumn, metrics.horizontalAdvance(KindCaption(LinkFindingKind::UnlinkedMention)) + 12);
    list->horizontalHeader()->resizeSection(TermColumn,
                                            metrics.horizontalAdvance(QString(9, QChar(0x5B57))));
    list->setColumnHidden(KindColumn, false);
    list->installEventFilter(this);
    kinds->installEventFilter(this);
    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would be to the wrong object.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateActions(); });
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { ShowCurrent(); });

    // One handler serves all four buttons, since Repair takes the kind of repair from the finding
    // and not from the button pressed.
    for (QPushButton* repair : {ui_->MutualBtn, ui_->FixBtn, ui_->RemoveBtn, ui_->AddRelatedBtn})
        connect(repair, &QPushButton::clicked, this, [this] { Repair(); });
    connect(ui_->AddTermBtn, &QPushButton::clicked, this, [this] { AddTerm(); });
    connect(ui_->ShowTermBtn, &QPushButton::clicked, this, [this] { ShowCurrent(); });
    connect(ui_->PropertyBtn, &QPushButton::clicked, this, [this] { ShowCurrent(); });
    connect(ui_->CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    UpdateActions();
}

TQMLinkDlg::~TQMLinkDlg() {
    // The job's callbacks hold this dialog and use its controls, so the job is stopped while both
    // still exist.
    StopReport();
}

// --- The glossary and its report ---

void TQMLinkDlg::GlossaryAboutToChange() {
    // A change made elsewhere: the findings the presses were meant for are gone.
    if (queuedRemovals_ > 0 && !repairing_)
        TellUnusedRemovals(QStringLiteral("用語集がほかで変わったため"));
    // First of all, while the old report and its terms can still be read: the key is built from
    // the current finding's term name and message.
    RememberSelection();
    // Raised before the job is stopped, so that a result already on its way carries an old number
    // and ReportReady drops it.
    ++generation_;
    StopReport();
    // The model gives up its share first. Only then is report_ the last owner here, and moving it
    // to the releaser really moves the freeing of the findings off this thread.
    model_->Show(nullptr, 0, 0);
    if (report_ && report_->findings.size() >= kReleasedOnAThread) {
        releaser_.Stop(); // the one before is done first
        releaser_.Start(
            [report = std::move(report_)](const std::stop_token&) mutable { report.reset(); },
            [] {}, [](const std::exception_ptr&) {});
    }
    report_.reset();
    error_.clear();
    // Until SetGlossary brings a glossary again, StartReport returns without doing anything.
    glossary_ = nullptr;
    ShowCounts();
    UpdateActions();
}

// Calling this after GlossaryAboutToChange is fine: with report_ already empty the second pass
// leaves the remembered selection as it was. While the window is hidden the glossary is only
// marked stale, and showEvent starts the check.
void TQMLinkDlg::SetGlossary(const TTermList* glossary) {
    GlossaryAboutToChange();
    glossary_ = glossary;
    stale_ = true;
    if (isVisible())
        StartReport();
}

void TQMLinkDlg::StopReport() {
    // Asked before Stop, since afterwards the job no longer tells whether it was running.
    const bool running = job_.Running();
    job_.Stop(); // a report delivered may still be ending its thread
    if (running)
        ui_->BusyBar->hide();
}

bool TQMLinkDlg::Busy() const {
    return job_.Running();
}

void TQMLinkDlg::StartReport() {
    stale_ = false;
    if (!glossary_ || job_.Running())
        return;
    // Below inlineTerms_ terms the report is made and shown before this returns, so neither a
    // generation check nor the busy bar is needed. A failure leaves report_ empty and goes to the
    // status line.
    if (static_cast<size_t>(glossary_->Count()) < inlineTerms_) {
        try {
            ShowReport(std::make_shared<const LinkReport>(MakeLinkReport(*glossary_)));
        } catch (const std::exception& e) {
            error_ = ErrorMessage(e);
            ShowCounts();
        }
        return;
    }
    // Each callback carries the number of the check it belongs to. If a check starts at 4 and the
    // glossary then changes, generation_ is 5 and the callbacks for 4 do nothing. The busy bar
    // tests it too, as a late call would show the bar again after StopReport had hidden it.
    const uint64_t generation = generation_;
    job_.Start(
        [glossary = glossary_](const std::stop_token& stop) {
            LinkReport made = MakeLinkReport(*glossary, {}, stop);
            // Stopped, it is never delivered.
            return std::make_shared<const LinkReport>(std::move(made));
        },
        [this, generation](std::shared_ptr<const LinkReport> report) {
            ReportReady(std::move(report), generation, {});
        },
        [this, generation](const std::exception_ptr& error) {
            ReportReady(nullptr, generation, FailureMessage(error));
        },
        [this, generation] {
            if (generation == generation_)
                ui_->BusyBar->show();
        });
    // After Start, because the status text depends on job_.Running().
    ShowCounts();
}

void TQMLinkDlg::ReportReady(std::shared_ptr<const LinkReport> report, uint64_t generation,
                             const QString& error) {
    if (generation != generation_)
        return;
    ui_->BusyBar->hide();
    error_ = error;
    if (report)
        ShowReport(std::move(report));
    else
        ShowCounts();
}

void TQMLinkDlg::ShowReport(std::shared_ptr<const LinkReport> report) {
    report_ = std::move(report);
    ShowCounts();
    ShowKind(ui_->KindList->indexOfTopLevelItem(ui_->KindList->currentItem()));
    // Not from inside the report's arrival: the removal makes it anew.
    if (queuedRemovals_ > 0)
        QTimer::singleShot(0, this, [this] { RunCommand([this] { RemoveQueued(); }); });
}

// The press goes to the finding its selection shows now, as the user sees
// it; where there is nothing to remove the presses left are told, not dropped.
void TQMLinkDlg::RemoveQueued() {
    // The timer fires later, when a new check may have begun. The presses then stay queued, and
    // the arrival of that report schedules this again.
    if (queuedRemovals_ == 0 || job_.Running() || !report_)
        return;
    const LinkFinding* f = CurrentFinding();
    // Repair returns nothing, so a changed generation is the sign that the glossary was changed.
    // With three presses waiting, the first removal leaves two, and the report that follows it
    // brings the next one.
    const uint64_t before = generation_;
    if (f && RepairOf(f->kind) == LinkRepair::RemoveName) {
        // Counted off before Repair, because a small glossary can be checked again inside that
        // call, and ShowReport then reads the count to decide whether another removal is due.
        --queuedRemovals_;
        Repair();
        if (generation_ != before)
            return; // the glossary changed: the next press waits for its report
    }
    TellUnusedRemovals(QStringLiteral("削除できる項目がないため"));
}

void TQMLinkDlg::TellUnusedRemovals(const QString& why) {
    // The count is cleared before ShowCounts, so the status no longer speaks of waiting removals.
    // If a check is running, its text comes first and the notice appears once it has ended.
    const int left = std::exchange(queuedRemovals_, 0);
    QApplication::beep();
    notice_ = why + QStringLiteral("、検査中に押された Delete キー ") + QString::number(left) +
              QStringLiteral(" 回分は何もしませんでした。");
    ShowCounts();
}

// A blank count means that there is no report, while 0 means a kind was checked and nothing found.
// For the status line the order of the tests is the priority: a failure, a running check, a
// notice, and last the result.
void TQMLinkDlg::ShowCounts() {
    QTreeWidget* kinds = ui_->KindList;
    size_t total = 0;
    for (size_t k = 0; k < kLinkFindingKindCount; ++k) {
        const size_t n = report_ ? report_->counts[k] : 0;
        total += n;
        kinds->topLevelItem(RowOf(static_cast<LinkFindingKind>(k)))
            ->setText(1, report_ ? GroupedCount(n) : QString());
    }
    kinds->topLevelItem(AllKindsRow)->setText(1, report_ ? GroupedCount(total) : QString());

    QString status;
    if (!error_.isEmpty())
        status = QStringLiteral("検査できませんでした：") + error_;
    else if (job_.Running() && queuedRemovals_ > 0)
        status = QStringLiteral("検査しています…（待っている削除 ") +
                 QString::number(queuedRemovals_) + QStringLiteral(" 件）");
    else if (job_.Running())
        status = QStringLiteral("検査しています…");
    else if (!notice_.isEmpty())
        status = notice_;
    else if (!report_)
        status = QString();
    else if (total == 0)
        status = QStringLiteral("問題は見つかりませんでした。");
    else
        status = GroupedCount(total) + QStringLiteral("件");
    ui_->StatusLabel->setText(status);
}

void TQMLinkDlg::ShowKind(int kindRow) {
    // The report keeps its findings grouped by kind in enum order, so a kind starts after the
    // counts of those before it. With counts 3, 0, 5, row 3 is kind 2 and shows findings 3 up to
    // but not including 8.
    size_t begin = 0, end = 0;
    if (report_) {
        end = report_->findings.size();
        if (kindRow > AllKindsRow) {
            const auto k = static_cast<size_t>(kindRow - 1);
            for (size_t before = 0; before < k; ++before)
                begin += report_->counts[before];
            end = begin + report_->counts[k];
        }
    }
    model_->Show(report_, begin, end);
    ui_->FindingList->setColumnHidden(KindColumn, kindRow != AllKindsRow);

    int row = 0;
    if (remembered_) {
        const int count = model_->rowCount();
        // Used when the finding is gone: the same row then holds its successor. Removing the last
        // of ten, row 9, leaves nine and selects row 8; an empty list gives 0, which SelectRow
        // ignores.
        row = std::clamp(remembered_->row, 0, std::max(count - 1, 0));
        // Looks outwards from the old row, the later one first. If a finding above row 5 was
        // removed, the one sought is now in row 4: step 0 fails, then row 6 fails and row 4
        // matches. An empty key matches nothing, because KeyOf puts at least the kind into each
        // key.
        for (int d = 0; d <= kRememberedReach; ++d) {
            const LinkFinding* before = model_->At(remembered_->row - d);
            const LinkFinding* after = model_->At(remembered_->row + d);
            if (after && KeyOf(*after) == remembered_->key) {
                row = remembered_->row + d;
                break;
            }
            if (before && KeyOf(*before) == remembered_->key) {
                row = remembered_->row - d;
                break;
            }
        }
        // Used once, so that choosing another kind later starts at its first row.
        remembered_.reset();
    }
    SelectRow(row);
}

void TQMLinkDlg::SelectRow(int row) {
    QTableView* list = ui_->FindingList;
    if (row < model_->rowCount()) {
        // The term column is used because ShowKind hides the kind column when a single kind is on
        // show.
        const QModelIndex index = model_->index(row, TermColumn);
        list->setCurrentIndex(index);
        list->scrollTo(index);
    }
    // Needed even when no row was selected: resetting the model clears the current row without a
    // signal, so the buttons would otherwise still fit the old finding.
    UpdateActions();
}

void TQMLinkDlg::RememberSelection() {
    if (!report_)
        return; // a memory from before, if any, still holds
    const int row = ui_->FindingList->currentIndex().row();
    const LinkFinding* f = model_->At(row);
    remembered_ = Remembered{row, f ? KeyOf(*f) : std::string()};
}

// The pointer leads into the report and is good only until that is dropped; whoever starts a
// change must copy the finding first, as Repair does.
const LinkFinding* TQMLinkDlg::CurrentFinding() const {
    return report_ ? model_->At(ui_->FindingList->currentIndex().row()) : nullptr;
}

// --- The repairs ---

void TQMLinkDlg::UpdateActions() {
    // All buttons but ShowTermBtn are hidden first, so each branch below only has to show its own.
    // With nothing selected, ShowTermBtn alone stays, disabled.
    const LinkFinding* f = CurrentFinding();
    for (QPushButton* button : {ui_->MutualBtn, ui_->FixBtn, ui_->AddTermBtn, ui_->AddRelatedBtn,
                                ui_->RemoveBtn, ui_->PropertyBtn})
        button->hide();
    ui_->ShowTermBtn->setEnabled(f != nullptr);
    if (!f) {
        ui_->ShowTermBtn->show();
        ui_->DetailLabel->clear();
        return;
    }
    const QString where = f->term ? Quoted(f->term->Name) : PlaceOf(*f);
    // For a finding without a term, mid(1) and chopped(1) take off the full-width brackets, so
    // （タイトル） becomes タイトル before the colon.
    ui_->DetailLabel->setText(
        (f->term ? QStringLiteral("用語") + where : PlaceOf(*f).mid(1).chopped(1)) +
        QStringLiteral("：") + MessageOf(*f));
    ui_->ShowTermBtn->setVisible(f->term != nullptr);
    ui_->PropertyBtn->setVisible(f->term == nullptr);
    if (f->term)
        ui_->ShowTermBtn->setToolTip(where + QStringLiteral("をメインウィンドウに表示します。"));
    else
        ui_->PropertyBtn->setToolTip(QStringLiteral("用語集のプロパティを開きます。"));

    const std::string related = FindingRelatedName(*f);
    // The cases for mutual links, meant names and added names read f->target, so findings of those
    // kinds must have one. Removing a name needs only the related name, which may be empty for a
    // blank line.
    switch (RepairOf(f->kind)) {
    case LinkRepair::MakeMutual:
        ui_->MutualBtn->setToolTip(Quoted(f->target->Name) + QStringLiteral("の関連用語に") +
                                   where + QStringLiteral("を加えます。"));
        ui_->MutualBtn->show();
        break;
    case LinkRepair::UseMeantName:
        ui_->FixBtn->setToolTip(QStringLiteral("関連用語の") + Quoted(related) +
                                QStringLiteral("を") + Quoted(f->target->Name) +
                                QStringLiteral("に直します。"));
        ui_->FixBtn->show();
        break;
    case LinkRepair::RemoveName:
        ui_->RemoveBtn->setToolTip(related.empty()
                                       ? QStringLiteral("関連用語の空の行を削除します。")
                                       : QStringLiteral("関連用語から") + Quoted(related) +
                                             QStringLiteral("を削除します。"));
        ui_->RemoveBtn->show();
        // A term can be added only where the name is missing from the glossary; for other dangling
        // reasons removal is the one repair offered.
        if (f->kind == LinkFindingKind::Dangling && f->reason == DanglingReason::NoSuchTerm) {
            ui_->AddTermBtn->setToolTip(Quoted(related) +
                                        QStringLiteral("という用語を追加します。"));
            ui_->AddTermBtn->show();
        }
        break;
    case LinkRepair::AddName:
        ui_->AddRelatedBtn->setToolTip(QStringLiteral("関連用語に") + Quoted(f->target->Name) +
                                       QStringLiteral("を加えます。"));
        ui_->AddRelatedBtn->show();
        break;
    case LinkRepair::None:
        break;
    }
}

// The finding goes out as a copy: the report it came from is dropped as soon
// as the main window begins the change.
void TQMLinkDlg::Repair() {
    if (const LinkFinding* f = CurrentFinding(); f && RepairOf(f->kind) != LinkRepair::None) {
        const LinkFinding finding = *f;
        // While this is set, GlossaryAboutToChange takes the change for one of this window's own
        // and keeps the Delete presses still waiting; a change from elsewhere discards them.
        repairing_ = true; // the main window's slot catches what it throws
        emit RepairChosen(finding, FindingRelatedName(finding));
        repairing_ = false;
        ui_->FindingList->setFocus(); // the button pressed may be gone with its finding
    }
}

void TQMLinkDlg::AddTerm() {
    if (const LinkFinding* f = CurrentFinding(); f && f->kind == LinkFindingKind::Dangling) {
        emit AddTermChosen(FindingRelatedName(*f));
        ui_->FindingList->setFocus();
    }
}

void TQMLinkDlg::ShowCurrent() {
    const LinkFinding* f = CurrentFinding();
    if (!f)
        return;
    if (f->term)
        emit TermChosen(f->term);
    else
        emit PropertiesChosen();
}

// --- The window ---

void TQMLinkDlg::Present() {
    // Placed on the first call only, so a window the user has moved stays there when it is
    // presented again.
    if (!placed_) {
        PlaceBesideOwner(*this);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    ui_->FindingList->setFocus(Qt::ShortcutFocusReason);
}

void TQMLinkDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Covers a glossary set while hidden as well as a check that hiding broke off. A report
    // finished before hiding is shown again without a new check.
    if (stale_)
        StartReport();
}

// A report nobody will see is not worth finishing; it is made again on show.
void TQMLinkDlg::hideEvent(QHideEvent* event) {
    queuedRemovals_ = 0; // closed: the findings they were meant for are no longer shown
    if (job_.Running()) {
        // Raised here as well, so that nothing from the check broken off reaches the window when
        // it is shown again; stale_ makes showEvent start a new one.
        ++generation_;
        StopReport();
        stale_ = true;
        ShowCounts();
    }
    QDialog::hideEvent(event);
}

bool TQMLinkDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress ||
        (watched != ui_->FindingList && watched != ui_->KindList))
        return QDialog::eventFilter(watched, event);
    if (!notice_.isEmpty()) { // told; the next key brings the counts back
        notice_.clear();
        ShowCounts();
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ShowCurrent();
        // Consumed here, since QDialog would otherwise answer Enter by pressing its default
        // button.
        return true;
    case Qt::Key_Delete:
        // During a check the list is empty and no removal button is on show, so the press is
        // counted and RemoveQueued carries it out once the report is there.
        if (watched == ui_->FindingList && job_.Running()) {
            ++queuedRemovals_;
            ShowCounts();
            return true;
        }
        // The button is visible only when the current finding's repair is a removal, so Delete
        // cannot set off one of the other repairs.
        if (watched == ui_->FindingList && ui_->RemoveBtn->isVisible()) {
            Repair();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qm
