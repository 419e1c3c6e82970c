// TQMPropertyDlg: the dialog in which the nine properties of a glossary that
// describe its published site are edited. The caller fills it from the
// glossary, shows it, and stores it back after OK.
#pragma once

#include "model/properties.h"
#include "platform/filedialog.h"

#include <QDialog>
#include <QString>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QWidget;

namespace Ui {
class TQMPropertyDlg;
}

namespace qm {

class TTermList;

class TQMPropertyDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 382;
    static constexpr int ClientHeight = 340;
    static constexpr int HelpContext = 13;

    explicit TQMPropertyDlg(QWidget* parent = nullptr);
    ~TQMPropertyDlg() override;

    void LoadFromGlossary(const TTermList& glossary);
    // Throws ConversionError for a changed text that CP932 cannot hold; OK
    // refuses such a text first, so after OK this does not throw.
    void SaveToGlossary(TTermList& glossary) const;

    void HtmlFileBtnClick();
    void EditorDataChkBtnClick();
    void ReturnLinkChkBoxClick();
    void HelpBtnClick();
    void OKBtnClick();

    // The chooser of HtmlFileBtn; it keeps its name and filter while the dialog lives.
    TFileDialog OpenDialog;
    // Where the chooser starts when HtmlFileEdit names no folder (the caller's
    // working folder); a folder it names starts there, or nearest above.
    std::filesystem::path WorkingFolder;

private:
    // A text property as shown, with the bytes and the shown form it was
    // loaded with: an edit the user left alone gives back the very bytes,
    // even those that Unicode cannot carry unchanged.
    struct Loaded {
        std::string Bytes;
        QString Shown;
    };

    QString SummaryText() const;
    // The nine as the dialog shows them, the texts in CP932; throws
    // ConversionError with the field's label in front of the message when a
    // changed text cannot be converted.
    TGlossaryProperties Current(QWidget** failed = nullptr) const;

    std::unique_ptr<Ui::TQMPropertyDlg> ui_; // the form, ui/qmproperty.ui
    // By the property's place in kGlossaryProperties; a switch's is unused.
    std::array<Loaded, kGlossaryProperties.size()> loaded_;
};

} // namespace qm
