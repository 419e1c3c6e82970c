/*
 * Fills the dialog from a glossary's properties and hands the edited values back. Loading and
 * reading both walk kGlossaryProperties and kPropertyWidgets in step, so that one index names the
 * property, its widgets and its entry in loaded_. LoadFromGlossary has to run before the values
 * are read, since a text counts as changed only against what was recorded there. Current is the
 * one reader of the widgets: OK runs it as a trial conversion, and SaveToGlossary runs it again
 * for the values it stores.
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
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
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

// Defined here, where Ui::TQMPropertyDlg is a complete type: the unique_ptr in the header could
// not delete it from the forward declaration.
TQMPropertyDlg::~TQMPropertyDlg() = default;

namespace {

using Form = Ui::TQMPropertyDlg;

// The dialog's widgets of each property, in the order of kGlossaryProperties:
// a line edit for a line or a path, the memo for Summary, a check box for a
// switch; the label names the field in a message about its text.
struct PropertyWidgets {
    std::string_view property;
    QLineEdit* Form::*line = nullptr;
    QPlainTextEdit* Form::*memo = nullptr;
    QCheckBox* Form::*check = nullptr;
    QLabel* Form::*label = nullptr;
};

constexpr std::array<PropertyWidgets, kGlossaryProperties.size()> kPropertyWidgets{{
    // property, line edit, memo, check box, label
    {"Title", &Form::TitleEdit, nullptr, nullptr, &Form::TitleLabel},
    {"HtmlFile", &Form::HtmlFileEdit, nullptr, nullptr, &Form::HtmlFileLabel},
    {"ShowEditor", nullptr, nullptr, &Form::EditorDataChkBtn, nullptr},
    {"Editor", &Form::EditorEdit, nullptr, nullptr, &Form::EditorLabel},
    {"EMail", &Form::EMailEdit, nullptr, nullptr, &Form::EMailLabel},
    {"Summary", nullptr, &Form::SummaryMemo, nullptr, &Form::SummaryLabel},
    {"ReturnLink", nullptr, nullptr, &Form::ReturnLinkChkBox, nullptr},
    {"ReturnLabel", &Form::ReturnLabelEdit, nullptr, nullptr, &Form::ReturnLabelLabel},
    {"ReturnURL", &Form::ReturnURLEdit, nullptr, nullptr, &Form::ReturnURLLabel},
}};

// Runs at compile time. A Switch must have a check box and no label, Lines a memo and a label, any
// other kind a line edit and a label, and the widget pointers of the other kinds must be null. The
// code below relies on this when it follows a pointer without testing it. A row left out of the
// table is an empty entry at the end, whose empty name fails the comparison.
constexpr bool WidgetsFit() {
    for (size_t i = 0; i < kGlossaryProperties.size(); ++i) {
        const GlossaryProperty& p = kGlossaryProperties[i];
        const PropertyWidgets& w = kPropertyWidgets[i];
        const bool isSwitch = p.kind == GlossaryProperty::Kind::Switch;
        const bool isMemo = p.kind == GlossaryProperty::Kind::Lines;
        if (w.property != p.name || isSwitch != (w.check != nullptr) ||
            isMemo != (w.memo != nullptr) || (!isSwitch && !isMemo) != (w.line != nullptr) ||
            isSwitch == (w.label != nullptr))
            return false;
    }
    return true;
}
static_assert(WidgetsFit(), "one widget of the right kind for each property, in the table's order");

} // namespace

void TQMPropertyDlg::LoadFromGlossary(const TTermList& glossary) {
    for (size_t i = 0; i < kGlossaryProperties.size(); ++i) {
        const GlossaryProperty& property = kGlossaryProperties[i];
        const PropertyWidgets& widgets = kPropertyWidgets[i];
        if (widgets.check) {
            (*ui_.*widgets.check)->setChecked(glossary.*property.flag);
            continue;
        }
        const std::string& bytes = glossary.*property.text;
        if (widgets.memo) {
            QPlainTextEdit* memo = *ui_.*widgets.memo;
            memo->setPlainText(ToMemoText(bytes));
            // The shown form is read back from the memo, not taken from the string put in: the
            // control turns line ends into \n, and an untouched text would otherwise look edited.
            loaded_[i] = {bytes, memo->toPlainText()};
        } else {
            QLineEdit* edit = *ui_.*widgets.line;
            edit->setText(ToQString(bytes));
            edit->setCursorPosition(0);
            loaded_[i] = {bytes, edit->text()};
        }
    }
}

QString TQMPropertyDlg::SummaryText() const {
    QString text = ui_->SummaryMemo->toPlainText();
    // The memo gives bare \n, the stored text takes \r\n: "a\nb" becomes "a\r\nb". Only the text
    // to convert goes through here; the comparison with loaded_ uses the memo's own form.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

TGlossaryProperties TQMPropertyDlg::Current(QWidget** failed) const {
    // `shown` decides whether the text changed, `text` is what gets converted; they differ only
    // for the memo. A text edited and then typed back to its loaded form also counts as unchanged.
    const auto take = [failed](QWidget* widget, const QLabel* label, const Loaded& loaded,
                               const QString& shown, const QString& text) {
        if (shown == loaded.Shown)
            return loaded.Bytes;
        try {
            return FromQString(text);
        } catch (const ConversionError& e) {
            // Null when SaveToGlossary calls. The first text that fails, in table order, ends the
            // loop, so one widget at most is reported.
            if (failed)
                *failed = widget;
            throw ConversionError(e.CodePoint(),
                                  label->text().toStdString() + "：" + std::string(e.what()));
        }
    };
    TGlossaryProperties current;
    for (size_t i = 0; i < kGlossaryProperties.size(); ++i) {
        const GlossaryProperty& property = kGlossaryProperties[i];
        const PropertyWidgets& widgets = kPropertyWidgets[i];
        if (widgets.check) {
            current.*property.flag = (*ui_.*widgets.check)->isChecked();
        } else if (widgets.memo) {
            QPlainTextEdit* memo = *ui_.*widgets.memo;
            current.*property.text =
                take(memo, *ui_.*widgets.label, loaded_[i], memo->toPlainText(), SummaryText());
        } else {
            QLineEdit* edit = *ui_.*widgets.line;
            current.*property.text =
                take(edit, *ui_.*widgets.label, loaded_[i], edit->text(), edit->text());
        }
    }
    return current;
}

void TQMPropertyDlg::SaveToGlossary(TTermList& glossary) const {
    // Read in full before the glossary is touched, so a ConversionError leaves it as it was. The
    // comparison comes before ApplyTo, since afterwards the two would be equal; Modified is raised
    // here but not cleared.
    const TGlossaryProperties current = Current();
    if (current != TGlossaryProperties::Of(glossary))
        glossary.Modified = true;
    current.ApplyTo(glossary);
}

void TQMPropertyDlg::HtmlFileBtnClick() {
    OpenDialog.FileName = ui_->HtmlFileEdit->text();
    std::filesystem::path folder = QStringToPath(OpenDialog.FileName).parent_path();
    std::error_code ec;
    // A relative folder is resolved against the process's current directory, so the climb below
    // has real parents to follow; an empty one stays empty and ends at WorkingFolder.
    if (!folder.empty())
        folder = std::filesystem::absolute(folder, ec);
    // Climbs to the nearest folder that exists: for C:\site\new\a.html with no "new" there,
    // C:\site. A root is its own parent_path, which ends the loop, and the error_code overloads
    // report a failure without throwing.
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

void TQMPropertyDlg::EditorDataChkBtnClick() {
    const bool on = ui_->EditorDataChkBtn->isChecked();
    // Only the enabling changes: the texts stay in the edits, and Current reads them whether or
    // not the box is checked.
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
        Current(&failed);
    } catch (const ConversionError& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), QStringLiteral("警告"), MB_OK);
        if (failed) {
            // The sheet with the field is brought forward first, since a widget on a hidden page
            // cannot take the keyboard yet.
            ui_->PageControl->setCurrentWidget(
                ui_->BasicSheet->isAncestorOf(failed) ? ui_->BasicSheet : ui_->InfoSheet);
            failed->setFocus();
        }
        return;
    }
    accept();
}

} // namespace qm
