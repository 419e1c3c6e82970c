#include "ui/qmconfig.h"

#include "platform/association.h"
#include "platform/catchpoint.h"
#include "platform/colordialog.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "settings/envopt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qm {
namespace {

const QString kAssociate = QStringLiteral("qmdﾌｧｲﾙをQuillmereに関連づける");
const QString kUnassociate = QStringLiteral("qmdﾌｧｲﾙの関連づけを解除する");

// Each preview element keeps its colour as the Windows value, so that a value
// the file held comes back unchanged, high byte and all; what is painted is
// its QColor form.
constexpr char kColorProperty[] = "ColorValue";

template <typename W> W* Named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}
template <typename W> W* Named(W* widget, const char* name) {
    return Named(widget, QLatin1String(name));
}

int32_t ColorOf(const QWidget* element) {
    return static_cast<int32_t>(element->property(kColorProperty).toInt());
}

// A label's colour is its font colour, a panel's its background.
void SetColorOf(QWidget* element, int32_t color) {
    element->setProperty(kColorProperty, static_cast<int>(color));
    QPalette palette = element->palette();
    const bool label = qobject_cast<QLabel*>(element) != nullptr;
    palette.setColor(label ? QPalette::WindowText : QPalette::Window, ColorRefToQColor(color));
    element->setPalette(palette);
}

template <typename W> std::array<QWidget*, 3> Widgets(const std::array<W*, 3>& elements) {
    return {elements[0], elements[1], elements[2]};
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = Named(new QLabel(text, parent), name);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QString& tooltip = {}) {
    auto* button = Named(new QPushButton(caption, parent), name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    if (!tooltip.isEmpty())
        button->setToolTip(tooltip);
    return button;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = Named(new QFrame(parent), name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    return panel;
}

// The four sample labels of frame panel n (1 header, 2 list, 3 body): side by
// side in the header strip, one below the other in the two lower frames.
void AddSampleLabels(QFrame* panel, int n) {
    const auto sample = [panel, n](const char* name, const QString& text, QPoint at) {
        auto* label = Named(new QLabel(text, panel), QLatin1String(name) + QString::number(n));
        label->move(at);
        label->adjustSize();
        return label;
    };
    const bool across = n == 1;
    QLabel* strong = sample("StrongLabel", QStringLiteral("強調"), {6, 4});
    QFont bold = strong->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    strong->setFont(bold);
    strong->adjustSize();
    QLabel* text =
        sample("TextLabel", QStringLiteral("TEXT"), across ? QPoint(48, 7) : QPoint(6, 24));
    QLabel* link =
        sample("LinkLabel", QStringLiteral("LINK"), across ? QPoint(88, 7) : QPoint(6, 40));
    QLabel* vlink =
        sample("VlinkLabel", QStringLiteral("VLINK"), across ? QPoint(124, 7) : QPoint(6, 56));
    for (QLabel* underlined : {link, vlink}) {
        QFont font = underlined->font();
        font.setUnderline(true);
        underlined->setFont(font);
        underlined->adjustSize();
    }
    (void)text;
}

QCheckBox* AddCheckBox(QVBoxLayout* column, const char* name, const QString& caption) {
    auto* box = Named(new QCheckBox(caption), name);
    column->addWidget(box);
    return box;
}

// A titled, scrolling box of check boxes in the window's colour.
QVBoxLayout* MakeCheckBoxBox(QWidget* sheet, const char* name, const QString& title, QRect geometry,
                             QScrollArea*& area) {
    auto* group = Named(new QGroupBox(title, sheet), QLatin1String(name) + QStringLiteral("Group"));
    group->setGeometry(geometry);
    area = Named(new QScrollArea(group), name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setBackgroundRole(QPalette::Window);
    auto* content = new QWidget;
    content->setObjectName(QLatin1String(name) + QStringLiteral("Content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(0);
    area->setWidget(content);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(area);
    return column;
}

} // namespace

// --- TCSpinEdit ---

TCSpinEdit::TCSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 100);
    setSingleStep(1);
    setValue(20);
}

QValidator::State TCSpinEdit::validate(QString& text, int& pos) const {
    if (text.trimmed().isEmpty())
        return QValidator::Acceptable; // reads as 0
    return QSpinBox::validate(text, pos);
}

int TCSpinEdit::valueFromText(const QString& text) const {
    if (text.trimmed().isEmpty())
        return 0;
    return QSpinBox::valueFromText(text);
}

// --- TRadioGroup ---

TRadioGroup::TRadioGroup(const QString& name, const QStringList& items, QWidget* parent)
    : QGroupBox(parent) {
    setObjectName(name);
    Buttons = new QButtonGroup(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 4, 6);
    row->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(objectName() + QStringLiteral("Item%1").arg(i));
        Buttons->addButton(button, i);
        row->addWidget(button);
    }
    row->addStretch();
    SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const {
    return Buttons->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = Buttons->button(index))
        button->setChecked(true);
}

// --- TQMConfigDlg ---

TQMConfigDlg::TQMConfigDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("QMConfigDlg"));
    setWindowTitle(QStringLiteral("オプション"));
    setFont(JapaneseUiFont());
    setFixedSize(ClientWidth, ClientHeight);

    PageControl = Named(new QTabWidget(this), "PageControl");
    PageControl->setGeometry(8, 8, ClientWidth - 16, 300);
    FrameSheet = Named(new QWidget, "FrameSheet");
    OptionSheet = Named(new QWidget, "OptionSheet");
    PageControl->addTab(FrameSheet, QStringLiteral("HTML配色(&H) "));
    PageControl->addTab(OptionSheet, QStringLiteral("詳細設定(&D) "));
    BuildFrameSheet();
    BuildOptionSheet();
    PageControl->setCurrentIndex(0);

    DefaultBtn = MakeButton(this, "DefaultBtn", QStringLiteral("ﾃﾞﾌｫﾙﾄに戻す"), {8, 316, 100, 25});
    OKBtn = MakeButton(this, "OKBtn", QStringLiteral("OK"), {172, 316, 75, 25});
    CancelBtn = MakeButton(this, "CancelBtn", QStringLiteral("キャンセル"), {254, 316, 75, 25});
    HelpBtn = MakeButton(this, "HelpBtn", QStringLiteral("ヘルプ(&H)"), {336, 316, 75, 25});
    OKBtn->setDefault(true);

    const auto run = [this](void (TQMConfigDlg::*handler)()) {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::HelpBtnClick));
    connect(DefaultBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::DefaultBtnClick));
    connect(RelateQMD, &QPushButton::clicked, this, run(&TQMConfigDlg::RelateQMDClick));
    // Toggled, not clicked: a state set by LoadFromEnvOpt acts as a click does.
    connect(AllFrameSameChkBox, &QCheckBox::toggled, this,
            run(&TQMConfigDlg::AllFrameSameChkBoxClick));
    for (TCSpinEdit* spin : {HeaderSpin, TermListSpin}) {
        connect(spin, &QSpinBox::valueChanged, this, run(&TQMConfigDlg::SpinChange));
        connect(spin, &QSpinBox::textChanged, this, run(&TQMConfigDlg::SpinChange));
    }
    connect(SetStrongBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetStrongBtnClick));
    connect(SetTextBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetTextBtnClick));
    connect(SetLinkBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetLinkBtnClick));
    connect(SetVlinkBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetVlinkBtnClick));
    connect(SetBgcolorBtn, &QPushButton::clicked, this, run(&TQMConfigDlg::SetBgcolorBtnClick));
    InstallHelpKey(this, HelpContext);

    CollectPreviewArrays();
    // The preview starts in the design colours, those of a fresh set of options.
    ShowFrameColors(TEnvOpt());
    SpinChange();
    UpdateRelateCaption();

    // Centred on the screen rather than on the window.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TQMConfigDlg::BuildFrameSheet() {
    BuildPreview(FrameSheet);

    SetStrongBtn = MakeButton(FrameSheet, "SetStrongBtn", QStringLiteral("強調"), {236, 12, 75, 25},
                              QStringLiteral("強調する文字（タイトル・用語）の色を設定します"));
    SetTextBtn = MakeButton(FrameSheet, "SetTextBtn", QStringLiteral("TEXT"), {236, 42, 75, 25},
                            QStringLiteral("本文の文字色を設定します"));
    SetLinkBtn = MakeButton(FrameSheet, "SetLinkBtn", QStringLiteral("LINK"), {236, 72, 75, 25},
                            QStringLiteral("未訪問リンクの文字色を設定します"));
    SetVlinkBtn = MakeButton(FrameSheet, "SetVlinkBtn", QStringLiteral("VLINK"), {236, 102, 75, 25},
                             QStringLiteral("訪れたリンクの文字色を設定します"));
    SetBgcolorBtn = MakeButton(FrameSheet, "SetBgcolorBtn", QStringLiteral("BGCOLOR"),
                               {236, 132, 75, 25}, QStringLiteral("フレームの背景色を設定します"));

    // The check box sits on the group's frame as its title; it is the group's
    // sibling, so it stays enabled while the group is disabled.
    FrameRadio = new TRadioGroup(
        QStringLiteral("FrameRadio"),
        {QStringLiteral("見出し"), QStringLiteral("用語リスト"), QStringLiteral("本文")},
        FrameSheet);
    FrameRadio->setGeometry(12, 184, 209, 50);
    AllFrameSameChkBox =
        Named(new QCheckBox(QStringLiteral("全フレーム共通  "), FrameSheet), "AllFrameSameChkBox");
    AllFrameSameChkBox->setAutoFillBackground(true); // covers the frame line behind it
    const QSize size = AllFrameSameChkBox->sizeHint();
    AllFrameSameChkBox->setGeometry(20, 184 - size.height() / 2, size.width() + 2, size.height());
    AllFrameSameChkBox->raise();

    HeaderLabel = MakeLabel(FrameSheet, "HeaderLabel", QStringLiteral("見出し領域"),
                            {232, 176, 86, 22}, Qt::AlignRight | Qt::AlignVCenter);
    HeaderSpin = Named(new TCSpinEdit(FrameSheet), "HeaderSpin");
    HeaderSpin->setGeometry(322, 176, 46, 22);
    HeaderPercentLabel =
        MakeLabel(FrameSheet, "HeaderPercentLabel", QStringLiteral("%"), {371, 176, 14, 22});
    TermListLabel = MakeLabel(FrameSheet, "TermListLabel", QStringLiteral("用語リスト領域"),
                              {232, 206, 86, 22}, Qt::AlignRight | Qt::AlignVCenter);
    TermListSpin = Named(new TCSpinEdit(FrameSheet), "TermListSpin");
    TermListSpin->setGeometry(322, 206, 46, 22);
    TermListPercentLabel =
        MakeLabel(FrameSheet, "TermListPercentLabel", QStringLiteral("%"), {371, 206, 14, 22});
}

void TQMConfigDlg::BuildPreview(QWidget* sheet) {
    FramePanel0 = Named(new QFrame(sheet), "FramePanel0");
    FramePanel0->setGeometry(12, 12, 209, 149);
    FramePanel0->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FramePanel0->setLineWidth(1);
    FramePanel1 = MakePanel(FramePanel0, "FramePanel1");
    BottomPanel = Named(new QFrame(FramePanel0), "BottomPanel");
    FramePanel2 = MakePanel(BottomPanel, "FramePanel2");
    FramePanel3 = MakePanel(BottomPanel, "FramePanel3");
    AddSampleLabels(FramePanel1, 1);
    AddSampleLabels(FramePanel2, 2);
    AddSampleLabels(FramePanel3, 3);
}

void TQMConfigDlg::BuildOptionSheet() {
    QVBoxLayout* act =
        MakeCheckBoxBox(OptionSheet, "ActConfigScrollBox", QStringLiteral("動作設定"),
                        {8, 4, ClientWidth - 40, 150}, ActConfigScrollBox);
    OpenBrowserChkBox = AddCheckBox(act, "OpenBrowserChkBox",
                                    QStringLiteral("HTML形式で保存すると同時にブラウザで開く。"));
    VerifySaveChkBox = AddCheckBox(act, "VerifySaveChkBox",
                                   QStringLiteral("HTMLファイルの上書き保存を確認する。"));
    SaveWinPosChkBox =
        AddCheckBox(act, "SaveWinPosChkBox", QStringLiteral("ウインドウ位置を保存する。"));
    AutoDualLinkChkBox = AddCheckBox(act, "AutoDualLinkChkBox",
                                     QStringLiteral("関連用語を自動的に相互に関連付ける。"));
    RelatedClickAddChkBox =
        AddCheckBox(act, "RelatedClickAddChkBox",
                    QStringLiteral("未登録用語クリックで用語追加ダイアログを開く。"));
    act->addStretch();

    QVBoxLayout* html =
        MakeCheckBoxBox(OptionSheet, "HtmlConfigScrollBox", QStringLiteral("HTML設定"),
                        {8, 158, ClientWidth - 40, 80}, HtmlConfigScrollBox);
    ShowNullLabelChkBox =
        AddCheckBox(html, "ShowNullLabelChkBox",
                    QStringLiteral("用語が登録されてないインデックスも表示する。"));
    ShowLastModifiedChkBox =
        AddCheckBox(html, "ShowLastModifiedChkBox", QStringLiteral("最終更新日を表示する。"));
    EachIndexChkBox =
        AddCheckBox(html, "EachIndexChkBox", QStringLiteral("インデックス別にファイル保存する。"));
    EachIndexChkBox->setVisible(false);
    EachIndexChkBox->setEnabled(false);
    AtoZChkBox =
        AddCheckBox(html, "AtoZChkBox", QStringLiteral("アルファベットの[A-Z]をまとめて表示。"));
    AtoNChkBox = AddCheckBox(html, "AtoNChkBox", QStringLiteral("五十音の[あ-ん]をまとめて表示。"));
    SpellNameLabelChkBox =
        AddCheckBox(html, "SpellNameLabelChkBox", QStringLiteral("「スペル」をNAMEラベルにする。"));
    NotShowReadingChkBox =
        AddCheckBox(html, "NotShowReadingChkBox", QStringLiteral("「読み」を表示しない。"));
    NotShowSpellChkBox =
        AddCheckBox(html, "NotShowSpellChkBox", QStringLiteral("「スペル」を表示しない。"));
    TeleTypeIndexChkBox = AddCheckBox(html, "TeleTypeIndexChkBox",
                                      QStringLiteral("インデックスを等幅フォントにする。"));

    RelateQMD = MakeButton(OptionSheet, "RelateQMD", kAssociate, {8, 244, 230, 25});
}

void TQMConfigDlg::CollectPreviewArrays() {
    for (size_t i = 0; i < 3; ++i) {
        const QString digit = QString::number(i + 1);
        StrongLabels[i] = findChild<QLabel*>(QStringLiteral("StrongLabel") + digit);
        TextLabels[i] = findChild<QLabel*>(QStringLiteral("TextLabel") + digit);
        LinkLabels[i] = findChild<QLabel*>(QStringLiteral("LinkLabel") + digit);
        VlinkLabels[i] = findChild<QLabel*>(QStringLiteral("VlinkLabel") + digit);
        FramePanels[i] = findChild<QFrame*>(QStringLiteral("FramePanel") + digit);
    }
}

// --- Filling and reading ---

void TQMConfigDlg::ShowFrameColors(const TEnvOpt& options) {
    for (size_t i = 0; i < 3; ++i) {
        const THtmlBody& body = options.FrameColor[i];
        SetColorOf(StrongLabels[i], body.Strong);
        SetColorOf(TextLabels[i], body.Text);
        SetColorOf(LinkLabels[i], body.Link);
        SetColorOf(VlinkLabels[i], body.Vlink);
        SetColorOf(FramePanels[i], body.Bgcolor);
    }
}

void TQMConfigDlg::LoadFromEnvOpt(const TEnvOpt& options) {
    ShowFrameColors(options);
    AllFrameSameChkBox->setChecked(options.AllFrameSame);
    HeaderSpin->setValue(options.HeaderHeight);
    TermListSpin->setValue(options.TermlistWidth);
    OpenBrowserChkBox->setChecked(options.OpenBrowser);
    VerifySaveChkBox->setChecked(options.VerifySave);
    SaveWinPosChkBox->setChecked(options.SaveWinPos);
    AutoDualLinkChkBox->setChecked(options.AutoDualLink);
    RelatedClickAddChkBox->setChecked(options.RelatedClickAdd);
    EachIndexChkBox->setChecked(options.EachIndex);
    ShowLastModifiedChkBox->setChecked(options.ShowLastModified);
    ShowNullLabelChkBox->setChecked(options.ShowNullLabel);
    AtoZChkBox->setChecked(options.AtoZ);
    AtoNChkBox->setChecked(options.AtoN);
    SpellNameLabelChkBox->setChecked(options.SpellNameLabel);
    NotShowReadingChkBox->setChecked(options.NotShowReading);
    NotShowSpellChkBox->setChecked(options.NotShowSpell);
    TeleTypeIndexChkBox->setChecked(options.TeleTypeIndex);
}

void TQMConfigDlg::SaveToEnvOpt(TEnvOpt& options) const {
    for (size_t i = 0; i < 3; ++i) {
        THtmlBody& body = options.FrameColor[i];
        body.Strong = ColorOf(StrongLabels[i]);
        body.Text = ColorOf(TextLabels[i]);
        body.Link = ColorOf(LinkLabels[i]);
        body.Vlink = ColorOf(VlinkLabels[i]);
        body.Bgcolor = ColorOf(FramePanels[i]);
    }
    options.AllFrameSame = AllFrameSameChkBox->isChecked();
    options.HeaderHeight = HeaderSpin->value();
    options.TermlistWidth = TermListSpin->value();
    options.OpenBrowser = OpenBrowserChkBox->isChecked();
    options.VerifySave = VerifySaveChkBox->isChecked();
    options.SaveWinPos = SaveWinPosChkBox->isChecked();
    options.AutoDualLink = AutoDualLinkChkBox->isChecked();
    options.RelatedClickAdd = RelatedClickAddChkBox->isChecked();
    options.EachIndex = EachIndexChkBox->isChecked();
    options.ShowLastModified = ShowLastModifiedChkBox->isChecked();
    options.ShowNullLabel = ShowNullLabelChkBox->isChecked();
    options.AtoZ = AtoZChkBox->isChecked();
    options.AtoN = AtoNChkBox->isChecked();
    options.SpellNameLabel = SpellNameLabelChkBox->isChecked();
    options.NotShowReading = NotShowReadingChkBox->isChecked();
    options.NotShowSpell = NotShowSpellChkBox->isChecked();
    options.TeleTypeIndex = TeleTypeIndexChkBox->isChecked();
}

int32_t TQMConfigDlg::StrongColor(int frame) const {
    return ColorOf(StrongLabels.at(static_cast<size_t>(frame)));
}
int32_t TQMConfigDlg::TextColor(int frame) const {
    return ColorOf(TextLabels.at(static_cast<size_t>(frame)));
}
int32_t TQMConfigDlg::LinkColor(int frame) const {
    return ColorOf(LinkLabels.at(static_cast<size_t>(frame)));
}
int32_t TQMConfigDlg::VlinkColor(int frame) const {
    return ColorOf(VlinkLabels.at(static_cast<size_t>(frame)));
}
int32_t TQMConfigDlg::BgColor(int frame) const {
    return ColorOf(FramePanels.at(static_cast<size_t>(frame)));
}

// --- Handlers ---

void TQMConfigDlg::AllFrameSameChkBoxClick() {
    FrameRadio->setEnabled(!AllFrameSameChkBox->isChecked());
}

// The strip and the column take their share of the preview, the quotient
// truncated (20 % of 149 is 29); the body frame takes what is left.
void TQMConfigDlg::SpinChange() {
    const QRect inner = FramePanel0->contentsRect();
    const int headerHeight = HeaderSpin->value() * FramePanel0->height() / 100;
    FramePanel1->setGeometry(inner.x(), inner.y(), inner.width(), headerHeight);
    BottomPanel->setGeometry(inner.x(), inner.y() + headerHeight, inner.width(),
                             std::max(0, inner.height() - headerHeight));
    const int listWidth = TermListSpin->value() * BottomPanel->width() / 100;
    FramePanel2->setGeometry(0, 0, listWidth, BottomPanel->height());
    FramePanel3->setGeometry(listWidth, 0, std::max(0, BottomPanel->width() - listWidth),
                             BottomPanel->height());
}

void TQMConfigDlg::SetElementColor(const std::array<QWidget*, 3>& elements) {
    const bool allFrames = AllFrameSameChkBox->isChecked();
    const int frame = allFrames ? 0 : std::clamp(FrameRadio->ItemIndex(), 0, 2);
    QWidget* element = elements[static_cast<size_t>(frame)];
    const std::optional<QColor> chosen = ChooseColor(ColorRefToQColor(ColorOf(element)));
    if (!chosen)
        return;
    SetColorOf(element, QColorToColorRef(*chosen));
    if (allFrames) {
        SetColorOf(elements[1], ColorOf(elements[0]));
        SetColorOf(elements[2], ColorOf(elements[0]));
    }
}

void TQMConfigDlg::SetStrongBtnClick() {
    SetElementColor(Widgets(StrongLabels));
}
void TQMConfigDlg::SetTextBtnClick() {
    SetElementColor(Widgets(TextLabels));
}
void TQMConfigDlg::SetLinkBtnClick() {
    SetElementColor(Widgets(LinkLabels));
}
void TQMConfigDlg::SetVlinkBtnClick() {
    SetElementColor(Widgets(VlinkLabels));
}
void TQMConfigDlg::SetBgcolorBtnClick() {
    SetElementColor(Widgets(FramePanels));
}

// Only the page that is showing, and only in the controls.
void TQMConfigDlg::DefaultBtnClick() {
    TEnvOpt shown;
    SaveToEnvOpt(shown);
    if (PageControl->currentWidget() == FrameSheet)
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
        RelateQMD->setText(kAssociate);
    } else {
        Associated = true;
        RegisterAssociation();
        RelateQMD->setText(kUnassociate);
    }
}

void TQMConfigDlg::HelpBtnClick() {
    ShowHelpContext(HelpContext);
}

void TQMConfigDlg::UpdateRelateCaption() {
    RelateQMD->setText(Associated ? kUnassociate : kAssociate);
}

void TQMConfigDlg::showEvent(QShowEvent* event) {
    UpdateRelateCaption();
    QDialog::showEvent(event);
}

} // namespace qm
