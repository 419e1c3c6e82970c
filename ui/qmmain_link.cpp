// The main window's link report: the リンク検査 window, made when first asked
// for and kept (hidden when closed), and the repairs it asks for, each one
// undoable change of the document.
#include "model/linkrepair.h"
#include "platform/catchpoint.h"
#include "platform/messagebox.h"
#include "ui/qmlink.h"
#include "ui/qmmain.h"

#include <string>

namespace qm {

void TQMMainForm::LinkCheckMenuClick() {
    if (!linkDlg_) {
        linkDlg_ = new TQMLinkDlg(this);
        connect(this, &TQMMainForm::GlossaryAboutToChange, linkDlg_,
                &TQMLinkDlg::GlossaryAboutToChange);
        connect(this, &TQMMainForm::GlossaryChanged, linkDlg_,
                [this] { linkDlg_->SetGlossary(TermList.get()); });
        connect(this, &TQMMainForm::PropertiesChanged, linkDlg_,
                [this] { linkDlg_->SetGlossary(TermList.get()); });
        connect(linkDlg_, &TQMLinkDlg::TermChosen, this,
                [this](const TTerm* term) { RunCommand([&] { ShowFoundTerm(term); }); });
        connect(linkDlg_, &TQMLinkDlg::RepairChosen, this,
                [this](const LinkFinding& finding, const std::string& relatedName) {
                    RunCommand([&] { RepairLink(finding, relatedName); });
                });
        connect(linkDlg_, &TQMLinkDlg::AddTermChosen, this,
                [this](const std::string& name) { RunCommand([&] { OfferTermNamed(name); }); });
        connect(linkDlg_, &TQMLinkDlg::PropertiesChosen, this,
                [this] { Run(&TQMMainForm::PropertyMenuClick); });
        linkDlg_->SetGlossary(TermList.get());
        AdoptToolWindow(*linkDlg_, &TWindowMemory::LinkWindow);
        if (Memory.LinkWindow)
            linkDlg_->MarkPlaced();
    }
    linkDlg_->Present();
}

void TQMMainForm::RepairLink(const LinkFinding& finding, const std::string& relatedName) {
    if (!finding.term || RepairOf(finding.kind) == LinkRepair::None)
        return;
    if (!Document.RepairLink(finding, relatedName)) {
        ShowMessageBox(QStringLiteral("この項目は直せませんでした。用語集がすでに変わっています。"),
                       QStringLiteral("警告"), MB_OK);
        return;
    }
    UpdateTitle(true);
    ShowTerm(SelectedTerm()); // it may be the term whose list changed
}

} // namespace qm
