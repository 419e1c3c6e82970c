/*
 * Puts a window just right of its owner, then pulls each axis back separately to fit the owner's
 * screen.
 */
#include "ui/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace qm {

void PlaceBesideOwner(QWidget& window) {
    QWidget* owner = window.parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!owner || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = owner->frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    // With area.right() 1919 and width 400, x 1600 becomes 1519; max keeps the left edge on screen
    // for oversized windows.
    if (at.x() + window.width() > area.right())
        at.setX(std::max(area.left(), area.right() - window.width()));
    // A window too tall for the area starts at its top.
    if (at.y() + window.height() > area.bottom())
        at.setY(std::max(area.top(), area.bottom() - window.height()));
    window.move(at);
}

} // namespace qm
