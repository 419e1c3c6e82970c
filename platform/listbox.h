// TListBox: the list box of the forms, a list of CP932 texts.
//
// A QListView over a light model of byte strings, so that a list of a hundred
// thousand names fills in milliseconds; the texts are converted for display
// only when a row is painted. Items are all ItemHeight pixels high. Like the
// Windows list box it has a horizontal extent: the width that can be scrolled
// to sideways, set by AdjustListExtent after a fill.
#pragma once

#include "model/stringlist.h"

#include <QListView>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class ListBoxModel;

class TListBox : public QListView {
    Q_OBJECT
    // Settable from a form: the rows' height in pixels.
    Q_PROPERTY(int itemHeight READ ItemHeight WRITE SetItemHeight)
public:
    explicit TListBox(QWidget* parent = nullptr);
    ~TListBox() override;

    // Replaces every item; afterwards nothing is selected.
    void SetItems(TStringList items);
    void Clear() { SetItems({}); }
    void AddItem(std::string item);
    void InsertItem(int row, std::string item);
    void RemoveItem(int row);
    const TStringList& Items() const;
    int Count() const;
    const std::string& Item(int row) const;

    // The selected row (in a multiple selection: the current one if selected),
    // or -1. Setting it selects one row and scrolls it into view, -1 clears the
    // selection; neither emits UserSelected.
    int ItemIndex() const;
    void SetItemIndex(int row);
    std::vector<int> SelectedRows() const;

    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    int HorizontalExtent() const { return extent_; }
    void SetHorizontalExtent(int extent);

    // The width of the widest item in this list's font.
    int WidestItemWidth() const;

    // A list whose choice acts at once (a jump) is read with the arrow keys
    // first: with keysOnlyChoose they only move the selection, and Enter
    // reports it as UserSelected. Clicks report at once either way.
    void SetKeysOnlyChoose(bool keysOnlyChoose) { keysOnlyChoose_ = keysOnlyChoose; }

signals:
    // The user selected a row, by a click or by the keyboard (not by SetItemIndex).
    void UserSelected(int row);
    void UserDoubleClicked(int row);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Relayout();

    ListBoxModel* model_;
    int itemHeight_;
    int extent_ = 0;
    int rowAtPress_ = -1;
    bool keysOnlyChoose_ = false;
    struct WidthCache;
    mutable std::unique_ptr<WidthCache> widths_;
};

// Sets the list's horizontal extent to its widest item's pixel width + 6
// (6 for an empty list), so long items can be scrolled to.
void AdjustListExtent(TListBox& list);

} // namespace qm
