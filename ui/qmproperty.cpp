#include "ui/qmproperty.h"

#include "model/sjis.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <algorithm>
#include <initializer_list>

namespace qm {
namespace {

constexpr int kGroupWidth = 346;

template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = Named(new QLabel(text, parent), name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setGeometry(geometry);
    return edit;
}

// A group box whose frame carries a check box in place of a title: the
// frame keeps a blank title's gap, and the box sits in it. The box is the
// group box's sibling, not its title, so that it stays enabled whatever
// becomes of the controls of the group.
class CheckedGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    QRect TitleRect() const {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                       this);
    }
};

QGroupBox* MakeCheckedGroup(QWidget* sheet, const char* name, QCheckBox*& check,
                            const char* checkName, const QString& caption, int top) {
    auto* group = Named(new CheckedGroupBox(sheet), name);
    group->setGeometry(8, top, kGroupWidth, 100);
    check = Named(new QCheckBox(caption, sheet), checkName);
    check->setChecked(true);
    const QSize size = check->sizeHint();
    const int blank = std::max(1, group->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    group->setTitle(QString((size.width() + blank - 1) / blank, QLatin1Char(' ')));
    const QRect slot = group->TitleRect().translated(group->pos());
    check->setGeometry(slot.left(), slot.center().y() - size.height() / 2, size.width(),
                       size.height());
    return group;
}

} // namespace

TQMPropertyDlg::TQMPropertyDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("QMPropertyDlg"));
    setWindowTitle(QStringLiteral("プロパティ"));
    setFont(JapaneseUiFont());
    setFixedSize(ClientWidth, ClientHeight);

    PageControl = Named(new QTabWidget(this), "PageControl");
    PageControl->setGeometry(8, 8, ClientWidth - 16, 292);
    BasicSheet = Named(new QWidget, "BasicSheet");
    InfoSheet = Named(new QWidget, "InfoSheet");
    PageControl->addTab(BasicSheet, QStringLiteral("基本設定(&S)  "));
    PageControl->addTab(InfoSheet, QStringLiteral("情報(&I)  "));
    BuildBasicSheet();
    BuildInfoSheet();
    PageControl->setCurrentIndex(0);

    const auto button = [this](const char* name, const QString& caption, int left) {
        auto* b = Named(new QPushButton(caption, this), name);
        b->setGeometry(left, 308, 75, 25);
        return b;
    };
    OKBtn = button("OKBtn", QStringLiteral("OK"), 135);
    CancelBtn = button("CancelBtn", QStringLiteral("キャンセル"), 217);
    HelpBtn = button("HelpBtn", QStringLiteral("ヘルプ(&H)"), 299);
    OKBtn->setDefault(true);
    CancelBtn->setAutoDefault(false);
    HelpBtn->setAutoDefault(false);
    HtmlFileBtn->setAutoDefault(false);

    OpenDialog.Filter = QStringLiteral("HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm");
    OpenDialog.DefaultExt = QStringLiteral("html");

    const auto run = [this](void (TQMPropertyDlg::*handler)()) {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(OKBtn, &QPushButton::clicked, this, run(&TQMPropertyDlg::OKBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, run(&TQMPropertyDlg::HelpBtnClick));
    connect(HtmlFileBtn, &QPushButton::clicked, this, run(&TQMPropertyDlg::HtmlFileBtnClick));
    // Toggled, not clicked: a state set while loading enables the group as well.
    connect(EditorDataChkBtn, &QCheckBox::toggled, this,
            run(&TQMPropertyDlg::EditorDataChkBtnClick));
    connect(ReturnLinkChkBox, &QCheckBox::toggled, this,
            run(&TQMPropertyDlg::ReturnLinkChkBoxClick));
    InstallHelpKey(this, HelpContext);

    // Centred on the screen rather than on the window.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TQMPropertyDlg::BuildBasicSheet() {
    GroupBox5 = Named(new QGroupBox(QStringLiteral("HTMLファイル情報"), BasicSheet), "GroupBox5");
    GroupBox5->setGeometry(8, 8, kGroupWidth, 112);
    TitleLabel = MakeLabel(GroupBox5, "TitleLabel", QStringLiteral("タイトル"), {12, 24, 72, 20});
    TitleEdit = MakeEdit(GroupBox5, "TitleEdit", {88, 24, 246, 20});
    HtmlFileLabel =
        MakeLabel(GroupBox5, "HtmlFileLabel", QStringLiteral("HTML保存先"), {12, 52, 72, 20});
    HtmlFileEdit = MakeEdit(GroupBox5, "HtmlFileEdit", {88, 52, 246, 20});
    HtmlFileBtn = Named(new QPushButton(QStringLiteral("参照"), GroupBox5), "HtmlFileBtn");
    HtmlFileBtn->setGeometry(259, 79, 75, 23);

    SummaryLabel =
        MakeLabel(BasicSheet, "SummaryLabel", QStringLiteral("見出し文章"), {8, 126, 120, 16});
    SummaryMemo = Named(new QPlainTextEdit(BasicSheet), "SummaryMemo");
    SummaryMemo->setGeometry(8, 144, kGroupWidth, 110);
    SummaryMemo->setTabChangesFocus(true);
}

void TQMPropertyDlg::BuildInfoSheet() {
    EditorGroupBox =
        MakeCheckedGroup(InfoSheet, "EditorGroupBox", EditorDataChkBtn, "EditorDataChkBtn",
                         QStringLiteral("HTMLファイルに編集者情報を表示する"), 8);
    EditorLabel =
        MakeLabel(EditorGroupBox, "EditorLabel", QStringLiteral("編集者"), {12, 32, 60, 20});
    EditorEdit = MakeEdit(EditorGroupBox, "EditorEdit", {76, 32, 258, 20});
    EMailLabel =
        MakeLabel(EditorGroupBox, "EMailLabel", QStringLiteral("E-Mail"), {12, 64, 60, 20});
    EMailEdit = MakeEdit(EditorGroupBox, "EMailEdit", {76, 64, 258, 20});

    ReturnLinkGroupBox =
        MakeCheckedGroup(InfoSheet, "ReturnLinkGroupBox", ReturnLinkChkBox, "ReturnLinkChkBox",
                         QStringLiteral("「←戻る」リンクを付ける"), 120);
    ReturnLabelLabel = MakeLabel(ReturnLinkGroupBox, "ReturnLabelLabel", QStringLiteral("ラベル"),
                                 {12, 32, 60, 20});
    ReturnLabelEdit = MakeEdit(ReturnLinkGroupBox, "ReturnLabelEdit", {76, 32, 258, 20});
    ReturnURLLabel =
        MakeLabel(ReturnLinkGroupBox, "ReturnURLLabel", QStringLiteral("URL"), {12, 64, 60, 20});
    ReturnURLEdit = MakeEdit(ReturnLinkGroupBox, "ReturnURLEdit", {76, 64, 258, 20});
}

void TQMPropertyDlg::LoadFromGlossary(const TTermList& glossary) {
    const auto show = [](QLineEdit* edit, Loaded& loaded, const std::string& bytes) {
        edit->setText(ToQString(bytes));
        edit->setCursorPosition(0);
        loaded = {bytes, edit->text()};
    };
    show(TitleEdit, title_, glossary.Title);
    show(HtmlFileEdit, htmlFile_, glossary.HtmlFile);
    EditorDataChkBtn->setChecked(glossary.ShowEditor);
    show(EditorEdit, editor_, glossary.Editor);
    show(EMailEdit, email_, glossary.EMail);
    SummaryMemo->setPlainText(ToMemoText(glossary.Summary));
    summary_ = {glossary.Summary, SummaryMemo->toPlainText()};
    ReturnLinkChkBox->setChecked(glossary.ReturnLink);
    show(ReturnLabelEdit, returnLabel_, glossary.ReturnLabel);
    show(ReturnURLEdit, returnUrl_, glossary.ReturnURL);
}

QString TQMPropertyDlg::SummaryText() const {
    QString text = SummaryMemo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

TQMPropertyDlg::Texts TQMPropertyDlg::CurrentTexts(QWidget** failed) const {
    const auto take = [failed](QWidget* widget, const QLabel* label, const Loaded& loaded,
                               const QString& shown, const QString& text) {
        if (shown == loaded.Shown)
            return loaded.Bytes;
        try {
            return FromQString(text);
        } catch (const ConversionError& e) {
            if (failed)
                *failed = widget;
            throw ConversionError(e.CodePoint(),
                                  label->text().toStdString() + "：" + std::string(e.what()));
        }
    };
    const auto line = [&](QLineEdit* edit, const QLabel* label, const Loaded& loaded) {
        return take(edit, label, loaded, edit->text(), edit->text());
    };
    Texts t;
    t.Title = line(TitleEdit, TitleLabel, title_);
    t.HtmlFile = line(HtmlFileEdit, HtmlFileLabel, htmlFile_);
    t.Editor = line(EditorEdit, EditorLabel, editor_);
    t.EMail = line(EMailEdit, EMailLabel, email_);
    t.Summary =
        take(SummaryMemo, SummaryLabel, summary_, SummaryMemo->toPlainText(), SummaryText());
    t.ReturnLabel = line(ReturnLabelEdit, ReturnLabelLabel, returnLabel_);
    t.ReturnURL = line(ReturnURLEdit, ReturnURLLabel, returnUrl_);
    return t;
}

void TQMPropertyDlg::SaveToGlossary(TTermList& glossary) const {
    const Texts t = CurrentTexts();
    const bool showEditor = EditorDataChkBtn->isChecked();
    const bool returnLink = ReturnLinkChkBox->isChecked();
    if (t.Title != glossary.Title || t.HtmlFile != glossary.HtmlFile ||
        showEditor != glossary.ShowEditor || t.Editor != glossary.Editor ||
        t.EMail != glossary.EMail || t.Summary != glossary.Summary ||
        returnLink != glossary.ReturnLink || t.ReturnLabel != glossary.ReturnLabel ||
        t.ReturnURL != glossary.ReturnURL) {
        glossary.Modified = true;
    }
    glossary.Title = t.Title;
    glossary.HtmlFile = t.HtmlFile;
    glossary.ShowEditor = showEditor;
    glossary.Editor = t.Editor;
    glossary.EMail = t.EMail;
    glossary.Summary = t.Summary;
    glossary.ReturnLink = returnLink;
    glossary.ReturnLabel = t.ReturnLabel;
    glossary.ReturnURL = t.ReturnURL;
}

void TQMPropertyDlg::HtmlFileBtnClick() {
    OpenDialog.FileName = HtmlFileEdit->text();
    if (const auto chosen = ExecuteOpenDialog(OpenDialog)) {
        HtmlFileEdit->setText(PathToQString(*chosen));
        HtmlFileEdit->setCursorPosition(0);
    }
}

void TQMPropertyDlg::EditorDataChkBtnClick() {
    const bool on = EditorDataChkBtn->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditorLabel, EditorEdit, EMailLabel, EMailEdit})
        w->setEnabled(on);
}

void TQMPropertyDlg::ReturnLinkChkBoxClick() {
    const bool on = ReturnLinkChkBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ReturnLabelLabel, ReturnLabelEdit,
                                                      ReturnURLLabel, ReturnURLEdit})
        w->setEnabled(on);
}

void TQMPropertyDlg::HelpBtnClick() {
    ShowHelpContext(HelpContext);
}

// A text CP932 cannot hold is refused here, with the dialog left as typed.
void TQMPropertyDlg::OKBtnClick() {
    QWidget* failed = nullptr;
    try {
        CurrentTexts(&failed);
    } catch (const ConversionError& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), QStringLiteral("警告"), MB_OK);
        if (failed) {
            PageControl->setCurrentWidget(BasicSheet->isAncestorOf(failed) ? BasicSheet
                                                                           : InfoSheet);
            failed->setFocus();
        }
        return;
    }
    accept();
}

} // namespace qm
