// GlossaryDocument: the glossary the main window shows, apart from the window.
// It owns the glossary, the name of its file and the undo stack, and carries
// the commands that need no widget (open, save, add or edit, delete, relate
// all, the link repairs, undo and redo), each one undoable change. It asks the
// user nothing: a command that fails throws, and the window tells of it; what
// a command needs from the user (a file name, a yes) the window asks first.
//
// Every change of the glossary's terms and every replacement of it happens
// inside a Change: AboutToChange is emitted before it (whoever reads the terms
// on another thread stops and lets go of them) and Changed after, even when it
// throws. Scopes nest; only the outermost signals. The properties are not
// terms: their changes need no scope.
#pragma once

#include "model/progress.h"
#include "model/termlist.h"
#include "model/undo.h"

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qm {

class TTerm;
struct LinkFinding;

class GlossaryDocument : public QObject {
    Q_OBJECT
public:
    // Work on the glossary that may run elsewhere, telling how far it is.
    using Work = std::function<void(const Progress&)>;
    // Runs a command's long work and returns once it is done (empty: at once,
    // here). The window runs it on a thread under its busy notice.
    using WorkRunner = std::function<void(const Work&)>;

    // Starts with an empty, untitled glossary, which becomes the current one.
    explicit GlossaryDocument(QObject* parent = nullptr);
    ~GlossaryDocument() override;
    GlossaryDocument(const GlossaryDocument&) = delete;
    GlossaryDocument& operator=(const GlossaryDocument&) = delete;

    // Public as the window's were: the window's names for them refer here.
    std::unique_ptr<TTermList> TermList;
    std::filesystem::path FileName; // empty: untitled
    // The changes that Undo and Redo step through; cleared by New and Open.
    TUndoStack Undo;

    class Change {
    public:
        explicit Change(GlossaryDocument& document) : document_(document) {
            document_.BeginChange();
        }
        ~Change() { document_.EndChange(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        GlossaryDocument& document_;
    };
    void BeginChange();
    void EndChange();

    bool Modified() const { return TermList->Modified; }

    // --- Replacing the glossary ---
    // Replaces the glossary and points the current-glossary accessor at it.
    void SetGlossary(std::unique_ptr<TTermList> glossary);
    // An empty, untitled glossary with no changes to undo.
    void New();
    // Loads the glossary at path and names it; throws std::runtime_error and
    // leaves everything as it was when it cannot.
    void Open(const std::filesystem::path& path);
    // What salvage read of a damaged file, untitled and still to be saved.
    void OpenSalvaged(std::unique_ptr<TTermList> salvaged);

    // --- A CSV's terms (glossarydocument_csv.cpp; a new glossary is opened
    // as a salvaged one is) ---
    // Copies of imported's terms added to this glossary, with relate every
    // related list made mutual afterwards: one undoable change. Returns how
    // many terms were added.
    size_t AddImported(const TTermList& imported, bool relate, const WorkRunner& run = {});

    // --- Saving ---
    // Writes the glossary to its file, which it must have; throws, leaving it
    // modified, when the file cannot be written.
    void Save();
    // Writes the glossary to path, which names it from then on; when that
    // fails it throws and keeps the name it had.
    void SaveAs(const std::filesystem::path& path);

    // --- The term commands ---
    // Files fresh, a new term or the edited version of old (which goes), with
    // autoDualLink its links made mutual. Returns the filed term, or nullptr
    // when the glossary refuses it (no category): then nothing changed.
    TTerm* FileTerm(std::unique_ptr<TTerm> fresh, TTerm* old, bool autoDualLink);
    // With autoDualLink, the terms term names lose its name first.
    void DeleteTerm(TTerm* term, bool autoDualLink);
    // Every term named in a related list names the term back.
    void RelateAll(const WorkRunner& run = {});
    // The repair of a finding of a current link report; relatedName as the
    // report read it. False, nothing changed, when there is nothing to do or
    // the glossary has changed since.
    bool RepairLink(const LinkFinding& finding, const std::string& relatedName);
    // The glossary's HTML destination (CP932), one undoable change.
    void SetHtmlFile(std::string destination);
    // Lets edit change the glossary's properties, one undoable change; true
    // (and PropertiesChanged emitted) when they changed.
    bool ChangeProperties(const std::function<void(TTermList&)>& edit);

    // --- Undo and Redo ---
    // Undoes or redoes one change, when there is one; returns the place of the
    // term to show after it (none: only properties changed, or nothing done).
    std::optional<TTermPlace> UndoChange();
    std::optional<TTermPlace> RedoChange();
    // Records a command's change; an empty one only when it marked the glossary.
    void PushChange(TGlossaryChange change);
    // What a recorder, an undo or a redo tells of each term it destroys:
    // TermReplaced is emitted.
    TTermReplaced TermNotifier();

signals:
    void AboutToChange();
    // A change is over: the glossary's terms (or the glossary) may differ.
    void Changed();
    // A term is about to be destroyed by a change, an undo or a redo;
    // successor holds the same texts from now on, or is none.
    void TermReplaced(const qm::TTerm* gone, qm::TTerm* successor);
    // A command is about to remove term for good: deleted, or the old
    // version of an edited term. Nothing takes its place.
    void TermRemoving(const qm::TTerm* term);
    // The properties were changed by ChangeProperties.
    void PropertiesChanged();
    // The changes Undo and Redo would step through are others now.
    void UndoChanged();

private:
    int changes_ = 0; // Change scopes open
};

} // namespace qm
