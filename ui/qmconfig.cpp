#include "ui/qmconfig.h"

#include "platform/association.h"
#include "platform/catchpoint.h"
#include "platform/colordialog.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "settings/envopt.h"
#include "ui/framepreview.h"
#include "ui_qmconfig.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace qm {
namespace {

const QString kAssociate = QStringLiteral("qmdﾌｧｲﾙをQuillmereに関連づける");
const QString kUnassociate = QStringLiteral("qmdﾌｧｲﾙの関連づけを解除する");

} // namespace

TQMConfigDlg::TQMConfigDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TQMConfigDlg>()) {
    setFont(JapaneseUiFont());
    ui_->setupUi(this);

    // The check box sits on the group's frame as its title (the form puts it
    // above the group); it is the group's sibling, so it stays enabled while
    // the group is disabled. Its size is its text's in this font.
    const QSize size = ui_->AllFrameSameChkBox->sizeHint();
    ui_->AllFrameSameChkBox->setGeometry(ui_->AllFrameSameChkBox->x(),
                                         ui_->FrameRadio->y() - size.height() / 2, size.width() + 2,
                                         size.height());
    // Hidden and disabled, but filled and read like the others.
    ui_->EachIndexChkBox->setVisible(false);
    for (QScrollArea* box : {ui_->ActConfigScrollBox, ui_->HtmlConfigScrollBox})
        box->viewport()->setBackgroundRole(QPalette::Window);
    FitSwitchBoxes();

    const auto run = [this](void (TQMConfigDlg::*handler)()) {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->HelpBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::HelpBtnClick));
    connect(ui_->DefaultBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::DefaultBtnClick));
    connect(ui_->RelateQMD, &QPushButton::clicked, this, run(&TQMConfigDlg::RelateQMDClick));
    // Toggled, not clicked: a state set by LoadFromEnvOpt acts as a click does.
    connect(ui_->AllFrameSameChkBox, &QCheckBox::toggled, this,
            run(&TQMConfigDlg::AllFrameSameChkBoxClick));
    for (TCSpinEdit* spin : {ui_->HeaderSpin, ui_->TermListSpin}) {
        connect(spin, &QSpinBox::valueChanged, this, run(&TQMConfigDlg::SpinChange));
        connect(spin, &QSpinBox::textChanged, this, run(&TQMConfigDlg::SpinChange));
    }
    connect(ui_->SetStrongBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetStrongBtnClick));
    connect(ui_->SetTextBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetTextBtnClick));
    connect(ui_->SetLinkBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetLinkBtnClick));
    connect(ui_->SetVlinkBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetVlinkBtnClick));
    connect(ui_->SetBgcolorBtn, &QPushButton::clicked, this,
            run(&TQMConfigDlg::SetBgcolorBtnClick));
    InstallHelpKey(this, HelpContext);

    // The preview starts in the design colours, those of a fresh set of options.
    const TEnvOpt design;
    for (int i = 0; i < TFramePreview::FrameCount; ++i)
        ui_->FramePanel0->SetFrameColors(i, design.FrameColor[static_cast<size_t>(i)]);
    SpinChange();
    UpdateRelateCaption();

    // Centred on the screen rather than on the window.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TQMConfigDlg::~TQMConfigDlg() = default;

// Qt's tabs are taller than the design's: the association button would end on
// the page's last line, which a scale of 1.5 cuts. Once the tabs are laid out
// (they are only when shown), the page grows to leave it a margin.
void TQMConfigDlg::KeepButtonsClearOfPageEdge() {
    const int page = ui_->OptionSheet->parentWidget()->height();
    const int missing = kPageMargin - (page - ui_->RelateQMD->geometry().bottom() - 1);
    if (missing <= 0)
        return;
    ui_->PageControl->resize(ui_->PageControl->width(), ui_->PageControl->height() + missing);
    for (QWidget* button : {ui_->DefaultBtn, ui_->OKBtn, ui_->CancelBtn, ui_->HelpBtn})
        button->move(button->x(), button->y() + missing);
    setFixedSize(width(), height() + missing);
    move(x(), y() - missing / 2); // still centred
}

// The boxes of switches show every switch at once: a box that needs more room
// grows, and what stands below it, the pages and the dialog grow with it.
void TQMConfigDlg::FitSwitchBoxes() {
    ensurePolished(); // the style decides the boxes' heights
    int grown = 0;
    for (QScrollArea* box : {ui_->ActConfigScrollBox, ui_->HtmlConfigScrollBox}) {
        // The switches are narrower than their box; a horizontal bar that came
        // and went with the vertical one would only take room from them.
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QWidget* group = box->parentWidget();
        group->move(group->x(), group->y() + grown);
        group->layout()->activate(); // the box takes its height from its group
        const int missing = box->widget()->sizeHint().height() - box->height();
        if (missing > 0) {
            group->resize(group->width(), group->height() + missing);
            grown += missing;
        }
    }
    ui_->RelateQMD->move(ui_->RelateQMD->x(), ui_->RelateQMD->y() + grown);
    ui_->PageControl->resize(ui_->PageControl->width(), ui_->PageControl->height() + grown);
    for (QWidget* button : {ui_->DefaultBtn, ui_->OKBtn, ui_->CancelBtn, ui_->HelpBtn})
        button->move(button->x(), button->y() + grown);
    setFixedSize(ClientWidth, DesignHeight + grown);
}

// --- Filling and reading ---

void TQMConfigDlg::LoadFromEnvOpt(const TEnvOpt& options) {
    for (int i = 0; i < TFramePreview::FrameCount; ++i)
        ui_->FramePanel0->SetFrameColors(i, options.FrameColor[static_cast<size_t>(i)]);
    ui_->AllFrameSameChkBox->setChecked(options.AllFrameSame);
    ui_->HeaderSpin->setValue(options.HeaderHeight);
    ui_->TermListSpin->setValue(options.TermlistWidth);
    ui_->OpenBrowserChkBox->setChecked(options.OpenBrowser);
    ui_->VerifySaveChkBox->setChecked(options.VerifySave);
    ui_->SaveWinPosChkBox->setChecked(options.SaveWinPos);
    ui_->AutoDualLinkChkBox->setChecked(options.AutoDualLink);
    ui_->RelatedClickAddChkBox->setChecked(options.RelatedClickAdd);
    ui_->EachIndexChkBox->setChecked(options.EachIndex);
    ui_->ShowLastModifiedChkBox->setChecked(options.ShowLastModified);
    ui_->ShowNullLabelChkBox->setChecked(options.ShowNullLabel);
    ui_->AtoZChkBox->setChecked(options.AtoZ);
    ui_->AtoNChkBox->setChecked(options.AtoN);
    ui_->SpellNameLabelChkBox->setChecked(options.SpellNameLabel);
    ui_->NotShowReadingChkBox->setChecked(options.NotShowReading);
    ui_->NotShowSpellChkBox->setChecked(options.NotShowSpell);
    ui_->TeleTypeIndexChkBox->setChecked(options.TeleTypeIndex);
}

void TQMConfigDlg::SaveToEnvOpt(TEnvOpt& options) const {
    for (int i = 0; i < TFramePreview::FrameCount; ++i)
        options.FrameColor[static_cast<size_t>(i)] = ui_->FramePanel0->FrameColors(i);
    options.AllFrameSame = ui_->AllFrameSameChkBox->isChecked();
    options.HeaderHeight = ui_->HeaderSpin->value();
    options.TermlistWidth = ui_->TermListSpin->value();
    options.OpenBrowser = ui_->OpenBrowserChkBox->isChecked();
    options.VerifySave = ui_->VerifySaveChkBox->isChecked();
    options.SaveWinPos = ui_->SaveWinPosChkBox->isChecked();
    options.AutoDualLink = ui_->AutoDualLinkChkBox->isChecked();
    options.RelatedClickAdd = ui_->RelatedClickAddChkBox->isChecked();
    options.EachIndex = ui_->EachIndexChkBox->isChecked();
    options.ShowLastModified = ui_->ShowLastModifiedChkBox->isChecked();
    options.ShowNullLabel = ui_->ShowNullLabelChkBox->isChecked();
    options.AtoZ = ui_->AtoZChkBox->isChecked();
    options.AtoN = ui_->AtoNChkBox->isChecked();
    options.SpellNameLabel = ui_->SpellNameLabelChkBox->isChecked();
    options.NotShowReading = ui_->NotShowReadingChkBox->isChecked();
    options.NotShowSpell = ui_->NotShowSpellChkBox->isChecked();
    options.TeleTypeIndex = ui_->TeleTypeIndexChkBox->isChecked();
}

int32_t TQMConfigDlg::StrongColor(int frame) const {
    return ui_->FramePanel0->Color(TFrameElement::Strong, frame);
}
int32_t TQMConfigDlg::TextColor(int frame) const {
    return ui_->FramePanel0->Color(TFrameElement::Text, frame);
}
int32_t TQMConfigDlg::LinkColor(int frame) const {
    return ui_->FramePanel0->Color(TFrameElement::Link, frame);
}
int32_t TQMConfigDlg::VlinkColor(int frame) const {
    return ui_->FramePanel0->Color(TFrameElement::Vlink, frame);
}
int32_t TQMConfigDlg::BgColor(int frame) const {
    return ui_->FramePanel0->Color(TFrameElement::Bgcolor, frame);
}

// --- Handlers ---

void TQMConfigDlg::AllFrameSameChkBoxClick() {
    ui_->FrameRadio->setEnabled(!ui_->AllFrameSameChkBox->isChecked());
}

void TQMConfigDlg::SpinChange() {
    ui_->FramePanel0->ShowProportions(ui_->HeaderSpin->value(), ui_->TermListSpin->value());
}

void TQMConfigDlg::SetElementColor(TFrameElement element) {
    const bool allFrames = ui_->AllFrameSameChkBox->isChecked();
    const int frame = allFrames ? 0 : std::clamp(ui_->FrameRadio->ItemIndex(), 0, 2);
    TFramePreview& preview = *ui_->FramePanel0;
    const std::optional<QColor> chosen =
        ChooseColor(ColorRefToQColor(preview.Color(element, frame)));
    if (!chosen)
        return;
    preview.SetColor(element, frame, QColorToColorRef(*chosen));
    if (allFrames) {
        preview.SetColor(element, 1, preview.Color(element, 0));
        preview.SetColor(element, 2, preview.Color(element, 0));
    }
}

void TQMConfigDlg::SetStrongBtnClick() {
    SetElementColor(TFrameElement::Strong);
}
void TQMConfigDlg::SetTextBtnClick() {
    SetElementColor(TFrameElement::Text);
}
void TQMConfigDlg::SetLinkBtnClick() {
    SetElementColor(TFrameElement::Link);
}
void TQMConfigDlg::SetVlinkBtnClick() {
    SetElementColor(TFrameElement::Vlink);
}
void TQMConfigDlg::SetBgcolorBtnClick() {
    SetElementColor(TFrameElement::Bgcolor);
}

// Only the page that is showing, and only in the controls.
void TQMConfigDlg::DefaultBtnClick() {
    TEnvOpt shown;
    SaveToEnvOpt(shown);
    if (ui_->PageControl->currentWidget() == ui_->FrameSheet)
        shown.SetFrameDefaults();
    else
        shown.SetOptionDefaults();
    LoadFromEnvOpt(shown);
}

// The flag follows the click; it is set before the association is touched and
// the caption after, so a failure leaves the new flag with the old caption.
void TQMConfigDlg::RelateQMDClick() {
    if (Associated) {
        Associated = false;
        UnregisterAssociation();
        ui_->RelateQMD->setText(kAssociate);
    } else {
        Associated = true;
        RegisterAssociation();
        ui_->RelateQMD->setText(kUnassociate);
    }
}

void TQMConfigDlg::HelpBtnClick() {
    ShowHelpContext(HelpContext);
}

void TQMConfigDlg::UpdateRelateCaption() {
    ui_->RelateQMD->setText(Associated ? kUnassociate : kAssociate);
}

void TQMConfigDlg::showEvent(QShowEvent* event) {
    UpdateRelateCaption();
    if (!shown_) {
        shown_ = true;
        KeepButtonsClearOfPageEdge();
    }
    QDialog::showEvent(event);
}

} // namespace qm
