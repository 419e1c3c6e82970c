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
      ui(std::make_unique<Ui::TQMConfigDlg>()) {
    setFont(JapaneseUiFont());
    ui->setupUi(this);
    setFixedSize(ClientWidth, ClientHeight);

    // The check box sits on the group's frame as its title (the form puts it
    // above the group); it is the group's sibling, so it stays enabled while
    // the group is disabled. Its size is its text's in this font.
    const QSize size = ui->AllFrameSameChkBox->sizeHint();
    ui->AllFrameSameChkBox->setGeometry(ui->AllFrameSameChkBox->x(),
                                        ui->FrameRadio->y() - size.height() / 2, size.width() + 2,
                                        size.height());
    // Hidden and disabled, but filled and read like the others.
    ui->EachIndexChkBox->setVisible(false);
    for (QScrollArea* box : {ui->ActConfigScrollBox, ui->HtmlConfigScrollBox})
        box->viewport()->setBackgroundRole(QPalette::Window);

    const auto run = [this](void (TQMConfigDlg::*handler)()) {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::HelpBtnClick));
    connect(ui->DefaultBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::DefaultBtnClick));
    connect(ui->RelateQMD, &QPushButton::clicked, this, run(&TQMConfigDlg::RelateQMDClick));
    // Toggled, not clicked: a state set by LoadFromEnvOpt acts as a click does.
    connect(ui->AllFrameSameChkBox, &QCheckBox::toggled, this,
            run(&TQMConfigDlg::AllFrameSameChkBoxClick));
    for (TCSpinEdit* spin : {ui->HeaderSpin, ui->TermListSpin}) {
        connect(spin, &QSpinBox::valueChanged, this, run(&TQMConfigDlg::SpinChange));
        connect(spin, &QSpinBox::textChanged, this, run(&TQMConfigDlg::SpinChange));
    }
    connect(ui->SetStrongBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetStrongBtnClick));
    connect(ui->SetTextBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetTextBtnClick));
    connect(ui->SetLinkBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetLinkBtnClick));
    connect(ui->SetVlinkBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetVlinkBtnClick));
    connect(ui->SetBgcolorBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetBgcolorBtnClick));
    InstallHelpKey(this, HelpContext);

    // The preview starts in the design colours, those of a fresh set of options.
    const TEnvOpt design;
    for (int i = 0; i < TFramePreview::FrameCount; ++i)
        ui->FramePanel0->SetFrameColors(i, design.FrameColor[static_cast<size_t>(i)]);
    SpinChange();
    UpdateRelateCaption();

    // Centred on the screen rather than on the window.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TQMConfigDlg::~TQMConfigDlg() = default;

// --- Filling and reading ---

void TQMConfigDlg::LoadFromEnvOpt(const TEnvOpt& options) {
    for (int i = 0; i < TFramePreview::FrameCount; ++i)
        ui->FramePanel0->SetFrameColors(i, options.FrameColor[static_cast<size_t>(i)]);
    ui->AllFrameSameChkBox->setChecked(options.AllFrameSame);
    ui->HeaderSpin->setValue(options.HeaderHeight);
    ui->TermListSpin->setValue(options.TermlistWidth);
    ui->OpenBrowserChkBox->setChecked(options.OpenBrowser);
    ui->VerifySaveChkBox->setChecked(options.VerifySave);
    ui->SaveWinPosChkBox->setChecked(options.SaveWinPos);
    ui->AutoDualLinkChkBox->setChecked(options.AutoDualLink);
    ui->RelatedClickAddChkBox->setChecked(options.RelatedClickAdd);
    ui->EachIndexChkBox->setChecked(options.EachIndex);
    ui->ShowLastModifiedChkBox->setChecked(options.ShowLastModified);
    ui->ShowNullLabelChkBox->setChecked(options.ShowNullLabel);
    ui->AtoZChkBox->setChecked(options.AtoZ);
    ui->AtoNChkBox->setChecked(options.AtoN);
    ui->SpellNameLabelChkBox->setChecked(options.SpellNameLabel);
    ui->NotShowReadingChkBox->setChecked(options.NotShowReading);
    ui->NotShowSpellChkBox->setChecked(options.NotShowSpell);
    ui->TeleTypeIndexChkBox->setChecked(options.TeleTypeIndex);
}

void TQMConfigDlg::SaveToEnvOpt(TEnvOpt& options) const {
    for (int i = 0; i < TFramePreview::FrameCount; ++i)
        options.FrameColor[static_cast<size_t>(i)] = ui->FramePanel0->FrameColors(i);
    options.AllFrameSame = ui->AllFrameSameChkBox->isChecked();
    options.HeaderHeight = ui->HeaderSpin->value();
    options.TermlistWidth = ui->TermListSpin->value();
    options.OpenBrowser = ui->OpenBrowserChkBox->isChecked();
    options.VerifySave = ui->VerifySaveChkBox->isChecked();
    options.SaveWinPos = ui->SaveWinPosChkBox->isChecked();
    options.AutoDualLink = ui->AutoDualLinkChkBox->isChecked();
    options.RelatedClickAdd = ui->RelatedClickAddChkBox->isChecked();
    options.EachIndex = ui->EachIndexChkBox->isChecked();
    options.ShowLastModified = ui->ShowLastModifiedChkBox->isChecked();
    options.ShowNullLabel = ui->ShowNullLabelChkBox->isChecked();
    options.AtoZ = ui->AtoZChkBox->isChecked();
    options.AtoN = ui->AtoNChkBox->isChecked();
    options.SpellNameLabel = ui->SpellNameLabelChkBox->isChecked();
    options.NotShowReading = ui->NotShowReadingChkBox->isChecked();
    options.NotShowSpell = ui->NotShowSpellChkBox->isChecked();
    options.TeleTypeIndex = ui->TeleTypeIndexChkBox->isChecked();
}

int32_t TQMConfigDlg::StrongColor(int frame) const {
    return ui->FramePanel0->Color(TFrameElement::Strong, frame);
}
int32_t TQMConfigDlg::TextColor(int frame) const {
    return ui->FramePanel0->Color(TFrameElement::Text, frame);
}
int32_t TQMConfigDlg::LinkColor(int frame) const {
    return ui->FramePanel0->Color(TFrameElement::Link, frame);
}
int32_t TQMConfigDlg::VlinkColor(int frame) const {
    return ui->FramePanel0->Color(TFrameElement::Vlink, frame);
}
int32_t TQMConfigDlg::BgColor(int frame) const {
    return ui->FramePanel0->Color(TFrameElement::Bgcolor, frame);
}

// --- Handlers ---

void TQMConfigDlg::AllFrameSameChkBoxClick() {
    ui->FrameRadio->setEnabled(!ui->AllFrameSameChkBox->isChecked());
}

void TQMConfigDlg::SpinChange() {
    ui->FramePanel0->ShowProportions(ui->HeaderSpin->value(), ui->TermListSpin->value());
}

void TQMConfigDlg::SetElementColor(TFrameElement element) {
    const bool allFrames = ui->AllFrameSameChkBox->isChecked();
    const int frame = allFrames ? 0 : std::clamp(ui->FrameRadio->ItemIndex(), 0, 2);
    TFramePreview& preview = *ui->FramePanel0;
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
    if (ui->PageControl->currentWidget() == ui->FrameSheet)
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
        ui->RelateQMD->setText(kAssociate);
    } else {
        Associated = true;
        RegisterAssociation();
        ui->RelateQMD->setText(kUnassociate);
    }
}

void TQMConfigDlg::HelpBtnClick() {
    ShowHelpContext(HelpContext);
}

void TQMConfigDlg::UpdateRelateCaption() {
    ui->RelateQMD->setText(Associated ? kUnassociate : kAssociate);
}

void TQMConfigDlg::showEvent(QShowEvent* event) {
    UpdateRelateCaption();
    QDialog::showEvent(event);
}

} // namespace qm
