/*
 * Drives the search window by keys, input method events and menu items, and checks what it shows
 * against a plain scan of the same glossary. Scan turns a typed text into the rows and count line
 * that must appear; Rows, Cell and MarkedIn read the real ones from the list's model. The window
 * answers from its event loop and threads, so a test types, waits in Answered and only then
 * compares. Tests of the whole program use the Window fixture with its six known terms, while
 * those on large glossaries hand a term list straight to the dialog.
 */
#include "model/parallel.h"
#include "model/searchindex.h"
#include "model/term.h"
#include "model/termlist.h"
#include "platform/catchpoint.h"
#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "tests/model/searchreference.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/termtest.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmmain.h"
#include "ui/qmsearch.h"

#include <QAbstractItemModel>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <new>
#include <optional>

using namespace qm;
using namespace qm::test;

namespace {

// Category numbers, which are also positions in IndexButtons: kSa is compared with CurrentCategory
// and picks the button as well. A reading files under its unvoiced row, so ぶらうざ belongs to kHa.
constexpr int kA = 1, kB = 2, kHa = 32, kSa = 29;
// Columns of the result list. The last one tells where a match outside name and reading was found,
// as a label and an excerpt, such as スペル：server.
constexpr int kName = 0, kReading = 1, kMatch = 2;

// Holds only pointers to widgets the dialog owns, looked up by object name. It is therefore made
// afresh inside expressions and must not be used after its dialog is gone.
struct SearchWidgets {
    explicit SearchWidgets(const TQMSearchDlg& d)
        : SearchEdit(Child<QLineEdit>(d, "SearchEdit")),
          ResultList(Child<QTreeView>(d, "ResultList")),
          CountLabel(Child<QLabel>(d, "CountLabel")) {}
    QLineEdit* SearchEdit;
    QTreeView* ResultList;
    QLabel* CountLabel;
};

// Reads the model behind the list and not the painted view, so rows scrolled out of sight can be
// checked too.
QString Cell(const TQMSearchDlg& d, int row, int column, int role = Qt::DisplayRole) {
    const QAbstractItemModel* m = SearchWidgets(d).ResultList->model();
    return m->data(m->index(row, column), role).toString();
}

int RowCount(const TQMSearchDlg& d) {
    return SearchWidgets(d).ResultList->model()->rowCount();
}

// The shown rows as "name|reading".
QStringList Rows(const TQMSearchDlg& d) {
    // The match column is left out, because Scan does not predict it; theMatchIsMarked checks it
    // instead.
    QStringList rows;
    for (int r = 0; r < RowCount(d); ++r)
        rows << Cell(d, r, kName) + QLatin1Char('|') + Cell(d, r, kReading);
    return rows;
}

// The marked part of a row: which cell, and the text marked in it.
struct Marked {
    // Stays -1 when no cell of the row is marked.
    int column = -1;
    QString text;
    friend bool operator==(const Marked&, const Marked&) = default;
};
Marked MarkedIn(const TQMSearchDlg& d, int row) {
    const QAbstractItemModel* m = SearchWidgets(d).ResultList->model();
    // Takes the first column that carries a mark. The mark is a point whose x is the start and y
    // the length: in スペル：server the label takes four characters, so a mark on erv is (5, 3).
    for (int c = 0; c < m->columnCount(); ++c) {
        const QVariant v = m->data(m->index(row, c), TQMSearchDlg::HighlightRole);
        if (v.isValid())
            return {c, Cell(d, row, c).mid(v.toPoint().x(), v.toPoint().y())};
    }
    return {};
}

// QCOMPARE finds this overload through the type's namespace and prints both sides with it when
// they differ. The returned string is allocated and is freed by the test library.
char* toString(const Marked& m) {
    return QTest::toString(QStringLiteral("column %1 \"%2\"").arg(m.column).arg(m.text));
}

// Types text key by key, each key bringing its character, as a keyboard or
// an input method's commits do (QTest::keyClicks takes Latin-1 only).
void TypeKeys(QWidget* widget, const QString& text) {
    // Goes by code points and not by UTF-16 units, so a character such as 😀 arrives as one key
    // press with both halves of its surrogate pair. The key code is 0, as the text carried by the
    // event is what the edit inserts.
    for (char32_t c : text.toUcs4()) {
        const QString typed = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Once the window has taken what was posted to it (a composition is
// searched from the event loop) and answered it in full.
bool Answered(const TQMSearchDlg& d) {
    // Without this step the wait could end at once: a composition just sent has not been searched
    // yet, so the window is not busy and still shows the older answer. The result is false if the
    // window is still busy after 10 seconds.
    QCoreApplication::processEvents();
    return QTest::qWaitFor([&] { return !d.Busy(); }, 10000);
}

QString CountText(size_t total) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    if (total == 0)
        return QStringLiteral("見つかりません");
    // The limit itself still counts as all shown: 100 hits give 100件, while 101 give 101件中
    // 100件を表示. The 100 in that text is written out and has to be changed together with
    // ShownResults.
    if (total <= size_t(TQMSearchDlg::ShownResults))
        return japanese.toString(qulonglong(total)) + QStringLiteral("件");
    return japanese.toString(qulonglong(total)) + QStringLiteral("件中 100件を表示");
}

// What the window must show for a query typed as text: the plain scan's
// first rows, as "name|reading", and its count; nothing for blanks only.
struct Expected {
    QStringList rows;
    QString count;
};
// Tells three cases apart. Blanks only expect an empty list and an empty count line, a text that
// cannot be made a query expects no rows but the message that nothing was found, and the rest is
// searched with the reference scan.
Expected Scan(const TTermList& g, const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    const auto query = SearchQuery::FromUtf8(text.toStdString());
    if (!query)
        return {{}, CountText(0)};
    SearchOptions options;
    // The limit cuts the rows only; found.total still counts every match, which is what the count
    // line needs.
    options.limit = TQMSearchDlg::ShownResults;
    const SearchResult found = Reference(g, *query, options);
    Expected e;
    e.count = CountText(found.total);
    // The list shows a name on one line, so a line break within it is expected as a space.
    for (const SearchHit& hit : found.hits)
        e.rows << ToQString(hit.term->Name).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
                      QLatin1Char('|') + ToQString(hit.term->Reading);
    return e;
}

// The main window, shown, on a small glossary; no greeting (a settings file exists).
class Window : public WindowFixture {
public:
    // Each entry gives name, reading, related names one to a line, explanation and spelling, with
    // trailing ones left out. ブラウザ occurs somewhere in each term but Beta: in names, one of them
    // in half-width kana, in a related list and in explanations. Tests rely on these texts and on
    // Alpha being shown first.
    Window() {
        path = xdg.File("terms.qmd");
        WriteGlossary(path,
                      {
                          {"Alpha", "", "Beta", "ブラウザーの話"},
                          {"Beta", "", "Alpha\nサーバー"},
                          {"ブラウザ", "ぶらうざ", "", "ウェブページを見るソフト。", "browser"},
                          {"サーバー", "さーばー", "ブラウザ",
                           "一行目\r\nブラウザが話しかける相手。", "server"},
                          {"拡張ﾌﾞﾗｳｻﾞｰ", "かくちょうぶらうざー"},
                          {"閲覧ソフト", "えつらんそふと", "", "ブラウザとも言う。"},
                      });
        form = StartShown(path);
    }
    // The dialog belongs to the form and is used again on the next call, so the reference stays
    // good after a close. It throws because QVERIFY returns without a value and so does not fit a
    // function that returns one.
    TQMSearchDlg& OpenSearch() const {
        Child<QAction>(*form, "SearchMenu")->trigger();
        auto* d = form->findChild<TQMSearchDlg*>();
        if (!d || !d->isVisible())
            throw std::runtime_error("the search window did not open");
        return *d;
    }
    // Types the query afresh and waits for its answer.
    static void Type(TQMSearchDlg& d, const QString& text) {
        // Each key starts a query that the next key replaces, and only the last one is waited for.
        SearchWidgets(d).SearchEdit->clear();
        TypeKeys(SearchWidgets(d).SearchEdit, text);
        if (!Answered(d))
            throw std::runtime_error("no answer");
    }
    // The pointer is good until the glossary changes: an undo brings a deleted term back as
    // another object.
    TTerm* Find(const char* name) const { return form->TermList->FindAnywhere(S(name)); }
    QString Shown() const { return MainWidgets(*form).TermEdit->text(); }

    std::filesystem::path path;
    // Declared last, so the main window is destroyed before the path and before the base class
    // with its directory of files.
    std::unique_ptr<TQMMainForm> form;
};

} // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT
private slots:
    // --- The menu item and the window ---

    void theMenuItemEndsTheDisplayMenu() {
        Window w;
        auto* item = Child<QAction>(*w.form, "SearchMenu");
        QCOMPARE(item->text(), QStringLiteral("検索(&S)…"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
        // Ctrl+F belongs to Forward, so the search item must not take it.
        QCOMPARE(MainWidgets(*w.form).ForwardMenu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QStringList items;
        for (QAction* a : MainWidgets(*w.form).DisplayMenu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(items, (QStringList{"BackMenu", "ForwardMenu", "-", "SearchMenu"}));
        // Its hint reaches the status bar while the item is hovered.
        QMenu* menu = MainWidgets(*w.form).DisplayMenu;
        menu->popup(w.form->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Making the item active stands in for the mouse resting on it, which is what sends its
        // hint to the status bar.
        menu->setActiveAction(item);
        QCOMPARE(MainWidgets(*w.form).StatusPanel1->text(),
                 QStringLiteral("用語・読み・スペル・説明・関連用語から用語を検索します。"));
        menu->hide();
    }

    void ctrlKOpensTheWindowBesideAndAgain() {
        Window w;
        // A shortcut is taken only by the active window, so the key press has to wait until the
        // window system has activated this one.
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QTest::keyClick(MainWidgets(*w.form).TermEdit, Qt::Key_K, Qt::ControlModifier);
        auto* d = w.form->findChild<TQMSearchDlg*>();
        QVERIFY(d);
        // Showing and activating the window take effect later, so these checks are repeated until
        // they hold or time out.
        QTRY_VERIFY(d->isVisible());
        QVERIFY(!d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("検索"));
        QTRY_COMPARE(QApplication::activeWindow(), d);
        QTRY_VERIFY(SearchWidgets(*d).SearchEdit->hasFocus());
        // The main window still takes clicks: Back and the index buttons work.
        MainWidgets(*w.form).IndexButtons[kB]->click();
        QCOMPARE(w.Shown(), QStringLiteral("Beta"));
        // Asked for again, the same window comes back with its query to type over.
        Window::Type(*d, QStringLiteral("bura"));
        d->close();
        Child<QAction>(*w.form, "SearchMenu")->trigger();
        // A second dialog made on reopening would show here as a count of 2, even if it looked
        // right on the screen.
        QCOMPARE(w.form->findChildren<TQMSearchDlg*>().size(), qsizetype(1));
        QVERIFY(d->isVisible());
        QCOMPARE(SearchWidgets(*d).SearchEdit->selectedText(), QStringLiteral("bura"));
        // Ctrl+K in the search window selects the query there too.
        QTRY_COMPARE(QApplication::activeWindow(), d);
        // Moving the cursor drops the selection left by the reopening, so the check below cannot
        // pass on it. It also shows up a line edit that takes Ctrl+K as delete to the end of the
        // line, its meaning on some platforms: that would leave bu, which is why the text is
        // compared too.
        SearchWidgets(*d).SearchEdit->setCursorPosition(2);
        QTest::keyClick(SearchWidgets(*d).SearchEdit, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(SearchWidgets(*d).SearchEdit->text(), QStringLiteral("bura"));
        QCOMPARE(SearchWidgets(*d).SearchEdit->selectedText(), QStringLiteral("bura"));
    }

    void escCloses() {
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        Window::Type(d, QStringLiteral("a"));
        QTest::keyClick(SearchWidgets(d).SearchEdit, Qt::Key_Escape);
        // Closing only hides the dialog, so it can still be asked for its state here.
        QVERIFY(!d.isVisible());
        QVERIFY(w.form->isVisible());
    }

    void f1ShowsItsHelp() {
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        // In place before F1 is pressed, so that the help request is recorded.
        RecordedHelpCalls help;
        QTRY_COMPARE(QApplication::activeWindow(), &d);
        QTest::keyClick(SearchWidgets(d).SearchEdit, Qt::Key_F1);
        QCOMPARE(help.Contexts(), std::vector<int>{TQMSearchDlg::HelpContext});
    }

    // --- Results ---

    void resultsFollowEachKeystroke() {
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        // The first letters spell the start of the reading ぶらうざ, and the final x fits no term.
        // firsts[3] is thus the answer to bura and firsts[5] the one to buraux.
        const QString typed = QStringLiteral("buraux");
        QStringList firsts;
        for (QChar c : typed) {
            QTest::keyClick(SearchWidgets(d).SearchEdit, c.toLatin1());
            QVERIFY(Answered(d));
            const QString text = SearchWidgets(d).SearchEdit->text();
            // Taken from what the edit holds after the key, so each step is checked against the
            // text really searched.
            const Expected e = Scan(*w.form->TermList, text);
            QCOMPARE(Rows(d), e.rows);
            QCOMPARE(SearchWidgets(d).CountLabel->text(), e.count);
            firsts << (e.rows.isEmpty() ? QString() : e.rows.front());
        }
        // The reading's romanisation answers as the letters come.
        QCOMPARE(firsts[3], QStringLiteral("ブラウザ|ぶらうざ"));
        QCOMPARE(firsts[5], QString());
        // Leaves burau, so the rows lost to the x have to come back.
        QTest::keyClick(SearchWidgets(d).SearchEdit, Qt::Key_Backspace);
        QVERIFY(Answered(d));
        QCOMPARE(Rows(d), Scan(*w.form->TermList, QStringLiteral("burau")).rows);
        // There is no wait after this: an emptied edit must clear the list and the count at once.
        SearchWidgets(d).SearchEdit->clear();
        QCOMPARE(RowCount(d), 0);
        QCOMPARE(SearchWidgets(d).CountLabel->text(), QString());
    }

    void theCountLine_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("count");
        // The glossary holds Term1 to Term1234. term12 fits Term12, the ten from Term120 to
        // Term129 and the 35 from Term1200 to Term1234, 46 in all. The queries are in lower case,
        // so they also need case to be ignored.
        QTest::newRow("more than shown") << "term"
                                         << "1,234件中 100件を表示";
        QTest::newRow("all shown") << "term12"
                                   << "46件";
        QTest::newRow("one") << "term1234"
                             << "1件";
        QTest::newRow("none") << "zzz"
                              << "見つかりません";
        QTest::newRow("not in Shift_JIS") << "😀"
                                          << "見つかりません";
        QTest::newRow("spaces only") << "  "
                                     << "";
    }
    void theCountLine() {
        QFETCH(QString, query);
        QFETCH(QString, count);
        TTermList g;
        for (int i = 1; i <= 1234; ++i) {
            auto term = std::make_unique<TTerm>(QStringLiteral("Term%1").arg(i).toStdString(), "");
            QVERIFY(g.Add(term));
        }
        // Declared after the glossary, so the dialog goes first and never outlives the terms it
        // points to.
        TQMSearchDlg d;
        d.SetGlossary(&g);
        d.Present();
        SearchWidgets(d).SearchEdit->setText(query);
        QVERIFY(Answered(d));
        QCOMPARE(SearchWidgets(d).CountLabel->text(), count);
        // The list stops at 100 rows while the count goes on: for term there are 100 rows under a
        // count of 1,234.
        QCOMPARE(RowCount(d), std::min(Scan(g, query).rows.size(), qsizetype(100)));
    }

    void theMatchIsMarked_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("marked");
        QTest::newRow("the name") << "ブラウザ" << 0 << "ブラウザ" << kName << "ブラウザ"
                                  << "ブラウザ";
        // The five full-width characters of the query mark eight here, because half-width kana
        // write the voicing mark as a character of its own and the long vowel mark after the match
        // is taken in. The length of the mark can't be taken from the query.
        QTest::newRow("half-width kana in the name")
            << "張ブラウザ" << 0 << "拡張ﾌﾞﾗｳｻﾞｰ" << kName << "拡張ﾌﾞﾗｳｻﾞｰ"
            << "張ﾌﾞﾗｳｻﾞｰ";
        QTest::newRow("the reading")
            << "えつらん" << 0 << "閲覧ソフト" << kReading << "えつらんそふと"
            << "えつらん";
        // The match lies in the romanised reading and has to be mapped back to whole kana: tsuran
        // marks つらん.
        QTest::newRow("the reading romanised")
            << "tsuran" << 0 << "閲覧ソフト" << kReading << "えつらんそふと"
            << "つらん";
        QTest::newRow("the spelling") << "erv" << 0 << "サーバー" << kMatch << "スペル：server"
                                      << "erv";
        // The explanation begins 一行目 and a line break. The excerpt cuts its first two characters
        // down to an ellipsis and shows the break, two characters in the text, as a single space,
        // so the start of the mark has to be shifted for both.
        QTest::newRow("the explanation, its line break a space")
            << "話しかけ" << 0 << "サーバー" << kMatch << "説明：…目 ブラウザが話しかける相手。"
            << "話しかけ";
        // Nothing is cut before a match at the very start, so there is no ellipsis.
        QTest::newRow("the explanation from its start")
            << "ウェブページ" << 0 << "ブラウザ" << kMatch << "説明：ウェブページを見るソフト。"
            << "ウェブページ";
        // Row 1, because サーバー itself comes first by its name. The names are stored one to a line
        // and joined with 、 for display, and the mark covers the long vowel mark after サーバ.
        QTest::newRow("the related list, one name after another")
            << "サーバ" << 1 << "Beta" << kMatch << "関連：Alpha、サーバー"
            << "サーバー";
    }
    void theMatchIsMarked() {
        QFETCH(QString, query);
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, column);
        QFETCH(QString, cell);
        QFETCH(QString, marked);
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        Window::Type(d, query);
        // Checked first, so that a missing row fails here and not as an empty cell further down.
        QVERIFY(RowCount(d) > row);
        QCOMPARE(Cell(d, row, kName), name);
        QCOMPARE(Cell(d, row, column), cell);
        QCOMPARE(MarkedIn(d, row), (Marked{column, marked}));
    }

    void thePreeditIsSearched() {
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        QLineEdit* edit = SearchWidgets(d).SearchEdit;
        edit->setText(QStringLiteral("閲覧"));
        QVERIFY(Answered(d));
        // Sends one input method event: the preedit replaces the one before, and a commit string,
        // if given, becomes ordinary text of the edit.
        const auto compose = [&](const QString& preedit, const QString& commit = {}) {
            QInputMethodEvent event(preedit, {});
            if (!commit.isEmpty())
                event.setCommitString(commit);
            QCoreApplication::sendEvent(edit, &event);
        };
        // Letters not yet made kana are left out of the query.
        compose(QStringLiteral("そf"));
        // Retried, since a composition is searched from the event loop and not within the event.
        // The kana is searched with the committed text while the f is dropped.
        QTRY_COMPARE(d.QueryText(), QStringLiteral("閲覧そ"));
        QVERIFY(Answered(d));
        QCOMPARE(Rows(d), (QStringList{"閲覧ソフト|えつらんそふと"}));
        compose(QStringLiteral("ぞ"));
        QTRY_COMPARE(d.QueryText(), QStringLiteral("閲覧ぞ"));
        QVERIFY(Answered(d));
        // ぞ must find nothing where そ found ソ: hiragana and katakana count as the same, voiced and
        // unvoiced kana do not.
        QCOMPARE(RowCount(d), 0);
        // Ends the composition and commits in the same event, so the preedit must not be added to
        // the query a second time.
        compose(QString(), QStringLiteral("ソフト"));
        QCOMPARE(edit->text(), QStringLiteral("閲覧ソフト"));
        QTRY_COMPARE(d.QueryText(), QStringLiteral("閲覧ソフト"));
        QVERIFY(Answered(d));
        QCOMPARE(Rows(d), (QStringList{"閲覧ソフト|えつらんそふと"}));
    }

    // Each composition as an input method sends it, one event a step: the
    // query is the committed text with the last composition, less the Latin
    // letters that follow kana (not yet made kana); Latin composed as Latin
    // is searched as typed.
    void aCompositionIsSearchedAsTheInputMethodMeansIt_data() {
        QTest::addColumn<QString>("committed");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first"); // the first row's name, if any
        const auto row = [](const char* tag, const char* committed, const QStringList& steps,
                            const char* query, const char* first) {
            QTest::newRow(tag) << QString::fromUtf8(committed) << steps << QString::fromUtf8(query)
                               << QString::fromUtf8(first);
        };
        row("Latin mode", "", {"A", "Al", "Alp"}, "Alp", "Alpha");
        row("Latin mode, lower case", "", {"b", "be", "bet"}, "bet", "Beta");
        row("full-width Latin", "", {"ａ", "ａｌ", "ａｌｐ"}, "ａｌｐ", "Alpha");
        // The full-width letters follow no kana, so they stay in the query and are matched against
        // the romanised reading さーばー.
        row("a romanised reading not yet kana", "", {"ｓ", "ｓａ"}, "ｓａ", "サーバー");
        row("hiragana, then a letter", "", {"ｂ", "ぶ", "ぶｒ"}, "ぶ", "ブラウザ");
        row("hiragana, then two letters", "", {"さ", "さｓ", "さｓｈ"}, "さ", "サーバー");
        row("katakana after committed text", "閲覧", {"ソ", "ソf"}, "閲覧ソ", "閲覧ソフト");
        // The long vowel mark counts as kana, and so do half-width kana in the next row, so the
        // letter after them is dropped.
        row("long vowel, then a letter", "", {"サ", "サー", "サーb"}, "サー", "サーバー");
        row("half-width kana, then a letter", "", {"ﾌﾞﾗ", "ﾌﾞﾗｳs"}, "ﾌﾞﾗｳ", "ブラウザ");
        // The leading B stays because it comes before the kana; only the letter at the end goes.
        // No term holds Bぶ, so no first row is expected.
        row("Latin, kana, a letter", "", {"B", "Bｂ", "Bぶ", "Bぶr"}, "Bぶ", "");
        // Kanji are not kana: the s is kept, and the whole of 閲覧s finds nothing.
        row("letters after kanji", "", {"閲覧s"}, "閲覧s", "");
        // An empty step is a composition called off; the query falls back to the committed text.
        row("cleared", "閲覧", {"ソ", ""}, "閲覧", "閲覧ソフト");
    }
    void aCompositionIsSearchedAsTheInputMethodMeansIt() {
        QFETCH(QString, committed);
        QFETCH(QStringList, steps);
        QFETCH(QString, query);
        QFETCH(QString, first);
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        QLineEdit* edit = SearchWidgets(d).SearchEdit;
        edit->setText(committed);
        QVERIFY(Answered(d));
        // The steps are sent with no wait between them, so an earlier one must not leave its query
        // behind.
        for (const QString& step : steps) {
            QInputMethodEvent event(step, {});
            QCoreApplication::sendEvent(edit, &event);
        }
        QTRY_COMPARE(d.QueryText(), query);
        QVERIFY(Answered(d));
        QCOMPARE(edit->text(), committed); // nothing committed yet
        QCOMPARE(Rows(d), Scan(*w.form->TermList, query).rows);
        // Comparing with the scan alone would pass if both went wrong in the same way, so the
        // first name is also fixed by hand.
        QCOMPARE(RowCount(d) > 0 ? Cell(d, 0, kName) : QString(), first);
    }

    // --- The jump ---

    void enterOrADoubleClickShowsTheTermAsARelatedJumpDoes_data() {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Enter") << false;
        QTest::newRow("double-click") << true;
    }
    void enterOrADoubleClickShowsTheTermAsARelatedJumpDoes() {
        QFETCH(bool, doubleClick);
        Window w;
        const MainWidgets m(*w.form);
        QCOMPARE(w.Shown(), QStringLiteral("Alpha"));
        // Nothing has been visited yet; this makes the later check of Back prove that the jump was
        // recorded.
        QVERIFY(!m.BackMenu->isEnabled());
        TQMSearchDlg& d = w.OpenSearch();
        Window::Type(d, QStringLiteral("sa-ba"));
        // Found through the reading さーばー, with the hyphens typed for long vowels.
        QCOMPARE(Cell(d, 0, kName), QStringLiteral("サーバー"));
        QTreeView* list = SearchWidgets(d).ResultList;
        if (doubleClick) {
            const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
            // A real double click begins with a single one, which makes the row current before the
            // second arrives.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(SearchWidgets(d).SearchEdit, Qt::Key_Return);
        }
        TTerm* server = w.Find("サーバー");
        // The term shown before is under another category, so the jump has to change the category,
        // the checked button and the name list as well as the selection.
        QCOMPARE(w.form->CurrentCategory, kSa);
        QVERIFY(m.IndexButtons[kSa]->isChecked());
        QCOMPARE(Rows(m.TermNameList), (QStringList{"サーバー"}));
        QCOMPARE(w.form->SelectedTerm(), server);
        QCOMPARE(w.Shown(), QStringLiteral("サーバー"));
        QCOMPARE(Rows(m.RelatedListBox), (QStringList{"ブラウザ"}));
        QVERIFY(d.isVisible()); // for the next result
        // Recorded: Back returns to the term shown before, Forward to the found one.
        QVERIFY(m.BackMenu->isEnabled());
        m.BackMenu->trigger();
        QCOMPARE(w.Shown(), QStringLiteral("Alpha"));
        QCOMPARE(w.form->CurrentCategory, kA);
        QVERIFY(m.IndexButtons[kA]->isChecked());
        m.ForwardMenu->trigger();
        QCOMPARE(w.form->SelectedTerm(), server);
        // The found term is the newest entry of the history, so nothing lies ahead of it.
        QVERIFY(!m.ForwardMenu->isEnabled());
    }

    void theArrowKeysChooseARowFromTheEdit() {
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        Window::Type(d, QStringLiteral("ブラウザ"));
        // Two steps down need rows 1 and 2 to exist.
        QVERIFY(RowCount(d) >= 3);
        QLineEdit* edit = SearchWidgets(d).SearchEdit;
        QCOMPARE(SearchWidgets(d).ResultList->currentIndex().row(), 0);
        // The keys go to the edit but move the row in the list: from 0 to 1, to 2 and back to 1.
        // The focus must stay in the edit so that typing can go on.
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(SearchWidgets(d).ResultList->currentIndex().row(), 1);
        QVERIFY(edit->hasFocus());
        const QString second = Cell(d, 1, kName);
        // Key_Enter is the one on the keypad; Key_Return is covered by the jump test.
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(w.Shown(), second);
    }

    // --- The glossary changes under the window ---

    void noResultOutlivesAChange_data() {
        QTest::addColumn<QString>("change");
        // Each text is both the row's tag and its value, and the test body picks its branch by
        // comparing it, so a new entry needs a branch there. Without one it would run the branch
        // that opens another glossary.
        for (const char* c : {"delete", "edit", "add", "relate all", "new", "open", "undo a delete",
                              "undo an edit", "undo an add", "redo an edit"})
            QTest::newRow(c) << c;
    }
    void noResultOutlivesAChange() {
        QFETCH(QString, change);
        Window w;
        w.form->EnvOpt->AutoDualLink = true;
        TQMSearchDlg& d = w.OpenSearch();
        Window::Type(d, QStringLiteral("ブラウザ"));
        QVERIFY(Rows(d).contains(QStringLiteral("ブラウザ|ぶらうざ")));
        const MainWidgets m(*w.form);
        const auto select = [&](const char* name) {
            // The name list holds one category at a time, so its button is clicked before the term
            // is chosen by its position in that category.
            TTerm* t = w.Find(name);
            m.IndexButtons[t->IndexCategory()]->click();
            w.form->SelectTermName(w.form->TermList->Bin(t->IndexCategory()).IndexOf(t));
        };
        // The scripts answer the dialogs in the user's place, so each answer has to be queued
        // before the menu item that opens the dialog is triggered.
        EditorScript editor;
        ScriptedMessageBoxes boxes;
        ScriptedFileDialogs files;
        if (change == "delete" || change == "undo a delete") {
            select("ブラウザ");
            m.DeleteTermMenu->trigger();
        } else if (change == "edit" || change == "undo an edit" || change == "redo an edit") {
            select("ブラウザ");
            editor.ThenOk(QStringLiteral("ブラウザソフト"), QStringLiteral("ぶらうざそふと"));
            m.EditTermMenu->trigger();
        } else if (change == "add" || change == "undo an add") {
            editor.ThenOk(QStringLiteral("ブラウザ戦争"), QStringLiteral("ぶらうざせんそう"));
            m.AddTermMenu->trigger();
        } else if (change == "relate all") {
            // This command puts up two boxes one after the other, and each takes one queued
            // answer.
            boxes.Then(IDOK);
            boxes.Then(IDOK);
            m.RefleshRelatedMenu->trigger();
        } else if (change == "new") {
            m.NewMenu->trigger();
        } else {
            const auto other = w.xdg.File("other.qmd");
            // The other glossary has a term with ブラウザ as well, so the open window must show the
            // new term and not just an emptied list.
            WriteGlossary(other, {{"ブラウザの歴史", "ぶらうざのれきし"}});
            files.Choose(PathToQString(other));
            m.OpenMenu->trigger();
        }
        // An undo or a redo brings back terms as new objects, or takes them away.
        if (change.startsWith(QStringLiteral("undo")) || change.startsWith(QStringLiteral("redo")))
            m.UndoMenu->trigger();
        // A redo needs something undone, so these cases have gone through the undo above as well.
        if (change.startsWith(QStringLiteral("redo")))
            m.RedoMenu->trigger();
        // An answer left over means its dialog never came up; the comparison below would then be
        // made on a glossary that had not changed.
        QCOMPARE(editor.Pending(), size_t(0));
        QCOMPARE(boxes.Pending(), size_t(0));
        QCOMPARE(files.Pending(), size_t(0));
        QVERIFY(Answered(d));
        const Expected e = Scan(*w.form->TermList, QStringLiteral("ブラウザ"));
        QCOMPARE(Rows(d), e.rows);
        QCOMPARE(SearchWidgets(d).CountLabel->text(), e.count);
        // Every row leads to a term of the glossary as it is now.
        for (int r = 0; r < RowCount(d); ++r) {
            // The term is looked up only when Return is pressed, so a row still leading to a
            // deleted or replaced term fails here even if its text looks right.
            SearchWidgets(d).ResultList->setCurrentIndex(
                SearchWidgets(d).ResultList->model()->index(r, 0));
            QTest::keyClick(SearchWidgets(d).ResultList, Qt::Key_Return);
            QCOMPARE(w.Shown(), Cell(d, r, kName));
        }
    }

    void aChangeWhileTheWindowIsClosedIsSeenWhenItOpens() {
        Window w;
        TQMSearchDlg& d = w.OpenSearch();
        Window::Type(d, QStringLiteral("ブラウザ"));
        const int before = RowCount(d);
        d.close();
        // ブラウザ is the only term in this category, so the click also makes it the one that gets
        // deleted.
        MainWidgets(*w.form).IndexButtons[kHa]->click(); // ブラウザ alone
        MainWidgets(*w.form).DeleteTermMenu->trigger();
        QVERIFY(!d.Busy()); // nothing is built for a closed window
        w.OpenSearch();
        QVERIFY(Answered(d));
        // Only the deleted term may go: those that mention ブラウザ in their own texts still match.
        QCOMPARE(RowCount(d), before - 1);
        QCOMPARE(Rows(d), Scan(*w.form->TermList, QStringLiteral("ブラウザ")).rows);
    }

    // A change made while a query runs on its thread: the query is stopped
    // before the terms go (the sanitizer builds see a term read after it).
    void aChangeWhileAQueryRuns() {
        // A fixed seed, so that a failure can be repeated with the same glossary and the same
        // removals.
        Random rng(0xC4A96E);
        auto glossary = RandomGlossary(rng, 20000);
        TQMSearchDlg d;
        d.SetGlossary(glossary.get());
        d.Present();
        QVERIFY(Answered(d));
        QLineEdit* edit = SearchWidgets(d).SearchEdit;
        for (int round = 0; round < 20; ++round) {
            // Even rounds do not wait, so the change may fall into the building of the index; odd
            // rounds wait for it and hit the query instead.
            if (round % 2)
                QVERIFY(Answered(d)); // the index is there: the query's thread runs
            edit->setText(round % 2 ? QStringLiteral("か") : QStringLiteral("a"));
            // Has to come before the first removal, as the search threads may still be reading the
            // terms. SetGlossary then hands over the changed list and lets the search begin again.
            d.GlossaryAboutToChange();
            for (int removed = 0; removed < 300;) {
                TTermListBin& bin = glossary->Bin(static_cast<int>(rng.Below(37)));
                // An empty category is drawn again without being counted, so each round removes
                // exactly 300 terms, 6000 over the twenty rounds.
                if (bin.Count() > 0 && ++removed)
                    glossary->Remove(bin.At(static_cast<int>(rng.Below(size_t(bin.Count())))));
            }
            d.SetGlossary(glossary.get());
        }
        QVERIFY(Answered(d));
        const Expected e = Scan(*glossary, edit->text());
        QCOMPARE(Rows(d), e.rows);
        QCOMPARE(SearchWidgets(d).CountLabel->text(), e.count);
    }

    // A worker of the index or of a query that fails (here its first
    // allocation) is told in the count line, the list left empty.
    void aWorkersFailureIsTold_data() {
        QTest::addColumn<bool>("building");
        QTest::addColumn<QString>("told");
        QTest::newRow("the index") << true << QStringLiteral("検索の準備ができませんでした：");
        QTest::newRow("a query") << false << QStringLiteral("検索できませんでした：");
    }
    void aWorkersFailureIsTold() {
        QFETCH(bool, building);
        QFETCH(QString, told);
        // With a single thread no worker is started, so the fault would never be raised.
        if (MachineThreads() < 2)
            QSKIP("one thread: the work has no workers");
        struct FaultScope { // every worker thread fails as it begins
            FaultScope() {
                SetWorkerFaultForTesting([] { throw std::bad_alloc(); });
            }
            // Clears the hook even when a failed check returns from the test early; otherwise the
            // workers of later tests would fail too.
            ~FaultScope() { SetWorkerFaultForTesting(nullptr); }
        };
        Random rng(0xFA175);
        const auto glossary = RandomGlossary(rng, 20000); // chunks enough for workers
        TQMSearchDlg d;
        d.SetGlossary(glossary.get());
        QLineEdit* edit = SearchWidgets(d).SearchEdit;
        // Optional, so that the fault can begin at either of two moments: before Present, when the
        // index is built, or after the index is ready, when only the query can meet it.
        std::optional<FaultScope> fault;
        if (building)
            fault.emplace();
        d.Present();
        QVERIFY(Answered(d));
        if (!building)
            fault.emplace();
        edit->setText(QStringLiteral("か"));
        QVERIFY(Answered(d));
        fault.reset();
        // The message must still be there after the edit has changed: for the index case the
        // failure came before か was entered.
        QCOMPARE(SearchWidgets(d).CountLabel->text(), told + ErrorMessage(std::bad_alloc()));
        QCOMPARE(RowCount(d), 0);
        // The next query, with nothing failing, answers.
        edit->setText(QStringLiteral("a"));
        // The edit changes from か to a, which starts a new query; the failure before must not keep
        // the window from answering again.
        QVERIFY(Answered(d));
        QCOMPARE(Rows(d), Scan(*glossary, edit->text()).rows);
    }

    // --- Against the plain scan ---

    void agreesWithAPlainScanOnRandomGlossaries() {
        Random rng(0x5EA4C5);
        size_t matched = 0;
        for (size_t terms : {0, 1, 5, 60, 400, 3000}) {
            const auto glossary = RandomGlossary(rng, terms);
            // The two ends of the range: whichever way the setting makes the window search, the
            // rows and the count have to be the same.
            for (size_t quickPass : {size_t(0), size_t(SIZE_MAX)}) {
                TQMSearchDlg d;
                d.SetQuickPassTerms(quickPass);
                d.SetGlossary(glossary.get());
                d.Present();
                QLineEdit* edit = SearchWidgets(d).SearchEdit;
                for (int round = 0; round < 6; ++round) {
                    const SearchQuery q = RandomQuery(rng);
                    // Typed as the user types: each keystroke stops the query before.
                    edit->clear();
                    TypeKeys(edit, ToQString(q.folded));
                    QVERIFY(Answered(d));
                    // Scans for what the edit holds and not for the query drawn, as the edit has
                    // the last word on which characters it keeps.
                    const Expected e = Scan(*glossary, edit->text());
                    QCOMPARE(Rows(d), e.rows);
                    QCOMPARE(SearchWidgets(d).CountLabel->text(), e.count);
                    matched += static_cast<size_t>(e.rows.size());
                }
            }
        }
        // Six sizes, two settings and six queries make 72 comparisons. Those where both sides find
        // nothing would agree as well, so this makes sure that enough rows were really compared.
        QVERIFY(matched > 300);
    }
};

// Creates the application and runs the private slots in turn; a slot ending in _data fills the
// table for its namesake. The class is declared in this source, so the generated moc code has to
// be included below it.
QTEST_MAIN(SearchWindowTest)
#include "search_test.moc"
