/*
 * Drives the main form through its own widgets and checks that what the user sees agrees with the
 * form's state. Most tests build a fixture with prepared settings and a small sample glossary,
 * start a form on it, act by click, key or menu, and then compare the widgets with TermList,
 * HistoryList and CurrentCategory. Category numbers tie these together, since the same index picks
 * a button and a bin of the term list. Message boxes and the term editor are scripted, and a
 * script has to be in place before the step that opens the dialog. Tests about settings let the
 * form go out of scope first, because shutdown writes the window position.
 */
#include "platform/association.h"
#include "platform/catchpoint.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "settings/envopt.h"
#include "settings/inifile.h"
#include "tests/platform/guitest.h"
#include "tests/support/filebytes.h"
#include "tests/ui/mainwidgets.h"
#include "tests/ui/windowfixture.h"
#include "ui/qmaddterm.h"
#include "ui/qmmain.h"

#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>
#include <fstream>

using namespace qm;
using qm::test::FileBytes;
using qm::test::FreshXdg;
using qm::test::MainWidgets;
using qm::test::S;
using qm::test::WindowFixture;
using qm::test::WriteGlossary;

namespace {

// A glossary over five categories, with a name two terms share in あ and か
// and related names that differ from a Name only in case or width.
void WriteSample(const std::filesystem::path& path) {
    // Fields run name, reading, related names, explanation, spelling. The terms land in A (Alpha,
    // apple), B (Beta), あ (漢字 twice) and か (かな, 漢字), seven in all, and many tests rely on these
    // counts. あざ is written before あさ on purpose of order: the tests expect あさ first, so a bin
    // that kept file order would fail.
    WriteGlossary(path,
                  {
                      {"Alpha", "", "Beta\nかな\n漢字\nalpha\nＡｌｐｈａ", "一行目\r\n二行目"},
                      {"apple", "", "", "", "APL"},
                      {"Beta", "", "Alpha"},
                      {"かな", "かな", "Alpha"},
                      {"漢字", "かんじ", "Alpha"},
                      {"漢字", "あざ"},
                      {"漢字", "あさ"},
                  });
}

// Indices into both IndexButtons and TermList->Bin. 0 is 数, 1 to 26 are A to Z, and 27 to 36 are
// the kana rows あ to わ, so か is 28.
constexpr int kA = 1, kB = 2, kZ = 26, kAGyou = 27, kKaGyou = 28;

// Converts the items to a QStringList so that one QCOMPARE checks content, order and count
// together.
QStringList ListItems(const TListBox* list) {
    QStringList items;
    for (const std::string& item : list->Items())
        items << ToQString(item);
    return items;
}

// Reads the name from the edit field rather than from the term list, so a display that was not
// refreshed shows up as a failure.
QString Shown(const TQMMainForm& form) {
    return MainWidgets(form).TermEdit->text();
}

// visualRect answers in viewport coordinates, so clicks at this point must be sent to
// list->viewport() and not to the list itself. A row outside the model gives an empty rectangle,
// not an item.
QPoint RowCentre(const TListBox* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).center();
}

// Adds a settings file and the sample glossary to the window fixture. The first-start tests use a
// bare FreshXdg instead, because they need the settings file to be absent.
class Fixture : public WindowFixture {
public:
    // Writing the settings before any form starts is what keeps the welcome box away; without the
    // file each test would first have to answer it. The position is stored as 0, 0 and matters
    // only when saveWinPos is true.
    explicit Fixture(bool saveWinPos = false) {
        TEnvOpt options;
        options.SaveWinPos = saveWinPos;
        options.SaveToIni({0, 0}, xdg.SettingsFile());
        sample = xdg.File("sample.qmd");
        WriteSample(sample);
    }

    // Path of the seven-term glossary. Pass it to Start to open it at start-up; Start without an
    // argument leaves the form untitled.
    std::filesystem::path sample;
};

// Binary mode keeps the bytes exactly as given. The stream is a temporary, so the file is flushed
// and closed when the statement ends and a form can read it straight away.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot whose name ends in _data
// supplies the rows for the slot with the rest of that name. QCOMPARE and QVERIFY return from the
// slot on failure, so later lines may rely on what was checked before them.
class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    // --- Start-up ---

    void firstStartGreetsAndOffersTheAssociation_data() {
        // The answer serves twice: as the scripted reply to the box and, compared with IDYES, as
        // the expected state of the association.
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes registers") << IDYES;
        QTest::newRow("No does not") << IDNO;
    }
    void firstStartGreetsAndOffersTheAssociation() {
        QFETCH(int, answer);
        // An empty settings directory is what makes the next form a first start.
        FreshXdg xdg;
        {
            // The inner scope ends the first form and its script before the second start, so the
            // second script counts only its own boxes.
            ScriptedMessageBoxes boxes;
            // The welcome box opens while the form is being constructed, so the reply has to be
            // queued before that line.
            boxes.Then(answer);
            TQMMainForm form;
            QCOMPARE(boxes.Calls().size(), size_t(1));
            QCOMPARE(
                boxes.Calls()[0].Text,
                QStringLiteral(
                    "Quillmereの世界へようこそ！\r\nqmdファイルをQuillmereと関連づけますか？"));
            QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("ようこそQuillmereへ"));
            QCOMPARE(boxes.Calls()[0].Flags, MB_YESNO);
            QCOMPARE(IsAssociated(), answer == IDYES);
            QVERIFY(std::filesystem::exists(xdg.SettingsFile()));
        }
        // The settings file now exists, so the second start must ask nothing, even after a No, and
        // the earlier choice must still hold.
        ScriptedMessageBoxes second;
        TQMMainForm again;
        QVERIFY(second.Calls().empty());
        QCOMPARE(IsAssociated(), answer == IDYES);
    }

    void firstStartWithTheAssociationOnlyGreets() {
        FreshXdg xdg;
        // With the association already registered there is nothing to ask, so the box shrinks to
        // the greeting and an OK button instead of Yes and No.
        RegisterAssociation();
        ScriptedMessageBoxes boxes;
        TQMMainForm form;
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Text, QStringLiteral("Quillmereの世界へようこそ！"));
        QCOMPARE(boxes.Calls()[0].Flags, MB_OK);
        QVERIFY(std::filesystem::exists(xdg.SettingsFile()));
    }

    void firstStartWritesTheDefaults() {
        FreshXdg xdg;
        ScriptedMessageBoxes boxes;
        { TQMMainForm form; }
        // The form above has already been destroyed, so this reads the file as it stands after a
        // whole start and shutdown, not just after the first write.
        TEnvOpt loaded;
        loaded.LoadFromIni(xdg.SettingsFile());
        QVERIFY(loaded == TEnvOpt());
    }

    void startWithoutArgument() {
        Fixture f;
        ScriptedMessageBoxes boxes;
        auto form = f.Start();
        QVERIFY(boxes.Calls().empty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - (無題)"));
        QCOMPARE(form->windowIconText(), QStringLiteral("Quillmere - (無題)"));
        QCOMPARE(MainWidgets(*form).TermNameList->Count(), 0);
        for (QLineEdit* edit : {MainWidgets(*form).TermEdit, MainWidgets(*form).ReadingEdit,
                                MainWidgets(*form).SpellEdit})
            QVERIFY(edit->text().isEmpty());
        QVERIFY(MainWidgets(*form).ExplanationMemo->toPlainText().isEmpty());
        QCOMPARE(MainWidgets(*form).RelatedListBox->Count(), 0);
        QVERIFY(MainWidgets(*form).StatusPanel0->text().isEmpty());
        // The tool button and the menu item for the same command are checked together here, since
        // they must change state in step.
        QVERIFY(!MainWidgets(*form).BackToolBtn->isEnabled() &&
                !MainWidgets(*form).BackMenu->isEnabled());
        QVERIFY(!MainWidgets(*form).ForwardToolBtn->isEnabled() &&
                !MainWidgets(*form).ForwardMenu->isEnabled());
        // With nothing changed the Save button is disabled, yet the Save menu item stays enabled.
        // titleStates checks the same difference for changed glossaries.
        QVERIFY(!MainWidgets(*form).SaveToolBtn->isEnabled());
        QVERIFY(MainWidgets(*form).SaveMenu->isEnabled());
        QVERIFY(MainWidgets(*form).IndexButtons[0]->isChecked());
        QCOMPARE(form->CurrentCategory, 0);
        QVERIFY(form->FileName.empty());
        // The first and the last category, 0 and 36, stand for the whole row of hints.
        QCOMPARE(MainWidgets(*form).IndexButtons[0]->toolTip(),
                 QStringLiteral("\"数\"の登録用語数： 0"));
        QCOMPARE(MainWidgets(*form).IndexButtons[36]->toolTip(),
                 QStringLiteral("\"わ\"の登録用語数： 0"));
        QVERIFY(form->HelpFile.endsWith(QStringLiteral(".html")));
    }

    void startWithAGlossaryArgument() {
        Fixture f;
        auto form = f.Start(f.sample);
        const QString path = PathToQString(f.sample);
        // The window title carries the full path, while the icon text carries the file name alone.
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - ") + path);
        QCOMPARE(form->windowIconText(), QStringLiteral("Quillmere - sample.qmd"));
        QCOMPARE(MainWidgets(*form).StatusPanel0->text(), QStringLiteral("総用語数： 7"));
        QCOMPARE(form->FileName, f.sample);
        QCOMPARE(form->CurrentCategory, kA);
        QVERIFY(MainWidgets(*form).IndexButtons[kA]->isChecked());
        QCOMPARE(ListItems(MainWidgets(*form).TermNameList), (QStringList{"Alpha", "apple"}));
        QCOMPARE(MainWidgets(*form).TermNameList->ItemIndex(), 0);
        QCOMPARE(Shown(*form), QStringLiteral("Alpha"));
        // The file holds CR LF between the two lines; the memo's plain text gives a single LF.
        QCOMPARE(MainWidgets(*form).ExplanationMemo->toPlainText(),
                 QStringLiteral("一行目\n二行目"));
        // Related names keep the order in which they were stored. Tests that click a row number in
        // this list depend on it.
        QCOMPARE(ListItems(MainWidgets(*form).RelatedListBox),
                 (QStringList{"Beta", "かな", "漢字", "alpha", "Ａｌｐｈａ"}));
        // Items[0] is the newest history entry, here the term on display. It is the only one after
        // opening, so there is nothing to go back to.
        QCOMPARE(form->HistoryList->Items[0], form->TermList->Bin(kA).Head());
        QVERIFY(!form->HistoryList->CanBack());
        QVERIFY(!MainWidgets(*form).SaveToolBtn->isEnabled());
    }

    void openingShowsTheFirstNonEmptyCategory() {
        Fixture f;
        const auto kanaOnly = f.xdg.File("kana.qmd");
        // きく comes first in the file but かさ sorts first in the bin, so the test tells the head of
        // the bin from the first term read. The lower categories are empty, which makes か, number
        // 28, the one to open.
        WriteGlossary(kanaOnly, {{"きく", "きく"}, {"かさ", "かさ"}});
        auto form = f.Start(kanaOnly);
        QCOMPARE(form->CurrentCategory, kKaGyou);
        QVERIFY(MainWidgets(*form).IndexButtons[kKaGyou]->isChecked());
        QCOMPARE(Shown(*form), QStringLiteral("かさ"));
        QCOMPARE(form->HistoryList->Items[0], form->TermList->Bin(kKaGyou).Head());
        // Opening records one entry only; the empty categories passed over leave no trace in the
        // history.
        QCOMPARE(form->HistoryList->Items[1], nullptr);
    }

    void openingAFileWithoutTerms() {
        Fixture f;
        const auto empty = f.xdg.File("empty.qmd");
        WriteGlossary(empty, {});
        auto form = f.Start();
        // Z is chosen first so that a kept category can be told from a reset to 0, the category of
        // a fresh form.
        MainWidgets(*form).IndexButtons[kZ]->click();
        RunCommand([&] { form->OpenGlossary(empty); });
        for (int c = 0; c < 37; ++c)
            QVERIFY(MainWidgets(*form).IndexButtons[c]->toolTip().endsWith("： 0"));
        QCOMPARE(MainWidgets(*form).StatusPanel0->text(), QStringLiteral("総用語数： 0"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere - ") + PathToQString(empty));
        QCOMPARE(form->CurrentCategory, kZ); // kept from before
        QVERIFY(MainWidgets(*form).IndexButtons[kZ]->isChecked());
        // No term is on display after opening an empty glossary, so not a single history slot may
        // still hold a term.
        for (TTerm* slot : form->HistoryList->Items)
            QCOMPARE(slot, nullptr);
    }

    void indexHintsFollowTheCounts() {
        Fixture f;
        auto form = f.Start(f.sample);
        QCOMPARE(MainWidgets(*form).IndexButtons[kA]->toolTip(),
                 QStringLiteral("\"A\"の登録用語数： 2"));
        QCOMPARE(MainWidgets(*form).IndexButtons[kA]->statusTip(),
                 QStringLiteral("\"A\"の登録用語数： 2"));
        QCOMPARE(MainWidgets(*form).IndexButtons[kAGyou]->toolTip(),
                 QStringLiteral("\"あ\"の登録用語数： 2"));
        QCOMPARE(MainWidgets(*form).IndexButtons[kZ]->toolTip(),
                 QStringLiteral("\"Z\"の登録用語数： 0"));
        auto term = std::make_unique<TTerm>("Zulu", "");
        // The term goes straight into the list, past the form's own commands, so the hint is
        // refreshed by hand. With an empty reading, Zulu is filed by its name under Z and the
        // count goes from 0 to 1.
        QVERIFY(form->TermList->Add(term));
        form->UpdateIndexHint(kZ);
        QCOMPARE(MainWidgets(*form).IndexButtons[kZ]->toolTip(),
                 QStringLiteral("\"Z\"の登録用語数： 1"));
    }

    // The failed start is told apart from an untitled one by its title: the bare application name,
    // without the (無題) that a normal start without a file shows.
    void aCommandLineFileThatCannotBeReadStopsStartUp() {
        Fixture f;
        ScriptedMessageBoxes boxes;
        auto form = f.Start(f.xdg.File("missing.qmd"));
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption, QStringLiteral("Quillmere"));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("missing.qmd")));
        QCOMPARE(form->windowTitle(), QStringLiteral("Quillmere"));
        QVERIFY(form->FileName.empty());
    }

    // --- Title and status bar ---

    void titleStates_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("taskbar");
        QTest::newRow("untitled") << "" << false << "Quillmere - (無題)"
                                  << "Quillmere - (無題)";
        QTest::newRow("untitled changed") << "" << true << "Quillmere - (無題) (更新)"
                                          << "Quillmere - (無題) (更新)";
        QTest::newRow("titled") << "/home/u/data/a.qmd" << false << "Quillmere - /home/u/data/a.qmd"
                                << "Quillmere - a.qmd";
        // A blank and Japanese letters in the path must reach both titles unaltered, and the icon
        // text must still cut at the last slash.
        QTest::newRow("titled changed")
            << "/home/u/用語/a b.qmd" << true << "Quillmere - /home/u/用語/a b.qmd (更新)"
            << "Quillmere - a b.qmd (更新)";
    }
    void titleStates() {
        QFETCH(QString, file);
        QFETCH(bool, modified);
        QFETCH(QString, caption);
        QFETCH(QString, taskbar);
        Fixture f;
        auto form = f.Start();
        // The name is set directly and nothing is opened, so the paths in the rows need not exist.
        form->FileName = QStringToPath(file);
        form->UpdateTitle(modified);
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->windowIconText(), taskbar);
        // UpdateTitle also drives the Save button: its argument decides both the (更新) mark and
        // whether the button is enabled.
        QCOMPARE(MainWidgets(*form).SaveToolBtn->isEnabled(), modified);
        QVERIFY(MainWidgets(*form).SaveMenu->isEnabled());
    }

    void statusTipsGoToTheSecondPanel() {
        Fixture f;
        auto form = f.Start(f.sample);
        QCOMPARE(MainWidgets(*form).NewToolBtn->toolTip(), QStringLiteral("新規作成"));
        QCOMPARE(MainWidgets(*form).NewToolBtn->statusTip(),
                 QStringLiteral("新しい用語集を作成します。"));
        // No real pointer moves in the test, so the event Qt would send on entering the button is
        // built and delivered by hand.
        QStatusTipEvent tip(MainWidgets(*form).NewToolBtn->statusTip());
        QApplication::sendEvent(MainWidgets(*form).NewToolBtn,
                                &tip); // as Qt does when the pointer enters
        QCOMPARE(MainWidgets(*form).StatusPanel1->text(),
                 QStringLiteral("新しい用語集を作成します。"));
        QCOMPARE(MainWidgets(*form).StatusPanel0->text(), QStringLiteral("総用語数： 7"));
        // Makes the menu item announce its tip as it would when highlighted, which checks that
        // menu tips reach the same panel as button tips.
        MainWidgets(*form).SaveAsMenu->showStatusText(form->menuBar());
        QCOMPARE(MainWidgets(*form).StatusPanel1->text(),
                 QStringLiteral("用語集を新しい名前を付けて保存します。"));
        // A hint may hold a short and a long text separated by a bar; the panel takes the part
        // after the bar.
        form->AppHint(QStringLiteral("短い|長い説明"));
        QCOMPARE(MainWidgets(*form).StatusPanel1->text(), QStringLiteral("長い説明"));
        // Qt sends an empty tip when the pointer leaves, and that must clear the panel rather than
        // keep the last text.
        QStatusTipEvent leave{QString()};
        QApplication::sendEvent(MainWidgets(*form).TermNameList, &leave);
        QVERIFY(MainWidgets(*form).StatusPanel1->text().isEmpty());
    }

    // --- Layout ---

    void windowHasTheFixedLayout() {
        Fixture f;
        auto form = f.StartShown();
        QCOMPARE(form->centralWidget()->size(), QSize(532, 389));
        // Equal minimum and maximum sizes are what stop the user from resizing the window.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        // The 389 pixels belong to the central area alone; the menu bar's height, which depends on
        // the style and font, comes on top.
        QCOMPARE(form->height(), form->menuBar()->height() + 389);
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(MainWidgets(*form).StatusPanel0->width(), 100);
        QVERIFY(MainWidgets(*form).ExplanationMemo->isReadOnly() &&
                MainWidgets(*form).TermEdit->isReadOnly());
        QCOMPARE(MainWidgets(*form).BackToolBtn->text(), QStringLiteral("←"));
        QCOMPARE(MainWidgets(*form).ForwardToolBtn->text(), QStringLiteral("→"));

        // Every caption fits its control in the Japanese font.
        for (QLabel* label : form->findChildren<QLabel*>()) {
            // Labels without text are skipped. The others may exceed their width by up to two
            // pixels before they count as cut off.
            if (!label->text().isEmpty())
                QVERIFY2(label->sizeHint().width() <= label->width() + 2,
                         qPrintable(label->text()));
        }
        for (QToolButton* b : MainWidgets(*form).IndexButtons)
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width() - 4,
                     qPrintable(b->text()));
    }

    // Panel 0 widens for a count that would not fit its 100 pixels, and panel 1
    // keeps the rest of the bar.
    void theCountFitsItsPanel_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("7") << 7;
        QTest::newRow("100000") << 100000;
        QTest::newRow("123456") << 123456;
        // The largest 32-bit int gives the widest number that a count of this type can show
        // without a sign.
        QTest::newRow("2147483647") << 2147483647;
    }
    void theCountFitsItsPanel() {
        QFETCH(int, count);
        Fixture f;
        auto form = f.StartShown();
        const MainWidgets w(*form);
        // Taken before the count changes, so it can prove both that the right edge stays put while
        // panel 0 widens and that the old geometry returns afterwards.
        const QRect hint = w.StatusPanel1->geometry();
        form->ShowTotalCount(count);
        QCOMPARE(w.StatusPanel0->text(), QStringLiteral("総用語数： ") + QString::number(count));
        QVERIFY2(w.StatusPanel0->width() >= w.StatusPanel0->sizeHint().width(),
                 qPrintable(QString::number(w.StatusPanel0->sizeHint().width())));
        // Panel 0 takes the larger of 100 and its text's needs, so a short count never makes it
        // narrower than 100.
        QCOMPARE(w.StatusPanel0->width(), std::max(100, w.StatusPanel0->sizeHint().width()));
        // QRect::right() is x + width - 1, so + 3 means a gap of two pixels. A panel at x 0 with
        // width 100 has its right edge at 99, and the next panel starts at 102.
        QCOMPARE(w.StatusPanel1->x(), w.StatusPanel0->geometry().right() + 3);
        QCOMPARE(w.StatusPanel1->geometry().right(), hint.right());
        form->ShowTotalCount(0); // and back
        QCOMPARE(w.StatusPanel0->width(), 100);
        QCOMPARE(w.StatusPanel1->geometry(), hint);
    }

    void indexButtonsAreOneGroup_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("caption");
        // The rows take both ends of the range and the places where the captions change over, Z to
        // あ at 26 and 27, as well as the neighbours M and N.
        QTest::newRow("数") << 0 << "数";
        QTest::newRow("A") << 1 << "A";
        QTest::newRow("M") << 13 << "M";
        QTest::newRow("N") << 14 << "N";
        QTest::newRow("Z") << 26 << "Z";
        QTest::newRow("あ") << 27 << "あ";
        QTest::newRow("わ") << 36 << "わ";
    }
    void indexButtonsAreOneGroup() {
        QFETCH(int, category);
        QFETCH(QString, caption);
        Fixture f;
        auto form = f.Start();
        QToolButton* b =
            form->findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(category + 1));
        QCOMPARE(b, MainWidgets(*form).IndexButtons[category]);
        QCOMPARE(b->text(), caption);
        QVERIFY(b->isCheckable());
        const auto* group = qm::test::Child<QButtonGroup>(*form, "IndexButtonGroup");
        // 37 is one button for 数, 26 letters and ten kana rows. The exclusive group is what
        // unchecks the old button when another is clicked.
        QCOMPARE(group->buttons().size(), 37);
        QVERIFY(group->exclusive());
    }

    void menuItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("hint");
        // The object name doubles as the row's test name, so a failure says at once which item
        // differs.
        const auto row = [](const char* name, const char* caption, const QKeySequence& key,
                            const char* hint) {
            QTest::newRow(name) << name << QString::fromUtf8(caption) << key
                                << QString::fromUtf8(hint);
        };
        const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
        row("NewMenu", "新規作成(&N)", ctrl(Qt::Key_N), "新しい用語集を作成します。");
        row("OpenMenu", "開く(&O)", ctrl(Qt::Key_O), "用語集を開きます。");
        row("SaveMenu", "上書き保存(&S)", ctrl(Qt::Key_S), "現在編集中の用語集を保存します。");
        // An empty key sequence demands that the item has no shortcut at all; giving it one would
        // fail the comparison.
        row("SaveAsMenu", "名前を付けて保存(&A)", {}, "用語集を新しい名前を付けて保存します。");
        row("PropertyMenu", "ﾌﾟﾛﾊﾟﾃｨ(&P)", {}, "用語集のﾌﾟﾛﾊﾟﾃｨを設定します。");
        row("ExitMenu", "終了(&X)", {}, "Quillmereを終了します。");
        row("AddTermMenu", "新規追加(&A)", ctrl(Qt::Key_A), "用語集に新規用語を追加します。");
        row("EditTermMenu", "ﾃﾞｰﾀ編集(&E)", ctrl(Qt::Key_E), "選択中の用語ﾃﾞｰﾀを編集します。");
        row("DeleteTermMenu", "削除(&D)", {}, "選択中の用語を削除します。");
        row("UndoMenu", "元に戻す(&U)", ctrl(Qt::Key_Z), "直前の変更を元に戻します。");
        row("RedoMenu", "やり直し(&R)", ctrl(Qt::Key_Y), "元に戻した変更をやり直します。");
        row("BackMenu", "戻る(&B)", ctrl(Qt::Key_B), "表示履歴の一つ前の用語を表示します。");
        row("ForwardMenu", "進む(&F)", ctrl(Qt::Key_F), "表示履歴の次の用語を表示します。");
        row("OptionMenu", "ｵﾌﾟｼｮﾝ(&O)", {}, "ｵﾌﾟｼｮﾝの設定を行います。");
        row("SaveHtmlMenu", "HTMLﾌｧｲﾙ出力(&H)", ctrl(Qt::Key_H),
            "編集中の用語集をHTML形式で保存します。");
        row("RefleshRelatedMenu", "全相互関連付け(&R)", {}, "全用語の相互関連付けを行います。");
        row("HelpIndexMenu", "目次(&C)", {}, "ﾍﾙﾌﾟﾌｧｲﾙを開きます。");
        row("NewestInfoMenu", "最新情報(&N)", {}, "Quillmereの最新情報を表示します。");
        row("SupportConferenceMenu", "ｻﾎﾟｰﾄ会議室(&S)", {}, "Quillmereのｻﾎﾟｰﾄ会議室を表示します。");
        row("AboutMenu", "ﾊﾞｰｼﾞｮﾝ情報(&A)", {}, "Quillmereのﾊﾞｰｼﾞｮﾝ情報を表示します。");
        row("FileMenuItem", "ﾌｧｲﾙ(&F)", {}, "ﾌｧｲﾙに関するﾒﾆｭｰです。");
        row("EditMenuItem", "編集(&E)", {}, "用語の編集に関するﾒﾆｭｰです。");
        row("DisplayMenuItem", "表示(&V)", {}, "表示に関するﾒﾆｭｰです。");
        row("ToolMenuItem", "ﾂｰﾙ(&T)", {}, "各種ﾂｰﾙを起動します。");
        row("HelpMenuItem", "ﾍﾙﾌﾟ(&H)", {}, "ﾍﾙﾌﾟに関するﾒﾆｭｰです。");
        row("GoToWebPageMenuItem", "Webﾍﾟｰｼﾞ(&W)", {}, "関連Webﾍﾟｰｼﾞを表示します。");
    }
    void menuItems() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, hint);
        Fixture f;
        auto form = f.Start();
        auto* action = form->findChild<QAction*>(name);
        // Checked before use because findChild returns null when no action has that name, as after
        // a renamed item.
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->statusTip(), hint);
    }

    void theMenuOrder() {
        Fixture f;
        auto form = f.Start();
        QStringList top;
        for (QAction* a : form->menuBar()->actions())
            top << a->text();
        QCOMPARE(top, (QStringList{"ﾌｧｲﾙ(&F)", "編集(&E)", "表示(&V)", "ﾂｰﾙ(&T)", "ﾍﾙﾌﾟ(&H)"}));
        // Lists the visible items by object name, with separators as a dash. Hidden actions are
        // left out, so items that are present but not shown do not disturb the expected order.
        const auto shown = [](const QMenu* menu) {
            QStringList items;
            for (QAction* a : menu->actions()) {
                if (a->isVisible())
                    items << (a->isSeparator() ? "-" : a->objectName());
            }
            return items;
        };
        // No recent glossaries yet: the menu as it always was, and the CSV pair
        // before 終了.
        QCOMPARE(shown(MainWidgets(*form).FileMenu),
                 (QStringList{"NewMenu", "OpenMenu", "SaveMenu", "SaveAsMenu", "PropertyMenu", "-",
                              "CsvImportMenu", "CsvExportMenu", "-", "ExitMenu"}));
        QCOMPARE(shown(MainWidgets(*form).EditMenu),
                 (QStringList{"AddTermMenu", "EditTermMenu", "DeleteTermMenu", "-", "UndoMenu",
                              "RedoMenu"}));
        // Read without the visibility filter, so a hidden action in the Help menu would make this
        // comparison fail.
        QStringList help;
        for (QAction* a : MainWidgets(*form).HelpMenu->actions())
            help << a->objectName();
        QCOMPARE(help, (QStringList{"HelpIndexMenu", "GoToWebPageMenuItem", "AboutMenu"}));
    }

    // --- Categories, the list and the history ---

    void clickingACategoryListsItAndRecordsIt() {
        Fixture f;
        auto form = f.Start(f.sample);
        MainWidgets(*form).IndexButtons[kAGyou]->click();
        QCOMPARE(form->CurrentCategory, kAGyou);
        QVERIFY(MainWidgets(*form).IndexButtons[kAGyou]->isChecked());
        QVERIFY(!MainWidgets(*form).IndexButtons[kA]->isChecked());
        QCOMPARE(ListItems(MainWidgets(*form).TermNameList), (QStringList{"漢字", "漢字"}));
        // Both entries in the list read 漢字, so only the reading shows which one is on display: あさ,
        // which sorts before あざ.
        QCOMPARE(MainWidgets(*form).ReadingEdit->text(), QStringLiteral("あさ"));
        QCOMPARE(form->HistoryList->Items[0], form->TermList->Bin(kAGyou).Head());
        // The new term goes in at the front and the former one moves back by one, from Items[0] to
        // Items[1].
        QCOMPARE(form->HistoryList->Items[1], form->TermList->Bin(kA).Head());
        QVERIFY(MainWidgets(*form).BackToolBtn->isEnabled() &&
                MainWidgets(*form).BackMenu->isEnabled());
    }

    void clickingAnEmptyCategoryEmptiesTheDisplay() {
        Fixture f;
        auto form = f.Start(f.sample);
        MainWidgets(*form).IndexButtons[kZ]->click();
        QCOMPARE(MainWidgets(*form).TermNameList->Count(), 0);
        QVERIFY(MainWidgets(*form).TermEdit->text().isEmpty() &&
                MainWidgets(*form).ReadingEdit->text().isEmpty());
        QVERIFY(MainWidgets(*form).SpellEdit->text().isEmpty() &&
                MainWidgets(*form).ExplanationMemo->toPlainText().isEmpty());
        QCOMPARE(MainWidgets(*form).RelatedListBox->Count(), 0);
        // An empty category is recorded as well, as a null entry. Code that walks the history must
        // therefore expect null on display, not only past the end.
        QCOMPARE(form->HistoryList->Items[0], nullptr);
        QCOMPARE(form->HistoryList->Items[1], form->TermList->Bin(kA).Head());
        MainWidgets(*form)
            .IndexButtons[kZ - 1]
            ->click(); // empty again: the empty entry is on display
        // A second null entry would have pushed Alpha on to Items[2]. Finding it still at 1 shows
        // that a repeat of what is on display is not recorded.
        QCOMPARE(form->HistoryList->Items[1], form->TermList->Bin(kA).Head());
    }

    void theListAndTheKeyboardShowAndRecordEachTerm() {
        Fixture f;
        auto form = f.StartShown(f.sample);
        TListBox* list = MainWidgets(*form).TermNameList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
        QCOMPARE(Shown(*form), QStringLiteral("apple"));
        QCOMPARE(MainWidgets(*form).SpellEdit->text(), QStringLiteral("APL"));
        QCOMPARE(form->HistoryList->Items[0], form->TermList->Bin(kA).At(1));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(Shown(*form), QStringLiteral("Alpha"));
        // The history now reads Alpha, apple, Alpha from the newest back. A term may occur again
        // as long as it is not the one already on display.
        QCOMPARE(form->HistoryList->Items[0], form->TermList->Bin(kA).At(0));
        QCOMPARE(form->HistoryList->Items[1], form->TermList->Bin(kA).At(1));
        QCOMPARE(form->HistoryList->Items[2], form->TermList->Bin(kA).At(0));
        QTest::keyClick(list, Qt::Key_Up); // at the top: nothing new
        // Had the key press at the top been recorded, the three entries would have moved back and
        // filled Items[3].
        QCOMPARE(form->HistoryList->Items[3], nullptr);
    }

    void backAndForwardAcrossCategories() {
        Fixture f;
        auto form = f.StartShown(f.sample);
        // Terms are held by pointer so that the later checks compare the very term and not its
        // name, which 漢字 shares across categories.
        TTerm* alpha = form->TermList->Bin(kA).At(0);
        MainWidgets(*form).IndexButtons[kKaGyou]->click(); // かな
        TListBox* list = MainWidgets(*form).TermNameList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, 1)); // 漢字 かんじ
        TTerm* kanji = form->TermList->Bin(kKaGyou).At(1);
        // Three entries exist now: 漢字, かな, Alpha from newest to oldest. The two steps back below
        // reach Alpha, and the two steps forward return here.
        QCOMPARE(form->HistoryList->Items[0], kanji);

        MainWidgets(*form).BackMenu->trigger();
        QCOMPARE(Shown(*form), QStringLiteral("かな"));
        QCOMPARE(MainWidgets(*form).TermNameList->ItemIndex(), 0);
        QVERIFY(MainWidgets(*form).ForwardToolBtn->isEnabled() &&
                MainWidgets(*form).ForwardMenu->isEnabled());
        MainWidgets(*form).BackToolBtn->click();
        QCOMPARE(form->CurrentCategory, kA);
        QVERIFY(MainWidgets(*form).IndexButtons[kA]->isChecked());
        QCOMPARE(form->SelectedTerm(), alpha);
        // Alpha is the oldest entry, so both ways of going back must be off once it is on display.
        QVERIFY(!MainWidgets(*form).BackToolBtn->isEnabled() &&
                !MainWidgets(*form).BackMenu->isEnabled());
        MainWidgets(*form).ForwardToolBtn->click();
        MainWidgets(*form).ForwardMenu->trigger();
        QCOMPARE(form->CurrentCategory, kKaGyou);
        QCOMPARE(form->SelectedTerm(), kanji);
        QCOMPARE(MainWidgets(*form).ReadingEdit->text(), QStringLiteral("かんじ"));
        QVERIFY(!MainWidgets(*form).ForwardToolBtn->isEnabled());
        // Position counts from the newest entry, so 0 means fully forward again. A step only moves
        // it; Items[3] staying null shows that nothing was added.
        QCOMPARE(form->HistoryList->Position, 0); // stepping recorded nothing
        QCOMPARE(form->HistoryList->Items[3], nullptr);
    }

    // --- Related jumps ---

    void aRelatedNameJumpsToTheLowestCategory() {
        Fixture f;
        auto form = f.StartShown(f.sample);
        TListBox* related = MainWidgets(*form).RelatedListBox;
        QCOMPARE(related->Item(2), S("漢字"));
        // Three terms are named 漢字: two in あ (27) and one in か (28). The jump takes the lowest
        // category and then the first of its bin, so it ends at あさ and not at かんじ.
        QTest::mouseClick(related->viewport(), Qt::LeftButton, {}, RowCentre(related, 2));
        QCOMPARE(form->CurrentCategory, kAGyou);
        QVERIFY(MainWidgets(*form).IndexButtons[kAGyou]->isChecked());
        QCOMPARE(MainWidgets(*form).TermNameList->ItemIndex(), 0); // the first in bin order
        QCOMPARE(MainWidgets(*form).ReadingEdit->text(), QStringLiteral("あさ"));
        QCOMPARE(form->HistoryList->Items[0], form->TermList->Bin(kAGyou).At(0));
        // The term jumped to has no related names, so the list that was clicked is itself emptied
        // by the click.
        QCOMPARE(MainWidgets(*form).RelatedListBox->Count(), 0);
    }

    // The arrow keys read the related names; Enter jumps to the chosen one.
    void aRelatedNameFollowedByTheKeyboard() {
        Fixture f;
        auto form = f.StartShown(f.sample);
        TListBox* related = MainWidgets(*form).RelatedListBox;
        const QString before = Shown(*form);
        related->setFocus();                    // the cursor goes to the first item, unselected
        QTest::keyClick(related, Qt::Key_Down); // the second: かな
        // Moving the cursor must not follow the name; otherwise the list would be refilled under
        // the user while still choosing.
        QCOMPARE(Shown(*form), before);
        QCOMPARE(related->ItemIndex(), 1);
        QTest::keyClick(related, Qt::Key_Return);
        QCOMPARE(form->CurrentCategory, kKaGyou);
        QCOMPARE(Shown(*form), QStringLiteral("かな"));
        QCOMPARE(ListItems(related), QStringList{"Alpha"});
        // The list now holds the new term's names, and the old row 1 must not carry over as a
        // selection.
        QCOMPARE(related->ItemIndex(), -1);
    }

    void nameVariantsAreNotFound_data() {
        QTest::addColumn<int>("row");
        // Rows 3 and 4 of Alpha's related names are alpha and Ａｌｐｈａ. Names are matched exactly, so
        // neither leads to Alpha.
        QTest::newRow("other case") << 3;
        QTest::newRow("full width") << 4;
    }
    void nameVariantsAreNotFound() {
        QFETCH(int, row);
        Fixture f;
        auto form = f.StartShown(f.sample);
        TListBox* related = MainWidgets(*form).RelatedListBox;
        // The offer to add the unknown name opens the term editor; cancel it.
        ScriptedSeam<TermEditorCall, int> editor(TermEditorSeam(),
                                                 [](const TermEditorCall&) { return 0; });
        QTest::mouseClick(related->viewport(), Qt::LeftButton, {}, RowCentre(related, row));
        QCOMPARE(form->CurrentCategory, kA);
        QCOMPARE(Shown(*form), QStringLiteral("Alpha"));
        QCOMPARE(MainWidgets(*form).RelatedListBox->Count(), 5);
        // Still one history entry: a name that is not found, with the editor cancelled, records
        // nothing and leaves the display alone.
        QCOMPARE(form->HistoryList->Items[1], nullptr);
    }

    void clickingAnEmptyRelatedListDoesNothing() {
        Fixture f;
        auto form = f.StartShown(f.sample);
        MainWidgets(*form).IndexButtons[kAGyou]->click();
        QCOMPARE(MainWidgets(*form).RelatedListBox->Count(), 0);
        const TTerm* top = form->HistoryList->Items[0];
        QTest::mouseClick(MainWidgets(*form).RelatedListBox->viewport(), Qt::LeftButton, {},
                          QPoint(20, 5));
        // The handler is also called directly, so it has to cope with a list that has no item and
        // no selection, whatever the mouse click did.
        form->RelatedListBoxClick();
        QCOMPARE(form->CurrentCategory, kAGyou);
        QCOMPARE(form->HistoryList->Items[0], top);
    }

    void aLongNameCanBeScrolledTo() {
        Fixture f;
        const auto path = f.xdg.File("long.qmd");
        WriteGlossary(path, {{"Short"}, {"Supercalifragilisticexpialidocious-and-then-some"}});
        auto form = f.Start(path);
        const QFontMetrics metrics(MainWidgets(*form).TermNameList->font());
        // The extent is the widest item's text plus 6 pixels. With no items only the 6 remain, as
        // the related list shows below.
        QCOMPARE(MainWidgets(*form).TermNameList->HorizontalExtent(),
                 metrics.horizontalAdvance("Supercalifragilisticexpialidocious-and-then-some") + 6);
        QCOMPARE(MainWidgets(*form).RelatedListBox->HorizontalExtent(), 6);
    }

    // --- Opening that fails ---

    void aCorruptFileChangesNothing_data() {
        QTest::addColumn<bool>("missing");
        QTest::newRow("corrupt") << false;
        QTest::newRow("missing") << true;
    }
    void aCorruptFileChangesNothing() {
        QFETCH(bool, missing);
        Fixture f;
        const auto bad = f.xdg.File("bad.qmd");
        if (!missing) {
            const std::string good = FileBytes(f.sample);
            // Cutting the sample in half gives a file that starts like a real glossary and ends in
            // the middle of its data.
            WriteFile(bad, good.substr(0, good.size() / 2));
        }
        auto form = f.StartShown(f.sample);
        // Moves away from A, where the sample opens. If the failed open reset or reloaded the
        // display, the checks on category, title and history could then notice it.
        MainWidgets(*form).IndexButtons[kB]->click();
        // Kept as raw pointers to show that the same list and term objects survive, not equal
        // copies read again from the file.
        TTermList* glossary = form->TermList.get();
        TTerm* beta = form->TermList->Bin(kB).Head();
        const QString title = form->windowTitle();

        ScriptedMessageBoxes boxes;
        // Only the damaged file leads to a question. For the missing one no answer is queued, as
        // its box merely reports the error.
        if (!missing)
            boxes.Then(IDNO); // the error, with the offer to open what it holds: declined
        // Declining the offer still lets the command finish, so the damaged file gives true, while
        // the missing file gives false.
        QCOMPARE(RunCommand([&] { form->OpenGlossary(bad); }), !missing);
        QCOMPARE(boxes.Calls().size(), size_t(1));
        QCOMPARE(boxes.Calls()[0].Caption,
                 missing ? QStringLiteral("Quillmere") : QStringLiteral("確認"));
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("bad.qmd")));
        QCOMPARE(form->FileName, f.sample);
        QCOMPARE(form->TermList.get(), glossary);
        QCOMPARE(form->TermList->Count(), 7);
        QCOMPARE(form->TermList->Bin(kB).Head(), beta);
        QCOMPARE(form->windowTitle(), title);
        QCOMPARE(form->CurrentCategory, kB);
        QCOMPARE(Shown(*form), QStringLiteral("Beta"));
        QCOMPARE(form->HistoryList->Items[0], beta);
        QCOMPARE(MainWidgets(*form).IndexButtons[kA]->toolTip(),
                 QStringLiteral("\"A\"の登録用語数： 2"));
    }

    // --- Shutdown ---

    void shutdownWritesThePositionWhichIsAppliedOnlyWithSaveWinPos() {
        Fixture f(false);
        {
            auto form = f.Start();
            form->move(123, 45);
            // TWindowPos holds top before left, the reverse of move(x, y): move(123, 45) gives
            // {45, 123}.
            QCOMPARE(form->CurrentWindowPos(), (TWindowPos{45, 123}));
        }
        const IniDocument ini = ReadIniFile(f.xdg.SettingsFile());
        // The form has been destroyed by now, and its position was written even though SaveWinPos
        // is off. The default of -1 would reveal a missing key.
        QCOMPARE(ini.ReadInteger("Window Position", "Top", -1), 45);
        QCOMPARE(ini.ReadInteger("Window Position", "Left", -1), 123);
        {
            auto form = f.Start();
            // The file still holds 45 and 123 but the option is off, so the start must not use
            // them.
            QVERIFY(form->CurrentWindowPos() != (TWindowPos{45, 123}));
        }
        TEnvOpt options;
        // The same numbers are stored again with the option on, so only the option can explain the
        // different result below.
        options.SaveWinPos = true;
        options.SaveToIni({45, 123}, f.xdg.SettingsFile());
        auto form = f.Start();
        QCOMPARE(form->CurrentWindowPos(), (TWindowPos{45, 123}));
    }

    // The saved position is the frame's; it is applied once the window has its
    // final size, else Qt takes it for the client area's and the window creeps
    // by its frame at every start (tests/ui/window_position_wm.sh shows it
    // under a real window manager).
    void aSavedPositionIsAppliedAtTheFinalSize() {
        Fixture f(true);
        {
            TEnvOpt options;
            options.SaveWinPos = true;
            options.SaveToIni({45, 123}, f.xdg.SettingsFile());
        }
        QSize shownSize;
        // Each shutdown writes the position that the next start reads, so an error of a few pixels
        // would carry over and grow from one round to the next.
        for (int start = 0; start < 3; ++start) {
            auto form = f.Start();
            const QSize before = form->size();
            QCOMPARE(form->CurrentWindowPos(), (TWindowPos{45, 123}));
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            // Showing the window must not change its size. A size that was settled only now would
            // mean that the position had been applied too early.
            QCOMPARE(form->size(), before);
            QCOMPARE(form->CurrentWindowPos(), (TWindowPos{45, 123}));
            QCOMPARE(form->frameGeometry().topLeft(), QPoint(123, 45));
            shownSize = form->size();
        }
        const IniDocument ini = ReadIniFile(f.xdg.SettingsFile());
        QCOMPARE(ini.ReadInteger("Window Position", "Top", -1), 45);
        QCOMPARE(ini.ReadInteger("Window Position", "Left", -1), 123);
    }

    void closingAsksTheCloseQuestion() {
        Fixture f;
        auto form = f.StartShown(f.sample);
        MainWidgets(*form).IndexButtons[kB]->click();
        // Makes sure there is something to go back to, so that the empty history after closing is
        // a real change.
        QVERIFY(form->HistoryList->CanBack());
        MainWidgets(*form).ExitMenu->trigger();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->HistoryList->CanBack()); // the save question emptied it
        form.reset();
    }

    void menuShortcutsWinOverTheFields() {
        Fixture f;
        auto form = f.StartShown(f.sample);
        MainWidgets(*form).IndexButtons[kB]->click();
        MainWidgets(*form).TermEdit->setFocus();
        // Focus may arrive only after events are processed, so this polls. A key sent earlier
        // could miss the field and prove nothing about shortcuts.
        QTRY_VERIFY(MainWidgets(*form).TermEdit->hasFocus());
        QTest::keyClick(MainWidgets(*form).TermEdit, Qt::Key_B, Qt::ControlModifier); // Back
        // The history holds Beta and then Alpha, so a single step back lands in A. This also shows
        // that the focused field did not swallow the key.
        QCOMPARE(form->CurrentCategory, kA);
        // Counts the action itself, as cancelling the editor leaves no other mark that Add was
        // run.
        QSignalSpy add(MainWidgets(*form).AddTermMenu, &QAction::triggered);
        // Add opens the term editor; cancel it.
        ScriptedSeam<TermEditorCall, int> editor(TermEditorSeam(),
                                                 [](const TermEditorCall&) { return 0; });
        QTest::keyClick(MainWidgets(*form).TermEdit, Qt::Key_A,
                        Qt::ControlModifier); // Add, not select-all
        QCOMPARE(add.count(), 1);
        // A line edit normally takes Ctrl+A as select all. No selection together with one trigger
        // means the menu got the key first.
        QVERIFY(!MainWidgets(*form).TermEdit->hasSelectedText());
        // The same shortcut is tried from the list, since item views have a select-all key of
        // their own.
        MainWidgets(*form).TermNameList->setFocus();
        QTest::keyClick(MainWidgets(*form).TermNameList, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(add.count(), 2);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MainFormTest)
#include "qmmain_test.moc"
