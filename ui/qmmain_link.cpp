// The main window's link report: the リンク検査 window, made when first asked
// for and kept (hidden when closed), and the repairs it asks for, each one
// undoable change.
#include "model/linkrepair.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termedits.h"
#include "platform/catchpoint.h"
#include "platform/messagebox.h"
#include "ui/qmlink.h"
#include "ui/qmmain.h"

#include <optional>
#include <string>

namespace qm {
namespace {

std::string Quoted(const std::string& cp932) {
    return Sjis("「") + cp932 + Sjis("」");
}

// The repair as the undo hints name it ("…を元に戻します。").
std::string RepairLabel(const LinkFinding& f, const std::string& related) {
    const std::string term = Sjis("用語") + Quoted(f.term->Name);
    switch (RepairOf(f.kind)) {
    case LinkRepair::MakeMutual:
        return Quoted(f.term->Name) + Sjis("と") + Quoted(f.target->Name) + Sjis("の相互関連付け");
    case LinkRepair::UseMeantName:
        return term + Sjis("の関連用語") + Quoted(related) + Sjis("の修正");
    case LinkRepair::AddName:
        return term + Sjis("の関連用語への") + Quoted(f.target->Name) + Sjis("の追加");
    case LinkRepair::RemoveName:
    case LinkRepair::None:
        break;
    }
    if (related.empty())
        return term + Sjis("の関連用語の空の行の削除");
    return term + Sjis("の関連用語") + Quoted(related) + Sjis("の削除");
}

} // namespace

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
    }
    linkDlg_->Present();
}

void TQMMainForm::RepairLink(const LinkFinding& finding, const std::string& relatedName) {
    if (!finding.term || RepairOf(finding.kind) == LinkRepair::None)
        return;
    std::optional<RelatedChange> done;
    {
        GlossaryChange changing(*this);
        TChangeRecorder change(*TermList, RepairLabel(finding, relatedName), TermNotifier());
        done = RepairRecorded(change, finding, relatedName);
        if (done)
            PushChange(change.Finish());
    }
    if (!done) {
        ShowMessageBox(QStringLiteral("この項目は直せませんでした。用語集がすでに変わっています。"),
                       QStringLiteral("警告"), MB_OK);
        return;
    }
    UpdateTitle(true);
    ShowTerm(SelectedTerm()); // it may be the term whose list changed
}

} // namespace qm
