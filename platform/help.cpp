#include "platform/help.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace qm {

namespace {
// The help window is not built yet: asking for help shows nothing.
void ShowNothing(const HelpCall&) {}
} // namespace

Seam<HelpCall, void>& HelpSeam() {
    static Seam<HelpCall, void> seam(ShowNothing);
    return seam;
}

void ShowHelpContext(int context) { HelpSeam()({context}); }

void ShowHelpContents() { HelpSeam()({0}); }

void InstallHelpKey(QWidget* window, int context) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [context] { ShowHelpContext(context); });
}

} // namespace qm
