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
#include "settings/inifile.h"
#include "settings/settingspath.h"
#include "ui/indexkeys.h"
#include "ui/qmlink.h"
#include "ui/qmsearch.h"
#include "ui/windowplace.h"
#include "ui_qmmain.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QStatusTipEvent>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace qm {
namespace {

const QString kUntitled = QStringLiteral("(無題)");
const QString kModifiedMark = QStringLiteral(" (更新)");
constexpr int kCountPanelWidth = 100;

// A hint of the forms: the tooltip before "|", the status-bar text after it.
void SetHint(QWidget* widget, const QString& hint) {
    // Without a bar the whole hint serves both places. "Open|Opens a file" has its bar at 4:
    // left(4) gives the tooltip "Open", and mid(5) the status text "Opens a file".
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// Qt reads "[*]" in a title as the modified marker; a path may hold it literally.
QString LiteralTitle(QString title) {
    // Qt shows a doubled marker as one literal "[*]", so a file named "a[*].qmd" goes in as
    // "a[*][*].qmd" and is displayed under its real name.
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace

TQMMainForm::TQMMainForm(const std::filesystem::path& argument, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TQMMainForm>()) {
    setFont(JapaneseUiFont());
    ui_->setupUi(this);
    setWindowIconText(QStringLiteral("Quillmere"));
    setWindowIcon(ProgramIcon());
    SetUpForm();
    FollowDocument();
    SetUpFileDialogs();
    // Not resizable: the window is exactly the menu bar above the client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { RunCommand([this] { ShowHelpContext(1); }); });

    RunCommand([&] { FormCreate(argument); });
    RunCommand([&] { StartRecovery(argument.empty()); });
}

// The teardown is called here, while the members and widgets still exist: it reads the window's
// position and must end the dialogs' threads before TermList is destroyed.
TQMMainForm::~TQMMainForm() {
    FormDestroy();
}

void TQMMainForm::Run(void (TQMMainForm::*handler)()) {
    RunCommand([this, handler] { (this->*handler)(); });
}

// --- The form ---

void TQMMainForm::SetUpForm() {
    using Handler = void (TQMMainForm::*)();
    const std::pair<QAction*, Handler> menuCommands[] = {
        {ui_->NewMenu, &TQMMainForm::NewMenuClick},
        {ui_->OpenMenu, &TQMMainForm::OpenMenuClick},
        {ui_->SaveMenu, &TQMMainForm::SaveMenuClick},
        {ui_->SaveAsMenu, &TQMMainForm::SaveAsMenuClick},
        {ui_->PropertyMenu, &TQMMainForm::PropertyMenuClick},
        {ui_->CsvImportMenu, &TQMMainForm::CsvImportMenuClick},
        {ui_->CsvExportMenu, &TQMMainForm::CsvExportMenuClick},
        {ui_->ExitMenu, &TQMMainForm::ExitMenuClick},
        {ui_->AddTermMenu, &TQMMainForm::AddTermMenuClick},
        {ui_->EditTermMenu, &TQMMainForm::EditTermMenuClick},
        {ui_->DeleteTermMenu, &TQMMainForm::DeleteTermMenuClick},
        {ui_->UndoMenu, &TQMMainForm::UndoMenuClick},
        {ui_->RedoMenu, &TQMMainForm::RedoMenuClick},
        {ui_->BackMenu, &TQMMainForm::GoBack},
        {ui_->ForwardMenu, &TQMMainForm::GoForward},
        {ui_->SearchMenu, &TQMMainForm::SearchMenuClick},
        {ui_->OptionMenu, &TQMMainForm::OptionMenuClick},
        {ui_->SaveHtmlMenu, &TQMMainForm::SaveHtmlMenuClick},
        {ui_->RefleshRelatedMenu, &TQMMainForm::RefleshRelatedMenuClick},
        {ui_->SaveHtml5Menu, &TQMMainForm::SaveHtml5MenuClick},
        {ui_->LinkCheckMenu, &TQMMainForm::LinkCheckMenuClick},
        {ui_->HelpIndexMenu, &TQMMainForm::HelpIndexMenuClick},
        {ui_->NewestInfoMenu, &TQMMainForm::NewestInfoMenuClick},
        {ui_->SupportConferenceMenu, &TQMMainForm::SupportConferenceMenuClick},
        {ui_->AboutMenu, &TQMMainForm::AboutMenuClick},
    };
    for (const auto& [action, handler] : menuCommands)
        connect(action, &QAction::triggered, this, [this, handler = handler] { Run(handler); });
    const std::array<QAction*, TWindowMemory::MaxRecent> recent{
        ui_->RecentMenu1, ui_->RecentMenu2, ui_->RecentMenu3, ui_->RecentMenu4,
        ui_->RecentMenu5, ui_->RecentMenu6, ui_->RecentMenu7, ui_->RecentMenu8};
    for (size_t i = 0; i < recent.size(); ++i) {
        connect(recent[i], &QAction::triggered, this,
                [this, i] { RunCommand([this, i] { OpenRecent(i); }); });
    }
    // Another window may have opened or saved a glossary since.
    connect(ui_->FileMenu, &QMenu::aboutToShow, this, [this] {
        RunCommand([this] {
            WithSettings(SettingsUse::Read,
                         [this] { Memory = TWindowMemory::Load(SettingsFileName()); });
            UpdateRecentMenu();
        });
    });
    setAcceptDrops(true);

    const std::pair<QToolButton*, Handler> toolCommands[] = {
        {ui_->NewToolBtn, &TQMMainForm::NewToolBtnClick},
        {ui_->OpenToolBtn, &TQMMainForm::OpenToolBtnClick},
        {ui_->SaveToolBtn, &TQMMainForm::SaveToolBtnClick},
        {ui_->SaveHtmlToolBtn, &TQMMainForm::SaveHtmlToolBtnClick},
        {ui_->BackToolBtn, &TQMMainForm::GoBack},
        {ui_->ForwardToolBtn, &TQMMainForm::GoForward},
        {ui_->AddTermToolBtn, &TQMMainForm::AddTermToolBtnClick},
        {ui_->EditTermToolBtn, &TQMMainForm::EditTermToolBtnClick},
        {ui_->DeleteToolBtn, &TQMMainForm::DeleteToolBtnClick},
    };
    for (const auto& [button, handler] : toolCommands)
        connect(button, &QToolButton::clicked, this, [this, handler = handler] { Run(handler); });

    const std::pair<QToolButton*, const char*> pictures[] = {
        {ui_->NewToolBtn, "new"},         {ui_->OpenToolBtn, "open"},
        {ui_->SaveToolBtn, "save"},       {ui_->SaveHtmlToolBtn, "savehtml"},
        {ui_->AddTermToolBtn, "addterm"}, {ui_->EditTermToolBtn, "editterm"},
        {ui_->DeleteToolBtn, "delete"},
    };
    for (const auto& [button, name] : pictures)
        button->setIcon(ToolIcon(QLatin1String(name)));
    ui_->LogoImage->setPixmap(Picture(QStringLiteral("logo.svg"), 88, 31, devicePixelRatioF()));

    // The form gives each menu's hint as its status tip; the bar shows the
    // hint of the menu's action, and a popup does not take its parent's font.
    for (QMenu* menu : findChildren<QMenu*>()) {
        menu->menuAction()->setObjectName(menu->objectName() + QStringLiteral("Item"));
        menu->menuAction()->setStatusTip(menu->statusTip());
        menu->setStatusTip(QString());
        menu->setFont(font());
    }

    // Collected here rather than at the end of start-up, so that the buttons
    // work even when start-up stops at an error.
    IndexButtonGroup = new QButtonGroup(this);
    IndexButtonGroup->setObjectName(QStringLiteral("IndexButtonGroup"));
    IndexButtonGroup->setExclusive(true);
    for (int category = 0; category < CategoryCount; ++category) {
        auto* button = findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(category + 1));
        IndexButtonGroup->addButton(button, category);
        IndexButtons[static_cast<size_t>(category)] = button;
    }
    connect(IndexButtonGroup, &QButtonGroup::idClicked, this,
            [this](int category) { RunCommand([this, category] { SelectCategory(category); }); });
    indexKeys_ = new IndexButtonKeys(
        std::vector<QAbstractButton*>(IndexButtons.begin(), IndexButtons.end()), this);

    QLabel* spell = ui_->SpellLabel;
    if (spell->sizeHint().width() > spell->width()) {
        QFont tighter = spell->font();
        tighter.setLetterSpacing(QFont::AbsoluteSpacing, -1);
        spell->setFont(tighter);
    }

    connect(ui_->TermNameList, &TListBox::UserSelected, this,
            [this] { Run(&TQMMainForm::TermNameListClick); });
    connect(ui_->TermNameList, &TListBox::UserDoubleClicked, this,
            [this] { Run(&TQMMainForm::TermNameListDblClick); });
    connect(ui_->RelatedListBox, &TListBox::UserSelected, this,
            [this] { Run(&TQMMainForm::RelatedListBoxClick); });
    // Beyond the list of names, Tab reaches the explanation, the related
    // names (where the arrow keys only choose and Enter jumps) and the index
    // buttons, so that a keyboard alone reads every term.
    ui_->ExplanationMemo->setFocusPolicy(Qt::StrongFocus);
    ui_->ExplanationMemo->setTabChangesFocus(true);
    ui_->ExplanationMemo->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                  Qt::TextSelectableByKeyboard);
    ui_->RelatedListBox->setFocusPolicy(Qt::StrongFocus);
    ui_->RelatedListBox->SetKeysOnlyChoose(true);
    setTabOrder(ui_->TermNameList, ui_->ExplanationMemo);
    setTabOrder(ui_->ExplanationMemo, ui_->RelatedListBox);
    setTabOrder(ui_->RelatedListBox, indexKeys_->TabStop());
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->TermNameList, ui_->TermEdit,
                                                      ui_->ReadingEdit, ui_->SpellEdit,
                                                      ui_->ExplanationMemo, ui_->RelatedListBox}) {
        w->installEventFilter(this);
    }
}

// The window's names for the document's signals are its own, and the
// display history follows the terms the document destroys.
void TQMMainForm::FollowDocument() {
    connect(&Document, &GlossaryDocument::AboutToChange, this, &TQMMainForm::GlossaryAboutToChange);
    connect(&Document, &GlossaryDocument::TermReplaced, this,
            [this](const TTerm* gone, TTerm* successor) {
                if (HistoryList)
                    HistoryList->Replace(gone, successor);
            });
    connect(&Document, &GlossaryDocument::TermReplaced, this, &TQMMainForm::TermReplaced);
    connect(&Document, &GlossaryDocument::TermRemoving, this, [this](const TTerm* term) {
        HistoryList->Remove(term);
        UpdateHistoryButtons();
    });
    connect(&Document, &GlossaryDocument::Changed, this, &TQMMainForm::GlossaryChanged);
    connect(&Document, &GlossaryDocument::PropertiesChanged, this, &TQMMainForm::PropertiesChanged);
    connect(&Document, &GlossaryDocument::UndoChanged, this, &TQMMainForm::UpdateUndoMenu);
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
    // One that cannot even be looked at is there, unreadable: no first start.
    if (std::filesystem::exists(settings, ec) || ec) {
        std::optional<TWindowPos> pos;
        if (!WithSettings(SettingsUse::Read, [&] {
                const IniDocument ini = ReadIniFile(settings);
                pos = EnvOpt->LoadFrom(ini);
                savedPos_ = TEnvOpt::ReadWindowPos(ini);
            }))
            EnvOpt = std::make_unique<TEnvOpt>();
        if (pos)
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
        WithSettings(SettingsUse::Record, [&] { EnvOpt->SaveToIni(CurrentWindowPos(), settings); });
    }

    WithSettings(SettingsUse::Read, [&] { Memory = TWindowMemory::Load(settings); });
    UpdateRecentMenu();

    for (int category = 0; category < CategoryCount; ++category)
        UpdateIndexHint(category);
    if (!argument.empty())
        OpenGlossary(LongFileName(argument));
    UpdateHistoryButtons();
    UpdateTitle(TermList->Modified); // what a damaged file held is still to be saved
}

void TQMMainForm::FormDestroy() {
    for (QWidget* tool : {static_cast<QWidget*>(searchDlg_), static_cast<QWidget*>(linkDlg_)}) {
        if (tool && tool->isVisible())
            RememberToolWindow(*tool);
    }
    toolPlaces_.clear();
    delete std::exchange(searchDlg_, nullptr); // their threads read the glossary
    delete std::exchange(linkDlg_, nullptr);
    EndRecovery();
    if (destroyed_ || !EnvOpt)
        return;
    destroyed_ = true;
    if (PlatformReportsWindowPosition()) {
        RunCommand([this] {
            WithSettings(SettingsUse::Record,
                         [this] { EnvOpt->SaveWindowPos(CurrentWindowPos()); });
        });
    }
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
    Document.SetGlossary(std::move(glossary));
    untitledHtml5Folder_.clear();
}

void TQMMainForm::BeginGlossaryChange() {
    Document.BeginChange();
}

void TQMMainForm::EndGlossaryChange() {
    Document.EndChange();
}

TWindowPos TQMMainForm::CurrentWindowPos() const {
    if (!PlatformReportsWindowPosition())
        return savedPos_; // what the file holds stays as it was
    return {y(), x()};
}

// Top and Left are the frame's, as the window reports them. Qt places the
// frame there only while the window keeps the size it had when moved; the
// layout would fix the size at the first show and the position would then
// be taken as the client area's (the window crept up by its title bar at
// every start), so the layout fixes it first. A position another screen or
// another platform left is brought back onto the screen, title bar and all.
void TQMMainForm::ApplyWindowPos(TWindowPos pos) {
    if (QLayout* fixed = layout())
        fixed->activate();
    move(ClampedWindowPos(*this, QPoint(pos.Left, pos.Top)));
}

// --- Tool windows ---

void TQMMainForm::AdoptToolWindow(QWidget& window,
                                  std::optional<TToolWindowPlace> TWindowMemory::*place) {
    // Undo after a repair, Back after a jump, and the other tool window, from
    // where the author is working.
    // A key the window has a shortcut of its own for stays its own.
    const QList<QShortcut*> own = window.findChildren<QShortcut*>();
    for (QAction* action : {ui_->UndoMenu, ui_->RedoMenu, ui_->BackMenu, ui_->ForwardMenu,
                            ui_->SearchMenu, ui_->LinkCheckMenu}) {
        if (std::none_of(own.begin(), own.end(),
                         [action](const QShortcut* s) { return s->key() == action->shortcut(); }))
            window.addAction(action);
    }
    window.installEventFilter(this);
    toolPlaces_.emplace_back(&window, place);
    const std::optional<TToolWindowPlace>& saved = Memory.*place;
    if (!saved)
        return;
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    QSize size(saved->Width, saved->Height);
    if (area.isValid())
        size = size.boundedTo(area.size());
    window.resize(size.expandedTo(window.minimumSize()));
    if (PlatformReportsWindowPosition())
        window.move(ClampedWindowPos(window, QPoint(saved->Left, saved->Top)));
}

void TQMMainForm::RememberToolWindow(const QWidget& window) {
    for (const auto& [tool, place] : toolPlaces_) {
        if (tool != &window)
            continue;
        auto note = [&, place = place](TWindowMemory& m) {
            TToolWindowPlace now{window.x(), window.y(), window.width(), window.height()};
            if (!PlatformReportsWindowPosition()) { // what the file holds stays
                const std::optional<TToolWindowPlace>& before = m.*place;
                now.Left = before ? before->Left : 0;
                now.Top = before ? before->Top : 0;
            }
            m.*place = now;
        };
        if (!WithSettings(SettingsUse::Record,
                          [&] { Memory = TWindowMemory::Update(SettingsFileName(), note); }))
            note(Memory);
    }
}

void TQMMainForm::ExitMenuClick() {
    close();
}

void TQMMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // If the close query fails at the catch point, the window stays open, whatever canClose held
    // by then, so an error while saving does not lose the changes.
    if (!RunCommand([&] { FormCloseQuery(canClose); }))
        canClose = false;
    event->setAccepted(canClose);
}

// A glossary file dropped on the window opens as if chosen with Open; the
// drop itself ends first, so the save question does not hold up the program
// the file came from.
void TQMMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedGlossary(event->mimeData()) || DroppedCsv(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TQMMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (DroppedGlossary(event->mimeData()) || DroppedCsv(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TQMMainForm::dropEvent(QDropEvent* event) {
    const auto path = DroppedGlossary(event->mimeData());
    if (!path) {
        // A CSV offers its import, as CSVから読み込み does.
        if (const auto csv = DroppedCsv(event->mimeData())) {
            event->acceptProposedAction();
            QMetaObject::invokeMethod(
                this, [this, csv = *csv] { RunCommand([&] { ImportDropped(csv); }); },
                Qt::QueuedConnection);
            return;
        }
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, path = *path] { RunCommand([&] { OpenDropped(path); }); },
        Qt::QueuedConnection);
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
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        RememberToolWindow(*static_cast<QWidget*>(watched));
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
    ui_->StatusPanel1->setText(bar < 0 ? hint : hint.mid(bar + 1));
}

void TQMMainForm::UpdateTitle(bool modified) {
    const QString name = FileName.empty() ? kUntitled : PathToQString(FileName);
    const QString mark = modified ? kModifiedMark : QString();
    ui_->SaveToolBtn->setEnabled(modified);
    setWindowTitle(LiteralTitle(QStringLiteral("Quillmere - ") + name + mark));
    // For "docs/a.qmd" the last slash is at 4 and mid(5) gives "a.qmd". With no slash, as for the
    // untitled name, lastIndexOf gives -1 and mid(0) keeps the whole name.
    const QString shortName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    setWindowIconText(LiteralTitle(QStringLiteral("Quillmere - ") + shortName + mark));
}

// Panel 0 is 100 pixels wide as long as the count fits; a longer count
// widens it and narrows panel 1, which keeps the gap and the right edge.
void TQMMainForm::ShowTotalCount(int count) {
    QLabel* count0 = ui_->StatusPanel0;
    QLabel* hint1 = ui_->StatusPanel1;
    count0->setText(QStringLiteral("総用語数： ") + QString::number(count));
    // Both are read before either label is changed. QRect's right() is the last pixel inside,
    // hence the -1 here and the +1 below. With the count at x 0 and 100 wide and the hint from 102
    // to 531, the gap is 102 - 99 - 1 = 2; a count needing 120 puts the hint at 122 with a width
    // of 531 - 122 + 1 = 410. A shorter count later brings the width back to 100.
    const int right = hint1->geometry().right();
    const int gap = hint1->x() - count0->geometry().right() - 1;
    const int width = std::max(kCountPanelWidth, count0->sizeHint().width());
    count0->resize(width, count0->height());
    hint1->setGeometry(count0->x() + width + gap, hint1->y(),
                       right - (count0->x() + width + gap) + 1, hint1->height());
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

// Fills the list and shows the term of its first row, replacing whatever was displayed. A caller
// that wants another term must select and show it afterwards, as JumpToTerm does.
void TQMMainForm::FillTermNameList(int category) {
    const TTermListBin& bin = TermList->Bin(category);
    TStringList names;
    bin.GetNames(names);
    ui_->TermNameList->SetItems(std::move(names));
    ui_->TermNameList->SetItemIndex(0);
    AdjustListExtent(*ui_->TermNameList);
    // Read back rather than taken as 0: an empty category has no row to select, and ShowTerm then
    // gets null and clears the fields.
    const int selected = ui_->TermNameList->ItemIndex();
    ShowTerm(selected < 0 ? nullptr : bin.At(selected));
}

void TQMMainForm::ShowTerm(TTerm* term) {
    if (term) {
        ui_->TermEdit->setText(ToQString(term->Name));
        ui_->ReadingEdit->setText(ToQString(term->Reading));
        ui_->SpellEdit->setText(ToQString(term->Spell));
        // setText leaves the cursor at the end, which would scroll a long text to its tail;
        // position 0 shows its beginning.
        for (QLineEdit* edit : {ui_->TermEdit, ui_->ReadingEdit, ui_->SpellEdit})
            edit->setCursorPosition(0);
        ui_->ExplanationMemo->setPlainText(ToMemoText(term->Explanation));
        ui_->RelatedListBox->SetItems(ReadLines(term->Related));
    } else {
        ui_->TermEdit->clear();
        ui_->ReadingEdit->clear();
        ui_->SpellEdit->clear();
        ui_->ExplanationMemo->clear();
        ui_->RelatedListBox->Clear();
    }
    AdjustListExtent(*ui_->RelatedListBox);
}

void TQMMainForm::SelectTermName(int position) {
    if (position < ui_->TermNameList->Count())
        ui_->TermNameList->SetItemIndex(position);
}

TTerm* TQMMainForm::SelectedTerm() const {
    const int selected = ui_->TermNameList->ItemIndex();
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
    const int selected = ui_->RelatedListBox->ItemIndex();
    if (selected < 0)
        return;
    const std::string name = ui_->RelatedListBox->Item(selected); // the list is refilled below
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
    GlossaryChange change(*this);
    try {
        Document.Open(path); // leaves the glossary as it was when it throws
    } catch (const std::runtime_error& error) {
        if (OfferSalvage(path, error))
            return;
        throw;
    }
    HistoryList->Clear(); // it referred to terms that are gone now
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
    RememberGlossary(path);
    RecoveryOpened(path);
}

// There are no short (8.3) names to expand here.
std::filesystem::path TQMMainForm::LongFileName(const std::filesystem::path& path) const {
    return path;
}

// --- Back and Forward ---

void TQMMainForm::UpdateHistoryButtons() {
    // HistoryList is null until FormCreate makes it and again after FormDestroy; both directions
    // are then disabled.
    const bool back = HistoryList && HistoryList->CanBack();
    const bool forward = HistoryList && HistoryList->CanForward();
    ui_->BackToolBtn->setEnabled(back);
    ui_->BackMenu->setEnabled(back);
    ui_->ForwardToolBtn->setEnabled(forward);
    ui_->ForwardMenu->setEnabled(forward);
}

// Moves within the history, so unlike a click it pushes nothing: the term is already recorded.
// With no earlier term the display stays as it is.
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

// FillTermNameList selects and shows the first row, so the selection and ShowTerm must follow it
// to put the wanted term in place. The history is left to the caller: a related jump records the
// term, Back and Forward do not.
void TQMMainForm::JumpToTerm(TTerm* term) {
    CurrentCategory = term->IndexCategory();
    PutIndexButtonDown(CurrentCategory);
    FillTermNameList(CurrentCategory);
    SelectTermName(TermList->Bin(CurrentCategory).IndexOf(term));
    ShowTerm(term);
}

} // namespace qm
