// The program's help: one help page shown in the in-program help window, at
// the anchor of a help context (1 main window, 10 term editor, 11 options,
// 13 properties, 35 related-terms chooser) or at its contents.
//
// Windows and dialogs ask for help only through these functions; the seam lets
// tests see which context was asked for.
#pragma once

#include "platform/seam.h"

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

} // namespace qm
