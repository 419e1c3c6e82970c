// TDualListDlg: the related-terms chooser. The left list holds the related
// names being put together, the right one every registered name; buttons move
// rows between them and a small edit adds a name nobody bears yet. It knows
// nothing of terms: it works on the CP932 rows of its two lists only, which
// keep their exact bytes however they are shown.
#pragma once

#include "model/stringlist.h"
#include "platform/seam.h"

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class TDualListDlg;
}

namespace qm {

class TListBox;

class TDualListDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 345;
    static constexpr int ClientHeight = 292;
    static constexpr int HelpContext = 35;

    explicit TDualListDlg(QWidget* parent = nullptr);
    ~TDualListDlg() override;

    // Replaces the rows of SrcList by names, sorted.
    void SetSrcItems(TStringList names);
    // Replaces the rows of DstList, the related names, in their order; with
    // one or more, ">" and ">>" are enabled.
    void SetDstItems(TStringList names);
    // The rows of DstList: the related names as chosen.
    const TStringList& DstItems() const;
    // A row into a list: sorted into SrcList, appended to DstList.
    void AddRow(TListBox& list, std::string row);

    void FormShow();
    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExcAllBtnClick();
    void SpeedButton1Click();

    void MoveSelected(TListBox& list, TListBox& destination);
    int GetFirstSelection(const TListBox& list) const;
    void SetItem(TListBox& list, int index);
    void SetButtons();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SrcList's collation: letter case ignored (FoldCase of the bytes), ties
    // in the order the rows came.
    int SortedPosition(const std::string& row) const;

    std::unique_ptr<Ui::TDualListDlg> ui_; // the form, ui/duallist.ui
    bool placed_ = false;
};

// Showing the chooser modally, behind a seam so that a test can work its
// controls and press its buttons. Returns QDialog::Accepted or Rejected.
struct DualListCall {
    TDualListDlg* Dialog = nullptr;
};
Seam<DualListCall, int>& DualListSeam();
int ExecDualList(TDualListDlg& dialog);

// Places a dialog in the middle of the screen that parent is on (the primary
// screen without one); again when first shown, when its frame is known.
void CentreOnScreen(QDialog& dialog, QWidget* parent);

} // namespace qm
