// Where a tool window of the main window first appears, and where the main
// window goes back to at start.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

class QWidget;

namespace qm {

// Beside its owner, so that the term the owner shows stays in view, and clear
// of the owner's other tool windows that are showing (see ToolWindowPos).
void PlaceBesideOwner(QWidget& window);

// Where a tool window of size (frame included) first goes, in area (the
// screen's available area): right of owner (its frame), else left of it, else
// below it, each first at the owner's edge and then clear of the windows in
// others; the first place that covers neither the owner nor another lies
// inside area. A screen with no such place gets the one that covers least, the owner
// counting twice.
QPoint ToolWindowPos(QRect owner, QSize size, QRect area, const std::vector<QRect>& others);

// Whether the platform tells a program where its windows are. Wayland keeps
// it from clients: a window there reads as lying off the screen by its own
// decorations, so its position is neither saved nor believed.
bool PlatformReportsWindowPosition();
// For tests: stand for a platform that does or does not (none: the real one).
void OverrideWindowPositionReported(std::optional<bool> reported);

// The top-left at which a window of size, saved at saved, is shown again:
// moved into area (a screen's available area) as far as it fits, at the
// area's top-left where it is larger.
QPoint ClampedWindowPos(QPoint saved, QSize size, QRect area);
// The same for window on the screen that holds the saved point (the primary
// screen when none does).
QPoint ClampedWindowPos(const QWidget& window, QPoint saved);

} // namespace qm
