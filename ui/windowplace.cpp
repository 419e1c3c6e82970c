#include "ui/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace qm {
namespace {

std::optional<bool>& Reported() {
    static std::optional<bool> reported;
    return reported;
}

int ClampedStart(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

void PlaceBesideOwner(QWidget& window) {
    QWidget* owner = window.parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!owner || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = owner->frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (at.x() + window.width() > area.right())
        at.setX(std::max(area.left(), area.right() - window.width()));
    if (at.y() + window.height() > area.bottom())
        at.setY(std::max(area.top(), area.bottom() - window.height()));
    window.move(at);
}

bool PlatformReportsWindowPosition() {
    if (Reported())
        return *Reported();
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void OverrideWindowPositionReported(std::optional<bool> reported) {
    Reported() = reported;
}

QPoint ClampedWindowPos(QPoint saved, QSize size, QRect area) {
    if (!area.isValid())
        return saved;
    return {ClampedStart(saved.x(), size.width(), area.x(), area.width()),
            ClampedStart(saved.y(), size.height(), area.y(), area.height())};
}

QPoint ClampedWindowPos(const QWidget& window, QPoint saved) {
    const QSize size = window.frameGeometry().size();
    QScreen* screen = QGuiApplication::screenAt(saved + QPoint(size.width() / 2, 0));
    if (!screen)
        screen = QGuiApplication::screenAt(saved);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? ClampedWindowPos(saved, size, screen->availableGeometry()) : saved;
}

} // namespace qm
