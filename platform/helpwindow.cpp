/*
 * Keeps a single help window behind a static guarded pointer and steers it through free functions.
 * ShowHelpPage checks the file, makes and fits the window on the first request, then shows it,
 * relates it to an open modal dialog, loads the page and raises it. The browser holds the page and
 * its history, and the buttons act on the browser, whose signals in turn enable them.
 */
#include "platform/helpwindow.h"

#include "platform/japanesefont.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace qm {
namespace {

// The QPointer turns null by itself when the window is deleted, whether by DestroyHelpWindow or at
// quit, so a later request makes a new window instead of using a dangling pointer.
QPointer<THelpWindow>& Instance() {
    static QPointer<THelpWindow> window;
    return window;
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    return button;
}

// A modal dialog blocks every window that is not its own; the help window,
// made its transient child, is not blocked.
void KeepUsableAboveModal(THelpWindow* window) {
    // The handle exists only once the native window has been created, so this has to run after
    // show(); earlier it would do nothing.
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    // With no modal dialog open, null clears the parent left from an earlier one.
    handle->setTransientParent(modal ? modal->window()->windowHandle() : nullptr);
}

// A frame's title bar and borders, as most window managers draw them.
constexpr QSize kFrame(16, 48);

// The window made to fit the screen it is on, its frame inside the area.
void FitToScreen(THelpWindow& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window.resize(HelpWindowSize(area.size()));
    const QRect frame = window.frameGeometry();
    if (!area.contains(frame)) {
        // QRect's right() is left + width - 1, hence the + 1. The std::max keeps the upper bound
        // from falling below the lower one, which std::clamp requires, when the frame is larger
        // than the area; the top left corner then wins.
        const QPoint at(std::clamp(frame.x(), area.left(),
                                   std::max(area.left(), area.right() + 1 - frame.width())),
                        std::clamp(frame.y(), area.top(),
                                   std::max(area.top(), area.bottom() + 1 - frame.height())));
        window.move(at);
    }
}

} // namespace

QSize HelpWindowSize(QSize available) {
    // An 800 by 480 area leaves 784 by 432, giving a window of 600 by 432. The 200 by 150 floor
    // holds even on a smaller area.
    const QSize room = (available - kFrame).expandedTo(QSize(200, 150));
    return QSize(600, 520).boundedTo(room);
}

THelpWindow::THelpWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quillmere ヘルプ"));
    setFont(JapaneseUiFont());
    // Closing the main window ends the program even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(600, 520);

    ContentsBtn = MakeButton(this, "ContentsBtn", QStringLiteral("目次(&C)"));
    BackBtn = MakeButton(this, "BackBtn", QStringLiteral("戻る(&B)"));
    ForwardBtn = MakeButton(this, "ForwardBtn", QStringLiteral("進む(&F)"));
    // A new browser has no history; the signals connected below enable these as it grows.
    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    Browser->setOpenExternalLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(ContentsBtn);
    buttons->addWidget(BackBtn);
    buttons->addWidget(ForwardBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(Browser);

    connect(ContentsBtn, &QToolButton::clicked, this, [this] {
        // Only the fragment is replaced, so the button stays within the page being shown.
        QUrl contents = Browser->source();
        contents.setFragment(QStringLiteral("contents"));
        Browser->setSource(contents);
    });
    connect(BackBtn, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardBtn, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BackBtn, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardBtn, &QToolButton::setEnabled);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void THelpWindow::ShowPage(const QString& file, const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    Browser->setSource(url);
    // Without a fragment, a page already loaded could stay where it was scrolled to.
    if (anchor.isEmpty())
        Browser->verticalScrollBar()->setValue(0);
}

THelpWindow* HelpWindowInstance() {
    return Instance();
}

void ShowHelpPage(const QString& file, const QString& anchor) {
    // Checked first, so a missing file neither makes a window nor disturbs the page in an open
    // one.
    if (!QFileInfo(file).isFile()) {
        ShowMessageBox(QStringLiteral("ヘルプファイル %1 が見つかりません。").arg(file),
                       QStringLiteral("警告"), MB_OK);
        return;
    }
    QPointer<THelpWindow>& window = Instance();
    if (!window) {
        window = new THelpWindow;
        // The window has no parent that would delete it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
        FitToScreen(*window);
    }
    window->show();
    KeepUsableAboveModal(window);
    window->ShowPage(file, anchor);
    window->raise();
    window->activateWindow();
}

void DestroyHelpWindow() {
    delete Instance().data();
}

} // namespace qm
