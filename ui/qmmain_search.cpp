// The main window's search: the 検索 window, made when first asked for and
// kept (hidden when closed) with its index, and the jump to a term it found.
#include "platform/catchpoint.h"
#include "ui/qmmain.h"
#include "ui/qmsearch.h"

namespace qm {

void TQMMainForm::SearchMenuClick() {
    if (!searchDlg_) {
        searchDlg_ = new TQMSearchDlg(this);
        connect(this, &TQMMainForm::GlossaryAboutToChange, searchDlg_,
                &TQMSearchDlg::GlossaryAboutToChange);
        connect(this, &TQMMainForm::GlossaryChanged, searchDlg_,
                [this] { searchDlg_->SetGlossary(TermList.get()); });
        connect(searchDlg_, &TQMSearchDlg::TermChosen, this,
                [this](const TTerm* term) { RunCommand([&] { ShowFoundTerm(term); }); });
        searchDlg_->SetGlossary(TermList.get());
        AdoptToolWindow(*searchDlg_, &TWindowMemory::SearchWindow);
        if (Memory.SearchWindow)
            searchDlg_->MarkPlaced();
    }
    searchDlg_->Present();
}

void TQMMainForm::ShowFoundTerm(const TTerm* found) {
    // The search reads the terms as const; they are this window's own.
    TTerm* term = const_cast<TTerm*>(found);
    JumpToTerm(term);
    HistoryList->Push(term);
    UpdateHistoryButtons();
}

} // namespace qm
