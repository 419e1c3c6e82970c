// The main window's widgets and menu items for its tests, found by their
// names in its form (ui/qmmain.ui); a renamed one fails the tests that use it.
#pragma once

#include "platform/listbox.h"
#include "tests/platform/guitest.h"
#include "ui/qmmain.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <array>
#include <string>

namespace qm::test {

// Looks up the controls and actions of a main form once, when built, so that a test can click,
// type into or read them through typed members. Each lookup gives Child the Qt type it expects and
// an object name equal to the member's own name; the two arrays get their numbered names in the
// constructor body. The struct deletes nothing: it holds plain pointers that are good only while
// the widgets behind them exist, so build it after the form and drop it before the form goes.
struct MainWidgets {
    // A const form is enough, because only pointers to its children are taken; those are
    // non-const, so tests may still change the widgets. C++ runs the initialisers in the order of
    // the member declarations, whatever order is written here, so put a new member at the same
    // place in both lists.
    explicit MainWidgets(const TQMMainForm& form)
        : NewToolBtn(Child<QToolButton>(form, "NewToolBtn")),
          OpenToolBtn(Child<QToolButton>(form, "OpenToolBtn")),
          SaveToolBtn(Child<QToolButton>(form, "SaveToolBtn")),
          SaveHtmlToolBtn(Child<QToolButton>(form, "SaveHtmlToolBtn")),
          BackToolBtn(Child<QToolButton>(form, "BackToolBtn")),
          ForwardToolBtn(Child<QToolButton>(form, "ForwardToolBtn")),
          AddTermToolBtn(Child<QToolButton>(form, "AddTermToolBtn")),
          EditTermToolBtn(Child<QToolButton>(form, "EditTermToolBtn")),
          DeleteToolBtn(Child<QToolButton>(form, "DeleteToolBtn")),
          TermNameList(Child<TListBox>(form, "TermNameList")),
          TermEdit(Child<QLineEdit>(form, "TermEdit")),
          ReadingEdit(Child<QLineEdit>(form, "ReadingEdit")),
          SpellEdit(Child<QLineEdit>(form, "SpellEdit")),
          ExplanationMemo(Child<QPlainTextEdit>(form, "ExplanationMemo")),
          RelatedListBox(Child<TListBox>(form, "RelatedListBox")),
          StatusPanel0(Child<QLabel>(form, "StatusPanel0")),
          StatusPanel1(Child<QLabel>(form, "StatusPanel1")),
          FileMenu(Child<QMenu>(form, "FileMenu")), EditMenu(Child<QMenu>(form, "EditMenu")),
          DisplayMenu(Child<QMenu>(form, "DisplayMenu")), ToolMenu(Child<QMenu>(form, "ToolMenu")),
          HelpMenu(Child<QMenu>(form, "HelpMenu")),
          GoToWebPageMenu(Child<QMenu>(form, "GoToWebPageMenu")),
          NewMenu(Child<QAction>(form, "NewMenu")), OpenMenu(Child<QAction>(form, "OpenMenu")),
          SaveMenu(Child<QAction>(form, "SaveMenu")),
          SaveAsMenu(Child<QAction>(form, "SaveAsMenu")),
          PropertyMenu(Child<QAction>(form, "PropertyMenu")),
          ExitMenu(Child<QAction>(form, "ExitMenu")),
          AddTermMenu(Child<QAction>(form, "AddTermMenu")),
          EditTermMenu(Child<QAction>(form, "EditTermMenu")),
          DeleteTermMenu(Child<QAction>(form, "DeleteTermMenu")),
          UndoMenu(Child<QAction>(form, "UndoMenu")), RedoMenu(Child<QAction>(form, "RedoMenu")),
          BackMenu(Child<QAction>(form, "BackMenu")),
          ForwardMenu(Child<QAction>(form, "ForwardMenu")),
          OptionMenu(Child<QAction>(form, "OptionMenu")),
          SaveHtmlMenu(Child<QAction>(form, "SaveHtmlMenu")),
          RefleshRelatedMenu(Child<QAction>(form, "RefleshRelatedMenu")),
          HelpIndexMenu(Child<QAction>(form, "HelpIndexMenu")),
          NewestInfoMenu(Child<QAction>(form, "NewestInfoMenu")),
          SupportConferenceMenu(Child<QAction>(form, "SupportConferenceMenu")),
          AboutMenu(Child<QAction>(form, "AboutMenu")) {
        // The object names count from 1 and the array from 0: IndexButtons[0] is SpeedButton1,
        // IndexButtons[36] is SpeedButton37. The string built for a name lives until the whole
        // statement ends, so its c_str() stays valid during the lookup.
        for (size_t i = 0; i < IndexButtons.size(); ++i)
            IndexButtons[i] =
                Child<QToolButton>(form, ("SpeedButton" + std::to_string(i + 1)).c_str());
        // The same shift by one: RecentMenus[0] is RecentMenu1 and RecentMenus[7] is RecentMenu8.
        for (size_t i = 0; i < RecentMenus.size(); ++i)
            RecentMenus[i] = Child<QAction>(form, ("RecentMenu" + std::to_string(i + 1)).c_str());
    }
    QToolButton* NewToolBtn;
    QToolButton* OpenToolBtn;
    QToolButton* SaveToolBtn;
    QToolButton* SaveHtmlToolBtn;
    QToolButton* BackToolBtn;
    QToolButton* ForwardToolBtn;
    QToolButton* AddTermToolBtn;
    QToolButton* EditTermToolBtn;
    QToolButton* DeleteToolBtn;
    TListBox* TermNameList;
    QLineEdit* TermEdit;
    QLineEdit* ReadingEdit;
    QLineEdit* SpellEdit;
    QPlainTextEdit* ExplanationMemo;
    TListBox* RelatedListBox;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QMenu* FileMenu;
    QMenu* EditMenu;
    QMenu* DisplayMenu;
    QMenu* ToolMenu;
    QMenu* HelpMenu;
    QMenu* GoToWebPageMenu;
    // From here on the members are QAction, although their names end in Menu like those of the
    // QMenu members above.
    QAction* NewMenu;
    QAction* OpenMenu;
    QAction* SaveMenu;
    QAction* SaveAsMenu;
    QAction* PropertyMenu;
    QAction* ExitMenu;
    QAction* AddTermMenu;
    QAction* EditTermMenu;
    QAction* DeleteTermMenu;
    QAction* UndoMenu;
    QAction* RedoMenu;
    QAction* BackMenu;
    QAction* ForwardMenu;
    QAction* OptionMenu;
    QAction* SaveHtmlMenu;
    // The spelling is also the string looked up in the form, so member, string and object name
    // have to change together.
    QAction* RefleshRelatedMenu;
    QAction* HelpIndexMenu;
    QAction* NewestInfoMenu;
    QAction* SupportConferenceMenu;
    QAction* AboutMenu;
    // Entry i is the button of index category i.
    std::array<QToolButton*, 37> IndexButtons{};
    // The recent glossaries, &1 to &8.
    std::array<QAction*, 8> RecentMenus{};
};

} // namespace qm::test
