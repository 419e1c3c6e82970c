// The program's help: one help page shown in the in-program help window, at
// the anchor of a help context (1 main window, 10 term editor, 11 options,
// 13 properties, 35 related-terms chooser, 50 search window, 51 link report
// window) or at its contents.
//
// Windows and dialogs ask for help only through these functions; the seam lets
// tests see which context was asked for.
#pragma once

#include "platform/seam.h"

#include <QString>
#include <vector>

class QWidget;

namespace qm {

struct HelpCall {
    int Context = 0; // 0: the contents
};

Seam<HelpCall, void>& HelpSeam();

void ShowHelpContext(int context);
void ShowHelpContents();

// F1 in window (and its children) shows the help of context.
void InstallHelpKey(QWidget* window, int context);

// The anchor of a context in the help page: "contents" for 0, empty for a
// context the page does not know (the page is then shown from its top).
QString HelpAnchor(int context);

// Where the help page of a program at the path program is: installed, it is
// <program's folder>/../share/quillmere/help/quillmere.html; in the build
// tree, <program's folder>/share/quillmere/help/quillmere.html. The first of
// these that exists, else the installed one.
QString HelpPageFor(const QString& program);

// The application's help file: the one set last, or else the running
// program's help page.
QString HelpFile();
void SetHelpFile(const QString& path);

// Records the help asked for, in place of the help window, while it lives.
class RecordedHelpCalls {
public:
    RecordedHelpCalls();
    ~RecordedHelpCalls();
    RecordedHelpCalls(const RecordedHelpCalls&) = delete;
    RecordedHelpCalls& operator=(const RecordedHelpCalls&) = delete;

    const std::vector<HelpCall>& Calls() const { return calls_; }
    std::vector<int> Contexts() const;
    void Clear() { calls_.clear(); }

private:
    Seam<HelpCall, void>::Handler previous_;
    std::vector<HelpCall> calls_;
};

} // namespace qm
