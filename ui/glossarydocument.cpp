/*
 * Runs each command on the glossary as a bracketed, recorded change. A term command opens a Change
 * scope, does its work through a TChangeRecorder, and hands the finished record to PushChange,
 * which puts it on the undo stack and announces it. Commands that replace the glossary or load a
 * file clear that stack instead. Terms about to go are announced while their pointers are still
 * valid, and the current-glossary accessor is kept pointing at the glossary owned here.
 */
#include "ui/glossarydocument.h"

#include "model/currentglossary.h"
#include "model/glossaryfile.h"
#include "model/linkrepair.h"
#include "model/sjis.h"
#include "model/term.h"
#include "model/termedits.h"

#include <stdexcept>
#include <utility>

namespace qm {
namespace {

// A term command as the undo hints name it: 用語「名前」の追加.
std::string TermLabel(const TTerm& term, const char* what) {
    // Only the literals pass through Sjis; the name is CP932 already and is joined as it is.
    return Sjis("用語「") + term.Name + Sjis("」") + Sjis(what);
}

std::string Quoted(const std::string& cp932) {
    return Sjis("「") + cp932 + Sjis("」");
}

// A link repair as the undo hints name it ("…を元に戻します。").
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
    // An empty row has no name to quote, so it gets a wording of its own.
    if (related.empty())
        return term + Sjis("の関連用語の空の行の削除");
    return term + Sjis("の関連用語") + Quoted(related) + Sjis("の削除");
}

} // namespace

GlossaryDocument::GlossaryDocument(QObject* parent)
    : QObject(parent), TermList(std::make_unique<TTermList>()) {
    SetCurrentGlossary(TermList.get());
}

GlossaryDocument::~GlossaryDocument() {
    // TermList is freed after this body, so the accessor must let go of it now; if it points at
    // another glossary by then, it is left alone.
    if (TermList && CurrentGlossary() == TermList.get())
        SetCurrentGlossary(nullptr);
}

void GlossaryDocument::BeginChange() {
    // Counts open scopes: New opens one (0 to 1, signalled) and SetGlossary a second (1 to 2,
    // silent). Changed follows only when the count is back at 0.
    if (changes_++ == 0)
        emit AboutToChange();
}

void GlossaryDocument::EndChange() {
    if (--changes_ == 0)
        emit Changed();
}

// --- Replacing the glossary ---

void GlossaryDocument::SetGlossary(std::unique_ptr<TTermList> glossary) {
    // Declared before old, and so destroyed after it: the old terms are freed while the scope is
    // still open.
    Change changing(*this);
    // The old glossary goes before the change ends: no one holds its terms then.
    std::unique_ptr<TTermList> old = std::exchange(TermList, std::move(glossary));
    SetCurrentGlossary(TermList.get());
}

void GlossaryDocument::New() {
    // This outer scope holds Changed back until the undo stack and file name match the new
    // glossary too.
    Change changing(*this);
    SetGlossary(std::make_unique<TTermList>());
    Undo.Clear();
    FileName.clear();
    emit UndoChanged();
}

void GlossaryDocument::Open(const std::filesystem::path& path) {
    Change changing(*this);
    LoadGlossaryFile(*TermList, path); // leaves the glossary as it was when it throws
    Undo.Clear();
    FileName = path;
    emit UndoChanged();
}

void GlossaryDocument::OpenSalvaged(std::unique_ptr<TTermList> salvaged) {
    Change changing(*this);
    salvaged->Modified = true;
    SetGlossary(std::move(salvaged));
    Undo.Clear();
    FileName.clear();
    emit UndoChanged();
}

// --- Saving ---

void GlossaryDocument::Save() {
    if (FileName.empty())
        throw std::logic_error("Save: the glossary has no file yet");
    SaveGlossaryFile(*TermList, FileName); // atomic; leaves Modified set when it throws
    // Reached only when the write succeeded, so a failed save does not move the clean mark.
    Undo.MarkClean();
}

void GlossaryDocument::SaveAs(const std::filesystem::path& path) {
    // The glossary goes on naming the old file until the new one is written;
    // the undo stack's clean mark names the new one.
    std::filesystem::path previous = std::exchange(FileName, path);
    // Save writes to whatever FileName holds, so the new name has to be in place first and is
    // taken back on failure.
    try {
        Save();
    } catch (...) {
        FileName = std::move(previous);
        throw;
    }
}

// --- The term commands ---

// An edit files the edited version as a new term and then removes the old
// one, so that it lands at its sorted place, in another category if need be.
TTerm* GlossaryDocument::FileTerm(std::unique_ptr<TTerm> fresh, TTerm* old, bool autoDualLink) {
    Change changing(*this);
    // The label is built before fresh is handed on, and names the old version when there is one.
    TChangeRecorder change(*TermList, TermLabel(old ? *old : *fresh, old ? "の編集" : "の追加"),
                           TermNotifier());
    TTerm* added = qm::FileTerm(change, fresh, old, autoDualLink);
    if (!added)
        return nullptr;
    if (old) {
        // Sent before the removal, so that receivers can still read the term.
        emit TermRemoving(old);
        change.Remove(old);
    }
    PushChange(change.Finish());
    return added;
}

void GlossaryDocument::DeleteTerm(TTerm* term, bool autoDualLink) {
    Change changing(*this);
    emit TermRemoving(term);
    TChangeRecorder change(*TermList, TermLabel(*term, "の削除"), TermNotifier());
    qm::DeleteTerm(change, term, autoDualLink);
    PushChange(change.Finish());
}

void GlossaryDocument::RelateAll(const WorkRunner& run) {
    Change changing(*this);
    TChangeRecorder change(*TermList, Sjis("全相互関連付け"), TermNotifier());
    // The work borrows change by reference, so run must not return before it is done; Finish below
    // then reads a complete record.
    const Work work = [&change](const Progress& progress) { RelateAllRecorded(change, progress); };
    if (run)
        run(work);
    else
        work({});
    PushChange(change.Finish());
}

bool GlossaryDocument::RepairLink(const LinkFinding& finding, const std::string& relatedName) {
    // Checked ahead of the scope, so a finding with nothing to repair emits no signals; a repair
    // refused further down still emits AboutToChange and Changed.
    if (!finding.term || RepairOf(finding.kind) == LinkRepair::None)
        return false;
    Change changing(*this);
    TChangeRecorder change(*TermList, RepairLabel(finding, relatedName), TermNotifier());
    if (!RepairRecorded(change, finding, relatedName))
        return false;
    PushChange(change.Finish());
    return true;
}

void GlossaryDocument::SetHtmlFile(std::string destination) {
    TChangeRecorder change(*TermList, Sjis("HTML保存先の指定"));
    change.TouchProperties();
    TermList->HtmlFile = std::move(destination);
    TermList->Modified = true;
    PushChange(change.Finish());
}

bool GlossaryDocument::ChangeProperties(const std::function<void(TTermList&)>& edit) {
    TChangeRecorder change(*TermList, Sjis("ﾌﾟﾛﾊﾟﾃｨの変更"));
    change.TouchProperties();
    edit(*TermList);
    TGlossaryChange done = change.Finish();
    // An edit that altered nothing leaves the undo stack as it was and emits nothing.
    if (done.Empty())
        return false;
    PushChange(std::move(done));
    emit PropertiesChanged();
    return true;
}

// --- Undo and Redo ---

std::optional<TTermPlace> GlossaryDocument::UndoChange() {
    // Tested before the scope opens, so that readers of the terms are not stopped for nothing.
    if (!Undo.CanUndo())
        return std::nullopt;
    Change changing(*this);
    std::optional<TTermPlace> focus = Undo.Undo(*TermList, TermNotifier()).FocusAfterUndo();
    emit UndoChanged();
    return focus;
}

std::optional<TTermPlace> GlossaryDocument::RedoChange() {
    if (!Undo.CanRedo())
        return std::nullopt;
    Change changing(*this);
    std::optional<TTermPlace> focus = Undo.Redo(*TermList, TermNotifier()).FocusAfterRedo();
    emit UndoChanged();
    return focus;
}

void GlossaryDocument::PushChange(TGlossaryChange change) {
    Undo.Push(std::move(change));
    emit UndoChanged();
}

TTermReplaced GlossaryDocument::TermNotifier() {
    // The function holds this, so it must not be called once the document is gone.
    return [this](const TTerm* gone, TTerm* successor) { emit TermReplaced(gone, successor); };
}

} // namespace qm
