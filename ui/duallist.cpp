/*
 * Moves names between a sorted source list and a related list kept in the order of arrival.
 * Buttons, double-clicks and filtered keys all end in the same click handlers, which shift the
 * rows and then call SetItem to restore focus, selection, scroll extent and button states. Rows
 * entering the source list go through SortedPosition or SetSrcItems, and the two must agree on
 * order, ties included. The caller fills both lists, runs the dialog through ExecDualList and
 * reads DstItems afterwards.
 */
#include "ui/duallist.h"

#include "model/sjis.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/indexkeys.h"
#include "ui_duallist.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>
#include <numeric>

namespace qm {
namespace {

// Up to this many rows go back into SrcList one at a time, each by a binary search; 65 or more are
// joined to the list and sorted in one pass.
constexpr size_t kSortInOneByOne = 64;

// The cast matters where char is signed: a CP932 lead byte such as 0x83 would be negative there
// and pass for a blank.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// A trail byte is never 0x20 or below, so cutting bytes cannot split a character.
std::string TrimBlanks(std::string text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    // base() points just past the last byte kept: for " ab " first is at 1 and last at 3, which
    // gives "ab". In text of blanks alone first is the end and last the beginning, so the test
    // below yields an empty string.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

int RealExec(const DualListCall& call) {
    return call.Dialog->exec();
}

} // namespace

void CentreOnScreen(QDialog& dialog, QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The whole window, frame included, once it has one.
    const QRect area = screen->availableGeometry();
    // Until the window has been shown this is the size without a frame, which is why showEvent
    // centres again. On an area of 1920 by 1040 at the origin, a window of 345 by 292 goes to (959
    // - 172, 519 - 146) = (787, 373).
    const QSize outer = dialog.frameGeometry().size();
    dialog.move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

TDualListDlg::TDualListDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TDualListDlg>()) {
    setFont(JapaneseUiFont());
    ui_->setupUi(this);
    setFixedSize(ClientWidth, ClientHeight);
    ui_->Label1->adjustSize();

    connect(ui_->IncludeBtn, &QToolButton::clicked, this, &TDualListDlg::IncludeBtnClick);
    connect(ui_->IncAllBtn, &QToolButton::clicked, this, &TDualListDlg::IncAllBtnClick);
    connect(ui_->ExcludeBtn, &QToolButton::clicked, this, &TDualListDlg::ExcludeBtnClick);
    connect(ui_->ExAllBtn, &QToolButton::clicked, this, &TDualListDlg::ExcAllBtnClick);
    connect(ui_->SpeedButton1, &QToolButton::clicked, this, &TDualListDlg::SpeedButton1Click);
    connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The help button has no action of its own; F1 asks for the chooser's topic.
    InstallHelpKey(this, HelpContext);

    // From the keyboard: the move buttons are Tab stops after the others, Enter
    // (on a chosen name) or Insert in the registered names adds, Delete in the related ones
    // takes away, and a double-click moves a name across.
    QWidget* last = ui_->HelpBtn;
    // Each button is chained behind the one before it, starting from the help button, so the order
    // of this list is the Tab order.
    for (QToolButton* button :
         {ui_->IncludeBtn, ui_->IncAllBtn, ui_->ExcludeBtn, ui_->ExAllBtn, ui_->SpeedButton1}) {
        button->setFocusPolicy(Qt::TabFocus);
        MarkFocus(*button);
        setTabOrder(last, button);
        last = button;
    }
    // The filter sees a key before the list or edit does; eventFilter tells the three apart by
    // comparing pointers.
    for (QWidget* keyed : std::initializer_list<QWidget*>{ui_->SrcList, ui_->DstList, ui_->SrcEdit})
        keyed->installEventFilter(this);
    connect(ui_->SrcList, &TListBox::UserDoubleClicked, this, &TDualListDlg::IncludeBtnClick);
    connect(ui_->DstList, &TListBox::UserDoubleClicked, this, &TDualListDlg::ExcludeBtnClick);

    CentreOnScreen(*this, parent);
}

TDualListDlg::~TDualListDlg() = default;

void TDualListDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing centres the dialog, so one that is hidden and shown again stays where
    // the user moved it.
    if (!placed_) {
        placed_ = true;
        CentreOnScreen(*this, parentWidget());
    }
    FormShow();
}

bool TDualListDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers modifiers = key->modifiers();
    // Enter on the numeric keypad arrives with KeypadModifier set; dropping it lets that key work
    // like Return, while Shift, Ctrl or Alt still leave the key to its usual handling.
    modifiers.setFlag(Qt::KeypadModifier, false);
    if (modifiers != Qt::NoModifier)
        return QDialog::eventFilter(watched, event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter with no name chosen stays the default button's.
    const bool chosen = GetFirstSelection(*ui_->SrcList) >= 0;
    if (watched == ui_->SrcList && ((enter && chosen) || key->key() == Qt::Key_Insert)) {
        IncludeBtnClick();
        return true;
    }
    if (watched == ui_->DstList && key->key() == Qt::Key_Delete) {
        ExcludeBtnClick();
        return true;
    }
    // A typed name is added rather than lost to the default button.
    if (watched == ui_->SrcEdit && enter && !ui_->SrcEdit->text().isEmpty()) {
        SpeedButton1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TDualListDlg::FormShow() {
    AdjustListExtent(*ui_->DstList);
    AdjustListExtent(*ui_->SrcList);
}

// --- Rows ---

int TDualListDlg::SortedPosition(const std::string& row) const {
    const std::string key = FoldCase(row);
    const TStringList& items = ui_->SrcList->Items();
    // upper_bound finds the place after all rows with an equal key, so a newcomer follows its
    // ties: "abc" put into "ABC", "abd" gets position 1. The rows must already be in folded order
    // for the search to hold.
    const auto at = std::upper_bound(
        items.begin(), items.end(), key,
        [](const std::string& k, const std::string& item) { return k < FoldCase(item); });
    return static_cast<int>(at - items.begin());
}

void TDualListDlg::SetSrcItems(TStringList names) {
    // Folded once per name: a glossary may hold a million of them.
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names)
        keys.push_back(FoldCase(name));
    // Row numbers are sorted instead of the names, so keys and names stay matched by index. For
    // "b", "A", "a" the order becomes 1, 2, 0, the stable sort keeping "A" ahead of "a". Each
    // number occurs once, so each name can be moved out below.
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    TStringList sorted;
    sorted.reserve(names.size());
    for (size_t i : order)
        sorted.push_back(std::move(names[i]));
    ui_->SrcList->SetItems(std::move(sorted));
}

void TDualListDlg::SetDstItems(TStringList names) {
    ui_->DstList->SetItems(std::move(names));
    if (ui_->DstList->Count() > 0) {
        ui_->ExcludeBtn->setEnabled(true);
        ui_->ExAllBtn->setEnabled(true);
    }
}

const TStringList& TDualListDlg::DstItems() const {
    return ui_->DstList->Items();
}

void TDualListDlg::AddRow(TListBox& list, std::string row) {
    // The lists are told apart by address; whatever is not SrcList is appended to.
    if (&list == ui_->SrcList) {
        const int at = SortedPosition(row);
        list.InsertItem(at, std::move(row));
    } else {
        list.AddItem(std::move(row));
    }
}

void TDualListDlg::MoveSelected(TListBox& list, TListBox& destination) {
    // Counting down relies on the row numbers being in ascending order. Since DstList appends,
    // rows 1 and 3 moved there arrive as 3, then 1.
    const std::vector<int> rows = list.SelectedRows();
    // From the last, so that the rows still to move keep their numbers.
    for (size_t k = rows.size(); k-- > 0;) {
        const int at = rows[k];
        std::string row = list.Item(at);
        list.RemoveItem(at);
        AddRow(destination, std::move(row));
    }
}

int TDualListDlg::GetFirstSelection(const TListBox& list) const {
    const std::vector<int> rows = list.SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

void TDualListDlg::SetItem(TListBox& list, int index) {
    list.setFocus();
    // Callers pass the row number from before a move, so it may lie past the end or be -1. With
    // five rows 7 becomes 4 and -1 becomes 0; with none the upper bound of -1 wins.
    index = std::min(std::max(index, 0), list.Count() - 1);
    list.SetItemIndex(index); // -1 in an empty list: nothing selected
    AdjustListExtent(*ui_->DstList);
    AdjustListExtent(*ui_->SrcList);
    SetButtons();
}

void TDualListDlg::SetButtons() {
    const bool source = ui_->SrcList->Count() > 0;
    const bool related = ui_->DstList->Count() > 0;
    ui_->IncludeBtn->setEnabled(source);
    ui_->IncAllBtn->setEnabled(source);
    ui_->ExcludeBtn->setEnabled(related);
    ui_->ExAllBtn->setEnabled(related);
}

// --- Buttons ---

void TDualListDlg::IncludeBtnClick() {
    int index = 0;
    if (ui_->SrcList->Count() > 0) {
        // Taken before the move, so that the selection lands on what slides into the gap: with
        // rows 2 and 4 of six moved, row 2 is then the former row 3.
        index = GetFirstSelection(*ui_->SrcList);
        MoveSelected(*ui_->SrcList, *ui_->DstList);
    } else {
        ui_->SrcList->Clear();
    }
    SetItem(*ui_->SrcList, index);
}

void TDualListDlg::ExcludeBtnClick() {
    // -1 when nothing is selected: no row moves then, and SetItem selects the first one.
    const int index = GetFirstSelection(*ui_->DstList);
    MoveSelected(*ui_->DstList, *ui_->SrcList);
    SetItem(*ui_->DstList, index);
}

void TDualListDlg::IncAllBtnClick() {
    TStringList rows = ui_->DstList->Items();
    // A reference into SrcList itself, so its rows must be copied before Clear empties the list.
    const TStringList& source = ui_->SrcList->Items();
    rows.insert(rows.end(), source.begin(), source.end());
    ui_->DstList->SetItems(std::move(rows));
    ui_->SrcList->Clear();
    SetItem(*ui_->SrcList, 0);
}

void TDualListDlg::ExcAllBtnClick() {
    // Sorting all at once orders ties as sorting in one row after another
    // would, and stays fast when "<<" has just brought every name over.
    TStringList related = ui_->DstList->Items();
    // The rows were copied out above, so clearing first loses nothing.
    ui_->DstList->Clear();
    if (related.size() <= kSortInOneByOne) {
        for (std::string& row : related)
            AddRow(*ui_->SrcList, std::move(row));
    } else {
        // The rows already in SrcList come first, so that the stable sort leaves them ahead of
        // returning rows with the same key, just as SortedPosition does.
        TStringList rows = ui_->SrcList->Items();
        rows.insert(rows.end(), std::make_move_iterator(related.begin()),
                    std::make_move_iterator(related.end()));
        SetSrcItems(std::move(rows));
    }
    SetItem(*ui_->DstList, 0);
}

void TDualListDlg::SpeedButton1Click() {
    if (ui_->SrcEdit->text().isEmpty())
        return;
    std::string name;
    // A name that cannot be converted is reported and left in the edit, where the user can correct
    // it; the edit is cleared only once a name has been added.
    try {
        name = FromQString(ui_->SrcEdit->text());
    } catch (const ConversionError& e) {
        ShowMessageBox(QStringLiteral("「その他から追加」の") + QString::fromUtf8(e.what()) +
                           QStringLiteral("。"),
                       QStringLiteral("警告"), MB_OK);
        return;
    }
    name = TrimBlanks(std::move(name));
    // Blanks alone would make an empty name, which nothing could be looked up by.
    if (name.empty())
        return;
    ui_->DstList->AddItem(std::move(name));
    ui_->SrcEdit->clear();
    AdjustListExtent(*ui_->DstList);
    SetButtons();
}

// --- Modal use ---

Seam<DualListCall, int>& DualListSeam() {
    // Created on the first call and shared from then on, so a replacement set through the returned
    // reference is what ExecDualList runs.
    static Seam<DualListCall, int> seam(RealExec);
    return seam;
}

int ExecDualList(TDualListDlg& dialog) {
    return DualListSeam()({&dialog});
}

} // namespace qm
