// The term commands of the main window: Add, Edit, Delete, Relate all, and the
// offer to add a related name that no term bears.
#include "model/indexcategory.h"
#include "model/progress.h"
#include "model/term.h"
#include "platform/busycursor.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "ui/backgroundjob.h"
#include "ui/qmaddterm.h"
#include "ui/qmmain.h"
#include "ui_qmmain.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>
#include <stop_token>
#include <string>

namespace qm {
namespace {

// The notice over work that holds the glossary: modal, so that nothing can
// change the glossary meanwhile, and not to be closed, for the work cannot stop.
class TBusyNotice : public QDialog {
public:
    TBusyNotice(QWidget* owner, const QString& text)
        : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName(QStringLiteral("BusyNotice"));
        setWindowTitle(QStringLiteral("Quillmere"));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("BusyLabel"));
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("BusyBar"));
        bar->setRange(0, 0); // busy until the work tells how far it is
        bar->setTextVisible(false);
        bar->setAccessibleName(text);
        layout->addWidget(label);
        layout->addWidget(bar);
        setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    }
    void reject() override {} // Esc

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Runs work on a thread of its own under the busy notice, shown at once: it
// must take the input from the start. The progress the work tells fills the
// notice's bar. What the work throws is thrown here.
void RunUnderBusyNotice(QWidget* owner, const QString& text,
                        const std::function<void(const Progress&)>& work) {
    TBusyNotice notice(owner, text);
    notice.show();
    TBusyCursor busy;
    QEventLoop loop;
    std::exception_ptr failed;
    // The bar outlives the work (the job joins first); what is posted to it
    // after it is gone is dropped with it.
    auto* bar = notice.findChild<QProgressBar*>(QStringLiteral("BusyBar"));
    const Progress progress = [bar](uint64_t done, uint64_t total) {
        if (total == 0)
            return;
        const int permille = static_cast<int>(std::min<uint64_t>(done, total) * 1000 / total);
        QMetaObject::invokeMethod(
            bar,
            [bar, permille] {
                bar->setRange(0, 1000);
                bar->setValue(permille);
            },
            Qt::QueuedConnection);
    };
    TBackgroundJob job;
    job.Start([&work, &progress](const std::stop_token&) { work(progress); },
              [&loop] { loop.quit(); },
              [&](const std::exception_ptr& error) {
                  failed = error;
                  loop.quit();
              });
    loop.exec();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace

void TQMMainForm::ExecTermDialog(TTermDialogMode mode, TTerm* term) {
    const bool edit = mode == tdmEdit;
    if (edit && !term)
        return;
    TQMAddTermDlg dialog(this);
    if (term && mode != tdmAdd)
        dialog.LoadTerm(*term);
    dialog.setWindowTitle(edit ? QStringLiteral("用語編集ダイアログ")
                               : QStringLiteral("用語追加ダイアログ"));
    dialog.SetOkText(edit ? QStringLiteral("更新") : QStringLiteral("追加"));
    dialog.Glossary = TermList.get();
    dialog.Suggestions = &ReadingSuggestions;
    if (ExecTermEditor(dialog) != QDialog::Accepted)
        return;

    TTerm* old = edit ? term : nullptr;
    auto fresh = std::make_unique<TTerm>();
    dialog.StoreTerm(*fresh);
    if (old && fresh->Equals(old)) {
        ShowTotalCount(TermList->Count());
        return;
    }
    GlossaryChange changing(*this);
    const int left = old ? old->IndexCategory() : NoCategory;
    // The old version leaves the display history as it goes (TermRemoving).
    TTerm* added = Document.FileTerm(std::move(fresh), old, EnvOpt->AutoDualLink);
    if (!added) {
        // The dialog refuses such a term already; this stays as the last word.
        ShowMessageBox(NoCategoryMessage(), QStringLiteral("警告"), MB_OK);
        ShowTotalCount(TermList->Count());
        return;
    }
    ShowFiledTerm(added, left);
    ShowTotalCount(TermList->Count());
}

void TQMMainForm::ShowFiledTerm(TTerm* term, int left) {
    CurrentCategory = term->IndexCategory();
    PutIndexButtonDown(CurrentCategory);
    FillTermNameList(CurrentCategory);
    UpdateIndexHint(CurrentCategory);
    if (left != NoCategory && left != CurrentCategory)
        UpdateIndexHint(left);
    ShowTerm(term);
    SelectTermName(TermList->Bin(CurrentCategory).IndexOf(term));
    HistoryList->Push(term);
    UpdateHistoryButtons();
    UpdateTitle(true);
}

void TQMMainForm::DeleteSelectedTerm() {
    int position = ui_->TermNameList->ItemIndex();
    if (position >= 0) {
        GlossaryChange changing(*this);
        // It leaves the display history first (TermRemoving).
        Document.DeleteTerm(TermList->Bin(CurrentCategory).At(position), EnvOpt->AutoDualLink);
        UpdateTitle(true);
        FillTermNameList(CurrentCategory);
        UpdateIndexHint(CurrentCategory);
        if (position >= ui_->TermNameList->Count())
            position = ui_->TermNameList->Count() - 1;
        SelectTermName(position);
        TermNameListClick();
    }
    ShowTotalCount(TermList->Count());
}

void TQMMainForm::RelateAllTerms() {
    if (ShowMessageBox(QStringLiteral("全用語の相互関連づけを行いますか？"), QStringLiteral("確認"),
                       MB_OKCANCEL) != IDOK)
        return;
    Document.RelateAll([this](const GlossaryDocument::Work& work) {
        if (TermList->Count() < relateAllInline_)
            work({});
        else
            RunUnderBusyNotice(this, QStringLiteral("全用語の相互関連づけを行っています…"), work);
    });
    ShowMessageBox(QStringLiteral("全用語の相互関連づけを完了しました。"), QStringLiteral("確認"),
                   MB_OK);
    UpdateTitle(true);
    TermNameListClick();
}

void TQMMainForm::RelatedNameNotFound(const std::string& name) {
    if (EnvOpt->RelatedClickAdd)
        OfferTermNamed(name);
}

void TQMMainForm::OfferTermNamed(const std::string& name) {
    // Only a template for the editor: it never enters the glossary itself.
    TTerm offer;
    offer.Name = name;
    offer.CollectReferrers(*TermList);
    ExecTermDialog(tdmAddPrefilled, &offer);
}

void TQMMainForm::AddTermMenuClick() {
    ExecTermDialog(tdmAdd, nullptr);
}
void TQMMainForm::AddTermToolBtnClick() {
    ExecTermDialog(tdmAdd, nullptr);
}

void TQMMainForm::EditTermMenuClick() {
    if (TTerm* term = SelectedTerm())
        ExecTermDialog(tdmEdit, term);
}
void TQMMainForm::EditTermToolBtnClick() {
    EditTermMenuClick();
}
void TQMMainForm::TermNameListDblClick() {
    EditTermMenuClick();
}

void TQMMainForm::DeleteTermMenuClick() {
    DeleteSelectedTerm();
}
void TQMMainForm::DeleteToolBtnClick() {
    DeleteSelectedTerm();
}
void TQMMainForm::RefleshRelatedMenuClick() {
    RelateAllTerms();
}

} // namespace qm
