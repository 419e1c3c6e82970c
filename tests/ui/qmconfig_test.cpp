/*
 * Checks the options dialog first by itself and then as the main window opens it from its menu.
 * Options go in through LoadFromEnvOpt and come out through Shown, and whole TEnvOpt values are
 * compared, so a step that disturbs an unrelated option is noticed too. Colours are integers with
 * red in the lowest byte, while the chooser and the palettes use QColor. Tests that touch the
 * settings file or the file association first create a FreshXdg, either directly or inside
 * Fixture. Answers for modal windows are registered before the call that opens them, because that
 * call returns only after the window has closed.
 */
#include "platform/association.h"
#include "platform/colordialog.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "settings/envopt.h"
#include "tests/platform/guitest.h"
#include "tests/support/filebytes.h"
#include "tests/ui/mainwidgets.h"
#include "ui/cspinedit.h"
#include "ui/qmconfig.h"
#include "ui/qmmain.h"
#include "ui/radiogroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <iterator>

using namespace qm;
using qm::test::Child;
using qm::test::FileBytes;
using qm::test::FreshXdg;
using qm::test::MainWidgets;
using qm::test::WhenModalShown;

namespace {

// The caption names what a click will do, not the present state: this one shows while no
// association exists.
const QString kAssociate = QStringLiteral("qmdﾌｧｲﾙをQuillmereに関連づける");
const QString kUnassociate = QStringLiteral("qmdﾌｧｲﾙの関連づけを解除する");

// Binary mode keeps the CR LF of the settings texts as given. The stream is a temporary, so the
// file is closed and complete when the function returns; existing folders are no error.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Options in which every frame, every colour and every switch differs from
// the defaults and from each other.
TEnvOpt Distinct() {
    // In each frame the lowest byte goes up with i, so Link is 0x203040, 0x203041 and 0x203042. A
    // colour that ends up in the wrong frame or in the wrong field therefore breaks the
    // comparison.
    TEnvOpt o;
    o.AllFrameSame = false;
    o.HeaderHeight = 35;
    o.TermlistWidth = 60;
    for (int i = 0; i < 3; ++i) {
        THtmlBody& b = o.FrameColor[static_cast<size_t>(i)];
        b.Strong = 0x010203 + i;
        b.Text = 0x102030 + i;
        b.Link = 0x203040 + i;
        b.Vlink = 0x304050 + i;
        b.Bgcolor = 0x405060 + i;
    }
    o.FrameColor[2].Vlink = -1; // a value the file may hold: its high byte must survive
    o.OpenBrowser = false;
    o.VerifySave = true;
    o.SaveWinPos = true;
    o.AutoDualLink = false;
    o.RelatedClickAdd = false;
    o.EachIndex = true;
    o.ShowLastModified = false;
    o.ShowNullLabel = false;
    o.AtoZ = true;
    o.AtoN = true;
    o.SpellNameLabel = true;
    o.NotShowReading = true;
    o.NotShowSpell = true;
    o.TeleTypeIndex = true;
    return o;
}

// The result starts from the defaults, so an option that SaveToEnvOpt forgets comes back as its
// default. Loaded with Distinct(), where no switch has its default, such a gap makes the
// comparison fail.
TEnvOpt Shown(const TQMConfigDlg& dialog) {
    TEnvOpt o;
    dialog.SaveToEnvOpt(o);
    return o;
}

// The dialog's widgets, found by their names in its form; the preview's
// elements of frame i are those named with the digit i + 1.
struct ConfigWidgets {
    // The pointers belong to the dialog and are good only as long as it lives. Looking them up
    // changes nothing, so several tests build this again inside a callback for the dialog they are
    // handed.
    explicit ConfigWidgets(const TQMConfigDlg& d)
        : PageControl(Child<QTabWidget>(d, "PageControl")),
          FrameSheet(Child<QWidget>(d, "FrameSheet")),
          OptionSheet(Child<QWidget>(d, "OptionSheet")),
          FrameRadio(Child<TRadioGroup>(d, "FrameRadio")),
          AllFrameSameChkBox(Child<QCheckBox>(d, "AllFrameSameChkBox")),
          HeaderLabel(Child<QLabel>(d, "HeaderLabel")),
          HeaderSpin(Child<TCSpinEdit>(d, "HeaderSpin")),
          HeaderPercentLabel(Child<QLabel>(d, "HeaderPercentLabel")),
          TermListLabel(Child<QLabel>(d, "TermListLabel")),
          TermListSpin(Child<TCSpinEdit>(d, "TermListSpin")),
          TermListPercentLabel(Child<QLabel>(d, "TermListPercentLabel")),
          SetStrongBtn(Child<QPushButton>(d, "SetStrongBtn")),
          SetTextBtn(Child<QPushButton>(d, "SetTextBtn")),
          SetLinkBtn(Child<QPushButton>(d, "SetLinkBtn")),
          SetVlinkBtn(Child<QPushButton>(d, "SetVlinkBtn")),
          SetBgcolorBtn(Child<QPushButton>(d, "SetBgcolorBtn")),
          FramePanel0(Child<QFrame>(d, "FramePanel0")),
          FramePanel1(Child<QFrame>(d, "FramePanel1")),
          BottomPanel(Child<QFrame>(d, "BottomPanel")),
          FramePanel2(Child<QFrame>(d, "FramePanel2")),
          FramePanel3(Child<QFrame>(d, "FramePanel3")),
          ActConfigScrollBox(Child<QScrollArea>(d, "ActConfigScrollBox")),
          HtmlConfigScrollBox(Child<QScrollArea>(d, "HtmlConfigScrollBox")),
          OpenBrowserChkBox(Child<QCheckBox>(d, "OpenBrowserChkBox")),
          VerifySaveChkBox(Child<QCheckBox>(d, "VerifySaveChkBox")),
          SaveWinPosChkBox(Child<QCheckBox>(d, "SaveWinPosChkBox")),
          AutoDualLinkChkBox(Child<QCheckBox>(d, "AutoDualLinkChkBox")),
          RelatedClickAddChkBox(Child<QCheckBox>(d, "RelatedClickAddChkBox")),
          ShowNullLabelChkBox(Child<QCheckBox>(d, "ShowNullLabelChkBox")),
          ShowLastModifiedChkBox(Child<QCheckBox>(d, "ShowLastModifiedChkBox")),
          EachIndexChkBox(Child<QCheckBox>(d, "EachIndexChkBox")),
          AtoZChkBox(Child<QCheckBox>(d, "AtoZChkBox")),
          AtoNChkBox(Child<QCheckBox>(d, "AtoNChkBox")),
          SpellNameLabelChkBox(Child<QCheckBox>(d, "SpellNameLabelChkBox")),
          NotShowReadingChkBox(Child<QCheckBox>(d, "NotShowReadingChkBox")),
          NotShowSpellChkBox(Child<QCheckBox>(d, "NotShowSpellChkBox")),
          TeleTypeIndexChkBox(Child<QCheckBox>(d, "TeleTypeIndexChkBox")),
          RelateQMD(Child<QPushButton>(d, "RelateQMD")),
          DefaultBtn(Child<QPushButton>(d, "DefaultBtn")), OKBtn(Child<QPushButton>(d, "OKBtn")),
          CancelBtn(Child<QPushButton>(d, "CancelBtn")), HelpBtn(Child<QPushButton>(d, "HelpBtn")) {
        // Index 0 looks for StrongLabel1, index 2 for StrongLabel3. The index is the same as in
        // TEnvOpt::FrameColor, so colours and labels can be compared directly.
        for (size_t i = 0; i < 3; ++i) {
            const std::string digit = std::to_string(i + 1);
            StrongLabels[i] = Child<QLabel>(d, ("StrongLabel" + digit).c_str());
            TextLabels[i] = Child<QLabel>(d, ("TextLabel" + digit).c_str());
            LinkLabels[i] = Child<QLabel>(d, ("LinkLabel" + digit).c_str());
            VlinkLabels[i] = Child<QLabel>(d, ("VlinkLabel" + digit).c_str());
            FramePanels[i] = Child<QFrame>(d, ("FramePanel" + digit).c_str());
        }
    }
    QTabWidget* PageControl;
    QWidget* FrameSheet;
    QWidget* OptionSheet;
    TRadioGroup* FrameRadio;
    QCheckBox* AllFrameSameChkBox;
    QLabel* HeaderLabel;
    TCSpinEdit* HeaderSpin;
    QLabel* HeaderPercentLabel;
    QLabel* TermListLabel;
    TCSpinEdit* TermListSpin;
    QLabel* TermListPercentLabel;
    QPushButton* SetStrongBtn;
    QPushButton* SetTextBtn;
    QPushButton* SetLinkBtn;
    QPushButton* SetVlinkBtn;
    QPushButton* SetBgcolorBtn;
    // Stands outside the digit scheme: FramePanels[0] is FramePanel1, not this one.
    QFrame* FramePanel0;
    QFrame* FramePanel1;
    QFrame* BottomPanel;
    QFrame* FramePanel2;
    QFrame* FramePanel3;
    QScrollArea* ActConfigScrollBox;
    QScrollArea* HtmlConfigScrollBox;
    QCheckBox* OpenBrowserChkBox;
    QCheckBox* VerifySaveChkBox;
    QCheckBox* SaveWinPosChkBox;
    QCheckBox* AutoDualLinkChkBox;
    QCheckBox* RelatedClickAddChkBox;
    QCheckBox* ShowNullLabelChkBox;
    QCheckBox* ShowLastModifiedChkBox;
    QCheckBox* EachIndexChkBox;
    QCheckBox* AtoZChkBox;
    QCheckBox* AtoNChkBox;
    QCheckBox* SpellNameLabelChkBox;
    QCheckBox* NotShowReadingChkBox;
    QCheckBox* NotShowSpellChkBox;
    QCheckBox* TeleTypeIndexChkBox;
    QPushButton* RelateQMD;
    QPushButton* DefaultBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    // Ordered as the choices of FrameRadio: heading, term list, body text. FramePanels holds the
    // same widgets as FramePanel1 to FramePanel3 above.
    std::array<QLabel*, 3> StrongLabels{}, TextLabels{}, LinkLabels{}, VlinkLabels{};
    std::array<QFrame*, 3> FramePanels{};
};

// QSpinBox keeps its lineEdit() protected, so the edit is found as a child widget. Typing into it
// goes the way of the keyboard, which setValue would bypass.
QLineEdit* EditOf(QSpinBox* spin) {
    return spin->findChild<QLineEdit*>();
}

// which runs from 0 to 4 in the order strong, text, link, vlink, background, the same order as in
// Field; the tests use one number for both. Nothing checks the range.
QPushButton* ColorButton(TQMConfigDlg& d, int which) {
    const ConfigWidgets w(d);
    return std::array{w.SetStrongBtn, w.SetTextBtn, w.SetLinkBtn, w.SetVlinkBtn,
                      w.SetBgcolorBtn}[static_cast<size_t>(which)];
}

// The colour a button sets, in the order of the buttons.
int32_t& Field(THtmlBody& body, int which) {
    // The array is a temporary, but it holds pointers into body, so the returned reference stays
    // valid as long as body does. For which = 2 it refers to body.Link and can be assigned to.
    return *std::array{&body.Strong, &body.Text, &body.Link, &body.Vlink,
                       &body.Bgcolor}[static_cast<size_t>(which)];
}
int32_t Field(const THtmlBody& body, int which) {
    // Returns a copy, so the cast that removes const never lets a caller write to the body.
    return Field(const_cast<THtmlBody&>(body), which);
}

// The main window on a given settings file (no greeting).
class Fixture {
public:
    // The settings have to be on disk before the form is constructed, since it reads them then;
    // EnvOpt already holds their values when the constructor returns.
    explicit Fixture(const std::string& settings) {
        WriteFile(xdg.SettingsFile(), settings);
        form = std::make_unique<TQMMainForm>();
        form->move(40, 30);
    }
    // Declared before the form and so destroyed after it: the form goes away while its folders are
    // still in place.
    FreshXdg xdg;
    std::unique_ptr<TQMMainForm> form;
};

// The object name also serves as the row's tag. Captions are Japanese and need fromUtf8; names are
// plain ASCII.
void AddCheckBoxRow(const char* name, const char* caption, const char* box) {
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption)
                        << QString::fromLatin1(box);
}

} // namespace

// Each test has a dialog or a main window of its own. The tests that work on the dialog alone load
// and read it directly; those from the Options command on go through the main form and its
// settings file.
class ConfigDlgTest : public QObject {
    Q_OBJECT
private slots:
    // --- The form ---

    void theDialogAsDrawn() {
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        QCOMPARE(d.windowTitle(), QStringLiteral("オプション"));
        QCOMPARE(d.HelpContext, 11);
        QCOMPARE(d.size(), d.minimumSize());
        QCOMPARE(d.size(), d.maximumSize());
        QCOMPARE(w.PageControl->count(), 2);
        // The blank at the end is part of the caption, here and in several other texts of this
        // dialog, and the comparison is exact.
        QCOMPARE(w.PageControl->tabText(0), QStringLiteral("HTML配色(&H) "));
        QCOMPARE(w.PageControl->tabText(1), QStringLiteral("詳細設定(&D) "));
        QCOMPARE(w.PageControl->currentWidget(), w.FrameSheet);
        QCOMPARE(w.DefaultBtn->text(), QStringLiteral("ﾃﾞﾌｫﾙﾄに戻す"));
        QCOMPARE(w.OKBtn->text(), QStringLiteral("OK"));
        QVERIFY(w.OKBtn->isDefault());
        QCOMPARE(w.CancelBtn->text(), QStringLiteral("キャンセル"));
        QCOMPARE(w.HelpBtn->text(), QStringLiteral("ヘルプ(&H)"));
        QVERIFY(!w.DefaultBtn->isDefault());
        QVERIFY(w.DefaultBtn->parentWidget() == &d); // on both pages

        QCOMPARE(w.FrameRadio->ItemIndex(), 0);
        QStringList choices;
        for (const QRadioButton* b : w.FrameRadio->Items())
            choices << b->text();
        QCOMPARE(choices, (QStringList{"見出し", "用語リスト", "本文"}));
        QCOMPARE(w.AllFrameSameChkBox->text(), QStringLiteral("全フレーム共通  "));
        // The box lies on top of the group without being its child. Ticking it disables the group,
        // and as a child it would be disabled along with it and could not be unticked again.
        QVERIFY(!w.FrameRadio->isAncestorOf(w.AllFrameSameChkBox));
        QVERIFY(w.FrameRadio->geometry().contains(w.AllFrameSameChkBox->geometry().center() +
                                                  QPoint(0, 1)));
        QCOMPARE(w.HeaderLabel->text(), QStringLiteral("見出し領域"));
        QCOMPARE(w.TermListLabel->text(), QStringLiteral("用語リスト領域"));
        QCOMPARE(w.HeaderPercentLabel->text(), QStringLiteral("%"));
        QCOMPARE(w.TermListPercentLabel->text(), QStringLiteral("%"));
        for (TCSpinEdit* spin : {w.HeaderSpin, w.TermListSpin}) {
            QCOMPARE(spin->minimum(), 0);
            QCOMPARE(spin->maximum(), 100);
            QCOMPARE(spin->singleStep(), 1);
            QCOMPARE(spin->value(), 20);
        }
    }

    // As in a Windows dialog, Enter presses the focused button, and OK only
    // from elsewhere (a check box, a spin box).
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("closes");
        // Eight buttons that must act and leave the dialog open; CancelBtn is added separately as
        // the one that closes it.
        for (const char* name : {"SetStrongBtn", "SetTextBtn", "SetLinkBtn", "SetVlinkBtn",
                                 "SetBgcolorBtn", "DefaultBtn", "HelpBtn", "RelateQMD"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        QTest::newRow("CancelBtn") << QStringLiteral("CancelBtn") << true;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, name);
        QFETCH(bool, closes);
        FreshXdg xdg;                 // the association button acts at once
        ScriptedColorDialogs chooser; // cancelled
        // Replace hands back the handler that was there before. The guard puts it back even when a
        // failing check leaves the test early; otherwise later tests would run with this empty
        // handler.
        auto help = HelpSeam().Replace([](const HelpCall&) {});
        const auto restore = qScopeGuard([&] { HelpSeam().Replace(std::move(help)); });
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        auto* button = Child<QPushButton>(d, name.toLatin1().constData());
        // A button on the hidden page cannot take the focus. DefaultBtn, HelpBtn and CancelBtn lie
        // on neither page and fall into the second case, where they show just as well.
        w.PageControl->setCurrentWidget(w.FrameSheet->isAncestorOf(button) ? w.FrameSheet
                                                                           : w.OptionSheet);
        w.AllFrameSameChkBox->setChecked(false);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        // Two spies tell the cases apart: Enter has to click the focused button once and OK not at
        // all, even though OK is the default button.
        QSignalSpy pressed(button, &QPushButton::clicked);
        QSignalSpy ok(w.OKBtn, &QPushButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(ok.size(), 0);
        QCOMPARE(d.isVisible(), !closes);
        // For CancelBtn the dialog has closed by now, but as rejected; for the others it is still
        // open and has no result of its own yet.
        QVERIFY(d.result() != QDialog::Accepted);

        if (!closes) { // a box is no button: there Enter is OK
            w.PageControl->setCurrentWidget(w.OptionSheet);
            w.OpenBrowserChkBox->setFocus();
            QTRY_VERIFY(w.OpenBrowserChkBox->hasFocus());
            QTest::keyClick(w.OpenBrowserChkBox, Qt::Key_Return);
            QCOMPARE(ok.size(), 1);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
    }

    void theColourButtons_data() {
        // which is the index that ColorButton and Field share. Comparing the object name ties each
        // number to its button, which the tests passing only a number rely on.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("strong") << 0 << "SetStrongBtn"
                                << "強調"
                                << "強調する文字（タイトル・用語）の色を設定します";
        QTest::newRow("text") << 1 << "SetTextBtn"
                              << "TEXT"
                              << "本文の文字色を設定します";
        QTest::newRow("link") << 2 << "SetLinkBtn"
                              << "LINK"
                              << "未訪問リンクの文字色を設定します";
        QTest::newRow("vlink") << 3 << "SetVlinkBtn"
                               << "VLINK"
                               << "訪れたリンクの文字色を設定します";
        QTest::newRow("bgcolor") << 4 << "SetBgcolorBtn"
                                 << "BGCOLOR"
                                 << "フレームの背景色を設定します";
    }
    void theColourButtons() {
        QFETCH(int, which);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        QPushButton* button = ColorButton(d, which);
        QCOMPARE(button->objectName(), name);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), tooltip);
    }

    void thePreviewElementsAreCollectedByName() {
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        QCOMPARE(w.FramePanel0->frameShadow(), QFrame::Raised);
        QCOMPARE(w.FramePanel0->lineWidth(), 1);
        // The panels in frame order. Each must be the parent of the four labels with its digit,
        // because the labels are found by name alone and could otherwise sit in the wrong frame's
        // preview.
        const std::array<QFrame*, 3> panels{w.FramePanel1, w.FramePanel2, w.FramePanel3};
        for (int i = 0; i < 3; ++i) {
            const auto at = static_cast<size_t>(i);
            const QString digit = QString::number(i + 1);
            QCOMPARE(w.StrongLabels[at]->objectName(), QStringLiteral("StrongLabel") + digit);
            QCOMPARE(w.TextLabels[at]->objectName(), QStringLiteral("TextLabel") + digit);
            QCOMPARE(w.LinkLabels[at]->objectName(), QStringLiteral("LinkLabel") + digit);
            QCOMPARE(w.VlinkLabels[at]->objectName(), QStringLiteral("VlinkLabel") + digit);
            for (QLabel* label :
                 {w.StrongLabels[at], w.TextLabels[at], w.LinkLabels[at], w.VlinkLabels[at]}) {
                QCOMPARE(label->parentWidget(), panels[at]);
            }
            QCOMPARE(w.StrongLabels[at]->text(), QStringLiteral("強調"));
            QVERIFY(w.StrongLabels[at]->font().bold());
            QCOMPARE(w.TextLabels[at]->text(), QStringLiteral("TEXT"));
            QCOMPARE(w.LinkLabels[at]->text(), QStringLiteral("LINK"));
            QVERIFY(w.LinkLabels[at]->font().underline());
            QCOMPARE(w.VlinkLabels[at]->text(), QStringLiteral("VLINK"));
            QVERIFY(w.VlinkLabels[at]->font().underline());
        }
        // Both lower frames lie inside BottomPanel, so their positions count from its corner;
        // thePreviewFollowsTheSpins depends on that when it compares FramePanel3->x() with the
        // list width.
        QCOMPARE(w.FramePanel2->parentWidget(), w.BottomPanel);
        QCOMPARE(w.FramePanel3->parentWidget(), w.BottomPanel);
        // Side by side in the header strip, one below the other below it.
        QCOMPARE(w.TextLabels[0]->y() - w.StrongLabels[0]->y(), 3);
        QVERIFY(w.LinkLabels[0]->x() > w.TextLabels[0]->x());
        QVERIFY(w.LinkLabels[1]->y() > w.TextLabels[1]->y());
    }

    void theSwitchesInTheirBoxes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("box");
        AddCheckBoxRow("OpenBrowserChkBox", "HTML形式で保存すると同時にブラウザで開く。",
                       "ActConfigScrollBox");
        AddCheckBoxRow("VerifySaveChkBox", "HTMLファイルの上書き保存を確認する。",
                       "ActConfigScrollBox");
        AddCheckBoxRow("SaveWinPosChkBox", "ウインドウ位置を保存する。", "ActConfigScrollBox");
        AddCheckBoxRow("AutoDualLinkChkBox", "関連用語を自動的に相互に関連付ける。",
                       "ActConfigScrollBox");
        AddCheckBoxRow("RelatedClickAddChkBox", "未登録用語クリックで用語追加ダイアログを開く。",
                       "ActConfigScrollBox");
        AddCheckBoxRow("ShowNullLabelChkBox", "用語が登録されてないインデックスも表示する。",
                       "HtmlConfigScrollBox");
        AddCheckBoxRow("ShowLastModifiedChkBox", "最終更新日を表示する。", "HtmlConfigScrollBox");
        AddCheckBoxRow("EachIndexChkBox", "インデックス別にファイル保存する。",
                       "HtmlConfigScrollBox");
        AddCheckBoxRow("AtoZChkBox", "アルファベットの[A-Z]をまとめて表示。",
                       "HtmlConfigScrollBox");
        AddCheckBoxRow("AtoNChkBox", "五十音の[あ-ん]をまとめて表示。", "HtmlConfigScrollBox");
        AddCheckBoxRow("SpellNameLabelChkBox", "「スペル」をNAMEラベルにする。",
                       "HtmlConfigScrollBox");
        AddCheckBoxRow("NotShowReadingChkBox", "「読み」を表示しない。", "HtmlConfigScrollBox");
        AddCheckBoxRow("NotShowSpellChkBox", "「スペル」を表示しない。", "HtmlConfigScrollBox");
        AddCheckBoxRow("TeleTypeIndexChkBox", "インデックスを等幅フォントにする。",
                       "HtmlConfigScrollBox");
    }
    void theSwitchesInTheirBoxes() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, box);
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        auto* check = d.findChild<QCheckBox*>(name);
        // A misspelt name gives null; stopping here keeps the lines below from using it.
        QVERIFY(check);
        QCOMPARE(check->text(), caption);
        auto* area = d.findChild<QScrollArea*>(box);
        QVERIFY(area && area->widget()->isAncestorOf(check));
        // The dialog is never shown in this test, so isVisible() would be false for every box.
        // isHidden() tells whether the box itself was hidden, which holds for EachIndexChkBox
        // alone.
        QCOMPARE(!check->isHidden(), name != QStringLiteral("EachIndexChkBox"));
        QCOMPARE(check->isEnabled(), name != QStringLiteral("EachIndexChkBox"));
    }

    // Both boxes show all their switches (the HTML box once showed 2 of its 8
    // and scrolled): the dialog is as tall as its switches need.
    void theSwitchesStandInTheirOrderAndAllShow() {
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        // The second page has to be in front before show(), or its boxes would not be visible and
        // the lists below would be empty.
        w.PageControl->setCurrentIndex(1);
        d.show();
        // Collects the heights in the order findChildren gives, without sorting. For the first box
        // is_sorted then checks that this order also runs from top to bottom.
        const auto tops = [](QScrollArea* area) {
            QList<int> ys;
            for (QCheckBox* c : area->widget()->findChildren<QCheckBox*>()) {
                if (c->isVisible())
                    ys << c->y();
            }
            return ys;
        };
        const QList<int> act = tops(w.ActConfigScrollBox);
        QCOMPARE(act.size(), 5);
        QVERIFY(std::is_sorted(act.begin(), act.end()));
        // A maximum of 0 means there is nothing to scroll to.
        QCOMPARE(w.ActConfigScrollBox->verticalScrollBar()->maximum(), 0);
        QVERIFY(w.ShowNullLabelChkBox->y() < w.ShowLastModifiedChkBox->y());
        QVERIFY(w.ShowLastModifiedChkBox->y() < w.AtoZChkBox->y());
        QVERIFY(w.NotShowSpellChkBox->y() < w.TeleTypeIndexChkBox->y());
        QCOMPARE(w.HtmlConfigScrollBox->verticalScrollBar()->maximum(), 0);
        const QList<int> html = tops(w.HtmlConfigScrollBox);
        // The box holds nine switches, but EachIndexChkBox is hidden and is skipped by tops.
        QCOMPARE(html.size(), 8);
        for (QScrollArea* area : {w.ActConfigScrollBox, w.HtmlConfigScrollBox}) {
            QCOMPARE(area->verticalScrollBar()->maximum(), 0);
            for (QCheckBox* c : area->widget()->findChildren<QCheckBox*>()) {
                // Positions are taken relative to the viewport, the part that can be seen. The
                // width comes from sizeHint, so a caption that needs more room than the viewport
                // has fails even if the box itself was squeezed to fit.
                const QPoint at = c->mapTo(area->viewport(), QPoint(0, 0));
                if (c->isVisible())
                    QVERIFY2(at.y() >= 0 && at.y() + c->height() <= area->viewport()->height() &&
                                 at.x() + c->sizeHint().width() <= area->viewport()->width(),
                             qPrintable(c->objectName()));
            }
        }
        // Below them the association button, then the dialog's buttons.
        QVERIFY(w.RelateQMD->isVisible());
        // The point (0, height) is the button's lower edge, carried over into the dialog's
        // coordinates, so that widgets with different parents can be compared.
        QVERIFY(w.RelateQMD->mapTo(&d, QPoint(0, w.RelateQMD->height())).y() <
                w.PageControl->geometry().bottom());
        QVERIFY(w.HtmlConfigScrollBox->mapTo(&d, QPoint(0, w.HtmlConfigScrollBox->height())).y() <=
                w.RelateQMD->mapTo(&d, QPoint(0, 0)).y());
        QVERIFY(w.PageControl->geometry().bottom() < w.OKBtn->y());
        QVERIFY(w.OKBtn->geometry().bottom() < d.height());
    }

    // --- Filling and reading ---

    void loadAndSaveCarryEveryOption() {
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        const TEnvOpt options = Distinct();
        d.LoadFromEnvOpt(options);
        QVERIFY(Shown(d) == options);
        // The dialog has to keep the number itself. Rebuilt from the colour on the label it would
        // be 0x00FFFFFF, and the -1 from the settings would be lost.
        QCOMPARE(d.VlinkColor(2), -1);
        // The low three bytes of -1 are all FF, so the label is painted white.
        QCOMPARE(w.VlinkLabels[2]->palette().color(QPalette::WindowText), QColor(255, 255, 255));
        QCOMPARE(w.LinkLabels[1]->palette().color(QPalette::WindowText),
                 ColorRefToQColor(0x203041));
        // 0x405060 has 60 in its lowest byte, which is red, and 40 in the third, which is blue.
        QCOMPARE(w.FramePanels[0]->palette().color(QPalette::Window), QColor(0x60, 0x50, 0x40));
        QVERIFY(w.FrameRadio->isEnabled()); // AllFrameSame off
        // A second load has to replace everything from the first, including the disabled state of
        // the group, as AllFrameSame is on by default.
        d.LoadFromEnvOpt(TEnvOpt());
        QVERIFY(Shown(d) == TEnvOpt());
        QVERIFY(!w.FrameRadio->isEnabled());
    }

    void colourValuesConvertInOnePlace() {
        QCOMPARE(ColorRefToQColor(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(ColorRefToQColor(0x800000), QColor(0, 0, 128));
        // Red 12 goes into the lowest byte, green 34 into the next and blue 56 into the third,
        // giving 0x563412. The line after this one goes there and back without loss for a value
        // whose top byte is 0.
        QCOMPARE(QColorToColorRef(QColor(0x12, 0x34, 0x56)), 0x563412);
        QCOMPARE(QColorToColorRef(ColorRefToQColor(0x00ABCDEF)), 0x00ABCDEF);
    }

    // Without a script the real chooser opens, preset; OK gives its colour, Cancel none.
    void theRealChooserBehindTheSeam_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void theRealChooserBehindTheSeam() {
        QFETCH(bool, confirm);
        QColor preset;
        // Registered first, because ChooseColor waits inside the chooser. The preset is read
        // before the new colour is set, and the new colour is set in both rows, so the Cancel row
        // shows that a colour already picked is dropped.
        WhenModalShown<QColorDialog>([&](QColorDialog* chooser) {
            preset = chooser->currentColor();
            chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
            if (confirm)
                chooser->accept();
            else
                chooser->reject();
        });
        const std::optional<QColor> chosen = ChooseColor(QColor(0x80, 0, 0));
        QCOMPARE(preset, QColor(0x80, 0, 0));
        QCOMPARE(chosen.has_value(), confirm);
        // The value may be read only when there is one; the comparison before this line has
        // already settled that.
        if (confirm)
            QCOMPARE(*chosen, QColor(0x12, 0x34, 0x56));
    }

    // --- The preview and the spin boxes ---

    void thePreviewFollowsTheSpins_data() {
        // The expected sizes are shares of 149 pixels in height and 207 in width, cut down to
        // whole pixels. For 20 that is 29.8 and 41.4, so 29 and 41.
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("headerHeight");
        QTest::addColumn<int>("listWidth");
        QTest::newRow("design 20 %") << 20 << 20 << 29 << 41;
        QTest::newRow("0 collapses") << 0 << 0 << 0 << 0;
        QTest::newRow("100 fills") << 100 << 100 << 149 << 207;
        // 33 percent of 149 is 49.17 and gives 49; 67 percent of 207 is 138.69 and gives 138,
        // where rounding would give 139.
        QTest::newRow("truncated") << 33 << 67 << 49 << 138;
        // The spin boxes limit the values to 0 to 100 before the preview is computed, so 500 and
        // 101 look the same as 100.
        QTest::newRow("above the range") << 500 << 101 << 149 << 207;
        QTest::newRow("below the range") << -5 << -1 << 0 << 0;
    }
    void thePreviewFollowsTheSpins() {
        QFETCH(int, header);
        QFETCH(int, list);
        QFETCH(int, headerHeight);
        QFETCH(int, listWidth);
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        TEnvOpt options;
        options.HeaderHeight = header;
        options.TermlistWidth = list;
        d.LoadFromEnvOpt(options);
        QCOMPARE(w.HeaderSpin->value(), std::clamp(header, 0, 100));
        QCOMPARE(w.TermListSpin->value(), std::clamp(list, 0, 100));
        QCOMPARE(w.FramePanel1->height(), headerHeight);
        QCOMPARE(w.FramePanel1->width(), 207);
        QCOMPARE(w.BottomPanel->width(), 207);
        // The lower part gets what the header leaves of 147: 118 for a header of 29. A full header
        // of 149 would leave -2, hence the floor of 0.
        QCOMPARE(w.BottomPanel->height(), std::max(0, 147 - headerHeight));
        QCOMPARE(w.FramePanel2->width(), listWidth);
        // The body frame takes the rest of the width, 166 beside a list of 41 and nothing beside a
        // list of 207.
        QCOMPARE(w.FramePanel3->width(), 207 - listWidth);
        QCOMPARE(w.FramePanel3->x(), listWidth);
        QCOMPARE(w.FramePanel2->height(), w.BottomPanel->height());
    }

    void aSpinHoldingNoNumberReadsAsZero() {
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        d.show();
        QLineEdit* edit = EditOf(w.HeaderSpin);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QVERIFY(edit->text().isEmpty());
        // An empty edit has to count as 0 at once. A plain QSpinBox would keep its last number,
        // here 20, until the entry is finished, and the preview and the saved options would go on
        // using that.
        QCOMPARE(w.HeaderSpin->value(), 0);
        QCOMPARE(w.FramePanel1->height(), 0);
        QCOMPARE(Shown(d).HeaderHeight, 0);
        // Typed digits act as the user types them.
        QTest::keyClicks(edit, QStringLiteral("50"));
        // Half of 149 is 74.5, cut to 74. No Enter and no change of focus is needed for the digits
        // to take effect.
        QCOMPARE(w.FramePanel1->height(), 74);
        QCOMPARE(Shown(d).HeaderHeight, 50);
    }

    // --- The colour buttons ---

    void aButtonSetsTheChosenFramesElement_data() {
        QTest::addColumn<int>("which");
        // Counts along with the names, so strong gets 0 and bgcolor 4, the order ColorButton and
        // Field expect.
        int which = 0;
        for (const char* name : {"strong", "text", "link", "vlink", "bgcolor"})
            QTest::newRow(name) << which++;
    }
    void aButtonSetsTheChosenFramesElement() {
        QFETCH(int, which);
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        const TEnvOpt before = Distinct();
        d.LoadFromEnvOpt(before);
        // Chooses the term list frame. Distinct() has AllFrameSame off, so this choice decides
        // which frame a colour button works on.
        w.FrameRadio->SetItemIndex(1);
        ScriptedColorDialogs chooser;
        chooser.Then(QColor(0x11, 0x22, 0x33));
        ColorButton(d, which)->click();
        QCOMPARE(chooser.Calls().size(), size_t(1));
        // The chooser must open on the frame's present colour; for the link button that is
        // 0x203041, the value of frame 1 and not of the header.
        QCOMPARE(chooser.Calls()[0].Initial, ColorRefToQColor(Field(before.FrameColor[1], which)));
        TEnvOpt expected = before;
        // The colour 11 22 33 is stored with red lowest, as 0x332211. The comparison of the whole
        // options then shows that the other fourteen colours stayed as they were.
        Field(expected.FrameColor[1], which) = 0x332211;
        QVERIFY(Shown(d) == expected);

        chooser.Then(std::nullopt); // cancelled: nothing changes
        ColorButton(d, which)->click();
        QVERIFY(Shown(d) == expected);
        // No chooser opened beyond the two that had an answer waiting.
        QCOMPARE(chooser.Unexpected(), size_t(0));
    }

    void allFramesWithLinkStartsFromTheHeaderAndSetsAllThree() {
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        TEnvOpt before = Distinct();
        // The flag is on while the three frames still differ, a state a settings file can hold. It
        // lets the test see which frame supplies the starting colour.
        before.AllFrameSame = true;
        d.LoadFromEnvOpt(before);
        QVERIFY(!w.FrameRadio->isEnabled());
        QVERIFY(w.AllFrameSameChkBox->isEnabled());
        // The choice is still remembered while the group is disabled, but it must have no effect:
        // the chooser starts from frame 0, not from frame 2.
        w.FrameRadio->SetItemIndex(2); // "本文", in the disabled group
        ScriptedColorDialogs chooser;
        chooser.Then(QColor(0xAA, 0xBB, 0xCC));
        w.SetLinkBtn->click();
        QCOMPARE(chooser.Calls().size(), size_t(1));
        QCOMPARE(chooser.Calls()[0].Initial, ColorRefToQColor(before.FrameColor[0].Link));
        TEnvOpt expected = before;
        for (THtmlBody& body : expected.FrameColor)
            body.Link = 0xCCBBAA;
        QVERIFY(Shown(d) == expected); // only the link colours are made equal
        QCOMPARE(w.FrameRadio->ItemIndex(), 2);
    }

    void tickingAllFramesAloneCopiesNoColour() {
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        const TEnvOpt before = Distinct();
        d.LoadFromEnvOpt(before);
        QVERIFY(w.FrameRadio->isEnabled());
        // click() toggles the box and sends the signals a user's click would send.
        w.AllFrameSameChkBox->click();
        QVERIFY(w.AllFrameSameChkBox->isChecked());
        QVERIFY(!w.FrameRadio->isEnabled());
        TEnvOpt expected = before;
        expected.AllFrameSame = true;
        QVERIFY(Shown(d) == expected);
        // Frames 0 and 1 still have colours of their own, so unticking the box later brings back
        // what was there before.
        QVERIFY(!(Shown(d).FrameColor[0] == Shown(d).FrameColor[1]));
        w.AllFrameSameChkBox->click();
        QVERIFY(w.FrameRadio->isEnabled());
    }

    // --- Defaults ---

    void defaultsRestoreOnlyThePageShowing_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("HTML配色") << 0;
        QTest::newRow("詳細設定") << 1;
    }
    void defaultsRestoreOnlyThePageShowing() {
        QFETCH(int, page);
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        const TEnvOpt before = Distinct();
        d.LoadFromEnvOpt(before);
        // A choice other than the first, so that a reset of the frame selection by the Defaults
        // button would show.
        w.FrameRadio->SetItemIndex(2);
        w.PageControl->setCurrentIndex(page);
        w.DefaultBtn->click();
        // The expected value takes the same start and resets one half with TEnvOpt's own method.
        // Everything on the other page has to stay as Distinct() set it.
        TEnvOpt expected = before;
        if (page == 0)
            expected.SetFrameDefaults();
        else
            expected.SetOptionDefaults();
        QVERIFY(Shown(d) == expected);
        QCOMPARE(w.FrameRadio->ItemIndex(), 2);
        if (page == 0) {
            QCOMPARE(w.HeaderSpin->value(), 20);
            QCOMPARE(w.TermListSpin->value(), 20);
            QVERIFY(w.AllFrameSameChkBox->isChecked());
            QVERIFY(!w.FrameRadio->isEnabled());
            QCOMPARE(w.FramePanel1->height(), 29);
            // With red in the lowest byte 0xFF0000 is pure blue. It is read for frame 2, so the
            // defaults have to reach all frames and not just the first.
            QCOMPARE(d.LinkColor(2), 0xFF0000);
        } else {
            int on = 0;
            for (QCheckBox* c : w.OptionSheet->findChildren<QCheckBox*>())
                on += c->isChecked() ? 1 : 0;
            // Exactly the five switches that Distinct() turns off are on by default. The hidden
            // EachIndexChkBox is among the boxes searched and must be off.
            QCOMPARE(on, 5);
            QVERIFY(!w.EachIndexChkBox->isChecked());
            // 35 is the height from Distinct(): the first page was not touched.
            QCOMPARE(w.HeaderSpin->value(), 35);
        }
    }

    // --- The association button ---

    void relateTwiceReturnsToTheStart_data() {
        QTest::addColumn<bool>("associated");
        QTest::newRow("from not associated") << false;
        QTest::newRow("from associated") << true;
    }
    void relateTwiceReturnsToTheStart() {
        QFETCH(bool, associated);
        FreshXdg xdg;
        // Done before the dialog is built, so that IsAssociated() below already sees the starting
        // state.
        if (associated)
            RegisterAssociation();
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        // The caller tells the dialog the present state through this field, and does so before
        // show(), after which the caption is compared.
        d.Associated = IsAssociated();
        QCOMPARE(d.Associated, associated);
        d.show();
        QCOMPARE(w.RelateQMD->text(), associated ? kUnassociate : kAssociate);
        w.RelateQMD->click();
        // The flag in the dialog and the association itself are checked separately, since either
        // could change without the other. The second click has to bring both back, whichever state
        // the test began with.
        QCOMPARE(d.Associated, !associated);
        QCOMPARE(IsAssociated(), !associated);
        QCOMPARE(w.RelateQMD->text(), associated ? kAssociate : kUnassociate);
        w.RelateQMD->click();
        QCOMPARE(d.Associated, associated);
        QCOMPARE(IsAssociated(), associated);
        QCOMPARE(w.RelateQMD->text(), associated ? kUnassociate : kAssociate);
    }

    void aFailedAssociationKeepsTheNewFlagAndTheOldCaption() {
        FreshXdg xdg;
        // A plain file in a place where a folder is needed: nothing can be created below it, so
        // the registration fails.
        const std::filesystem::path blocker = xdg.File("not-a-folder");
        WriteFile(blocker, "x");
        // Set after FreshXdg has been built, so that this path is the one in force when the button
        // is clicked.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((blocker / "data").string()));
        TQMConfigDlg d;
        const ConfigWidgets w(d);
        d.show();
        ScriptedMessageBoxes boxes;
        boxes.Then(IDOK);
        w.RelateQMD->click();
        QCOMPARE(boxes.Calls().size(), size_t(1));
        // The message has to name the path that failed, so that the user can tell where the
        // trouble is.
        QVERIFY(boxes.Calls()[0].Text.contains(QStringLiteral("not-a-folder")));
        QVERIFY(d.Associated);
        QCOMPARE(w.RelateQMD->text(), kAssociate);
    }

    // --- The Options command ---

    void okWithoutChangeRewritesTheFileWithTheSizesClamped() {
        Fixture f("[Frame Format Config]\r\nHeaderHeight=500\r\nTermlistWidth=-5\r\n"
                  "[Action Config]\r\nVerifySave=1\r\n");
        // Loading takes the number as it stands in the file. The limit comes only from the
        // dialog's spin boxes, so an OK without any change still alters it.
        QCOMPARE(f.form->EnvOpt->HeaderHeight, 500);
        ScriptedMessageBoxes boxes;
        // Shows that the dialog really opened; without it the checks below would not tell an
        // unopened dialog from one that stored nothing.
        bool shown = false;
        WhenModalShown<TQMConfigDlg>([&](TQMConfigDlg* d) {
            shown = true;
            QTest::keyClick(d, Qt::Key_Return); // OK is the default button
        });
        // Does not return until the callback above has closed the dialog.
        MainWidgets(*f.form).OptionMenu->trigger();
        QVERIFY(shown);
        QVERIFY(boxes.Calls().empty());
        TEnvOpt expected;
        // 500 is cut to 100 and, on the next line, -5 is raised to 0; the remaining options come
        // out as loaded.
        expected.HeaderHeight = 100;
        expected.TermlistWidth = 0;
        expected.VerifySave = true;
        QVERIFY(*f.form->EnvOpt == expected);
        TEnvOpt written;
        // Read back from disk into fresh options, because the live ones could be right without
        // having been written.
        written.LoadFromIni(f.xdg.SettingsFile());
        QVERIFY(written == expected);
        // The text itself is searched as well, since the loader does not tell whether the lines
        // end in CR LF.
        const std::string text = FileBytes(f.xdg.SettingsFile());
        QVERIFY(text.find("HeaderHeight=100\r\n") != std::string::npos);
        QVERIFY(text.find("TermlistWidth=0\r\n") != std::string::npos);
        // The window's position is written along with the options, so Top and Left must match
        // where the form stands now.
        const TWindowPos pos = f.form->CurrentWindowPos();
        QVERIFY(text.find("Top=" + std::to_string(pos.Top) + "\r\n") != std::string::npos);
        QVERIFY(text.find("Left=" + std::to_string(pos.Left) + "\r\n") != std::string::npos);
    }

    void cancelAfterChangesStoresNothing_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelAfterChangesStoresNothing() {
        QFETCH(bool, closeBox);
        Fixture f("[Action Config]\r\nOpenBrowser=0\r\n");
        // A copy, not a reference to the live options, which would always be equal to themselves.
        const TEnvOpt before = *f.form->EnvOpt;
        const std::string file = FileBytes(f.xdg.SettingsFile());
        ScriptedColorDialogs chooser;
        // Queued before the menu command, because the colour button is clicked while the options
        // dialog is open and needs its answer at once.
        chooser.Then(QColor(1, 2, 3));
        WhenModalShown<TQMConfigDlg>([&](TQMConfigDlg* d) {
            ConfigWidgets(*d).SetBgcolorBtn->click();
            ConfigWidgets(*d).HeaderSpin->setValue(70);
            ConfigWidgets(*d).TermListSpin->setValue(5);
            // The callback changes something on both pages: a colour, both sizes, a switch that
            // was off and one the file had turned off.
            ConfigWidgets(*d).AtoZChkBox->setChecked(true);
            ConfigWidgets(*d).OpenBrowserChkBox->setChecked(true);
            if (closeBox)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                ConfigWidgets(*d).CancelBtn->click();
        });
        f.form->OptionMenuClick();
        // Proves that the callback ran and the colour button was answered; otherwise unchanged
        // options would prove nothing.
        QCOMPARE(chooser.Calls().size(), size_t(1));
        QVERIFY(*f.form->EnvOpt == before);
        // Byte for byte the same, so Cancel must not even rewrite the file with equal values.
        QCOMPARE(FileBytes(f.xdg.SettingsFile()), file);
    }

    void okStoresTheChangesAndTheDialogStartsFromTheLiveOptions() {
        Fixture f("[Html Config]\r\nEachIndex=1\r\n");
        // Comes after the Fixture, whose FreshXdg has to be in place first, and before the menu
        // command, which passes the state on to the dialog as it opens.
        RegisterAssociation();
        bool associated = false;
        TEnvOpt loaded;
        WhenModalShown<TQMConfigDlg>([&](TQMConfigDlg* d) {
            associated = d->Associated;
            // Taken before the switch is changed, so it shows what the dialog was opened with.
            loaded = Shown(*d);
            ConfigWidgets(*d).PageControl->setCurrentIndex(1);
            ConfigWidgets(*d).NotShowSpellChkBox->setChecked(true);
            ConfigWidgets(*d).OKBtn->click();
        });
        f.form->OptionMenuClick();
        QVERIFY(associated);
        TEnvOpt expected;
        expected.EachIndex = true; // carried through its hidden box
        QVERIFY(loaded == expected);
        // The one change made in the dialog is added to the same expected value, which is then
        // compared with the live options and with the file.
        expected.NotShowSpell = true;
        QVERIFY(*f.form->EnvOpt == expected);
        TEnvOpt written;
        written.LoadFromIni(f.xdg.SettingsFile());
        QVERIFY(written == expected);
    }

    void theAssociationIsNotUndoneByCancel() {
        Fixture f("");
        QVERIFY(!IsAssociated());
        WhenModalShown<TQMConfigDlg>([](TQMConfigDlg* d) {
            QCOMPARE(ConfigWidgets(*d).RelateQMD->text(), kAssociate);
            ConfigWidgets(*d).PageControl->setCurrentIndex(1);
            // The association changes with this click and does not wait for OK, so the Cancel that
            // follows has nothing to take back.
            ConfigWidgets(*d).RelateQMD->click();
            ConfigWidgets(*d).CancelBtn->click();
        });
        f.form->OptionMenuClick();
        // Asks for the real state, not for the dialog's Associated flag, since the dialog has
        // closed by now.
        QVERIFY(IsAssociated());
    }
};

// Supplies main() with a QApplication, which the widgets need. The generated code is included
// after it, as it needs the complete class.
QTEST_MAIN(ConfigDlgTest)
#include "qmconfig_test.moc"
