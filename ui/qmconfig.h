// TQMConfigDlg: the options dialog. It edits every option of a TEnvOpt except
// the window position: the frame sizes and colours of the published site on
// the first page, the behaviour and publishing switches on the second, and it
// turns the *.qmd association on or off (at once, whatever the dialog's outcome).
//
// The dialog's copy of the options is the state of its controls: the colours
// are those of the preview's labels and panels, the sizes the spin boxes'
// values, the switches the check boxes. The caller fills it with
// LoadFromEnvOpt, shows it and, after OK, takes the values with SaveToEnvOpt.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class TQMConfigDlg;
}

namespace qm {

class TEnvOpt;
enum class TFrameElement;

class TQMConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 420;
    // The form's height; the dialog is taller by what its switches need.
    static constexpr int DesignHeight = 350;
    static constexpr int HelpContext = 11;

    explicit TQMConfigDlg(QWidget* parent = nullptr);
    ~TQMConfigDlg() override;

    void LoadFromEnvOpt(const TEnvOpt& options);
    void SaveToEnvOpt(TEnvOpt& options) const;

    // Whether the association is in place; the caller sets it, RelateQMD toggles it.
    bool Associated = false;

    // Frame i's colours, as Windows colour values 0x00BBGGRR.
    int32_t StrongColor(int frame) const;
    int32_t TextColor(int frame) const;
    int32_t LinkColor(int frame) const;
    int32_t VlinkColor(int frame) const;
    int32_t BgColor(int frame) const;

    // --- Event handlers ---
    void AllFrameSameChkBoxClick();
    void SpinChange(); // HeaderSpin or TermListSpin changed: resizes the preview
    void SetStrongBtnClick();
    void SetTextBtnClick();
    void SetLinkBtnClick();
    void SetVlinkBtnClick();
    void SetBgcolorBtnClick();
    void DefaultBtnClick();
    void RelateQMDClick();
    void HelpBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A colour button: the chooser on the element of the chosen frame, or on
    // the header frame's and then copied to all three.
    void SetElementColor(TFrameElement element);
    void UpdateRelateCaption();
    void FitSwitchBoxes();
    void KeepButtonsClearOfPageEdge();
    static constexpr int kPageMargin = 6; // below the last control of a page
    bool shown_ = false;

    std::unique_ptr<Ui::TQMConfigDlg> ui_; // the form, ui/qmconfig.ui
};

} // namespace qm
