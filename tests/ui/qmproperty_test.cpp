#include "model/termlist.h"
#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/japanesefont.h"
#include "platform/messagebox.h"
#include "tests/platform/guitest.h"
#include "tests/support/formrows.h"
#include "ui/qmproperty.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace qm;
using qm::test::CheckFormRow;
using qm::test::Child;
using qm::test::FormColumns;
using qm::test::FormRow;
using qm::test::S;
using qm::test::WhenModalShown;

namespace {

// A glossary with every property set.
std::unique_ptr<TTermList> Described() {
    // Both flags are true, so a single click on either check box is a change to false, and every
    // text is non-empty, so clearing one is a change too. Modified is not touched here; tests that
    // find it false after storing rely on that.
    auto g = std::make_unique<TTermList>();
    g->Title = S("用語集");
    g->HtmlFile = S("/site/用語.html");
    g->ShowEditor = true;
    g->Editor = S("山田");
    g->EMail = "yamada@example.org";
    g->Summary = S("一行目\r\n二行目");
    g->ReturnLink = true;
    g->ReturnLabel = S("戻る");
    g->ReturnURL = "../index.html";
    return g;
}

// Records the help contexts asked for while it lives.
class HelpWatch {
public:
    // Replace hands back the handler that was installed before, and the destructor puts it back.
    // Watches that overlap must therefore end in the reverse order of their creation.
    HelpWatch() {
        // The handler captures this, so the watch has to stay at one address for as long as it is
        // installed.
        previous_ = HelpSeam().Replace([this](const HelpCall& c) { contexts << c.Context; });
    }
    ~HelpWatch() { HelpSeam().Replace(std::move(previous_)); }
    // One entry per request, in the order of the requests, so a test can check how many there were
    // as well as their numbers.
    QList<int> contexts;

private:
    Seam<HelpCall, void>::Handler previous_;
};

// The dialog's widgets, found by their names in its form.
struct PropertyWidgets {
    // Each string must equal the object name of a widget of that type in the form; renaming a
    // control there means changing it here. The pointers refer to widgets of the dialog, so the
    // dialog must outlive this struct. The tests declare the dialog first for that reason.
    explicit PropertyWidgets(const TQMPropertyDlg& d)
        : PageControl(Child<QTabWidget>(d, "PageControl")),
          BasicSheet(Child<QWidget>(d, "BasicSheet")), InfoSheet(Child<QWidget>(d, "InfoSheet")),
          GroupBox5(Child<QGroupBox>(d, "GroupBox5")), TitleLabel(Child<QLabel>(d, "TitleLabel")),
          TitleEdit(Child<QLineEdit>(d, "TitleEdit")),
          HtmlFileLabel(Child<QLabel>(d, "HtmlFileLabel")),
          HtmlFileEdit(Child<QLineEdit>(d, "HtmlFileEdit")),
          HtmlFileBtn(Child<QPushButton>(d, "HtmlFileBtn")),
          SummaryLabel(Child<QLabel>(d, "SummaryLabel")),
          SummaryMemo(Child<QPlainTextEdit>(d, "SummaryMemo")),
          EditorGroupBox(Child<QGroupBox>(d, "EditorGroupBox")),
          EditorDataChkBtn(Child<QCheckBox>(d, "EditorDataChkBtn")),
          EditorLabel(Child<QLabel>(d, "EditorLabel")),
          EditorEdit(Child<QLineEdit>(d, "EditorEdit")), EMailLabel(Child<QLabel>(d, "EMailLabel")),
          EMailEdit(Child<QLineEdit>(d, "EMailEdit")),
          ReturnLinkGroupBox(Child<QGroupBox>(d, "ReturnLinkGroupBox")),
          ReturnLinkChkBox(Child<QCheckBox>(d, "ReturnLinkChkBox")),
          ReturnLabelLabel(Child<QLabel>(d, "ReturnLabelLabel")),
          ReturnLabelEdit(Child<QLineEdit>(d, "ReturnLabelEdit")),
          ReturnURLLabel(Child<QLabel>(d, "ReturnURLLabel")),
          ReturnURLEdit(Child<QLineEdit>(d, "ReturnURLEdit")),
          OKBtn(Child<QPushButton>(d, "OKBtn")), CancelBtn(Child<QPushButton>(d, "CancelBtn")),
          HelpBtn(Child<QPushButton>(d, "HelpBtn")) {}
    QTabWidget* PageControl;
    QWidget* BasicSheet;
    QWidget* InfoSheet;
    QGroupBox* GroupBox5;
    QLabel* TitleLabel;
    QLineEdit* TitleEdit;
    QLabel* HtmlFileLabel;
    QLineEdit* HtmlFileEdit;
    QPushButton* HtmlFileBtn;
    QLabel* SummaryLabel;
    QPlainTextEdit* SummaryMemo;
    QGroupBox* EditorGroupBox;
    QCheckBox* EditorDataChkBtn;
    QLabel* EditorLabel;
    QLineEdit* EditorEdit;
    QLabel* EMailLabel;
    QLineEdit* EMailEdit;
    QGroupBox* ReturnLinkGroupBox;
    QCheckBox* ReturnLinkChkBox;
    QLabel* ReturnLabelLabel;
    QLineEdit* ReturnLabelEdit;
    QLabel* ReturnURLLabel;
    QLineEdit* ReturnURLEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
};

// A failing QVERIFY returns from this helper only. The failure is recorded, but the calling test
// carries on with its next line.
void ShowAndWait(QWidget& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Each test builds its own dialog, so none depends on what another left
// behind.
class PropertyDlgTest : public QObject {
    Q_OBJECT
private slots:
    // --- The form ---

    void captionSizeAndPages() {
        // Nothing is loaded here, so these are the values the form itself starts with.
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        QCOMPARE(d.windowTitle(), QStringLiteral("プロパティ"));
        QCOMPARE(d.size(), QSize(382, 340));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(d.font().family(), JapaneseUiFont().family());
        QCOMPARE(w.PageControl->count(), 2);
        // The ampersand marks the shortcut letter, and the two trailing spaces are part of the
        // caption, so the comparison fails if they are trimmed.
        QCOMPARE(w.PageControl->tabText(0), QStringLiteral("基本設定(&S)  "));
        QCOMPARE(w.PageControl->tabText(1), QStringLiteral("情報(&I)  "));
        QCOMPARE(w.PageControl->currentIndex(), 0);
        QVERIFY(w.OKBtn->isDefault());
        QCOMPARE(w.OKBtn->text(), QStringLiteral("OK"));
        QCOMPARE(w.CancelBtn->text(), QStringLiteral("キャンセル"));
        QCOMPARE(w.HelpBtn->text(), QStringLiteral("ヘルプ(&H)"));
        QCOMPARE(w.HtmlFileBtn->text(), QStringLiteral("参照"));
        QCOMPARE(w.GroupBox5->title(), QStringLiteral("HTMLファイル情報"));
        QCOMPARE(w.EditorDataChkBtn->text(), QStringLiteral("HTMLファイルに編集者情報を表示する"));
        QCOMPARE(w.ReturnLinkChkBox->text(), QStringLiteral("「←戻る」リンクを付ける"));
        // Both boxes start checked, which is why every line edit is expected to be enabled below;
        // clearing a box disables the edits of its group.
        QVERIFY(w.EditorDataChkBtn->isChecked() && w.ReturnLinkChkBox->isChecked());
        for (QLineEdit* edit : d.findChildren<QLineEdit*>())
            QVERIFY2(edit->isEnabled(), qPrintable(edit->objectName()));
    }

    void labelsByTheirNames_data() {
        // Each row pairs a label's object name with the caption it must show.
        FormColumns();
        FormRow("TitleLabel", "タイトル");
        FormRow("HtmlFileLabel", "HTML保存先");
        FormRow("SummaryLabel", "見出し文章");
        FormRow("EditorLabel", "編集者");
        FormRow("EMailLabel", "E-Mail");
        FormRow("ReturnLabelLabel", "ラベル");
        FormRow("ReturnURLLabel", "URL");
    }
    void labelsByTheirNames() {
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        QFETCH(QString, name);
        // The lookup asks for a QLabel, so a widget of another class under the same name fails
        // here, before the caption is compared.
        QVERIFY(d.findChild<QLabel*>(name));
        CheckFormRow(d);
    }

    // Every control fits inside its page and the pages inside the dialog;
    // the check boxes sit on the top line of their group box, outside it.
    void theFormFitsItsClientArea() {
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        ShowAndWait(d);
        for (QWidget* sheet : {w.BasicSheet, w.InfoSheet}) {
            // The page is brought to the front before it is measured, because the geometry of a
            // page that has not been shown may not be final.
            w.PageControl->setCurrentWidget(sheet);
            // The search is recursive, so controls nested in group boxes are included. Each is
            // held against its direct parent, as geometry() is relative to that parent and not to
            // the page.
            for (QWidget* c : sheet->findChildren<QWidget*>()) {
                const QByteArray name =
                    c->objectName().toUtf8() + " in " + c->parentWidget()->objectName().toUtf8();
                QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), name.constData());
                if (qobject_cast<QLabel*>(c) || qobject_cast<QCheckBox*>(c))
                    QVERIFY2(c->sizeHint().width() <= c->width(), name.constData()); // not cut
            }
        }
        // The check box serves as the title of the frame, so the frame's own title must be blank
        // and the box must start within three pixels of the frame's top.
        for (auto [check, group] : {std::pair{w.EditorDataChkBtn, w.EditorGroupBox},
                                    std::pair{w.ReturnLinkChkBox, w.ReturnLinkGroupBox}}) {
            // Qt disables children along with their parent. As a sibling of the group box, the
            // check box could still be clicked if the whole group were disabled.
            QCOMPARE(check->parentWidget(), group->parentWidget());
            QVERIFY(group->title().trimmed().isEmpty()); // the gap in the frame
            QVERIFY(check->x() >= group->x());
            QVERIFY(qAbs(check->y() - group->y()) <= 3);
            QVERIFY(check->sizeHint().width() <= check->width());
        }
        QVERIFY(d.rect().contains(w.PageControl->geometry()));
        for (QPushButton* b : {w.OKBtn, w.CancelBtn, w.HelpBtn, w.HtmlFileBtn}) {
            QVERIFY(b->parentWidget()->rect().contains(b->geometry()));
            // Leaves at least 8 pixels beside the caption. The ampersand of a shortcut is measured
            // as a character although it is not drawn, so the check is slightly stricter for the
            // help button.
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width());
        }
    }

    void opensCentredOnTheScreen() {
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        ShowAndWait(d);
        // Within the width of a window frame, which is not known before showing.
        const QPoint offset = d.geometry().center() - d.screen()->availableGeometry().center();
        // Four pixels of slack in each direction.
        QVERIFY(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4);
    }

    // --- Loading and storing ---

    void loadShowsTheNineProperties() {
        auto g = Described();
        // Mixes the three kinds of line break: CR LF, a lone CR and a lone LF. Three breaks give
        // the four lines expected below, and CR LF must not count as two.
        g->Summary = S("一\r\n二\r三\n四");
        // With the flag off, the editor's name and address must still be loaded into their fields.
        g->ShowEditor = false;
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        d.LoadFromGlossary(*g);
        QCOMPARE(w.TitleEdit->text(), QStringLiteral("用語集"));
        QCOMPARE(w.HtmlFileEdit->text(), QStringLiteral("/site/用語.html"));
        QVERIFY(!w.EditorDataChkBtn->isChecked());
        QCOMPARE(w.EditorEdit->text(), QStringLiteral("山田"));
        QCOMPARE(w.EMailEdit->text(), QStringLiteral("yamada@example.org"));
        QCOMPARE(w.SummaryMemo->blockCount(), 4);
        QCOMPARE(w.SummaryMemo->toPlainText(), QStringLiteral("一\n二\n三\n四"));
        QVERIFY(w.ReturnLinkChkBox->isChecked());
        QCOMPARE(w.ReturnLabelEdit->text(), QStringLiteral("戻る"));
        QCOMPARE(w.ReturnURLEdit->text(), QStringLiteral("../index.html"));
    }

    // Bytes that Unicode does not carry unchanged, and line breaks the memo
    // shows as CR LF, come back as they were when their field is left alone.
    void okWithoutChangeChangesNothing_data() {
        // The texts are byte arrays, so they are compared as stored, with no decoding that could
        // hide a difference.
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<bool>("modified");
        const QByteArray dflt = QByteArray::fromStdString(TTermList::DefaultSummary());
        QTest::newRow("new glossary")
            << QByteArray::fromStdString(TTermList::DefaultTitle()) << dflt << false;
        // Storing without a change must not clear a flag that was already set.
        QTest::newRow("already modified") << QByteArray("T") << dflt << true;
        QTest::newRow("undecodable and duplicate codes")
            << QByteArray("A\x80\xA0\xFD\xED\x40\x81") << QByteArray("x\xFF\r\ny") << false;
        // The memo shows all of these breaks alike. Rebuilding the summary from its lines would
        // turn each into CR LF, so the stored text has to be kept instead.
        QTest::newRow("lone CR and LF in the summary")
            << QByteArray("T") << QByteArray("a\rb\nc\r\n") << false;
    }
    void okWithoutChangeChangesNothing() {
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, summary);
        QFETCH(bool, modified);
        TTermList g;
        g.Title = title.toStdString();
        g.Summary = summary.toStdString();
        g.Modified = modified;
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        d.LoadFromGlossary(g);
        const QString shown = w.TitleEdit->text();
        // The field ends with the text it was loaded with. Storing must judge by that final text
        // and not by the fact that the field was touched, or the title's original bytes would be
        // replaced by re-encoded ones.
        w.TitleEdit->clear(); // cleared and typed again
        w.TitleEdit->setText(shown);
        d.SaveToGlossary(g);
        QCOMPARE(g.Modified, modified);
        QCOMPARE(QByteArray::fromStdString(g.Title), title);
        QCOMPARE(QByteArray::fromStdString(g.Summary), summary);
        // Both flags are on in a new glossary and must stay on.
        QVERIFY(g.ShowEditor && g.ReturnLink);
    }

    void clearingAndRetypingTheTitleIsNoChange() {
        auto g = Described();
        g->Title = "Words";
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        d.LoadFromGlossary(*g);
        w.TitleEdit->selectAll();
        // Real key events matter here: typing sets a QLineEdit's own modified flag, whereas
        // setText in the test above resets it. A dialog that relied on that flag would pass there
        // and fail here.
        QTest::keyClick(w.TitleEdit, Qt::Key_Delete);
        QVERIFY(w.TitleEdit->text().isEmpty());
        QTest::keyClicks(w.TitleEdit, QStringLiteral("Words"));
        d.SaveToGlossary(*g);
        QVERIFY(!g->Modified);
    }

    // Every value differs from the one Described gives. The two check box rows leave theirs empty,
    // as the test clicks those boxes instead.
    void eachChangedValueMarksTheGlossary_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::newRow("title") << "TitleEdit"
                               << "新しい題";
        QTest::newRow("destination") << "HtmlFileEdit"
                                     << "index.html";
        QTest::newRow("editor") << "EditorEdit"
                                << "";
        QTest::newRow("e-mail") << "EMailEdit"
                                << "x@example.org";
        // Differs from the loaded summary only by the line break at its end, the smallest change
        // that still has to count.
        QTest::newRow("summary") << "SummaryMemo"
                                 << "一行目\n二行目\n";
        QTest::newRow("return label") << "ReturnLabelEdit"
                                      << "←";
        QTest::newRow("return address") << "ReturnURLEdit"
                                        << "/";
        QTest::newRow("show editor") << "EditorDataChkBtn"
                                     << "";
        QTest::newRow("return link") << "ReturnLinkChkBox"
                                     << "";
    }
    void eachChangedValueMarksTheGlossary() {
        QFETCH(QString, control);
        QFETCH(QString, value);
        auto g = Described();
        TQMPropertyDlg d;
        d.LoadFromGlossary(*g);
        // Found as a plain QWidget, since the rows name controls of three classes; the casts below
        // pick the way to change each.
        QWidget* w = d.findChild<QWidget*>(control);
        QVERIFY(w);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(value);
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->setPlainText(value);
        else
            qobject_cast<QCheckBox*>(w)->click();
        d.SaveToGlossary(*g);
        QVERIFY(g->Modified);

        // Only that value changed.
        auto expected = Described();
        // The expected glossary is a fresh one with the same single change. For the summary, the
        // typed LF breaks are expected as CR LF, including the last one. The final branch stands
        // for the return link box.
        if (control == QStringLiteral("TitleEdit"))
            expected->Title = S("新しい題");
        else if (control == QStringLiteral("HtmlFileEdit"))
            expected->HtmlFile = "index.html";
        else if (control == QStringLiteral("EditorEdit"))
            expected->Editor.clear();
        else if (control == QStringLiteral("EMailEdit"))
            expected->EMail = "x@example.org";
        else if (control == QStringLiteral("SummaryMemo"))
            expected->Summary = S("一行目\r\n二行目\r\n");
        else if (control == QStringLiteral("ReturnLabelEdit"))
            expected->ReturnLabel = S("←");
        else if (control == QStringLiteral("ReturnURLEdit"))
            expected->ReturnURL = "/";
        else if (control == QStringLiteral("EditorDataChkBtn"))
            expected->ShowEditor = false;
        else
            expected->ReturnLink = false;
        // All nine properties are compared in every row, so a value stored into the wrong field
        // shows up.
        QCOMPARE(g->Title, expected->Title);
        QCOMPARE(g->HtmlFile, expected->HtmlFile);
        QCOMPARE(g->ShowEditor, expected->ShowEditor);
        QCOMPARE(g->Editor, expected->Editor);
        QCOMPARE(g->EMail, expected->EMail);
        QCOMPARE(g->Summary, expected->Summary);
        QCOMPARE(g->ReturnLink, expected->ReturnLink);
        QCOMPARE(g->ReturnLabel, expected->ReturnLabel);
        QCOMPARE(g->ReturnURL, expected->ReturnURL);
    }

    void summaryLinesAreJoinedByCrLf_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("two lines") << "一\n二" << QByteArray::fromStdString(S("一\r\n二"));
        // The memo then holds two lines, the second empty, and joining them gives the text
        // followed by one CR LF.
        QTest::newRow("ending in an empty line") << "一\n"
                                                 << QByteArray::fromStdString(S("一\r\n"));
        // An empty memo still has one line, so there is nothing to join and no break may be
        // stored.
        QTest::newRow("empty") << "" << QByteArray();
    }
    void summaryLinesAreJoinedByCrLf() {
        QFETCH(QString, shown);
        QFETCH(QByteArray, stored);
        TTermList g;
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        // A summary left as loaded keeps its stored bytes, so a row tests the joining only if its
        // text differs from the default loaded here.
        d.LoadFromGlossary(g);
        w.SummaryMemo->setPlainText(shown);
        d.SaveToGlossary(g);
        QCOMPARE(QByteArray::fromStdString(g.Summary), stored);
    }

    // --- The check boxes ---

    void aClearedBoxDisablesItsGroup_data() {
        QTest::addColumn<bool>("editorGroup");
        QTest::newRow("editor") << true;
        QTest::newRow("return link") << false;
    }
    void aClearedBoxDisablesItsGroup() {
        QFETCH(bool, editorGroup);
        auto g = Described();
        (editorGroup ? g->ShowEditor : g->ReturnLink) = false;
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        d.LoadFromGlossary(*g);
        QCheckBox* box = editorGroup ? w.EditorDataChkBtn : w.ReturnLinkChkBox;
        // The labels must go grey together with their edits, so both are listed.
        const QList<QWidget*> group =
            editorGroup ? QList<QWidget*>{w.EditorLabel, w.EditorEdit, w.EMailLabel, w.EMailEdit}
                        : QList<QWidget*>{w.ReturnLabelLabel, w.ReturnLabelEdit, w.ReturnURLLabel,
                                          w.ReturnURLEdit};
        // The other group's flag is still true; its edits must stay enabled, which shows that the
        // two boxes act independently.
        const QList<QWidget*> others = editorGroup
                                           ? QList<QWidget*>{w.ReturnLabelEdit, w.ReturnURLEdit}
                                           : QList<QWidget*>{w.EditorEdit, w.EMailEdit};
        // The state must already be right after loading, before any click.
        QVERIFY(!box->isChecked());
        QVERIFY(box->isEnabled());
        // Within these loops w is the widget at hand and hides the outer w.
        for (QWidget* w : group)
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        for (QWidget* w : others)
            QVERIFY(w->isEnabled());
        // The first click checks the box and the second clears it again. It ends as it was loaded,
        // which is why storing must find no change below.
        box->click();
        for (QWidget* w : group)
            QVERIFY(w->isEnabled());
        box->click();
        for (QWidget* w : group)
            QVERIFY(!w->isEnabled());

        // Disabled edits keep their texts, and those are stored too.
        d.SaveToGlossary(*g);
        QVERIFY(!g->Modified);
        QCOMPARE(g->Editor, S("山田"));
        QCOMPARE(g->ReturnLabel, S("戻る"));
        QCOMPARE(g->ReturnURL, "../index.html");
    }

    // --- The file chooser ---

    void htmlFileButton_data() {
        QTest::addColumn<bool>("chooses");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void htmlFileButton() {
        QFETCH(bool, chooses);
        auto g = Described();
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        d.LoadFromGlossary(*g);
        // Has to be in place before the button is clicked, so that the click is answered by the
        // script and no real chooser waits for a user.
        ScriptedFileDialogs choosers;
        if (chooses)
            choosers.Choose(QStringLiteral("/新しい/page"));
        else
            choosers.Cancel();
        w.HtmlFileBtn->click();
        const FileDialogCall& call = choosers.Calls().at(0);
        QCOMPARE(call.Kind, FileDialogKind::Open);
        QCOMPARE(call.Dialog.Filter, QStringLiteral("HTMLﾌｧｲﾙ（*.html;*.htm）|*.html;*.htm"));
        QCOMPARE(call.Dialog.FilterIndex, 1);
        QCOMPARE(call.Dialog.DefaultExt, QStringLiteral("html"));
        // The chooser must open on the path that is in the field at that moment.
        QCOMPARE(call.Dialog.FileName, QStringLiteral("/site/用語.html"));
        // The scripted choice has no extension: "/新しい/page" must arrive in the field as
        // "/新しい/page.html", in line with the default extension checked above. A cancelled chooser
        // leaves the field alone.
        QCOMPARE(w.HtmlFileEdit->text(),
                 chooses ? QStringLiteral("/新しい/page.html") : QStringLiteral("/site/用語.html"));
        QCOMPARE(g->HtmlFile, S("/site/用語.html")); // only storing changes the glossary
        d.SaveToGlossary(*g);
        QCOMPARE(g->HtmlFile, chooses ? S("/新しい/page.html") : S("/site/用語.html"));
        QCOMPARE(g->Modified, chooses);
    }

    // --- OK, Cancel, help ---

    void aTextCp932CannotHoldIsRefused_data() {
        // The page column is the index of the tab that holds the control: 0 for the basic
        // settings, 1 for the information page.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("page");
        QTest::newRow("title") << "TitleEdit"
                               << "タイトル" << 0;
        QTest::newRow("summary") << "SummaryMemo"
                                 << "見出し文章" << 0;
        QTest::newRow("editor") << "EditorEdit"
                                << "編集者" << 1;
        QTest::newRow("return address") << "ReturnURLEdit"
                                        << "URL" << 1;
    }
    void aTextCp932CannotHoldIsRefused() {
        QFETCH(QString, control);
        QFETCH(QString, label);
        QFETCH(int, page);
        auto g = Described();
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        d.LoadFromGlossary(*g);
        ShowAndWait(d);
        // Opens the other tab (1 - 0 = 1, 1 - 1 = 0), so the refusal has to switch pages to reach
        // the faulty field.
        w.PageControl->setCurrentIndex(1 - page);
        QWidget* field = d.findChild<QWidget*>(control);
        // Only the last letter is outside the code page, so the message must single it out and not
        // just quote the whole text.
        const QString typed = QStringLiteral("Café");
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->setText(typed);
        else
            qobject_cast<QPlainTextEdit*>(field)->setPlainText(typed);
        // A valid edit in a second field; the refusal must not discard it.
        w.ReturnLabelEdit->setText(QStringLiteral("別")); // typed too, and kept

        ScriptedMessageBoxes boxes;
        w.OKBtn->click();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
        // The message has to open with the caption of the field, so the user can tell which one is
        // meant.
        QVERIFY(boxes.Calls()[0].Text.startsWith(label));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("「é」")));
        QVERIFY(d.isVisible());
        // Rejected is also the result of a dialog that has not finished, so it shows only that OK
        // was not accepted; the visibility check above shows that the dialog stayed open.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(w.PageControl->currentIndex(), page);
        // Focus may arrive only after further events, so this polls instead of checking once.
        QTRY_VERIFY(field->hasFocus());
        const QString kept = control == QStringLiteral("SummaryMemo")
                                 ? qobject_cast<QPlainTextEdit*>(field)->toPlainText()
                                 : qobject_cast<QLineEdit*>(field)->text();
        QCOMPARE(kept, typed);
        QCOMPARE(w.ReturnLabelEdit->text(), QStringLiteral("別"));
        // Pressing OK must not have stored the title; in the title row this would otherwise be the
        // refused text.
        QCOMPARE(g->Title, S("用語集"));
    }

    void theKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter is OK") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc is Cancel") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void theKeys() {
        QFETCH(int, key);
        QFETCH(int, result);
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        // exec() does not return until the dialog closes, so the key press has to be arranged
        // beforehand and runs once the dialog is up. The key goes to the title field, not to a
        // button, because Enter on a button presses that button.
        WhenModalShown<TQMPropertyDlg>([key](TQMPropertyDlg* shown) {
            PropertyWidgets(*shown).TitleEdit->setFocus();
            QTest::keyClick(PropertyWidgets(*shown).TitleEdit, Qt::Key(key));
        });
        QCOMPARE(d.exec(), result);
    }

    // Enter presses the focused button, as in a Windows dialog; OK only from elsewhere.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("closes");
        QTest::newRow("HtmlFileBtn") << QStringLiteral("HtmlFileBtn") << false;
        QTest::newRow("HelpBtn") << QStringLiteral("HelpBtn") << false;
        QTest::newRow("CancelBtn") << QStringLiteral("CancelBtn") << true;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, name);
        QFETCH(bool, closes);
        // Catches the request made when the help button is pressed, so no real help is opened.
        HelpWatch help;
        ScriptedFileDialogs choosers; // cancelled
        TQMPropertyDlg d;
        auto* button = Child<QPushButton>(d, name.toLatin1().constData());
        ShowAndWait(d);
        // A widget gets the keyboard focus only while its window is active, so the button's focus
        // cannot be checked before this.
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QSignalSpy pressed(button, &QPushButton::clicked);
        // OK is the default button, which Qt would normally press on Enter when the focus is
        // elsewhere. This spy shows that it is not pressed as well as, or instead of, the focused
        // one.
        QSignalSpy ok(PropertyWidgets(d).OKBtn, &QPushButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        // Exactly one click: the key must not be handled twice, once by the button and once by the
        // dialog.
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(ok.size(), 0);
        QCOMPARE(d.isVisible(), !closes);
        // Holds for the row that closes the dialog too, since Cancel must not count as acceptance.
        QVERIFY(d.result() != QDialog::Accepted);
    }

    void helpButtonAndF1ShowContext13() {
        HelpWatch help;
        TQMPropertyDlg d;
        const PropertyWidgets w(d);
        ShowAndWait(d);
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        w.HelpBtn->click();
        // F1 is sent to an ordinary field, so the key has to work wherever the focus is and not
        // only on the help button.
        QTest::keyClick(w.TitleEdit, Qt::Key_F1);
        // One entry for the button and one for the key, both with the same context.
        QCOMPARE(help.contexts, (QList<int>{13, 13}));
    }
};

// Supplies main() with an application object and runs the slots of the class. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(PropertyDlgTest)
#include "qmproperty_test.moc"
