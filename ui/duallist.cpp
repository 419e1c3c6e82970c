#include "ui/duallist.h"

#include "model/sjis.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <numeric>

namespace qm {
namespace {

// As in the main window: the Gothic needs 14 pixels where the forms' font had 12.
constexpr int kListItemHeight = 14;
constexpr size_t kSortInOneByOne = 64;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at,
                  QSize size = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(at);
    if (size.isValid())
        label->resize(size);
    else
        label->adjustSize();
    return label;
}

QToolButton* MakeFlatButton(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setGeometry(QRect(at, QSize(24, 24)));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, 75, 25);
    return button;
}

TListBox* MakeList(QWidget* parent, const char* name, QRect geometry) {
    auto* list = new TListBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->SetItemHeight(kListItemHeight);
    return list;
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// A trail byte is never 0x20 or below, so cutting bytes cannot split a character.
std::string TrimBlanks(std::string text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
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
    const QSize outer = dialog.frameGeometry().size();
    dialog.move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

TDualListDlg::TDualListDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("DualListDlg"));
    setWindowTitle(QStringLiteral("関連用語選択ダイアログ"));
    setFont(JapaneseUiFont());
    setFixedSize(ClientWidth, ClientHeight);

    DstLabel = MakeLabel(this, "DstLabel", QStringLiteral("関連用語リスト :"), {12, 8}, {145, 16});
    DstList = MakeList(this, "DstList", QRect(12, 24, 144, 213));
    SrcLabel =
        MakeLabel(this, "SrcLabel", QStringLiteral("全登録用語リスト :"), {196, 8}, {145, 16});
    SrcList = MakeList(this, "SrcList", QRect(192, 24, 144, 165));
    IncludeBtn = MakeFlatButton(this, "IncludeBtn", QStringLiteral("<"), {160, 32});
    IncAllBtn = MakeFlatButton(this, "IncAllBtn", QStringLiteral("<<"), {160, 64});
    ExcludeBtn = MakeFlatButton(this, "ExcludeBtn", QStringLiteral(">"), {160, 96});
    ExAllBtn = MakeFlatButton(this, "ExAllBtn", QStringLiteral(">>"), {160, 128});
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);
    Label1 = MakeLabel(this, "Label1", QStringLiteral("その他から追加"), {200, 200});
    SrcEdit = new QLineEdit(this);
    SrcEdit->setObjectName(QStringLiteral("SrcEdit"));
    SrcEdit->setGeometry(192, 216, 145, 20);
    SpeedButton1 = MakeFlatButton(this, "SpeedButton1", QStringLiteral("<"), {160, 212});
    OKBtn = MakeButton(this, "OKBtn", QStringLiteral("OK"), 61, 256);
    CancelBtn = MakeButton(this, "CancelBtn", QStringLiteral("キャンセル"), 141, 256);
    HelpBtn = MakeButton(this, "HelpBtn", QStringLiteral("ヘルプ(&H)"), 221, 256);
    OKBtn->setDefault(true);

    setTabOrder(DstList, SrcList);
    setTabOrder(SrcList, SrcEdit);
    setTabOrder(SrcEdit, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, HelpBtn);

    connect(IncludeBtn, &QToolButton::clicked, this, &TDualListDlg::IncludeBtnClick);
    connect(IncAllBtn, &QToolButton::clicked, this, &TDualListDlg::IncAllBtnClick);
    connect(ExcludeBtn, &QToolButton::clicked, this, &TDualListDlg::ExcludeBtnClick);
    connect(ExAllBtn, &QToolButton::clicked, this, &TDualListDlg::ExcAllBtnClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TDualListDlg::SpeedButton1Click);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The help button has no action of its own; F1 asks for the chooser's topic.
    InstallHelpKey(this, HelpContext);

    CentreOnScreen(*this, parent);
}

TDualListDlg::~TDualListDlg() = default;

void TDualListDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        CentreOnScreen(*this, parentWidget());
    }
    FormShow();
}

void TDualListDlg::FormShow() {
    AdjustListExtent(*DstList);
    AdjustListExtent(*SrcList);
}

// --- Rows ---

int TDualListDlg::SortedPosition(const std::string& row) const {
    const std::string key = FoldCase(row);
    const TStringList& items = SrcList->Items();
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
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    TStringList sorted;
    sorted.reserve(names.size());
    for (size_t i : order)
        sorted.push_back(std::move(names[i]));
    SrcList->SetItems(std::move(sorted));
}

void TDualListDlg::AddRow(TListBox& list, std::string row) {
    if (&list == SrcList) {
        const int at = SortedPosition(row);
        list.InsertItem(at, std::move(row));
    } else {
        list.AddItem(std::move(row));
    }
}

void TDualListDlg::MoveSelected(TListBox& list, TListBox& destination) {
    const std::vector<int> rows = list.SelectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        std::string row = list.Item(*it);
        list.RemoveItem(*it);
        AddRow(destination, std::move(row));
    }
}

int TDualListDlg::GetFirstSelection(const TListBox& list) const {
    const std::vector<int> rows = list.SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

void TDualListDlg::SetItem(TListBox& list, int index) {
    list.setFocus();
    index = std::min(std::max(index, 0), list.Count() - 1);
    list.SetItemIndex(index); // -1 in an empty list: nothing selected
    AdjustListExtent(*DstList);
    AdjustListExtent(*SrcList);
    SetButtons();
}

void TDualListDlg::SetButtons() {
    const bool source = SrcList->Count() > 0;
    const bool related = DstList->Count() > 0;
    IncludeBtn->setEnabled(source);
    IncAllBtn->setEnabled(source);
    ExcludeBtn->setEnabled(related);
    ExAllBtn->setEnabled(related);
}

// --- Buttons ---

void TDualListDlg::IncludeBtnClick() {
    int index = 0;
    if (SrcList->Count() > 0) {
        index = GetFirstSelection(*SrcList);
        MoveSelected(*SrcList, *DstList);
    } else {
        SrcList->Clear();
    }
    SetItem(*SrcList, index);
}

void TDualListDlg::ExcludeBtnClick() {
    const int index = GetFirstSelection(*DstList);
    MoveSelected(*DstList, *SrcList);
    SetItem(*DstList, index);
}

void TDualListDlg::IncAllBtnClick() {
    TStringList rows = DstList->Items();
    const TStringList& source = SrcList->Items();
    rows.insert(rows.end(), source.begin(), source.end());
    DstList->SetItems(std::move(rows));
    SrcList->Clear();
    SetItem(*SrcList, 0);
}

void TDualListDlg::ExcAllBtnClick() {
    // Sorting all at once orders ties as sorting in one row after another
    // would, and stays fast when "<<" has just brought every name over.
    TStringList related = DstList->Items();
    DstList->Clear();
    if (related.size() <= kSortInOneByOne) {
        for (std::string& row : related)
            AddRow(*SrcList, std::move(row));
    } else {
        TStringList rows = SrcList->Items();
        rows.insert(rows.end(), std::make_move_iterator(related.begin()),
                    std::make_move_iterator(related.end()));
        SetSrcItems(std::move(rows));
    }
    SetItem(*DstList, 0);
}

void TDualListDlg::SpeedButton1Click() {
    if (SrcEdit->text().isEmpty())
        return;
    std::string name;
    try {
        name = FromQString(SrcEdit->text());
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
    DstList->AddItem(std::move(name));
    SrcEdit->clear();
    AdjustListExtent(*DstList);
    SetButtons();
}

// --- Modal use ---

Seam<DualListCall, int>& DualListSeam() {
    static Seam<DualListCall, int> seam(RealExec);
    return seam;
}

int ExecDualList(TDualListDlg& dialog) {
    return DualListSeam()({&dialog});
}

} // namespace qm
