// TQMMainForm: the program's main window. It holds the glossary's document
// (ui/glossarydocument.h: the glossary, its file, its undo stack and the
// commands that need no widget), the display history and the options for the
// whole run, shows one index category at a time and carries every command in
// its menu and toolbar: it asks the user, calls the document and shows what
// came of it.
//
// The commands are spread over files by group, so each can grow on its own:
//   qmmain.cpp       the form's commands, start-up and shutdown, title and status bar,
//                    index buttons, display, related jumps, Back and Forward
//   qmmain_file.cpp  New, Open, Save, Save As, HTML output, Properties, the
//                    save question and the close question; the recent
//                    glossaries, a glossary dropped on the window, the folder
//                    the choosers start in
//   qmmain_term.cpp  Add, Edit, Delete, Relate all, the related-name offer
//   qmmain_undo.cpp  Undo and Redo, and what the window shows after them
//   qmmain_html5.cpp the modern site (ﾂｰﾙ → HTML5形式で出力)
//   qmmain_csv.cpp   the terms as CSV (ﾌｧｲﾙ → CSVから読み込み…, CSVへ書き出し…),
//                    a CSV dropped on the window
//   qmmain_help.cpp  Options, help, the two web pages, About
//   qmmain_search.cpp the search window
//   qmmain_link.cpp  the link report window and its repairs
//   qmmain_recovery.cpp the recovery journal of unsaved changes
//
// The window's widgets, menus and their captions, hints, shortcuts and places
// are its form, ui/qmmain.ui; a new command is an action there and one line in
// the table of commands (qmmain.cpp). The widgets are the window's own: tests
// find them by name. The application-wide objects and the window's state are
// public in the manner of the forms the window was modelled on. Every handler
// runs through the catch point (platform/catchpoint.h).
#pragma once

#include "model/termlist.h"
#include "model/undo.h"
#include "platform/filedialog.h"
#include "settings/envopt.h"
#include "settings/windowmemory.h"
#include "ui/csvimport.h"
#include "ui/glossarydocument.h"
#include "ui/historylist.h"
#include "ui/readingsuggestions.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QMimeData;
class QToolButton;

namespace Ui {
class TQMMainForm;
}

namespace qm {

class IndexButtonKeys;

class TOrphanJournal;
class TQMLinkDlg;
class TQMSearchDlg;
class TTerm;
struct LinkFinding;
struct TBaseIdentity;

enum TTermDialogMode { tdmAdd, tdmEdit, tdmAddPrefilled };

class TQMMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 532;
    static constexpr int ClientHeight = 389;

    // argument: the first command-line argument, a glossary to open (may be empty).
    explicit TQMMainForm(const std::filesystem::path& argument = {}, QWidget* parent = nullptr);
    ~TQMMainForm() override;

    // --- The application-wide objects and the window's state ---
    // The glossary, its file and its changes; the window's names for them follow.
    GlossaryDocument Document;
    std::unique_ptr<TTermList>& TermList = Document.TermList;
    std::unique_ptr<THistoryList> HistoryList;
    std::unique_ptr<TEnvOpt> EnvOpt;
    std::filesystem::path& FileName = Document.FileName; // empty: untitled
    int CurrentCategory = 0;
    QString HelpFile; // the help page the help window shows
    TFileDialog OpenDialog;
    TFileDialog SaveDialog;
    // The changes that Undo and Redo step through; cleared by New and Open.
    TUndoStack& Undo = Document.Undo;
    // The recent glossaries and the last folder, as the settings file keeps them.
    TWindowMemory Memory;
    // Readings suggested in the term editor; the dictionary opens as the window starts.
    TReadingSuggestions ReadingSuggestions;

    // --- Start-up, shutdown, title and status bar ---
    void FormCreate(const std::filesystem::path& argument);
    void FormDestroy();
    void AppHint(const QString& hint);
    void UpdateTitle(bool modified);
    void ShowTotalCount(int count);
    TWindowPos CurrentWindowPos() const;
    void ApplyWindowPos(TWindowPos pos);
    // Replaces the glossary (New) and points the current-glossary accessor at it.
    void SetGlossary(std::unique_ptr<TTermList> glossary);

    // --- Changes of the glossary ---
    // Every change of the glossary's terms (add, edit, delete, relate all,
    // undo and redo) and every replacement of it (New, Open) is made inside a
    // GlossaryChange, the document's Change: it emits GlossaryAboutToChange
    // before (whoever reads the terms on another thread, such as the search,
    // stops and lets go of them) and GlossaryChanged after, even when the
    // change throws. Scopes nest; only the outermost signals. Properties are
    // not terms: no scope needed. A command holds one around what it shows too.
    class GlossaryChange {
    public:
        explicit GlossaryChange(TQMMainForm& form) : change_(form.Document) {}

    private:
        GlossaryDocument::Change change_;
    };
    void BeginGlossaryChange();
    void EndGlossaryChange();

    // --- Index buttons, display and navigation ---
    void SelectCategory(int category);
    void FillTermNameList(int category);
    void ShowTerm(TTerm* term);
    void SelectTermName(int position);
    void UpdateIndexHint(int category);
    void PutIndexButtonDown(int category);
    // The term at TermNameList's selected position, or none.
    TTerm* SelectedTerm() const;
    void TermNameListClick();
    void RelatedListBoxClick();
    void OpenGlossary(const std::filesystem::path& path);
    std::filesystem::path LongFileName(const std::filesystem::path& path) const;
    void UpdateHistoryButtons();
    void GoBack();
    void GoForward();
    void ExitMenuClick();

    // --- File commands (qmmain_file.cpp) ---
    void SetUpFileDialogs(); // filters, extension and options of OpenDialog and SaveDialog
    bool QuerySave();
    void FormCloseQuery(bool& canClose);
    void NewGlossary();
    bool SaveGlossary();
    bool SaveGlossaryAs();
    void SaveHtml();
    void NewMenuClick();
    void NewToolBtnClick();
    void OpenMenuClick();
    void OpenToolBtnClick();
    void SaveMenuClick();
    void SaveToolBtnClick();
    void SaveAsMenuClick();
    void PropertyMenuClick();
    void SaveHtmlMenuClick();
    void SaveHtmlToolBtnClick();
    // The folder Open and Save As start in: the glossary's, or for an untitled
    // one the folder last used (empty: none known). The nearest that exists.
    std::filesystem::path WorkingFolder() const;
    // Recent glossaries: entry index of the list the File menu shows.
    void OpenRecent(size_t index);
    void UpdateRecentMenu();
    // A glossary file dropped on the window, if the data names one.
    static std::optional<std::filesystem::path> DroppedGlossary(const QMimeData* data);
    // Opens a dropped glossary through the save question.
    void OpenDropped(const std::filesystem::path& path);
    // After the glossary at path failed to load with error: when salvage
    // finds a damaged glossary there (not some other file), asks whether to
    // open what it holds as a new untitled glossary, never writing the file.
    // Returns whether the question was asked (false: error still to be told).
    bool OfferSalvage(const std::filesystem::path& path, const std::exception& error);

    // --- The terms as CSV (qmmain_csv.cpp) ---
    void CsvImportMenuClick();
    void CsvExportMenuClick();
    // The import's choices, the save question, the reading and what came of it.
    void ImportCsvFile(const std::filesystem::path& path);
    // A CSV file dropped on the window, if the data names one (and no glossary).
    static std::optional<std::filesystem::path> DroppedCsv(const QMimeData* data);
    // Offers a dropped CSV's import, once the window is free.
    void ImportDropped(const std::filesystem::path& path);

    // --- Term commands (qmmain_term.cpp) ---
    void ExecTermDialog(TTermDialogMode mode, TTerm* term);
    void DeleteSelectedTerm();
    void RelateAllTerms();
    // A related name that no term bears was chosen in RelatedListBox (name is CP932).
    void RelatedNameNotFound(const std::string& name);
    // The term editor opens to add a term of that name, whose related list
    // holds the terms that name it already (the related-name offer).
    void OfferTermNamed(const std::string& name);
    void AddTermMenuClick();
    void AddTermToolBtnClick();
    void EditTermMenuClick();
    void EditTermToolBtnClick();
    void DeleteTermMenuClick();
    void DeleteToolBtnClick();
    void RefleshRelatedMenuClick();
    void TermNameListDblClick();
    // From how many terms relate all runs on a thread under a modal busy
    // notice; smaller glossaries are related at once.
    static constexpr int RelateAllInlineTerms = 10000;
    void SetRelateAllInlineTerms(int terms) { relateAllInline_ = terms; } // for tests

    // --- Undo and Redo (qmmain_undo.cpp) ---
    void UndoMenuClick();
    void RedoMenuClick();
    void UpdateUndoMenu();
    // What a recorder, an undo or a redo tells of each term it destroys: the
    // history follows, and TermReplaced is emitted (the document's notifier).
    TTermReplaced TermNotifier();
    // Records a command's change; an empty one only when it marked the glossary.
    void PushChange(TGlossaryChange change);
    // --- The modern site (qmmain_html5.cpp) ---
    // The folder the chooser starts in: the last one this glossary was
    // published to, else beside its HtmlFile, else beside its file, else empty.
    std::filesystem::path Html5StartFolder() const;
    void SaveHtml5();
    void SaveHtml5MenuClick();

    // --- Options, help, web and about (qmmain_help.cpp) ---
    static QString HelpFileFor(const QString& program);
    void ShowHelpContext(int context);
    void OptionMenuClick();
    void HelpIndexMenuClick();
    void NewestInfoMenuClick();
    void SupportConferenceMenuClick();
    void AboutMenuClick();

    // --- The search window (qmmain_search.cpp) ---
    void SearchMenuClick();
    // A term the search found, shown as a related jump shows it, and recorded.
    void ShowFoundTerm(const TTerm* term);

    // --- The link report window (qmmain_link.cpp) ---
    void LinkCheckMenuClick();
    // The repair of a finding of the link window's report (which is current:
    // its terms are live), one undoable change. relatedName as the report read it.
    void RepairLink(const LinkFinding& finding, const std::string& relatedName);

    // --- The recovery journal (qmmain_recovery.cpp) ---
    // At the end of start-up: tells of recovery files that cannot be read and,
    // when no glossary was named, offers the unsaved work of a run that did
    // not end cleanly. Every change is journalled from then on.
    void StartRecovery(bool offerAny);
    // A glossary was opened (by OpenGlossary): the base of its journal, and
    // the unsaved work left of it offered.
    void RecoveryOpened(const std::filesystem::path& path);
    // A clean exit: the journal goes.
    void EndRecovery();
    // Waits until every change journalled is on the disk; the journal's file
    // (empty: none).
    std::filesystem::path SyncRecovery();

signals:
    void GlossaryAboutToChange();
    // A term is about to be destroyed by a command, an undo or a redo;
    // successor holds the same texts from now on, or is none. Whoever keeps
    // term pointers (as the display history does) follows it.
    void TermReplaced(const qm::TTerm* gone, qm::TTerm* successor);
    void GlossaryChanged();
    // The glossary's properties were changed in the properties dialog (an
    // undo or redo of them runs inside a GlossaryChange).
    void PropertiesChanged();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Collects the index buttons by name, connects the commands, sets the pictures.
    void SetUpForm();
    // What the window does on the document's signals.
    void FollowDocument();
    // Shows a term in its category, listed and selected (a jump or a history step).
    void JumpToTerm(TTerm* term);
    // After an add or an edit: the term shown and selected in its category, and
    // recorded; left is the category an edited term came from, if another.
    void ShowFiledTerm(TTerm* term, int left);
    // The window's help page is the help system's, as the help file was.
    void UseHelpFile() const;
    // Runs a handler through the catch point.
    void Run(void (TQMMainForm::*handler)());
    // After an undo or a redo: the term at focus shown and recorded (or, with
    // none, the display refreshed), and the hints, title and count.
    void ShowChangedGlossary(std::optional<TTermPlace> focus);
    // Notes an opened or saved glossary in the recent list and the last folder.
    void RememberGlossary(const std::filesystem::path& path);
    // After a save: the title, the recent list and the last folder.
    void SavedGlossary();
    // What a failure of the settings file costs: the settings read at start
    // (defaults are used), or the recent list and folders recorded.
    enum class SettingsUse { Read, Record };
    // Runs act on the settings file. Its failure never stops the glossary
    // work around it: the first of a run is told, naming the file, the reason
    // and what use was lost. Returns whether act succeeded.
    bool WithSettings(SettingsUse use, const std::function<void()>& act);
    // The salvaged glossary, untitled and modified, shown as an opened one.
    void ShowSalvaged(std::unique_ptr<TTermList> salvaged);
    // A glossary chooser starts in folder, proposing the bare name it last had.
    static void StartChooserIn(TFileDialog& dialog, const std::filesystem::path& folder);
    // A tool window at the place it had last run, its shortcuts the window's
    // own; its place is noted when it hides.
    void AdoptToolWindow(QWidget& window, std::optional<TToolWindowPlace> TWindowMemory::*place);
    void RememberToolWindow(const QWidget& window);

    std::unique_ptr<Ui::TQMMainForm> ui_; // the form, ui/qmmain.ui
    TFileDialog csvOpenDialog_;           // the CSV choosers, set up when first used
    TFileDialog csvSaveDialog_;
    CsvImportChoices csvChoices_; // the last ones, proposed again
    // Entry i is the button of index category i, named "SpeedButton" + (i + 1).
    std::array<QToolButton*, 37> IndexButtons{};
    QButtonGroup* IndexButtonGroup = nullptr;
    IndexButtonKeys* indexKeys_ = nullptr;
    bool destroyed_ = false;
    // The position the settings file holds, kept where the platform cannot tell
    // the window's own (Wayland).
    TWindowPos savedPos_;
    std::vector<std::filesystem::path> recentShown_; // as the File menu lists them
    // Where the untitled glossary's modern site went, until it is replaced.
    std::filesystem::path untitledHtml5Folder_;
    TQMSearchDlg* searchDlg_ = nullptr; // made when first asked for
    TQMLinkDlg* linkDlg_ = nullptr;     // made when first asked for
    std::vector<std::pair<QWidget*, std::optional<TToolWindowPlace> TWindowMemory::*>> toolPlaces_;
    int relateAllInline_ = RelateAllInlineTerms;
    bool settingsTold_ = false; // a failure of the settings file was told this run

    struct RecoveryState;
    RecoveryState& Recovery();
    void FollowUndo(TUndoEvent event, const TGlossaryChange* change);
    // Offers the orphan journals of the glossary of that key (none: of any
    // glossary, at start); true when one was restored.
    bool OfferRecovery(const std::optional<std::string>& key);
    // Its steps: whether a journal is one to offer, why its changes no longer
    // fit their file, its restoring once the user says yes, the opening of its
    // glossary, the replay of its records, and the way back when that fails.
    bool RecoveryToOffer(TOrphanJournal& orphan, const std::optional<std::string>& key);
    std::string RecoveryMismatch(const TBaseIdentity& base, bool atStart);
    bool RestoreRecovery(std::unique_ptr<TOrphanJournal>& orphan, bool atStart);
    void OpenForRecovery(const TBaseIdentity& base);
    std::string ReplayRecovery(const TOrphanJournal& orphan);
    void RevertRecovery(const TBaseIdentity& base);
    std::shared_ptr<RecoveryState> recovery_; // shared: its type is the recovery file's own
};

} // namespace qm
