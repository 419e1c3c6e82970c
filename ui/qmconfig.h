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
#include <QGroupBox>
#include <QSpinBox>
#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace qm {

class TEnvOpt;

// The numeric spin box of the form: text that is no number reads as 0, and
// stays as typed until the box is left.
class TCSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TCSpinEdit(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

// A group of choices in a frame, one of them selected.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // The choices are named name + "Item" + their index.
    TRadioGroup(const QString& name, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QButtonGroup* Buttons = nullptr;
};

class TQMConfigDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 420;
    static constexpr int ClientHeight = 350;
    static constexpr int HelpContext = 11;

    explicit TQMConfigDlg(QWidget* parent = nullptr);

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

    // The preview's elements, index = frame index (0 header, 1 list, 2 body),
    // collected by name at creation.
    std::array<QLabel*, 3> StrongLabels{};
    std::array<QLabel*, 3> TextLabels{};
    std::array<QLabel*, 3> LinkLabels{};
    std::array<QLabel*, 3> VlinkLabels{};
    std::array<QFrame*, 3> FramePanels{};

    // --- Controls, by the form's names ---
    QTabWidget* PageControl = nullptr;
    QWidget* FrameSheet = nullptr;  // "HTML配色(&H) "
    QWidget* OptionSheet = nullptr; // "詳細設定(&D) "
    TRadioGroup* FrameRadio = nullptr;
    QCheckBox* AllFrameSameChkBox = nullptr;
    QLabel* HeaderLabel = nullptr;
    TCSpinEdit* HeaderSpin = nullptr;
    QLabel* HeaderPercentLabel = nullptr;
    QLabel* TermListLabel = nullptr;
    TCSpinEdit* TermListSpin = nullptr;
    QLabel* TermListPercentLabel = nullptr;
    QPushButton* SetStrongBtn = nullptr;
    QPushButton* SetTextBtn = nullptr;
    QPushButton* SetLinkBtn = nullptr;
    QPushButton* SetVlinkBtn = nullptr;
    QPushButton* SetBgcolorBtn = nullptr;
    QFrame* FramePanel0 = nullptr;
    QFrame* FramePanel1 = nullptr;
    QFrame* BottomPanel = nullptr;
    QFrame* FramePanel2 = nullptr;
    QFrame* FramePanel3 = nullptr;

    QScrollArea* ActConfigScrollBox = nullptr;
    QScrollArea* HtmlConfigScrollBox = nullptr;
    QCheckBox* OpenBrowserChkBox = nullptr;
    QCheckBox* VerifySaveChkBox = nullptr;
    QCheckBox* SaveWinPosChkBox = nullptr;
    QCheckBox* AutoDualLinkChkBox = nullptr;
    QCheckBox* RelatedClickAddChkBox = nullptr;
    QCheckBox* ShowNullLabelChkBox = nullptr;
    QCheckBox* ShowLastModifiedChkBox = nullptr;
    QCheckBox* EachIndexChkBox = nullptr;
    QCheckBox* AtoZChkBox = nullptr;
    QCheckBox* AtoNChkBox = nullptr;
    QCheckBox* SpellNameLabelChkBox = nullptr;
    QCheckBox* NotShowReadingChkBox = nullptr;
    QCheckBox* NotShowSpellChkBox = nullptr;
    QCheckBox* TeleTypeIndexChkBox = nullptr;
    QPushButton* RelateQMD = nullptr;

    QPushButton* DefaultBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildFrameSheet();
    void BuildPreview(QWidget* sheet);
    void BuildOptionSheet();
    void CollectPreviewArrays();
    void ShowFrameColors(const TEnvOpt& options);
    // A font-colour or background button: the chooser on the element of the
    // chosen frame, or on the header frame's and then copied to all three.
    void SetElementColor(const std::array<QWidget*, 3>& elements);
    void UpdateRelateCaption();
};

} // namespace qm
