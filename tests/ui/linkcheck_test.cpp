// The link report window: its menu item, the findings by kind and their
// list, each repair on the saved bytes and undone by the main window's undo,
// the report made anew after every change elsewhere, the jump to a term, and
// a term added for a related name no term bears.
#include "model/binaryio.h"
#include "model/glossaryfile.h"
#include "model/linkreport.h"
#include "model/parallel.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/termtest.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmlink.h"
#include "ui/qmmain.h"
#include "ui/qmproperty.h"
#include "ui/qmsearch.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <new>
#include <set>

using namespace qm;
using namespace qm::test;

namespace {

// Positions in MainWidgets::IndexButtons. The jump test expects button 8 to be pressed while
// "HTML" is shown and button 32 while "ブラウザ" is. "HTML" is thus filed by its Latin name, although
// its reading is in kana.
constexpr int kH = 8, kHa = 32;

// Finds the dialog's widgets by object name once, at construction. The dialog keeps ownership, so
// the pointers hold only while it lives. The helpers below build a fresh LinkWidgets at each use
// instead of keeping one. Renaming a widget in the dialog means renaming it here too.
struct LinkWidgets {
    explicit LinkWidgets(const TQMLinkDlg& d)
        : KindList(Child<QTreeWidget>(d, "KindList")),
          FindingList(Child<QTableView>(d, "FindingList")),
          DetailLabel(Child<QLabel>(d, "DetailLabel")),
          StatusLabel(Child<QLabel>(d, "StatusLabel")),
          MutualBtn(Child<QPushButton>(d, "MutualBtn")), FixBtn(Child<QPushButton>(d, "FixBtn")),
          AddTermBtn(Child<QPushButton>(d, "AddTermBtn")),
          AddRelatedBtn(Child<QPushButton>(d, "AddRelatedBtn")),
          RemoveBtn(Child<QPushButton>(d, "RemoveBtn")),
          ShowTermBtn(Child<QPushButton>(d, "ShowTermBtn")),
          PropertyBtn(Child<QPushButton>(d, "PropertyBtn")),
          CloseBtn(Child<QPushButton>(d, "CloseBtn")) {}
    QTreeWidget* KindList;
    QTableView* FindingList;
    QLabel* DetailLabel;
    QLabel* StatusLabel;
    QPushButton* MutualBtn;
    QPushButton* FixBtn;
    QPushButton* AddTermBtn;
    QPushButton* AddRelatedBtn;
    QPushButton* RemoveBtn;
    QPushButton* ShowTermBtn;
    QPushButton* PropertyBtn;
    QPushButton* CloseBtn;
};

// One case of every kind, and related lists in every form a file may hold
// them (CR LF, lone LF, lone CR, no line end at the last name): a repair
// must keep the bytes of what it does not change.
struct Raw {
    const char* name;
    const char* reading;
    const char* related; // bytes as stored, but UTF-8
    const char* explanation;
};
// How the terms yield the findings in kAllRows: サーバー names ﾌﾟﾛﾄｺﾙ in half-width letters
// (near-miss). HTML names CSS3, which no term bears (dangling), itself (self), and プロトコル, which
// does not name it back (one-way). プロトコル has HTML in its explanation but not in its list
// (mention). HTML's table is left open (markup), and no other term names HTML (orphan). The second
// 索引 is the duplicate. A change to any text here changes kAllRows and the expected bytes of the
// repairs.
constexpr Raw kFixture[] = {
    {"ブラウザ", "ぶらうざ", "サーバー\r\n索引\r\n",
     "ウェブページを表示するソフト。サーバーから受け取る。"},
    {"サーバー", "さーばー", "ブラウザ\nﾌﾟﾛﾄｺﾙ", "ブラウザに応える。"},
    {"プロトコル", "ぷろとこる", "サーバー", "通信の約束ごと。HTMLを運ぶ。"},
    {"HTML", "えいちてぃーえむえる", "プロトコル\rHTML\r\nCSS3\r\n", "<table><tr><td>表</td></tr>"},
    {"索引", "さくいん", "ブラウザ\r\n", ""},
    {"索引", "さくいん", "", "二つ目"},
};
// The comment opened here is never closed, which gives the one finding that belongs to no term,
// shown under （タイトル）.
const char* const kTitle = "用語集<!-- 下書き";

// The fixture, with the related list of one term replaced.
std::unique_ptr<TTermList> Fixture(const char* changedTerm = nullptr,
                                   const char* changedRelated = nullptr) {
    // Built in memory with the same calls for the plain and the changed fixture, so two results
    // differ in their saved bytes only by the list replaced.
    auto g = std::make_unique<TTermList>();
    g->Title = S(kTitle);
    for (const Raw& r : kFixture) {
        // The string_view makes this a comparison of contents, not of pointers. A name borne by
        // two terms, such as 索引, would have both lists replaced. Whoever gives changedTerm must
        // give changedRelated as well, since it is then read without a check for null.
        const bool changed = changedTerm && std::string_view(r.name) == changedTerm;
        auto t = std::make_unique<TTerm>(S(r.name), S(r.reading), std::string(), S(r.explanation),
                                         S(changed ? changedRelated : r.related));
        // A false result is thrown at once: a fixture short of a term would otherwise show up far
        // from here, as findings or bytes that do not match.
        if (!g->Add(t))
            throw std::logic_error("a fixture term has no category");
    }
    // Starts the list as unchanged, whatever building it did to the flag.
    g->Modified = false;
    return g;
}

// The main window, shown, on the fixture; no greeting.
class Window : public WindowFixture {
public:
    // The glossary goes through a file: it is saved first and the main window then started on that
    // path. What the tests see has therefore been written and read back, line ends included, and
    // the file must exist before StartShown.
    Window() {
        path = xdg.File("terms.qmd");
        SaveGlossaryFile(*Fixture(), path);
        form = StartShown(path);
    }
    // Goes through the menu action, so it serves for the first opening and for bringing a closed
    // window back. The window has to be visible as soon as trigger returns; only the report is
    // waited for. Failures are thrown because QVERIFY returns without a value and cannot be used
    // in a function that returns one. The dialog belongs to the main window.
    TQMLinkDlg& OpenLinks() const {
        Child<QAction>(*form, "LinkCheckMenu")->trigger();
        auto* d = form->findChild<TQMLinkDlg*>();
        if (!d || !d->isVisible())
            throw std::runtime_error("the link window did not open");
        if (!Ready(*d))
            throw std::runtime_error("no report");
        return *d;
    }
    // Waits while events are handled, so that a report made on a thread can arrive. Both
    // conditions count: a report that failed leaves the window idle but without a report, and this
    // would then wait the full 20 seconds and return false. A test of failure has to wait on Busy
    // alone.
    static bool Ready(const TQMLinkDlg& d) {
        return QTest::qWaitFor([&] { return !d.Busy() && d.Report(); }, 20000);
    }
    TTerm* Find(const char* name) const { return form->TermList->FindAnywhere(S(name)); }
    MainWidgets M() const { return MainWidgets(*form); }
    QString Shown() const { return M().TermEdit->text(); }
    // The order matters: the index button brings the term's category into the name list, and only
    // then does the term's position in its bin match a row there. The term must be one the main
    // window's glossary holds, and not null.
    void Select(const TTerm* term) const {
        M().IndexButtons[static_cast<size_t>(term->IndexCategory())]->click();
        ClickRow(M().TermNameList, form->TermList->Bin(term->IndexCategory()).IndexOf(term));
    }

    std::filesystem::path path;
    // Declared last and so destroyed first, before the path and the base fixture whose directory
    // holds the file.
    std::unique_ptr<TQMMainForm> form;
};

// Columns are 0 for the kind, 1 for the term and 2 for the message. The text comes from the model,
// so a hidden column can be read as well.
QString Cell(const TQMLinkDlg& d, int row, int column) {
    const QAbstractItemModel* m = LinkWidgets(d).FindingList->model();
    return m->data(m->index(row, column)).toString();
}

// Counts the rows of the chosen kind. It equals the number of findings in the report only while
// all kinds are chosen.
int RowCount(const TQMLinkDlg& d) {
    return LinkWidgets(d).FindingList->model()->rowCount();
}

// The list as "kind|term|message" rows.
QStringList Rows(const TQMLinkDlg& d) {
    // The separator and the column order must match kAllRows, which is compared with the result as
    // a whole, and FixtureRow, which splits rows at the same character.
    QStringList rows;
    for (int r = 0; r < RowCount(d); ++r)
        rows << Cell(d, r, 0) + QLatin1Char('|') + Cell(d, r, 1) + QLatin1Char('|') + Cell(d, r, 2);
    return rows;
}

// The kind list as "caption count" rows.
QStringList Kinds(const TQMLinkDlg& d) {
    QStringList rows;
    const QTreeWidget* list = LinkWidgets(d).KindList;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        rows << list->topLevelItem(r)->text(0) + QLatin1Char(' ') + list->topLevelItem(r)->text(1);
    return rows;
}

// The row comes from TQMLinkDlg::RowOf or AllKindsRow, since the first row of the list stands for
// all kinds together. Making the item current is what filters the findings.
void ChooseKind(const TQMLinkDlg& d, int row) {
    LinkWidgets(d).KindList->setCurrentItem(LinkWidgets(d).KindList->topLevelItem(row));
}

// Selects the first row whose term and message hold the texts given.
int SelectFinding(const TQMLinkDlg& d, const QString& term, const QString& message) {
    // Only the rows of the chosen kind are searched. The term must match whole, the message only
    // in part, and the first match wins, so a caller's text has to tell apart the findings of one
    // term: HTML alone has five.
    for (int r = 0; r < RowCount(d); ++r) {
        if (Cell(d, r, 1) == term && Cell(d, r, 2).contains(message)) {
            QTableView* list = LinkWidgets(d).FindingList;
            // Column 0 is hidden when a single kind is chosen, so the current index is set in the
            // term column, which can be seen either way.
            list->setCurrentIndex(list->model()->index(r, 1));
            return r;
        }
    }
    // Thrown, not returned as -1, so that no test goes on to press a button for whichever finding
    // happened to be selected.
    throw std::logic_error("no such finding: " + term.toStdString() + " " + message.toStdString());
}

// Gives the captions in the order of the loop's list, not by position on screen, and expected
// lists must follow that order. Close is left out as it belongs to no finding. isVisibleTo asks
// whether a button would show if the dialog did, so the answer does not hang on the dialog being
// on screen; it takes a non-const widget, hence the cast. A disabled button is still listed.
QStringList VisibleButtons(const TQMLinkDlg& d) {
    const LinkWidgets w(d);
    QStringList shown;
    for (QPushButton* b : {w.MutualBtn, w.FixBtn, w.AddTermBtn, w.AddRelatedBtn, w.RemoveBtn,
                           w.ShowTermBtn, w.PropertyBtn})
        if (b->isVisibleTo(&const_cast<TQMLinkDlg&>(d)))
            shown << b->text();
    return shown;
}

// Collects the addresses of all terms by walking each bin from its head. A pointer taken from a
// report can then be looked up without being followed, which matters when the term it pointed at
// may have been deleted.
std::set<const TTerm*> Held(const TTermList& glossary) {
    std::set<const TTerm*> held;
    for (int c = 0; c < glossary.BinCount(); ++c)
        for (const TTerm* t = glossary.Bin(c).Head(); t; t = t->Next())
            held.insert(t);
    return held;
}

// The window's report is the report of the glossary as it is now, and each of
// its findings points at a term the glossary holds.
bool ReportIsCurrent(const TQMLinkDlg& d, const TTermList& glossary) {
    // Compares the shown report with one made here and now, finding by finding and in order, so a
    // right set in another order counts as stale. Pointers are compared, not names: a term deleted
    // and replaced by one of the same name is noticed. With no report the answer is false.
    const LinkReport* shown = d.Report();
    if (!shown)
        return false;
    const LinkReport fresh = MakeLinkReport(glossary);
    // The sizes are compared before the loop, which runs over the fresh findings and uses the same
    // index for the shown ones.
    if (shown->counts != fresh.counts || shown->findings.size() != fresh.findings.size())
        return false;
    const std::set<const TTerm*> held = Held(glossary);
    for (size_t i = 0; i < fresh.findings.size(); ++i) {
        const LinkFinding& a = shown->findings[i];
        const LinkFinding& b = fresh.findings[i];
        // Term and target may be null, as for markup in the title, and null is then not looked up
        // among the held terms.
        if (a.term != b.term || a.target != b.target || a.kind != b.kind || a.entry != b.entry ||
            (a.term && !held.contains(a.term)) || (a.target && !held.contains(a.target)))
            return false;
    }
    return true;
}

// The fixture's nine findings in the order of the kind list. Tests pick rows by position: 0 is the
// dangling name, 1 the near-miss, 3 the self link, and 6 and 7 the two markup findings. A row put
// in or moved means going through those uses.
const QStringList kAllRows{
    "リンク切れ|HTML|「CSS3」という用語はありません",
    "打ち間違い|サーバー|「ﾌﾟﾛﾄｺﾙ」という用語はありません。「プロトコル」のことでしょうか",
    "片方向|HTML|「プロトコル」はこの用語を関連用語に挙げていません",
    "自分自身|HTML|自分自身「HTML」を関連用語に挙げています",
    "同名|索引|同じ名前の用語がほかにもあり、リンクはそちら（［さ］の 2 番目、読み「さくいん」）"
    "に届きます",
    "関連用語にない言及|プロトコル|説明に「HTML」とありますが、関連用語にありません",
    "タグ|（タイトル）|タイトルの「<!--」が「-->"
    "」で閉じていません（後ろがすべて表示されなくなります）",
    "タグ|HTML|説明の <TABLE> が </TABLE> で閉じていません（後ろの用語にまで及びます）",
    "孤立（参考）|HTML|どの用語の関連用語にも挙げられていません",
};

// The row of the fixture's report for a finding.
QString FixtureRow(const QString& term, const QString& message) {
    // Matches by the same rule as SelectFinding, term whole and message in part, so one pair of
    // texts means the same finding in both. The second section call takes everything from the
    // message on, even if the message held a separator itself.
    for (const QString& row : kAllRows)
        if (row.section(QLatin1Char('|'), 1, 1) == term &&
            row.section(QLatin1Char('|'), 2).contains(message))
            return row;
    throw std::logic_error("not in the fixture's report");
}

} // namespace

// QTest runs each private slot as a test, with the slot of the same name ending in _data supplying
// its rows. Every test builds its own window, so no glossary, undo history or selection passes
// from one to the next. Scripted editors, boxes and file dialogs are locals too, and must be given
// their answers before the action that needs them.
class LinkWindowTest : public QObject {
    Q_OBJECT
private slots:
    // --- The menu item and the window ---

    void theMenuItemEndsTheToolMenu() {
        Window w;
        auto* item = Child<QAction>(*w.form, "LinkCheckMenu");
        QCOMPARE(item->text(), QStringLiteral("リンク検査(&L)…"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QStringList items;
        for (QAction* a : w.M().ToolMenu->actions())
            items << a->objectName();
        // Compares the whole menu in order, so an item added anywhere in it, not just after the
        // link check, has to be entered here.
        QCOMPARE(items, (QStringList{"OptionMenu", "SaveHtmlMenu", "RefleshRelatedMenu",
                                     "SaveHtml5Menu", "LinkCheckMenu"}));
        // No other command of the window has its key.
        for (const QAction* a : w.form->findChildren<QAction*>())
            QVERIFY(a == item || a->shortcut() != item->shortcut());
        // The status tip is sent when an action becomes the active one in a menu on show, so the
        // menu is really opened. popup returns at once, where exec would block until the menu
        // closed.
        QMenu* menu = w.M().ToolMenu;
        menu->popup(w.form->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(item);
        QCOMPARE(w.M().StatusPanel1->text(), item->statusTip());
        QVERIFY(item->statusTip().endsWith(QStringLiteral("。")));
        menu->hide();
    }

    void ctrlLOpensTheSameNonModalWindowAgain() {
        Window w;
        // Qt delivers a shortcut only in the active window, so the key is not pressed before
        // activation has been confirmed.
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QTest::keyClick(w.form.get(), Qt::Key_L, Qt::ControlModifier);
        auto* d = w.form->findChild<TQMLinkDlg*>();
        QVERIFY(d && d->isVisible());
        QVERIFY(!d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("リンク検査"));
        QVERIFY(Window::Ready(*d));
        // Esc closes it; the menu item brings the same window back.
        QTest::keyClick(LinkWidgets(*d).FindingList, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        // Compares addresses: the window was hidden by Esc, not destroyed, and the menu item must
        // not make a second one.
        QCOMPARE(&w.OpenLinks(), d);
        QTest::mouseClick(LinkWidgets(*d).CloseBtn, Qt::LeftButton);
        QVERIFY(!d->isVisible());
    }

    void f1ShowsItsHelp() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        // In place before the key is pressed, so that it records the request for help.
        HelpRecorder help;
        // The window system activates windows in its own time, so this is tried repeatedly, not
        // checked once.
        QTRY_COMPARE(QApplication::activeWindow(), &d);
        QTest::keyClick(LinkWidgets(d).FindingList, Qt::Key_F1);
        QCOMPARE(help.Contexts, std::vector<int>{TQMLinkDlg::HelpContext});
        QCOMPARE(HelpAnchor(TQMLinkDlg::HelpContext), QStringLiteral("linkcheck-window"));
    }

    // --- The report ---

    void theKindsWithTheirCountsAndTheFindings() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        // The first row is the sum of the others: six kinds with one finding each, markup with two
        // and the orphan make 9.
        QCOMPARE(Kinds(d),
                 (QStringList{"すべて 9", "リンク切れ 1", "打ち間違い 1", "片方向 1", "自分自身 1",
                              "同名 1", "関連用語にない言及 1", "タグ 2", "孤立（参考） 1"}));
        QCOMPARE(Rows(d), kAllRows);
        QCOMPARE(LinkWidgets(d).StatusLabel->text(), QStringLiteral("9件"));
        QVERIFY(!LinkWidgets(d).FindingList->isColumnHidden(0));
        // A kind chosen: its findings only, without the kind column.
        ChooseKind(d, TQMLinkDlg::RowOf(LinkFindingKind::Markup));
        // Positions 6 and 7 of kAllRows: the title's open comment and HTML's open table.
        QCOMPARE(Rows(d), kAllRows.mid(6, 2));
        QVERIFY(LinkWidgets(d).FindingList->isColumnHidden(0));
        ChooseKind(d, TQMLinkDlg::RowOf(LinkFindingKind::Self));
        QCOMPARE(Rows(d), kAllRows.mid(3, 1));
        // No finding was selected by the test, only the kind, so the window itself must have moved
        // the selection to the row left and filled in the detail.
        QCOMPARE(LinkWidgets(d).DetailLabel->text(),
                 QStringLiteral("用語「HTML」：自分自身「HTML」を関連用語に挙げています"));
    }

    void eachFindingOffersItsRepair_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        const auto row = [](const char* name, const char* term, const char* message,
                            const QStringList& buttons) {
            QTest::newRow(name) << QString::fromUtf8(term) << QString::fromUtf8(message) << buttons;
        };
        // A dangling name can be given a term or removed, while a near-miss is offered only the
        // correction. Each finding with a term can be shown; the title has none and leads to the
        // properties instead. The message texts are chosen so that each fits one finding of its
        // term: 挙げていません fits the one-way link but not the orphan, whose message says 挙げられていません.
        row("dangling", "HTML", "CSS3", {"用語を追加", "削除", "表示"});
        row("near-miss", "サーバー", "ﾌﾟﾛﾄｺﾙ", {"修正", "表示"});
        row("one-way", "HTML", "挙げていません", {"相互にする", "表示"});
        row("self", "HTML", "自分自身", {"削除", "表示"});
        row("duplicate", "索引", "同じ名前", {"表示"});
        row("unlinked-mention", "プロトコル", "説明に", {"関連に追加", "表示"});
        row("markup", "HTML", "<TABLE>", {"表示"});
        row("title markup", "（タイトル）", "<!--", {"ﾌﾟﾛﾊﾟﾃｨ…"});
        row("orphan", "HTML", "どの用語", {"表示"});
    }
    void eachFindingOffersItsRepair() {
        QFETCH(QString, term);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        SelectFinding(d, term, message);
        QCOMPARE(VisibleButtons(d), buttons);
    }

    // Each repair changes one related list, exactly as the fixture with that
    // list changed would be saved; the main window's undo gives back the
    // bytes from before, its redo those after.
    void eachRepairIsOneUndoableChange_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("changedTerm");
        QTest::addColumn<QString>("changedRelated");
        QTest::addColumn<QString>("label");
        const auto row = [](const char* name, const char* term, const char* message,
                            const char* button, const char* changedTerm, const char* changedRelated,
                            const char* label) {
            QTest::newRow(name) << QString::fromUtf8(term) << QString::fromUtf8(message)
                                << QString::fromUtf8(button) << QString::fromUtf8(changedTerm)
                                << QString::fromUtf8(changedRelated) << QString::fromUtf8(label);
        };
        // The finding is HTML's, but the list that changes is プロトコル's, which lacks the link back.
        // That list is stored as サーバー with no line end, so the repair has to end that line before
        // it appends: "サーバー" becomes "サーバー\r\nHTML\r\n".
        row("one-way: 相互にする", "HTML", "挙げていません", "MutualBtn", "プロトコル",
            "サーバー\r\nHTML\r\n", "「HTML」と「プロトコル」の相互関連付け");
        // The name is replaced where it stands: the lone LF before it stays, and as the last name
        // had no line end, none is added.
        row("near-miss: 修正", "サーバー", "ﾌﾟﾛﾄｺﾙ", "FixBtn", "サーバー", "ブラウザ\nプロトコル",
            "用語「サーバー」の関連用語「ﾌﾟﾛﾄｺﾙ」の修正");
        // Takes CSS3 out together with its own CR LF. The lone CR after プロトコル is not turned into
        // CR LF.
        row("dangling: 削除", "HTML", "CSS3", "RemoveBtn", "HTML", "プロトコル\rHTML\r\n",
            "用語「HTML」の関連用語「CSS3」の削除");
        // Here the name goes from the middle of the list: HTML and its CR LF are cut, and the
        // names on both sides keep their line ends.
        row("self: 削除", "HTML", "自分自身", "RemoveBtn", "HTML", "プロトコル\rCSS3\r\n",
            "用語「HTML」の関連用語「HTML」の削除");
        // Leaves the same bytes as the one-way repair, since both findings come from the same
        // missing link. Only the undo label tells the two changes apart.
        row("unlinked-mention: 関連に追加", "プロトコル", "説明に", "AddRelatedBtn", "プロトコル",
            "サーバー\r\nHTML\r\n", "用語「プロトコル」の関連用語への「HTML」の追加");
    }
    void eachRepairIsOneUndoableChange() {
        QFETCH(QString, term);
        QFETCH(QString, message);
        QFETCH(QString, button);
        QFETCH(QString, changedTerm);
        QFETCH(QString, changedRelated);
        QFETCH(QString, label);
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        const std::string before = GlossaryFileBytes(*w.form->TermList);
        // Shows that loading and saving leave the fixture's bytes as they were. The comparison
        // with a changed fixture further down rests on it.
        QCOMPARE(before, GlossaryFileBytes(*Fixture()));
        const int row = SelectFinding(d, term, message);
        // Has to be in place before the click, so that a box the repair might show is recorded and
        // fails the count below.
        ScriptedMessageBoxes boxes; // none expected
        auto* pressed = Child<QPushButton>(d, qPrintable(button));
        QVERIFY(pressed->isVisible());
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(boxes.Calls().size(), size_t(0));

        // Fixture takes plain character pointers. These arrays own the UTF-8 text and stay alive
        // while it reads them.
        const QByteArray changedName = changedTerm.toUtf8();
        const QByteArray changedList = changedRelated.toUtf8();
        const std::string after =
            GlossaryFileBytes(*Fixture(changedName.constData(), changedList.constData()));
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == after);
        QVERIFY(w.form->TermList->Modified);
        QVERIFY(w.form->windowTitle().endsWith(QStringLiteral(" (更新)")));
        // The undo item's tip is made of the change's label and a fixed ending, so it shows which
        // change is on top of the undo history.
        QCOMPARE(w.M().UndoMenu->statusTip(), label + QStringLiteral("を元に戻します。"));
        // The report is made anew, the selection where it was.
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
        // The row number is kept, or the last row is taken if the list became shorter: a repair at
        // row 5 that left only 5 rows would give min(5, 4) = 4.
        QCOMPARE(LinkWidgets(d).FindingList->currentIndex().row(), std::min(row, RowCount(d) - 1));
        QVERIFY(!Rows(d).contains(FixtureRow(term, message)));

        w.M().UndoMenu->trigger();
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == before);
        // Undo brings back more than the bytes: the glossary must count as unchanged again, as it
        // was when loaded.
        QVERIFY(!w.form->TermList->Modified);
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
        QCOMPARE(Rows(d), kAllRows);
        w.M().RedoMenu->trigger();
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == after);
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
    }

    // The main window shows the term's list as the repair left it.
    void theTermOnShowShowsItsNewList() {
        Window w;
        // The term is on show before the repair, so its pane has to be refreshed by the change.
        // Nothing selects the term again afterwards.
        w.Select(w.Find("HTML"));
        TQMLinkDlg& d = w.OpenLinks();
        SelectFinding(d, QStringLiteral("HTML"), QStringLiteral("CSS3"));
        QTest::mouseClick(LinkWidgets(d).RemoveBtn, Qt::LeftButton);
        QCOMPARE(Rows(w.M().RelatedListBox), (QStringList{"プロトコル", "HTML"}));
        QCOMPARE(w.Shown(), QStringLiteral("HTML"));
    }

    void theDeleteKeyRemovesAName() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        // HTML names itself between two other names, so the key must take out the selected
        // finding's name and not the first or last of the list.
        SelectFinding(d, QStringLiteral("HTML"), QStringLiteral("自分自身"));
        QTest::keyClick(LinkWidgets(d).FindingList, Qt::Key_Delete);
        QVERIFY(GlossaryFileBytes(*w.form->TermList) ==
                GlossaryFileBytes(*Fixture("HTML", "プロトコル\rCSS3\r\n")));
        // Where no name is to go, the key does nothing.
        const std::string now = GlossaryFileBytes(*w.form->TermList);
        SelectFinding(d, QStringLiteral("索引"), QStringLiteral("同じ名前"));
        QTest::keyClick(LinkWidgets(d).FindingList, Qt::Key_Delete);
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == now);
    }

    // 用語を追加: the term editor adds a term of the name, related to the
    // terms that name it; the new term and its mutual links are one change.
    void addingTheMissingTermIsOneUndoableChange() {
        Window w;
        // With this option on, links are made mutual as terms are added. That side effect has to
        // fall into the same undo step as the new term.
        w.form->EnvOpt->AutoDualLink = true;
        w.form->EnvOpt->RelatedClickAdd = false; // the window offers it all the same
        TQMLinkDlg& d = w.OpenLinks();
        const std::string before = GlossaryFileBytes(*w.form->TermList);
        SelectFinding(d, QStringLiteral("HTML"), QStringLiteral("CSS3"));
        EditorScript editor;
        // Given before the click, because the editor is modal and the click does not return until
        // it has closed.
        editor.ThenOk(QStringLiteral("CSS3"), QString(), QString(),
                      QStringLiteral("スタイルシート"));
        QTest::mouseClick(LinkWidgets(d).AddTermBtn, Qt::LeftButton);
        QCOMPARE(editor.Pending(), size_t(0));
        QCOMPARE(editor.Openings.size(), size_t(1));
        QCOMPARE(editor.Openings[0].Caption, QStringLiteral("用語追加ダイアログ"));
        QCOMPARE(editor.Openings[0].OkText, QStringLiteral("追加"));
        QCOMPARE(editor.Openings[0].Fields.Name, QStringLiteral("CSS3"));
        // The editor opens with the term that names CSS3 already in its related list. HTML holds
        // the name from the start, so the link is mutual once the term exists.
        QCOMPARE(editor.Openings[0].Fields.Related, QStringList{"HTML"});

        TTerm* added = w.Find("CSS3");
        QVERIFY(added);
        QCOMPARE(added->Related, S("HTML\r\n"));
        QCOMPARE(w.Shown(), QStringLiteral("CSS3"));
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
        QVERIFY(!Rows(d).contains(kAllRows[0]));
        QCOMPARE(w.M().UndoMenu->statusTip(), QStringLiteral("用語「CSS3」の追加を元に戻します。"));
        w.M().UndoMenu->trigger();
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == before);
        QCOMPARE(Rows(d), kAllRows);
        // A single undo emptied the history. Had the term and its links been recorded apart, a
        // step would be left here.
        QVERIFY(!w.form->Undo.CanUndo());
    }

    void aCancelledEditorChangesNothing() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        const std::string before = GlossaryFileBytes(*w.form->TermList);
        SelectFinding(d, QStringLiteral("HTML"), QStringLiteral("CSS3"));
        EditorScript editor;
        editor.ThenCancel();
        QTest::mouseClick(LinkWidgets(d).AddTermBtn, Qt::LeftButton);
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == before);
        QVERIFY(!w.form->Undo.CanUndo());
        QCOMPARE(Rows(d), kAllRows);
        // The dangling finding is the first of the report, so the selection staying put means row
        // 0.
        QCOMPARE(LinkWidgets(d).FindingList->currentIndex().row(), 0);
    }

    // --- The jump ---

    void aDoubleClickOrEnterShowsTheTermAsARelatedJumpDoes_data() {
        QTest::addColumn<bool>("enter");
        QTest::newRow("double-click") << false;
        QTest::newRow("Enter") << true;
    }
    void aDoubleClickOrEnterShowsTheTermAsARelatedJumpDoes() {
        QFETCH(bool, enter);
        Window w;
        // Gives the history a place to go back to: Back after the jump must return here.
        w.Select(w.Find("ブラウザ"));
        TQMLinkDlg& d = w.OpenLinks();
        const int row = SelectFinding(d, QStringLiteral("HTML"), QStringLiteral("CSS3"));
        QTableView* list = LinkWidgets(d).FindingList;
        if (enter) {
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            // visualRect gives viewport coordinates, and the viewport is the widget that takes a
            // view's mouse events. A plain click goes before the double-click, as it does with a
            // real mouse.
            const QPoint at = list->visualRect(list->model()->index(row, 1)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        }
        const MainWidgets m = w.M();
        QCOMPARE(w.Shown(), QStringLiteral("HTML"));
        QVERIFY(m.IndexButtons[kH]->isChecked());
        // Besides the term pane, the category button and the row in the name list must have
        // followed the jump.
        QCOMPARE(Rows(m.TermNameList).value(m.TermNameList->ItemIndex()), QStringLiteral("HTML"));
        QVERIFY(d.isVisible()); // it stays open for the next finding
        QVERIFY(m.BackMenu->isEnabled());
        m.BackMenu->trigger();
        QCOMPARE(w.Shown(), QStringLiteral("ブラウザ"));
        QVERIFY(m.IndexButtons[kHa]->isChecked());
        m.ForwardMenu->trigger();
        QCOMPARE(w.Shown(), QStringLiteral("HTML"));
    }

    // A duplicate shows the term no link reaches (the second 索引).
    void aDuplicateShowsTheTermNoLinkReaches() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        SelectFinding(d, QStringLiteral("索引"), QStringLiteral("同じ名前"));
        QTest::mouseClick(LinkWidgets(d).ShowTermBtn, Qt::LeftButton);
        QCOMPARE(w.Shown(), QStringLiteral("索引"));
        // Both terms have the same name, so only the explanation can tell which of them is on
        // show.
        QCOMPARE(w.M().ExplanationMemo->toPlainText(), QStringLiteral("二つ目"));
    }

    // Markup in the title: the properties dialog opens; once the title is
    // mended there, the report no longer tells of it.
    void titleMarkupOpensThePropertiesAndIsSeenMended() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        SelectFinding(d, QStringLiteral("（タイトル）"), QStringLiteral("<!--"));
        bool opened = false;
        // Registered before the click, since the click opens a modal dialog and returns only after
        // it has closed. For the same reason the lambda may safely refer to the local flag.
        WhenModalShown<TQMPropertyDlg>([&](TQMPropertyDlg* p) {
            opened = true;
            Child<QLineEdit>(*p, "TitleEdit")->setText(QStringLiteral("用語集"));
            QTest::mouseClick(Child<QPushButton>(*p, "OKBtn"), Qt::LeftButton);
        });
        QTest::mouseClick(LinkWidgets(d).PropertyBtn, Qt::LeftButton);
        QVERIFY(opened);
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
        // The fixture has two markup findings. Mending the title takes one away, and the open
        // table in HTML's explanation is left: 2 - 1 = 1.
        QCOMPARE(d.Report()->counts[static_cast<size_t>(LinkFindingKind::Markup)], size_t(1));
        // Undoing the properties brings the finding back.
        w.M().UndoMenu->trigger();
        QCOMPARE(Rows(d), kAllRows);
    }

    // --- Changes made elsewhere ---

    void theReportIsMadeAnewAfterEveryChange_data() {
        QTest::addColumn<QString>("change");
        for (const char* c : {"delete", "edit", "add", "relate all", "new", "open", "undo a delete",
                              "redo a delete"})
            QTest::newRow(c) << c;
    }
    void theReportIsMadeAnewAfterEveryChange() {
        QFETCH(QString, change);
        Window w;
        // Lets the edits below reach the related lists of other terms too, so the report has more
        // to catch up with than the one term changed.
        w.form->EnvOpt->AutoDualLink = true;
        TQMLinkDlg& d = w.OpenLinks();
        // The selection on a finding whose term goes away in most changes.
        ChooseKind(d, TQMLinkDlg::AllKindsRow);
        SelectFinding(d, QStringLiteral("HTML"), QStringLiteral("自分自身"));
        const MainWidgets m = w.M();
        EditorScript editor;
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs files;
        // Matches three of the rows: the plain delete and those that go on to undo or redo it.
        // They share this step and part ways after the chain.
        if (change.contains(QStringLiteral("delete"))) {
            w.Select(w.Find("HTML"));
            m.DeleteTermMenu->trigger();
        } else if (change == "edit") {
            w.Select(w.Find("HTML"));
            editor.ThenOk(QStringLiteral("XHTML"), QString());
            m.EditTermMenu->trigger();
        } else if (change == "add") {
            editor.ThenOk(QStringLiteral("ﾌﾟﾛﾄｺﾙ"), QStringLiteral("ぷろとこる"));
            m.AddTermMenu->trigger();
        } else if (change == "relate all") {
            // Two answers are queued because the command asks twice. The Pending check below fails
            // if either was not used.
            boxes.Then(IDOK);
            boxes.Then(IDOK);
            m.RefleshRelatedMenu->trigger();
        } else if (change == "new") {
            m.NewMenu->trigger();
        } else {
            const auto other = w.xdg.File("other.qmd");
            WriteGlossary(other, {{"Alpha", "", "Beta"}, {"Beta", "", ""}});
            files.Choose(PathToQString(other));
            m.OpenMenu->trigger();
        }
        // The redo row passes through here as well, since a deletion can be redone only after it
        // has been undone.
        if (change.startsWith(QStringLiteral("undo")) || change.startsWith(QStringLiteral("redo")))
            m.UndoMenu->trigger();
        if (change.startsWith(QStringLiteral("redo")))
            m.RedoMenu->trigger();
        // A scripted answer still waiting would mean that the change never got as far as its
        // dialog, and the checks below would then prove nothing.
        QCOMPARE(editor.Pending(), size_t(0));
        QCOMPARE(boxes.Pending(), size_t(0));
        QCOMPARE(files.Pending(), size_t(0));
        QVERIFY(Window::Ready(d));
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
        // Holds because all kinds were chosen at the start, so the list is not filtered. It also
        // shows that the new report did not change that choice.
        QCOMPARE(RowCount(d), static_cast<int>(d.Report()->findings.size()));
        // Every row's term is one the glossary holds: the jump shows it.
        for (int r = 0; r < RowCount(d); ++r) {
            LinkWidgets(d).FindingList->setCurrentIndex(
                LinkWidgets(d).FindingList->model()->index(r, 1));
            // The title's rows have a caption in brackets in place of a term, and there is nothing
            // to jump to.
            if (Cell(d, r, 1).startsWith(QStringLiteral("（")))
                continue;
            QTest::keyClick(LinkWidgets(d).FindingList, Qt::Key_Return);
            QCOMPARE(w.Shown(), Cell(d, r, 1));
        }
    }

    // The selection stays on the finding it was on when the findings before
    // it change.
    void theSelectionFollowsItsFinding() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        SelectFinding(d, QStringLiteral("プロトコル"), QStringLiteral("説明に"));
        // Mending the near-miss elsewhere takes the findings before it away.
        w.Select(w.Find("サーバー"));
        EditorScript editor;
        // Runs inside the open editor. Only the related list is changed, from the half-width name
        // to プロトコル, and OK is pressed. Because the window stays open meanwhile, its report is made
        // again with the selection on another term's finding.
        editor.Then([](TQMAddTermDlg& e) {
            TStringList rows{S("ブラウザ"), S("プロトコル")};
            EditorWidgets(e).RelatedListBox->SetItems(std::move(rows));
            QTest::mouseClick(EditorWidgets(e).OKBtn, Qt::LeftButton);
        });
        w.M().EditTermMenu->trigger();
        QVERIFY(Window::Ready(d));
        QVERIFY(!Rows(d).contains(kAllRows[1]));
        // Its row number is not given: the finding stood at 5 in the fixture's report and moves up
        // as those before it go, so it is known by its term and message.
        const int row = LinkWidgets(d).FindingList->currentIndex().row();
        QCOMPARE(Cell(d, row, 1), QStringLiteral("プロトコル"));
        QVERIFY(Cell(d, row, 2).startsWith(QStringLiteral("説明に")));
    }

    void aChangeWhileTheWindowIsClosedIsSeenWhenItOpens() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        d.close();
        // Deletes a term that several findings of the hidden window's report pointed at.
        w.Select(w.Find("HTML"));
        w.M().DeleteTermMenu->trigger();
        QVERIFY(!d.Report()); // nothing kept that could point at the term that went
        w.OpenLinks();
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
    }

    // From InlineTerms terms on the report is made on a thread; a change
    // while it is made stops it, and its findings never reach the list.
    void aLargeGlossaryIsExaminedOnAThread() {
        Window w;
        {
            // Each term names one that exists, seven places on and wrapping at the end, and one
            // that does not: T2999 lists T6 and X2999. Its explanation holds the next term's name
            // as well. Every term thus has something to report.
            auto big = std::make_unique<TTermList>();
            for (int i = 0; i < 3000; ++i) {
                const std::string n = "T" + std::to_string(i);
                auto t = std::make_unique<TTerm>(
                    n, std::string(), std::string(), "T" + std::to_string(i + 1) + " より",
                    "T" + std::to_string((i + 7) % 3000) + "\r\nX" + std::to_string(i) + "\r\n");
                big->Add(t);
            }
            SaveGlossaryFile(*big, w.xdg.File("big.qmd"));
        }
        ScriptedFileDialogs files;
        files.Choose(PathToQString(w.xdg.File("big.qmd")));
        w.M().OpenMenu->trigger();
        // Triggered directly, as OpenLinks would wait until the report is finished.
        Child<QAction>(*w.form, "LinkCheckMenu")->trigger();
        auto* d = w.form->findChild<TQMLinkDlg*>();
        QVERIFY(d);
        d->SetInlineTerms(0);
        for (int round = 0; round < 20; ++round) {
            // Starts a report afresh in each round. The list must be empty at once: rows of the
            // earlier report could point at terms deleted since.
            d->SetGlossary(w.form->TermList.get());
            QVERIFY(d->Busy());
            QCOMPARE(RowCount(*d), 0);
            QVERIFY(VisibleButtons(*d).isEmpty() || !LinkWidgets(*d).ShowTermBtn->isEnabled());
            QCOMPARE(LinkWidgets(*d).StatusLabel->text(), QStringLiteral("検査しています…"));
            // Even rounds change the glossary right away, odd ones after 1, 3, 5 and up to 19
            // milliseconds, so the change meets the thread at different points of its work.
            if (round % 2)
                QTest::qWait(round);
            // A change: the term of the first finding goes.
            TTerm* first = w.form->TermList->Bin(20).Head();
            // The names starting with T are filed in bin 20. Twenty rounds take 20 of 3000 terms,
            // so its head is not null.
            w.Select(first);
            w.M().DeleteTermMenu->trigger();
        }
        // Only the report started after the last change may arrive. One stopped earlier would
        // differ in its counts or hold a deleted term.
        QVERIFY(Window::Ready(*d));
        QVERIFY(ReportIsCurrent(*d, *w.form->TermList));
        QCOMPARE(RowCount(*d), static_cast<int>(d->Report()->findings.size()));
    }

    // A worker of the report that fails (here its first allocation) is told
    // in the status line, made at once or on a thread; the next report,
    // with nothing failing, is shown.
    void aWorkersFailureIsTold_data() {
        QTest::addColumn<size_t>("inlineTerms");
        // The number of terms from which a thread is used: no glossary here reaches SIZE_MAX, so
        // the report is made within the call, while 0 sends it to a thread.
        QTest::newRow("at once") << size_t(SIZE_MAX);
        QTest::newRow("on a thread") << size_t(0);
    }
    void aWorkersFailureIsTold() {
        QFETCH(size_t, inlineTerms);
        // The fault is raised in a worker, and with a single thread none is started, so nothing
        // would fail.
        if (MachineThreads() < 2)
            QSKIP("one thread: the report has no workers");
        auto glossary = std::make_unique<TTermList>();
        for (int i = 0; i < 20000; ++i) { // tasks enough for workers
            auto t = std::make_unique<TTerm>("T" + std::to_string(i), std::string(), std::string(),
                                             "T" + std::to_string(i + 1) + " より",
                                             "T" + std::to_string((i + 7) % 20000) + "\r\n");
            glossary->Add(t);
        }
        // The dialog stands alone, without a main window. It is given a plain pointer to the
        // glossary, which is declared before it and so outlives it.
        TQMLinkDlg d;
        d.SetInlineTerms(inlineTerms);
        // Set before the report starts and taken back before the first check, since a failing
        // QVERIFY leaves the function at once and the fault would stay on for later tests.
        SetWorkerFaultForTesting([] { throw std::bad_alloc(); });
        d.SetGlossary(glossary.get());
        d.show();
        // Waits only for the work to end. Window::Ready also asks for a report, which a failed run
        // does not have.
        const bool settled = QTest::qWaitFor([&] { return !d.Busy(); }, 20000);
        SetWorkerFaultForTesting(nullptr);
        QVERIFY(settled);
        QVERIFY(!d.Report());
        QCOMPARE(LinkWidgets(d).StatusLabel->text(),
                 QStringLiteral("検査できませんでした：") + ErrorMessage(std::bad_alloc()));
        QCOMPARE(RowCount(d), 0);
        // The same glossary is given again. The failure must not stick to the window or keep a new
        // report from being made.
        d.SetGlossary(glossary.get());
        QVERIFY(Window::Ready(d));
        QVERIFY(ReportIsCurrent(d, *glossary));
    }

    // Delete pressed again while the report is made anew waits for it and
    // removes what the selection then shows; presses with nothing left to
    // remove are told, not lost without a word.
    void deletePressedWhileTheReportIsMadeWaitsForIt_data() {
        QTest::addColumn<int>("dangling");
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("changedElsewhere");
        QTest::newRow("three presses, five dangling") << 5 << 3 << false;
        QTest::newRow("four presses, two dangling") << 2 << 4 << false;
        QTest::newRow("a change elsewhere meanwhile") << 5 << 3 << true;
    }
    void deletePressedWhileTheReportIsMadeWaitsForIt() {
        QFETCH(int, dangling);
        QFETCH(int, presses);
        QFETCH(bool, changedElsewhere);
        Window w;
        {
            auto g = std::make_unique<TTermList>();
            // One dangling name for each term: D0 names Gone0, D1 names Gone1 and so on. The
            // number of findings equals the number of terms, and each removal empties one list.
            for (int i = 0; i < dangling; ++i) {
                auto t =
                    std::make_unique<TTerm>("D" + std::to_string(i), std::string(), std::string(),
                                            std::string(), "Gone" + std::to_string(i) + "\r\n");
                g->Add(t);
            }
            SaveGlossaryFile(*g, w.xdg.File("dangling.qmd"));
        }
        ScriptedFileDialogs files;
        files.Choose(PathToQString(w.xdg.File("dangling.qmd")));
        w.M().OpenMenu->trigger();
        TQMLinkDlg& d = w.OpenLinks();
        d.SetInlineTerms(0); // each new report is made on a thread
        ChooseKind(d, TQMLinkDlg::RowOf(LinkFindingKind::Dangling));
        QCOMPARE(RowCount(d), dangling);
        QTableView* list = LinkWidgets(d).FindingList;
        list->setCurrentIndex(list->model()->index(0, 1));
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(list, Qt::Key_Delete); // the first repairs, the rest find it busy
        QVERIFY(d.Busy());
        // The first press is carried out at once and its repair starts the new report. The others
        // are counted as waiting: 3 presses give 2.
        QCOMPARE(LinkWidgets(d).StatusLabel->text(),
                 QStringLiteral("検査しています…（待っている削除 %1 件）").arg(presses - 1));
        if (changedElsewhere) { // as an edit in the main window gives it
            // Lives only for this block, and its end marks a change to the glossary that did not
            // come from the link window. Deletions still waiting are then dropped, as the
            // selection they were meant for may have changed.
            const TQMMainForm::GlossaryChange change(*w.form);
        }
        // How many presses take effect: 3 on five findings remove 3, 4 on two findings remove 2,
        // and with a change elsewhere only the first counts, which gives 1.
        const int removed = changedElsewhere ? 1 : std::min(presses, dangling);
        // Each removal is one undo step, so the history's size counts them. Readiness is asked for
        // too, because the last removal starts one more report.
        QVERIFY(QTest::qWaitFor(
            [&] { return w.form->Undo.Size() == size_t(removed) && Window::Ready(d); }, 20000));
        QTest::qWait(20); // a removal more, if one were still to come
        QCOMPARE(w.form->Undo.Size(), size_t(removed));
        // The selection stays at row 0 while findings go, so the names are removed from the top:
        // the first terms lose their lists and the rest keep theirs.
        for (int i = 0; i < dangling; ++i)
            QCOMPARE(w.Find(("D" + std::to_string(i)).c_str())->Related.empty(), i < removed);
        QVERIFY(ReportIsCurrent(d, *w.form->TermList));
        // Presses that removed nothing must be accounted for with their reason: 4 - 2 = 2 for want
        // of findings, or 3 - 1 = 2 after the change elsewhere. In the row where all three took
        // effect there is nothing to tell.
        if (presses > removed)
            QCOMPARE(LinkWidgets(d).StatusLabel->text(),
                     (changedElsewhere ? QStringLiteral("用語集がほかで変わったため")
                                       : QStringLiteral("削除できる項目がないため")) +
                         QStringLiteral("、検査中に押された Delete キー %1 回分は何もしません"
                                        "でした。")
                             .arg(presses - removed));
    }

    // The main window's keys work in the tool windows: Undo and Redo after a
    // repair, Back after a jump, and each tool window from the other.
    void theMainWindowsKeysWorkInTheToolWindows() {
        Window w;
        TQMLinkDlg& d = w.OpenLinks();
        d.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &d); // itself, not its owner
        const std::string before = GlossaryFileBytes(*w.form->TermList);
        SelectFinding(d, QStringLiteral("HTML"), QStringLiteral("CSS3"));
        QTest::mouseClick(LinkWidgets(d).RemoveBtn, Qt::LeftButton);
        const std::string after = GlossaryFileBytes(*w.form->TermList);
        // Makes sure the repair changed something. Otherwise the undo and redo checks below would
        // hold without either key working.
        QVERIFY(after != before);
        QWidget* list = LinkWidgets(d).FindingList;
        // Sent to the list in the link window, not to the main window that owns the commands. All
        // keys down to Ctrl+K are pressed there.
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == before);
        QTest::keyClick(list, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(GlossaryFileBytes(*w.form->TermList) == after);

        const QString start = w.Shown();
        SelectFinding(d, QStringLiteral("プロトコル"), QStringLiteral("説明に"));
        QTest::keyClick(list, Qt::Key_Return); // the jump
        QCOMPARE(w.Shown(), QStringLiteral("プロトコル"));
        // The jump has to leave the term shown before, or Back would have nothing to prove.
        QVERIFY(start != w.Shown());
        QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(w.Shown(), start);
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(w.Shown(), QStringLiteral("プロトコル"));

        QTest::keyClick(list, Qt::Key_K, Qt::ControlModifier);
        auto* search = w.form->findChild<TQMSearchDlg*>();
        QVERIFY(search && search->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), search);
        // Sent to whatever has the focus in the search window, which must pass the key on in its
        // turn. The link window is already open, so the command has to bring it to the front.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::activeWindow(), &d);
    }
};

// Supplies a main function with a QApplication that runs the slots. The generated moc code is
// included after it because the Q_OBJECT class is defined in a source file, not in a header, and
// needs to be complete by then.
QTEST_MAIN(LinkWindowTest)
#include "linkcheck_test.moc"
