#include "platform/busycursor.h"

#include <QApplication>
#include <QCursor>

namespace qm {

TBusyCursor::TBusyCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Paints and hands the cursor to the display; no click or key is taken
    // here, so no other command can start in the middle of this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TBusyCursor::~TBusyCursor() {
    QApplication::restoreOverrideCursor();
}

} // namespace qm
