// Helpers for the tests of the term editor, the related-terms chooser and the
// term commands: answering the two dialogs' seams by working their widgets,
// watching the help seam, and reading lists.
#pragma once

#include "platform/help.h"
#include "platform/listbox.h"
#include "platform/textconv.h"
#include "tests/platform/guitest.h"
#include "ui/duallist.h"
#include "ui/qmaddterm.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// The chooser's widgets, found by their names in its form.
struct ChooserWidgets {
    explicit ChooserWidgets(const TDualListDlg& d)
        : DstList(Child<TListBox>(d, "DstList")), SrcList(Child<TListBox>(d, "SrcList")),
          IncludeBtn(Child<QToolButton>(d, "IncludeBtn")),
          IncAllBtn(Child<QToolButton>(d, "IncAllBtn")),
          ExcludeBtn(Child<QToolButton>(d, "ExcludeBtn")),
          ExAllBtn(Child<QToolButton>(d, "ExAllBtn")), SrcEdit(Child<QLineEdit>(d, "SrcEdit")),
          SpeedButton1(Child<QToolButton>(d, "SpeedButton1")),
          OKBtn(Child<QPushButton>(d, "OKBtn")), CancelBtn(Child<QPushButton>(d, "CancelBtn")),
          HelpBtn(Child<QPushButton>(d, "HelpBtn")) {}
    TListBox* DstList;
    TListBox* SrcList;
    QToolButton* IncludeBtn;
    QToolButton* IncAllBtn;
    QToolButton* ExcludeBtn;
    QToolButton* ExAllBtn;
    QLineEdit* SrcEdit;
    QToolButton* SpeedButton1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
};

inline QStringList Rows(const TListBox* list) {
    QStringList rows;
    for (const std::string& row : list->Items())
        rows << ToQString(row);
    return rows;
}

inline QPoint RowCentre(const TListBox* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).center();
}

// A click on a row, as the user makes it (Ctrl adds it to a multiple selection).
inline void ClickRow(TListBox* list, int row, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, RowCentre(list, row));
}

// Records the help contexts asked for while it lives.
class HelpRecorder {
public:
    HelpRecorder() {
        previous_ =
            HelpSeam().Replace([this](const HelpCall& c) { Contexts.push_back(c.Context); });
    }
    ~HelpRecorder() { HelpSeam().Replace(std::move(previous_)); }
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;

    std::vector<int> Contexts;

private:
    Seam<HelpCall, void>::Handler previous_;
};

// The term editor's widgets, found by their names in its form.
struct EditorWidgets {
    explicit EditorWidgets(const TQMAddTermDlg& d)
        : TermEdit(Child<QLineEdit>(d, "TermEdit")),
          ReadingEdit(Child<QLineEdit>(d, "ReadingEdit")),
          SpellEdit(Child<QLineEdit>(d, "SpellEdit")),
          ExplanationMemo(Child<QPlainTextEdit>(d, "ExplanationMemo")),
          RelatedListBox(Child<TListBox>(d, "RelatedListBox")),
          AddRlatedBtn(Child<QPushButton>(d, "AddRlatedBtn")),
          OKBtn(Child<QPushButton>(d, "OKBtn")), CancelBtn(Child<QPushButton>(d, "CancelBtn")),
          ClearBtn(Child<QPushButton>(d, "ClearBtn")), HelpBtn(Child<QPushButton>(d, "HelpBtn")) {}
    QLineEdit* TermEdit;
    QLineEdit* ReadingEdit;
    QLineEdit* SpellEdit;
    QPlainTextEdit* ExplanationMemo;
    TListBox* RelatedListBox;
    QPushButton* AddRlatedBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* ClearBtn;
    QPushButton* HelpBtn;
};

// The fields of the term editor as a test reads or types them (UTF-8 shown text).
struct EditorFields {
    QString Name, Reading, Spell, Explanation;
    QStringList Related;
    friend bool operator==(const EditorFields&, const EditorFields&) = default;
};

inline EditorFields FieldsOf(const TQMAddTermDlg& d) {
    const EditorWidgets w(d);
    return {w.TermEdit->text(), w.ReadingEdit->text(), w.SpellEdit->text(),
            w.ExplanationMemo->toPlainText(), Rows(w.RelatedListBox)};
}

// Types into the edits and the memo (the related rows are chosen with the chooser).
inline void Type(TQMAddTermDlg& d, const QString& name, const QString& reading,
                 const QString& spell = {}, const QString& explanation = {}) {
    const EditorWidgets w(d);
    w.TermEdit->setText(name);
    w.ReadingEdit->setText(reading);
    w.SpellEdit->setText(spell);
    w.ExplanationMemo->setPlainText(explanation);
}

// Presses a button of a shown dialog; the result, when it closed.
inline int Press(QDialog& d, QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    return d.isVisible() ? -1 : d.result();
}

// Answers the chooser by running act on it while shown; act presses a button
// and the chooser's result is what that button gave.
class ChooserScript {
public:
    using Act = std::function<void(TDualListDlg&)>;
    ChooserScript() : seam_(DualListSeam(), [](const DualListCall&) { return 0; }) {}

    void Then(Act act) {
        seam_.ThenCall([act = std::move(act)](const DualListCall& c) {
            TDualListDlg& d = *c.Dialog;
            d.show();
            act(d);
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
    }
    size_t Opened() const { return seam_.Calls().size(); }

private:
    ScriptedSeam<DualListCall, int> seam_;
};

// Moves each registered name to the related list (one "<" apiece, so they
// arrive in the order given), then presses OK.
inline void ChooseRegistered(TDualListDlg& d, const QStringList& names) {
    const ChooserWidgets w(d);
    for (const QString& name : names) {
        const int row = Rows(w.SrcList).indexOf(name);
        if (row < 0)
            throw std::logic_error("not in the chooser: " + name.toStdString());
        ClickRow(w.SrcList, row);
        QTest::mouseClick(w.IncludeBtn, Qt::LeftButton);
    }
    QTest::mouseClick(w.OKBtn, Qt::LeftButton);
}

// Answers the term editor by running act on it while shown; act fills it and
// presses a button, and the editor's result is what that button gave. The
// editor's look when it opened is recorded.
class EditorScript {
public:
    using Act = std::function<void(TQMAddTermDlg&)>;
    struct Opening {
        QString Caption, OkText;
        EditorFields Fields;
        const TTermList* Glossary = nullptr;
        const QObject* Parent = nullptr;
    };
    EditorScript() : seam_(TermEditorSeam(), [](const TermEditorCall&) { return 0; }) {}

    void Then(Act act) {
        seam_.ThenCall([this, act = std::move(act)](const TermEditorCall& c) {
            TQMAddTermDlg& d = *c.Dialog;
            Openings.push_back({d.windowTitle(), EditorWidgets(d).OKBtn->text(), FieldsOf(d),
                                d.Glossary, d.parent()});
            d.show();
            act(d);
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
    }
    // Types the fields and presses OK.
    void ThenOk(const QString& name, const QString& reading, const QString& spell = {},
                const QString& explanation = {}) {
        Then([=](TQMAddTermDlg& d) {
            Type(d, name, reading, spell, explanation);
            QTest::mouseClick(EditorWidgets(d).OKBtn, Qt::LeftButton);
        });
    }
    void ThenCancel() {
        Then([](TQMAddTermDlg& d) {
            QTest::mouseClick(EditorWidgets(d).CancelBtn, Qt::LeftButton);
        });
    }
    size_t Pending() const { return seam_.Pending(); }

    std::vector<Opening> Openings;

private:
    ScriptedSeam<TermEditorCall, int> seam_;
};

} // namespace qm::test
