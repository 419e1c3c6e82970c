// TQMMainForm: the program's main window. It owns the glossary, the display
// history and the options for the whole run, shows one index category at a
// time and carries every command in its menu and toolbar.
//
// The commands are spread over files by group, so each can grow on its own:
//   qmmain.cpp       layout, start-up and shutdown, title and status bar,
//                    index buttons, display, related jumps, Back and Forward
//   qmmain_file.cpp  New, Open, Save, Save As, HTML output, Properties, the
//                    save question and the close question
//   qmmain_term.cpp  Add, Edit, Delete, Relate all, the related-name offer
//   qmmain_help.cpp  Options, help, the two web pages, About
//
// Every handler runs through the catch point (platform/catchpoint.h). State is
// public in the manner of the forms the window was modelled on, so that tests
// and the command files can read it.
#pragma once

#include "model/termlist.h"
#include "platform/filedialog.h"
#include "settings/envopt.h"
#include "ui/historylist.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QButtonGroup;

namespace qm {

class TListBox;
class TTerm;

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
    std::unique_ptr<TTermList> TermList;
    std::unique_ptr<THistoryList> HistoryList;
    std::unique_ptr<TEnvOpt> EnvOpt;
    std::filesystem::path FileName; // empty: untitled
    int CurrentCategory = 0;
    std::array<QToolButton*, 37> IndexButtons{};
    QString HelpFile; // the help page the help window shows
    TFileDialog OpenDialog;
    TFileDialog SaveDialog;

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

    // --- Term commands (qmmain_term.cpp) ---
    void ExecTermDialog(TTermDialogMode mode, TTerm* term);
    void DeleteSelectedTerm();
    void RelateAllTerms();
    // A related name that no term bears was chosen in RelatedListBox (name is CP932).
    void RelatedNameNotFound(const std::string& name);
    void AddTermMenuClick();
    void AddTermToolBtnClick();
    void EditTermMenuClick();
    void EditTermToolBtnClick();
    void DeleteTermMenuClick();
    void DeleteToolBtnClick();
    void RefleshRelatedMenuClick();
    void TermNameListDblClick();

    // --- Options, help, web and about (qmmain_help.cpp) ---
    static QString HelpFileFor(const QString& program);
    void ShowHelpContext(int context);
    void OptionMenuClick();
    void HelpIndexMenuClick();
    void NewestInfoMenuClick();
    void SupportConferenceMenuClick();
    void AboutMenuClick();

    // --- Controls, by the form's names ---
    QToolButton* NewToolBtn = nullptr;
    QToolButton* OpenToolBtn = nullptr;
    QToolButton* SaveToolBtn = nullptr;
    QToolButton* SaveHtmlToolBtn = nullptr;
    QToolButton* BackToolBtn = nullptr;
    QToolButton* ForwardToolBtn = nullptr;
    QToolButton* AddTermToolBtn = nullptr;
    QToolButton* EditTermToolBtn = nullptr;
    QToolButton* DeleteToolBtn = nullptr;
    QButtonGroup* IndexButtonGroup = nullptr;
    TListBox* TermNameList = nullptr;
    QLineEdit* TermEdit = nullptr;
    QLineEdit* ReadingEdit = nullptr;
    QLineEdit* SpellEdit = nullptr;
    QPlainTextEdit* ExplanationMemo = nullptr;
    TListBox* RelatedListBox = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

    QMenu* FileMenu = nullptr;
    QAction* NewMenu = nullptr;
    QAction* OpenMenu = nullptr;
    QAction* SaveMenu = nullptr;
    QAction* SaveAsMenu = nullptr;
    QAction* PropertyMenu = nullptr;
    QAction* ExitMenu = nullptr;
    QMenu* EditMenu = nullptr;
    QAction* AddTermMenu = nullptr;
    QAction* EditTermMenu = nullptr;
    QAction* DeleteTermMenu = nullptr;
    QMenu* DisplayMenu = nullptr;
    QAction* BackMenu = nullptr;
    QAction* ForwardMenu = nullptr;
    QMenu* ToolMenu = nullptr;
    QAction* OptionMenu = nullptr;
    QAction* SaveHtmlMenu = nullptr;
    QAction* RefleshRelatedMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* HelpIndexMenu = nullptr;
    QMenu* GoToWebPageMenu = nullptr;
    QAction* NewestInfoMenu = nullptr;
    QAction* SupportConferenceMenu = nullptr;
    QAction* AboutMenu = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void BuildToolBar(QWidget* strip);
    void BuildIndexArea(QWidget* area);
    void BuildTermArea(QWidget* area);
    void BuildStatusBar(QWidget* bar);
    QToolButton* MakeToolButton(QWidget* parent, const char* name, int left, const QString& hint,
                                void (TQMMainForm::*handler)());
    QAction* MakeAction(QMenu* menu, const char* name, const QString& caption, const QString& hint,
                        void (TQMMainForm::*handler)(), const QKeySequence& shortcut = {});
    // Shows a term in its category, listed and selected (a jump or a history step).
    void JumpToTerm(TTerm* term);
    // Runs a handler through the catch point.
    void Run(void (TQMMainForm::*handler)());

    bool destroyed_ = false;
};

} // namespace qm
