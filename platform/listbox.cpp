#include "platform/listbox.h"

#include "model/sjis.h"
#include "platform/textconv.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <cmath>

namespace qm {

class ListBoxModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole)
            return ToQString(items[static_cast<size_t>(index.row())]);
        if (role == Qt::SizeHintRole)
            return size;
        // Rows may be lower than the font's line: keep the baseline low, where
        // the glyphs end, rather than centring the line and cutting both ends.
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(Qt::AlignLeft | Qt::AlignBottom);
        return {};
    }
    void Reset(TStringList newItems) {
        beginResetModel();
        items = std::move(newItems);
        endResetModel();
    }
    void Insert(int row, std::string item) {
        beginInsertRows({}, row, row);
        items.insert(items.begin() + row, std::move(item));
        endInsertRows();
    }
    void Remove(int row) {
        beginRemoveRows({}, row, row);
        items.erase(items.begin() + row);
        endRemoveRows();
    }
    // Every row is `size` big; the view asks the first row only.
    void SetSize(QSize newSize) {
        if (newSize == size)
            return;
        size = newSize;
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

    TStringList items;
    QSize size;
};

// A quick upper estimate of an item's width, to pick the few items worth
// measuring exactly: single-byte characters by their own advance, every
// double-byte one as wide as the widest full-width glyph. Measuring each
// distinct kanji would load thousands of glyphs on the first fill.
struct TListBox::WidthCache {
    explicit WidthCache(const QFont& f) : font(f), metrics(f) {
        for (const QChar c : QStringLiteral("漢あアＷ■"))
            wide = std::max(wide, metrics.horizontalAdvance(c));
        single.fill(-1);
    }

    double Single(unsigned char byte) {
        double& slot = single[byte];
        if (slot < 0) {
            const char character = static_cast<char>(byte);
            const QString text = ToQString(std::string_view(&character, 1));
            slot = text.size() == 1 ? metrics.horizontalAdvance(text[0])
                                    : metrics.horizontalAdvance(text);
        }
        return slot;
    }
    double Estimate(std::string_view text) {
        double width = 0;
        ForEachCharCode(text, [&](unsigned code, size_t) {
            width += code > 0xFF ? wide : Single(static_cast<unsigned char>(code));
        });
        return width;
    }

    QFont font;
    QFontMetricsF metrics;
    double wide = 0;
    std::array<double, 256> single;
};

namespace {

constexpr size_t kMeasureAllUpTo = 1000; // below this every item is measured exactly
constexpr size_t kExactCandidates = 64;  // else at most this many of the widest estimates are

} // namespace

TListBox::TListBox(QWidget* parent)
    : QListView(parent), model_(new ListBoxModel(this)), itemHeight_(fontMetrics().height()) {
    setModel(model_);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The base is filled inside the frame (event()) rather than by the rows'
    // area, which at a scale of 1.5 rounds out over the frame's right line.
    viewport()->setAutoFillBackground(false);
    Relayout();
}

bool TListBox::event(QEvent* event) {
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        painter.fillRect(contentsRect(), palette().brush(QPalette::Base));
    }
    return QListView::event(event);
}

TListBox::~TListBox() = default;

void TListBox::SetItems(TStringList items) {
    model_->Reset(std::move(items));
    Relayout();
}

void TListBox::AddItem(std::string item) {
    InsertItem(Count(), std::move(item));
}

void TListBox::InsertItem(int row, std::string item) {
    model_->Insert(std::clamp(row, 0, Count()), std::move(item));
}

void TListBox::RemoveItem(int row) {
    if (row < 0 || row >= Count())
        return;
    model_->Remove(row);
}

const TStringList& TListBox::Items() const {
    return model_->items;
}

int TListBox::Count() const {
    return model_->rowCount();
}

const std::string& TListBox::Item(int row) const {
    return model_->items.at(static_cast<size_t>(row));
}

int TListBox::ItemIndex() const {
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void TListBox::SetItemIndex(int row) {
    if (row < 0 || row >= Count()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

std::vector<int> TListBox::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TListBox::SetItemHeight(int height) {
    itemHeight_ = height;
    Relayout();
}

void TListBox::SetHorizontalExtent(int extent) {
    extent_ = extent;
    Relayout();
}

void TListBox::Relayout() {
    model_->SetSize(QSize(extent_, itemHeight_));
}

int TListBox::WidestItemWidth() const {
    const TStringList& items = model_->items;
    if (items.empty())
        return 0;
    const QFontMetrics exact(font());
    const auto measure = [&](const std::string& item) {
        return exact.horizontalAdvance(ToQString(item));
    };
    int widest = 0;
    if (items.size() <= kMeasureAllUpTo) {
        for (const std::string& item : items)
            widest = std::max(widest, measure(item));
        return widest;
    }
    if (!widths_ || widths_->font != font())
        widths_ = std::make_unique<WidthCache>(font());
    std::vector<std::pair<double, size_t>> estimates;
    estimates.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        estimates.emplace_back(widths_->Estimate(items[i]), i);
    const auto cut = estimates.begin() + static_cast<std::ptrdiff_t>(kExactCandidates);
    std::partial_sort(estimates.begin(), cut, estimates.end(), std::greater<>());
    // Widest estimate first; once an estimate cannot beat the widest measured
    // (with a pixel for rounding and kerning), neither can any after it.
    for (auto it = estimates.begin(); it != cut && it->first + 1 > widest; ++it)
        widest = std::max(widest, measure(items[it->second]));
    return widest;
}

// A Windows list box of single selection cannot be emptied by the user: Ctrl with
// a click or Space selects the row as a plain click does, and a click beside
// the rows leaves the selection as it is.
QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (selectionMode() != SingleSelection)
        return flags;
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return QItemSelectionModel::ClearAndSelect;
    return flags;
}

void TListBox::keyPressEvent(QKeyEvent* event) {
    if (keysOnlyChoose_) {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && ItemIndex() >= 0) {
            emit UserSelected(ItemIndex());
            return;
        }
        QListView::keyPressEvent(event);
        return;
    }
    const int before = ItemIndex();
    QListView::keyPressEvent(event);
    const int after = ItemIndex();
    if (after >= 0 && after != before)
        emit UserSelected(after);
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    rowAtPress_ = ItemIndex();
    QListView::mousePressEvent(event);
}

// The selection handling is over once the base class returns, so a handler may
// refill this very list.
void TListBox::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex under = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    const int row = ItemIndex();
    if (row >= 0 && (row != rowAtPress_ || (under.isValid() && under.row() == row))) {
        emit UserSelected(row);
    }
    rowAtPress_ = -1;
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    const int row = ItemIndex();
    if (row >= 0)
        emit UserDoubleClicked(row);
}

void TListBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        widths_.reset();
    QListView::changeEvent(event);
}

void AdjustListExtent(TListBox& list) {
    list.SetHorizontalExtent(list.WidestItemWidth() + 6);
}

} // namespace qm
