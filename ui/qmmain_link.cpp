// The main window's link report: the リンク検査 window, made when first asked
// for and kept (hidden when closed), and the repairs it asks for, each one
// undoable change.
#include "model/linkrepair.h"
#include "model/term.h"
#include "platform/catchpoint.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/qmlink.h"
#include "ui/qmmain.h"
#include "ui/termedits.h"

#include <optional>

namespace qm {
namespace {

QString Quoted(const std::string& cp932) {
    return QStringLiteral("「") + ToQString(cp932) + QStringLiteral("」");
}

// The repair as the undo hints name it ("…を元に戻します。").
QString RepairLabel(const LinkFinding& f, const std::string& related) {
    // The finding must have a term, which RepairLink checks beforehand. The mutual and adding
    // repairs need a target as well.
    const QString term = QStringLiteral("用語") + Quoted(f.term->Name);
    switch (RepairOf(f.kind)) {
    case LinkRepair::MakeMutual:
        return Quoted(f.term->Name) + QStringLiteral("と") + Quoted(f.target->Name) +
               QStringLiteral("の相互関連付け");
    case LinkRepair::UseMeantName:
        return term + QStringLiteral("の関連用語") + Quoted(related) + QStringLiteral("の修正");
    case LinkRepair::AddName:
        return term + QStringLiteral("の関連用語への") + Quoted(f.target->Name) +
               QStringLiteral("の追加");
    case LinkRepair::RemoveName:
    case LinkRepair::None:
        break;
    }
    // An empty related name stands for a blank line in the list, which the hint names as such
    // instead of showing empty quotation marks.
    if (related.empty())
        return term + QStringLiteral("の関連用語の空の行の削除");
    return term + QStringLiteral("の関連用語") + Quoted(related) + QStringLiteral("の削除");
}

} // namespace

void TQMMainForm::LinkCheckMenuClick() {
    // The connections are made together with the window, just once. Repeating them at each call
    // would make one click run its command several times.
    if (!linkDlg_) {
        linkDlg_ = new TQMLinkDlg(this);
        connect(this, &TQMMainForm::GlossaryAboutToChange, linkDlg_,
                &TQMLinkDlg::GlossaryAboutToChange);
        // TermList is read when the signal arrives, not now, so the window gets the glossary that
        // is current then.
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
        // The signals report only later changes, so a new window is given the present glossary
        // directly.
        linkDlg_->SetGlossary(TermList.get());
    }
    linkDlg_->Present();
}

void TQMMainForm::RepairLink(const LinkFinding& finding, const std::string& relatedName) {
    // Leaving here for findings without a repair also keeps them from getting a removal label in
    // RepairLabel.
    if (!finding.term || RepairOf(finding.kind) == LinkRepair::None)
        return;
    // Declared outside the block because the result is needed after the change has been closed.
    // Neither the message box nor the redisplay may run while it is still open.
    std::optional<RelatedChange> done;
    {
        GlossaryChange changing(*this);
        // The label is built before the repair, while the names it quotes are still those the user
        // saw.
        TChangeRecorder change(*TermList, RepairLabel(finding, relatedName), TermNotifier());
        done = RepairRecorded(change, finding, relatedName);
        // A repair that could not be made pushes nothing, so no empty step appears in the undo
        // list.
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
