/*
 * Shows a glossary's text properties and two flags in a form and writes them back. Loading keeps,
 * beside each shown text, the bytes it came from, so that a field left alone is stored unchanged.
 * OK only tries the conversion to bytes and closes the dialog if it succeeds; the glossary itself
 * changes in the separate save step. The order is therefore load, run the dialog, then save once
 * it was accepted.
 */
#include "ui/qmproperty.h"

#include "model/sjis.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/checkedgroupbox.h"
#include "ui_qmproperty.h"

#include <QGuiApplication>
#include <QScreen>
#include <initializer_list>
#include <system_error>

namespace qm {
TQMPropertyDlg::TQMPropertyDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TQMPropertyDlg>()) {
    setFont(JapaneseUiFont());
    ui_->setupUi(this);
    setFixedSize(ClientWidth, ClientHeight);
    ui_->EditorGroupBox->PlaceCheckBox(*ui_->EditorDataChkBtn);
    ui_->ReturnLinkGroupBox->PlaceCheckBox(*ui_->ReturnLinkChkBox);

    OpenDialog.Filter = QStringLiteral("HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm");
    OpenDialog.DefaultExt = QStringLiteral("html");

    // Wraps a handler so that it runs inside RunCommand. The lambda takes no arguments, so it also
    // fits toggled, whose bool Qt then drops; the handlers read the check box themselves.
    const auto run = [this](void (TQMPropertyDlg::*handler)()) {
        return [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); };
    };
    connect(ui_->OKBtn, &QPushButton::clicked, this, run(&TQMPropertyDlg::OKBtnClick));
    connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->HelpBtn, &QPushButton::clicked, this, run(&TQMPropertyDlg::HelpBtnClick));
    connect(ui_->HtmlFileBtn, &QPushButton::clicked, this, run(&TQMPropertyDlg::HtmlFileBtnClick));
    // Toggled, not clicked: a state set while loading enables the group as well.
    connect(ui_->EditorDataChkBtn, &QCheckBox::toggled, this,
            run(&TQMPropertyDlg::EditorDataChkBtnClick));
    connect(ui_->ReturnLinkChkBox, &QCheckBox::toggled, this,
            run(&TQMPropertyDlg::ReturnLinkChkBoxClick));
    InstallHelpKey(this, HelpContext);

    // Centred on the screen rather than on the window.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Defined here because the header only declares the form class, and unique_ptr needs the complete
// type to delete it.
TQMPropertyDlg::~TQMPropertyDlg() = default;

void TQMPropertyDlg::LoadFromGlossary(const TTermList& glossary) {
    // The shown form is read back from the edit instead of being taken from the conversion, so the
    // later test for a change compares two texts that went through the same widget. The cursor
    // goes to 0 so that a long text shows its beginning.
    const auto show = [](QLineEdit* edit, Loaded& loaded, const std::string& bytes) {
        edit->setText(ToQString(bytes));
        edit->setCursorPosition(0);
        loaded = {bytes, edit->text()};
    };
    show(ui_->TitleEdit, title_, glossary.Title);
    show(ui_->HtmlFileEdit, htmlFile_, glossary.HtmlFile);
    // setChecked emits toggled only when the state changes. A value equal to the present state
    // leaves the enabling of the group as it already was.
    ui_->EditorDataChkBtn->setChecked(glossary.ShowEditor);
    show(ui_->EditorEdit, editor_, glossary.Editor);
    show(ui_->EMailEdit, email_, glossary.EMail);
    ui_->SummaryMemo->setPlainText(ToMemoText(glossary.Summary));
    // Kept with the memo's own line ends, because CurrentTexts compares it with toPlainText and
    // not with SummaryText.
    summary_ = {glossary.Summary, ui_->SummaryMemo->toPlainText()};
    ui_->ReturnLinkChkBox->setChecked(glossary.ReturnLink);
    show(ui_->ReturnLabelEdit, returnLabel_, glossary.ReturnLabel);
    show(ui_->ReturnURLEdit, returnUrl_, glossary.ReturnURL);
}

// The memo separates lines with a bare line feed while the stored summary uses CR LF: "a\nb"
// becomes "a\r\nb".
QString TQMPropertyDlg::SummaryText() const {
    QString text = ui_->SummaryMemo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

TQMPropertyDlg::Texts TQMPropertyDlg::CurrentTexts(QWidget** failed) const {
    // An unchanged text returns its loaded bytes without any conversion, so it cannot fail here
    // even if Unicode could not carry it back.
    const auto take = [failed](QWidget* widget, const QLabel* label, const Loaded& loaded,
                               const QString& shown, const QString& text) {
        if (shown == loaded.Shown)
            return loaded.Bytes;
        try {
            return FromQString(text);
        } catch (const ConversionError& e) {
            // Set before the throw. The fields are taken in the order below, so the widget named
            // is the first that fails, and later ones are not tried.
            if (failed)
                *failed = widget;
            throw ConversionError(e.CodePoint(),
                                  label->text().toStdString() + "：" + std::string(e.what()));
        }
    };
    const auto line = [&](QLineEdit* edit, const QLabel* label, const Loaded& loaded) {
        return take(edit, label, loaded, edit->text(), edit->text());
    };
    // The check boxes play no part: text in a disabled group is still converted and stored.
    Texts t;
    t.Title = line(ui_->TitleEdit, ui_->TitleLabel, title_);
    t.HtmlFile = line(ui_->HtmlFileEdit, ui_->HtmlFileLabel, htmlFile_);
    t.Editor = line(ui_->EditorEdit, ui_->EditorLabel, editor_);
    t.EMail = line(ui_->EMailEdit, ui_->EMailLabel, email_);
    t.Summary = take(ui_->SummaryMemo, ui_->SummaryLabel, summary_, ui_->SummaryMemo->toPlainText(),
                     SummaryText());
    t.ReturnLabel = line(ui_->ReturnLabelEdit, ui_->ReturnLabelLabel, returnLabel_);
    t.ReturnURL = line(ui_->ReturnURLEdit, ui_->ReturnURLLabel, returnUrl_);
    return t;
}

void TQMPropertyDlg::SaveToGlossary(TTermList& glossary) const {
    // Everything that can fail in conversion happens before the first assignment, so an exception
    // leaves the glossary untouched.
    const Texts t = CurrentTexts();
    const bool showEditor = ui_->EditorDataChkBtn->isChecked();
    const bool returnLink = ui_->ReturnLinkChkBox->isChecked();
    // Compared before the assignments below, which would make both sides equal. Modified is only
    // ever raised here; a flag already set by another change stays set.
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

// Picks the start folder from the path in the edit. If the edit says C:\site\old\index.html and
// old does not exist, the walk upwards starts the chooser in C:\site.
void TQMPropertyDlg::HtmlFileBtnClick() {
    OpenDialog.FileName = ui_->HtmlFileEdit->text();
    std::filesystem::path folder = QStringToPath(OpenDialog.FileName).parent_path();
    // The error_code overloads report a bad path or an unreachable drive by their result instead
    // of throwing; such a folder then falls through to WorkingFolder.
    std::error_code ec;
    if (!folder.empty())
        folder = std::filesystem::absolute(folder, ec);
    // A root is its own parent, so the last test ends the walk when even the root is no folder.
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
           folder != folder.parent_path())
        folder = folder.parent_path();
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        folder = WorkingFolder;
    OpenDialog.Directory = folder.empty() ? QString() : PathToQString(folder);
    if (const auto chosen = ExecuteOpenDialog(OpenDialog)) {
        ui_->HtmlFileEdit->setText(PathToQString(*chosen));
        ui_->HtmlFileEdit->setCursorPosition(0);
    }
}

// Disabling leaves the texts in place, so switching the box off and on again loses nothing.
void TQMPropertyDlg::EditorDataChkBtnClick() {
    const bool on = ui_->EditorDataChkBtn->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->EditorLabel, ui_->EditorEdit,
                                                      ui_->EMailLabel, ui_->EMailEdit})
        w->setEnabled(on);
}

void TQMPropertyDlg::ReturnLinkChkBoxClick() {
    const bool on = ui_->ReturnLinkChkBox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->ReturnLabelLabel, ui_->ReturnLabelEdit,
                                                      ui_->ReturnURLLabel, ui_->ReturnURLEdit})
        w->setEnabled(on);
}

void TQMPropertyDlg::HelpBtnClick() {
    ShowHelpContext(HelpContext);
}

// A text CP932 cannot hold is refused here, with the dialog left as typed.
void TQMPropertyDlg::OKBtnClick() {
    QWidget* failed = nullptr;
    try {
        // The result is dropped: the call is made for its exception, which also names the widget.
        CurrentTexts(&failed);
    } catch (const ConversionError& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), QStringLiteral("警告"), MB_OK);
        if (failed) {
            // The page holding the field has to be in front first, since a widget on a hidden page
            // cannot show the focus.
            ui_->PageControl->setCurrentWidget(
                ui_->BasicSheet->isAncestorOf(failed) ? ui_->BasicSheet : ui_->InfoSheet);
            failed->setFocus();
        }
        return;
    }
    accept();
}

} // namespace qm
