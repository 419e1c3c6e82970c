#include "ui/qmmain.h"

#include "model/currentglossary.h"
#include "model/glossaryfile.h"
#include "model/term.h"
#include "platform/association.h"
#include "platform/catchpoint.h"
#include "platform/icons.h"
#include "platform/japanesefont.h"
#include "platform/listbox.h"
#include "platform/messagebox.h"
#include "platform/textconv.h"
#include "settings/settingspath.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QToolButton>
#include <system_error>

namespace qm {
namespace {

constexpr int kToolBarHeight = 28;
constexpr int kIndexAreaHeight = 105;
constexpr int kTermAreaHeight = 237;
constexpr int kStatusBarHeight = 19;
// The forms' 12 suits ＭＳ Ｐゴシック; the Gothic here needs two pixels more, or
// the descenders and the tops of the kana are cut.
constexpr int kListItemHeight = 14;

const QString kUntitled = QStringLiteral("(無題)");
const QString kModifiedMark = QStringLiteral(" (更新)");

QString IndexCaption(int category) {
    static const QString kana = QStringLiteral("あかさたなはまやらわ");
    if (category == 0)
        return QStringLiteral("数");
    if (category <= 26)
        return QString(QChar(u'A' + (category - 1)));
    return kana.mid(category - 27, 1);
}

QPoint IndexButtonPosition(int category) {
    if (category == 0)
        return {16, 12};
    if (category <= 13)
        return {44 + 28 * (category - 1), 12};
    if (category <= 26)
        return {44 + 28 * (category - 14), 40};
    return {44 + 28 * (category - 27), 68};
}

// A hint of the forms: the tooltip before "|", the status-bar text after it.
void SetHint(QWidget* widget, const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// Qt reads "[*]" in a title as the modified marker; a path may hold it literally.
QString LiteralTitle(QString title) {
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

} // namespace

TQMMainForm::TQMMainForm(const std::filesystem::path& argument, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("QMMainForm"));
    setFont(JapaneseUiFont());
    setWindowTitle(QStringLiteral("Quillmere"));
    setWindowIconText(QStringLiteral("Quillmere"));
    setWindowIcon(ProgramIcon());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    auto* strip = new QWidget(client);
    strip->setObjectName(QStringLiteral("ToolBarPanel"));
    strip->setGeometry(0, 0, ClientWidth, kToolBarHeight);
    auto* index = new QWidget(client);
    index->setObjectName(QStringLiteral("IndexPanel"));
    index->setGeometry(0, kToolBarHeight, ClientWidth, kIndexAreaHeight);
    auto* terms = new QWidget(client);
    terms->setObjectName(QStringLiteral("TermPanel"));
    terms->setGeometry(0, kToolBarHeight + kIndexAreaHeight, ClientWidth, kTermAreaHeight);
    auto* status = new QFrame(client);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setGeometry(0, ClientHeight - kStatusBarHeight, ClientWidth, kStatusBarHeight);

    BuildMenu();
    BuildToolBar(strip);
    BuildIndexArea(index);
    BuildTermArea(terms);
    BuildStatusBar(status);
    SetUpFileDialogs();
    // Not resizable: the window is exactly the menu bar above the client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { RunCommand([this] { ShowHelpContext(1); }); });

    RunCommand([&] { FormCreate(argument); });
}

TQMMainForm::~TQMMainForm() {
    FormDestroy();
}

void TQMMainForm::Run(void (TQMMainForm::*handler)()) {
    RunCommand([this, handler] { (this->*handler)(); });
}

// --- Layout ---

QAction* TQMMainForm::MakeAction(QMenu* menu, const char* name, const QString& caption,
                                 const QString& hint, void (TQMMainForm::*handler)(),
                                 const QKeySequence& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, handler] { Run(handler); });
    menu->addAction(action);
    return action;
}

void TQMMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    const auto submenu = [this](QWidget* parent, const char* name, const QString& caption,
                                const QString& hint) {
        auto* menu = new QMenu(caption, parent);
        menu->setObjectName(QLatin1String(name));
        menu->setFont(font()); // a popup does not take its parent's font
        menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        menu->menuAction()->setStatusTip(hint);
        return menu;
    };
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };

    FileMenu = submenu(bar, "FileMenu", QStringLiteral("ﾌｧｲﾙ(&F)"),
                       QStringLiteral("ﾌｧｲﾙに関するﾒﾆｭｰです。"));
    bar->addMenu(FileMenu);
    NewMenu = MakeAction(FileMenu, "NewMenu", QStringLiteral("新規作成(&N)"),
                         QStringLiteral("新しい用語集を作成します。"), &TQMMainForm::NewMenuClick,
                         ctrl(Qt::Key_N));
    OpenMenu = MakeAction(FileMenu, "OpenMenu", QStringLiteral("開く(&O)"),
                          QStringLiteral("用語集を開きます。"), &TQMMainForm::OpenMenuClick,
                          ctrl(Qt::Key_O));
    SaveMenu = MakeAction(FileMenu, "SaveMenu", QStringLiteral("上書き保存(&S)"),
                          QStringLiteral("現在編集中の用語集を保存します。"),
                          &TQMMainForm::SaveMenuClick, ctrl(Qt::Key_S));
    SaveAsMenu = MakeAction(FileMenu, "SaveAsMenu", QStringLiteral("名前を付けて保存(&A)"),
                            QStringLiteral("用語集を新しい名前を付けて保存します。"),
                            &TQMMainForm::SaveAsMenuClick);
    PropertyMenu = MakeAction(FileMenu, "PropertyMenu", QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ(&P)"),
                              QStringLiteral("用語集のﾌﾟﾛﾊﾟﾃｨを設定します。"),
                              &TQMMainForm::PropertyMenuClick);
    FileMenu->addSeparator();
    ExitMenu = MakeAction(FileMenu, "ExitMenu", QStringLiteral("終了(&X)"),
                          QStringLiteral("Quillmereを終了します。"), &TQMMainForm::ExitMenuClick);

    EditMenu = submenu(bar, "EditMenu", QStringLiteral("編集(&E)"),
                       QStringLiteral("用語の編集に関するﾒﾆｭｰです。"));
    bar->addMenu(EditMenu);
    AddTermMenu = MakeAction(EditMenu, "AddTermMenu", QStringLiteral("新規追加(&A)"),
                             QStringLiteral("用語集に新規用語を追加します。"),
                             &TQMMainForm::AddTermMenuClick, ctrl(Qt::Key_A));
    EditTermMenu = MakeAction(EditMenu, "EditTermMenu", QStringLiteral("ﾃﾞｰﾀ編集(&E)"),
                              QStringLiteral("選択中の用語ﾃﾞｰﾀを編集します。"),
                              &TQMMainForm::EditTermMenuClick, ctrl(Qt::Key_E));
    DeleteTermMenu =
        MakeAction(EditMenu, "DeleteTermMenu", QStringLiteral("削除(&D)"),
                   QStringLiteral("選択中の用語を削除します。"), &TQMMainForm::DeleteTermMenuClick);

    DisplayMenu = submenu(bar, "DisplayMenu", QStringLiteral("表示(&V)"),
                          QStringLiteral("表示に関するﾒﾆｭｰです。"));
    bar->addMenu(DisplayMenu);
    BackMenu = MakeAction(DisplayMenu, "BackMenu", QStringLiteral("戻る(&B)"),
                          QStringLiteral("表示履歴の一つ前の用語を表示します。"),
                          &TQMMainForm::GoBack, ctrl(Qt::Key_B));
    ForwardMenu = MakeAction(DisplayMenu, "ForwardMenu", QStringLiteral("進む(&F)"),
                             QStringLiteral("表示履歴の次の用語を表示します。"),
                             &TQMMainForm::GoForward, ctrl(Qt::Key_F));

    ToolMenu = submenu(bar, "ToolMenu", QStringLiteral("ﾂｰﾙ(&T)"),
                       QStringLiteral("各種ﾂｰﾙを起動します。"));
    bar->addMenu(ToolMenu);
    OptionMenu =
        MakeAction(ToolMenu, "OptionMenu", QStringLiteral("ｵﾌﾟｼｮﾝ(&O)"),
                   QStringLiteral("ｵﾌﾟｼｮﾝの設定を行います。"), &TQMMainForm::OptionMenuClick);
    SaveHtmlMenu = MakeAction(ToolMenu, "SaveHtmlMenu", QStringLiteral("HTMLﾌｧｲﾙ出力(&H)"),
                              QStringLiteral("編集中の用語集をHTML形式で保存します。"),
                              &TQMMainForm::SaveHtmlMenuClick, ctrl(Qt::Key_H));
    RefleshRelatedMenu = MakeAction(
        ToolMenu, "RefleshRelatedMenu", QStringLiteral("全相互関連付け(&R)"),
        QStringLiteral("全用語の相互関連付けを行います。"), &TQMMainForm::RefleshRelatedMenuClick);

    HelpMenu = submenu(bar, "HelpMenu", QStringLiteral("ﾍﾙﾌﾟ(&H)"),
                       QStringLiteral("ﾍﾙﾌﾟに関するﾒﾆｭｰです。"));
    bar->addMenu(HelpMenu);
    HelpIndexMenu =
        MakeAction(HelpMenu, "HelpIndexMenu", QStringLiteral("目次(&C)"),
                   QStringLiteral("ﾍﾙﾌﾟﾌｧｲﾙを開きます。"), &TQMMainForm::HelpIndexMenuClick);
    GoToWebPageMenu = submenu(HelpMenu, "GoToWebPageMenu", QStringLiteral("Webﾍﾟｰｼﾞ(&W)"),
                              QStringLiteral("関連Webﾍﾟｰｼﾞを表示します。"));
    HelpMenu->addMenu(GoToWebPageMenu);
    NewestInfoMenu = MakeAction(GoToWebPageMenu, "NewestInfoMenu", QStringLiteral("最新情報(&N)"),
                                QStringLiteral("Quillmereの最新情報を表示します。"),
                                &TQMMainForm::NewestInfoMenuClick);
    SupportConferenceMenu =
        MakeAction(GoToWebPageMenu, "SupportConferenceMenu", QStringLiteral("ｻﾎﾟｰﾄ会議室(&S)"),
                   QStringLiteral("Quillmereのｻﾎﾟｰﾄ会議室を表示します。"),
                   &TQMMainForm::SupportConferenceMenuClick);
    AboutMenu = MakeAction(HelpMenu, "AboutMenu", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"),
                           QStringLiteral("Quillmereのﾊﾞｰｼﾞｮﾝ情報を表示します。"),
                           &TQMMainForm::AboutMenuClick);
    BackMenu->setEnabled(false);
    ForwardMenu->setEnabled(false);
}

QToolButton* TQMMainForm::MakeToolButton(QWidget* parent, const char* name, int left,
                                         const QString& hint, void (TQMMainForm::*handler)()) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, (kToolBarHeight - 22) / 2, 23, 22);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    SetHint(button, hint);
    connect(button, &QToolButton::clicked, this, [this, handler] { Run(handler); });
    return button;
}

void TQMMainForm::BuildToolBar(QWidget* strip) {
    NewToolBtn = MakeToolButton(strip, "NewToolBtn", 5,
                                QStringLiteral("新規作成|新しい用語集を作成します。"),
                                &TQMMainForm::NewToolBtnClick);
    OpenToolBtn =
        MakeToolButton(strip, "OpenToolBtn", 29, QStringLiteral("開く|用語集を開きます。"),
                       &TQMMainForm::OpenToolBtnClick);
    SaveToolBtn = MakeToolButton(strip, "SaveToolBtn", 53,
                                 QStringLiteral("上書き保存|現在編集中の用語集を保存します。"),
                                 &TQMMainForm::SaveToolBtnClick);
    SaveHtmlToolBtn =
        MakeToolButton(strip, "SaveHtmlToolBtn", 77,
                       QStringLiteral("HTML形式で保存|編集中の用語集をHTML形式で保存します。"),
                       &TQMMainForm::SaveHtmlToolBtnClick);
    BackToolBtn = MakeToolButton(strip, "BackToolBtn", 109,
                                 QStringLiteral("戻る|表示履歴の一つ前の用語を表示します。"),
                                 &TQMMainForm::GoBack);
    ForwardToolBtn = MakeToolButton(strip, "ForwardToolBtn", 133,
                                    QStringLiteral("進む|表示履歴の次の用語を表示します。"),
                                    &TQMMainForm::GoForward);
    AddTermToolBtn = MakeToolButton(strip, "AddTermToolBtn", 165,
                                    QStringLiteral("新規追加|用語集に新規用語を追加します。"),
                                    &TQMMainForm::AddTermToolBtnClick);
    EditTermToolBtn = MakeToolButton(strip, "EditTermToolBtn", 189,
                                     QStringLiteral("ﾃﾞｰﾀ編集|選択中の用語ﾃﾞｰﾀを編集します。"),
                                     &TQMMainForm::EditTermToolBtnClick);
    DeleteToolBtn = MakeToolButton(strip, "DeleteToolBtn", 213,
                                   QStringLiteral("削除|選択中の用語を削除します。"),
                                   &TQMMainForm::DeleteToolBtnClick);

    NewToolBtn->setIcon(ToolIcon(QStringLiteral("new")));
    OpenToolBtn->setIcon(ToolIcon(QStringLiteral("open")));
    SaveToolBtn->setIcon(ToolIcon(QStringLiteral("save")));
    SaveHtmlToolBtn->setIcon(ToolIcon(QStringLiteral("savehtml")));
    AddTermToolBtn->setIcon(ToolIcon(QStringLiteral("addterm")));
    EditTermToolBtn->setIcon(ToolIcon(QStringLiteral("editterm")));
    DeleteToolBtn->setIcon(ToolIcon(QStringLiteral("delete")));
    BackToolBtn->setText(QStringLiteral("←"));
    ForwardToolBtn->setText(QStringLiteral("→"));
    BackToolBtn->setEnabled(false);
    ForwardToolBtn->setEnabled(false);
    SaveToolBtn->setEnabled(false);
}

void TQMMainForm::BuildIndexArea(QWidget* area) {
    IndexButtonGroup = new QButtonGroup(this);
    IndexButtonGroup->setExclusive(true);
    for (int category = 0; category < CategoryCount; ++category) {
        auto* button = new QToolButton(area);
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(category + 1));
        button->setText(IndexCaption(category));
        button->setGeometry(QRect(IndexButtonPosition(category), QSize(25, 25)));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        IndexButtonGroup->addButton(button, category);
        // Collected here rather than at the end of start-up, so that the buttons
        // work even when start-up stops at an error.
        IndexButtons[static_cast<size_t>(category)] = button;
    }
    IndexButtonGroup->button(0)->setChecked(true);
    connect(IndexButtonGroup, &QButtonGroup::idClicked, this,
            [this](int category) { RunCommand([this, category] { SelectCategory(category); }); });

    auto* picture = new QLabel(area);
    picture->setObjectName(QStringLiteral("LogoImage"));
    picture->setGeometry(424, 12, 88, 31);
    picture->setPixmap(Picture(QStringLiteral("logo.svg"), 88, 31));
}

void TQMMainForm::BuildTermArea(QWidget* area) {
    MakeLabel(area, "TermNameLabel", QStringLiteral("用語リスト："), QRect(12, 12, 113, 14),
              Qt::AlignLeft | Qt::AlignVCenter);
    TermNameList = new TListBox(area);
    TermNameList->setObjectName(QStringLiteral("TermNameList"));
    TermNameList->setGeometry(12, 28, 113, 197);
    TermNameList->SetItemHeight(kListItemHeight);

    const auto field = [area](const char* name, int top) {
        auto* edit = new QLineEdit(area);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(172, top, 189, 20);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus); // Tab skips the display fields
        return edit;
    };
    TermEdit = field("TermEdit", 12);
    ReadingEdit = field("ReadingEdit", 44);
    SpellEdit = field("SpellEdit", 76);
    MakeLabel(area, "TermLabel", QStringLiteral("用語："), QRect(127, 12, 43, 20));
    MakeLabel(area, "ReadingLabel", QStringLiteral("読み："), QRect(127, 44, 43, 20));
    QLabel* spell =
        MakeLabel(area, "SpellLabel", QStringLiteral("スペル："), QRect(127, 76, 43, 20));
    if (spell->sizeHint().width() > spell->width()) {
        QFont tighter = spell->font();
        tighter.setLetterSpacing(QFont::AbsoluteSpacing, -1);
        spell->setFont(tighter);
    }

    ExplanationMemo = new QPlainTextEdit(area);
    ExplanationMemo->setObjectName(QStringLiteral("ExplanationMemo"));
    ExplanationMemo->setGeometry(174, 108, 345, 117);
    ExplanationMemo->setReadOnly(true);
    ExplanationMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ExplanationMemo->setFocusPolicy(Qt::ClickFocus);
    MakeLabel(area, "ExplanationLabel", QStringLiteral("説明："), QRect(132, 108, 40, 14));

    RelatedListBox = new TListBox(area);
    RelatedListBox->setObjectName(QStringLiteral("RelatedListBox"));
    RelatedListBox->setGeometry(404, 12, 113, 85);
    RelatedListBox->SetItemHeight(kListItemHeight);
    RelatedListBox->setFocusPolicy(Qt::ClickFocus);
    MakeLabel(area, "RelatedLabel", QStringLiteral("関連："), QRect(364, 12, 38, 20));

    connect(TermNameList, &TListBox::UserSelected, this,
            [this] { Run(&TQMMainForm::TermNameListClick); });
    connect(TermNameList, &TListBox::UserDoubleClicked, this,
            [this] { Run(&TQMMainForm::TermNameListDblClick); });
    connect(RelatedListBox, &TListBox::UserSelected, this,
            [this] { Run(&TQMMainForm::RelatedListBoxClick); });

    for (QWidget* w : std::initializer_list<QWidget*>{TermNameList, TermEdit, ReadingEdit,
                                                      SpellEdit, ExplanationMemo, RelatedListBox}) {
        w->installEventFilter(this);
    }
}

void TQMMainForm::BuildStatusBar(QWidget* bar) {
    const auto panel = [bar](const char* name, QRect geometry) {
        auto* label = new QLabel(bar);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(geometry);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(2);
        return label;
    };
    StatusPanel0 = panel("StatusPanel0", QRect(0, 1, 100, kStatusBarHeight - 1));
    StatusPanel1 = panel("StatusPanel1", QRect(102, 1, ClientWidth - 102, kStatusBarHeight - 1));
}

// --- Start-up and shutdown ---

void TQMMainForm::FormCreate(const std::filesystem::path& argument) {
    // The hint handler is event(), which takes the status tips.
    HelpFile = HelpFileFor(QCoreApplication::applicationFilePath());
    SetGlossary(std::make_unique<TTermList>());
    HistoryList = std::make_unique<THistoryList>();
    EnvOpt = std::make_unique<TEnvOpt>();

    const std::filesystem::path settings = SettingsFileName();
    std::error_code ec;
    if (std::filesystem::exists(settings, ec)) {
        if (const auto pos = EnvOpt->LoadFromIni(settings))
            ApplyWindowPos(*pos);
    } else {
        const QString welcome = QStringLiteral("Quillmereの世界へようこそ！");
        const QString caption = QStringLiteral("ようこそQuillmereへ");
        if (IsAssociated()) {
            ShowMessageBox(welcome, caption, MB_OK);
        } else if (ShowMessageBox(
                       welcome + QStringLiteral("\r\nqmdファイルをQuillmereと関連づけますか？"),
                       caption, MB_YESNO) == IDYES) {
            RegisterAssociation();
        }
        EnvOpt->SaveToIni(CurrentWindowPos(), settings);
    }

    for (int category = 0; category < CategoryCount; ++category)
        UpdateIndexHint(category);
    if (!argument.empty())
        OpenGlossary(LongFileName(argument));
    UpdateHistoryButtons();
    UpdateTitle(false);
}

void TQMMainForm::FormDestroy() {
    if (destroyed_ || !EnvOpt)
        return;
    destroyed_ = true;
    RunCommand([this] { EnvOpt->SaveWindowPos(CurrentWindowPos()); });
    if (TermList) {
        TermList->Clear();
        TermList->FreeBins();
    }
    EnvOpt.reset();
    HistoryList.reset();
    if (CurrentGlossary() == TermList.get())
        SetCurrentGlossary(nullptr);
    TermList.reset();
}

void TQMMainForm::SetGlossary(std::unique_ptr<TTermList> glossary) {
    std::unique_ptr<TTermList> old = std::exchange(TermList, std::move(glossary));
    SetCurrentGlossary(TermList.get());
}

TWindowPos TQMMainForm::CurrentWindowPos() const {
    return {y(), x()};
}

void TQMMainForm::ApplyWindowPos(TWindowPos pos) {
    move(pos.Left, pos.Top);
}

void TQMMainForm::ExitMenuClick() {
    close();
}

void TQMMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    if (!RunCommand([&] { FormCloseQuery(canClose); }))
        canClose = false;
    event->setAccepted(canClose);
}

bool TQMMainForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true; // Qt's own status message would cover the panels
    }
    return QMainWindow::event(event);
}

// The menu's shortcuts win over the keys a focused field or list would take
// for itself (Ctrl+A is Add here, not select-all), as in the forms.
bool TQMMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : findChildren<QAction*>()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- Title and status bar ---

void TQMMainForm::AppHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    StatusPanel1->setText(bar < 0 ? hint : hint.mid(bar + 1));
}

void TQMMainForm::UpdateTitle(bool modified) {
    const QString name = FileName.empty() ? kUntitled : PathToQString(FileName);
    const QString mark = modified ? kModifiedMark : QString();
    SaveToolBtn->setEnabled(modified);
    setWindowTitle(LiteralTitle(QStringLiteral("Quillmere - ") + name + mark));
    const QString shortName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    setWindowIconText(LiteralTitle(QStringLiteral("Quillmere - ") + shortName + mark));
}

void TQMMainForm::ShowTotalCount(int count) {
    StatusPanel0->setText(QStringLiteral("総用語数： ") + QString::number(count));
}

// --- Index buttons and display ---

void TQMMainForm::UpdateIndexHint(int category) {
    QToolButton* button = IndexButtons.at(static_cast<size_t>(category));
    const QString hint = QLatin1Char('"') + button->text() + QStringLiteral("\"の登録用語数： ") +
                         QString::number(TermList->Bin(category).Count());
    SetHint(button, hint);
}

void TQMMainForm::PutIndexButtonDown(int category) {
    IndexButtons.at(static_cast<size_t>(category))->setChecked(true);
}

void TQMMainForm::SelectCategory(int category) {
    CurrentCategory = category;
    FillTermNameList(category);
    HistoryList->Push(TermList->Bin(category).Head());
    UpdateHistoryButtons();
}

void TQMMainForm::FillTermNameList(int category) {
    const TTermListBin& bin = TermList->Bin(category);
    TStringList names;
    bin.GetNames(names);
    TermNameList->SetItems(std::move(names));
    TermNameList->SetItemIndex(0);
    AdjustListExtent(*TermNameList);
    const int selected = TermNameList->ItemIndex();
    ShowTerm(selected < 0 ? nullptr : bin.At(selected));
}

void TQMMainForm::ShowTerm(TTerm* term) {
    if (term) {
        TermEdit->setText(ToQString(term->Name));
        ReadingEdit->setText(ToQString(term->Reading));
        SpellEdit->setText(ToQString(term->Spell));
        for (QLineEdit* edit : {TermEdit, ReadingEdit, SpellEdit})
            edit->setCursorPosition(0);
        ExplanationMemo->setPlainText(ToMemoText(term->Explanation));
        RelatedListBox->SetItems(ReadLines(term->Related));
    } else {
        TermEdit->clear();
        ReadingEdit->clear();
        SpellEdit->clear();
        ExplanationMemo->clear();
        RelatedListBox->Clear();
    }
    AdjustListExtent(*RelatedListBox);
}

void TQMMainForm::SelectTermName(int position) {
    if (position < TermNameList->Count())
        TermNameList->SetItemIndex(position);
}

TTerm* TQMMainForm::SelectedTerm() const {
    const int selected = TermNameList->ItemIndex();
    return selected < 0 ? nullptr : TermList->Bin(CurrentCategory).At(selected);
}

void TQMMainForm::TermNameListClick() {
    TTerm* term = SelectedTerm();
    if (!term)
        return;
    ShowTerm(term);
    HistoryList->Push(term);
    UpdateHistoryButtons();
}

void TQMMainForm::RelatedListBoxClick() {
    const int selected = RelatedListBox->ItemIndex();
    if (selected < 0)
        return;
    const std::string name = RelatedListBox->Item(selected); // the list is refilled below
    TTerm* term = TermList->FindAnywhere(name);
    if (!term) {
        RelatedNameNotFound(name);
        return;
    }
    JumpToTerm(term);
    HistoryList->Push(term);
    UpdateHistoryButtons();
}

void TQMMainForm::OpenGlossary(const std::filesystem::path& path) {
    LoadGlossaryFile(*TermList, path); // leaves the glossary as it was when it throws
    HistoryList->Clear();              // it referred to terms that are gone now
    FileName = path;
    bool taken = false;
    for (int category = 0; category < CategoryCount; ++category) {
        UpdateIndexHint(category);
        if (!taken && TermList->Bin(category).Count() > 0) {
            taken = true;
            CurrentCategory = category;
            PutIndexButtonDown(category);
            HistoryList->Push(TermList->Bin(category).Head());
        }
    }
    UpdateHistoryButtons();
    FillTermNameList(CurrentCategory);
    UpdateTitle(false);
    ShowTotalCount(TermList->Count());
}

// There are no short (8.3) names to expand here.
std::filesystem::path TQMMainForm::LongFileName(const std::filesystem::path& path) const {
    return path;
}

// --- Back and Forward ---

void TQMMainForm::UpdateHistoryButtons() {
    const bool back = HistoryList && HistoryList->CanBack();
    const bool forward = HistoryList && HistoryList->CanForward();
    BackToolBtn->setEnabled(back);
    BackMenu->setEnabled(back);
    ForwardToolBtn->setEnabled(forward);
    ForwardMenu->setEnabled(forward);
}

void TQMMainForm::GoBack() {
    if (TTerm* term = HistoryList->Back()) {
        JumpToTerm(term);
        UpdateHistoryButtons();
    }
}

void TQMMainForm::GoForward() {
    if (TTerm* term = HistoryList->Forward()) {
        JumpToTerm(term);
        UpdateHistoryButtons();
    }
}

void TQMMainForm::JumpToTerm(TTerm* term) {
    CurrentCategory = term->IndexCategory();
    PutIndexButtonDown(CurrentCategory);
    FillTermNameList(CurrentCategory);
    SelectTermName(TermList->Bin(CurrentCategory).IndexOf(term));
    ShowTerm(term);
}

} // namespace qm
