// THelpWindow: the in-program help window. It shows the help page, an HTML
// file, in a QTextBrowser and moves to the anchor of the topic asked for;
// links inside the page work, addresses outside it go to the desktop.
//
// There is one help window; it is made on the first request for help, kept
// (with its history) when it is closed, and reused. It never keeps the
// program running once the main window has closed.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace qm {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    THelpWindow();

    // Shows file at anchor (from its top when anchor is empty).
    void ShowPage(const QString& file, const QString& anchor);

    QTextBrowser* Browser = nullptr;
    QToolButton* ContentsBtn = nullptr;
    QToolButton* BackBtn = nullptr;
    QToolButton* ForwardBtn = nullptr;
};

// The help window's size on a screen whose available area is available: 600
// by 520, less where the screen is smaller, with room for the frame.
QSize HelpWindowSize(QSize available);

// The help window, or none when help has not been asked for yet.
THelpWindow* HelpWindowInstance();

// Shows file at anchor in the help window, making it first if needed, and
// brings it to the front; while a modal dialog is open the window stays usable
// above it. A file that does not exist is told in a message box instead.
void ShowHelpPage(const QString& file, const QString& anchor);

// Destroys the help window (at the end of the program, and in tests).
void DestroyHelpWindow();

} // namespace qm
