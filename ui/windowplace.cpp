/*
 * Computes window positions as plain rectangle arithmetic, with thin wrappers that read the live
 * widgets and screens. PlaceBesideOwner gathers the frames of the owner's visible windows and lets
 * ToolWindowPos score candidate positions. Each candidate is clamped into the screen's area first,
 * by the same function that restores a saved position. The override for tests is one static value
 * shared by the whole process.
 */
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
    // The max comes last so that the area's start wins for an oversized window: in an area 0 to
    // 1920, length 500 at 1800 gives 1420, while length 2000 gives -80, then 0.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

namespace {

constexpr int kGap = 8;

long long Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

} // namespace

QPoint ToolWindowPos(QRect owner, QSize size, QRect area, const std::vector<QRect>& others) {
    // Beside the owner at its top edge, then under each other window there.
    std::vector<QPoint> starts;
    const auto column = [&](QPoint at) {
        starts.push_back(at);
        for (const QRect& other : others)
            starts.emplace_back(at.x(), other.bottom() + 1 + kGap);
    };
    // QRect::right() is x + width - 1, hence the + 1: an owner at x 100, 800 wide, gives 899 and a
    // start at 908.
    column({owner.right() + 1 + kGap, owner.top()});
    column({owner.left() - kGap - size.width(), owner.top()});
    const QPoint below(owner.left(), owner.bottom() + 1 + kGap);
    starts.push_back(below);
    for (const QRect& other : others)
        starts.emplace_back(other.right() + 1 + kGap, below.y());

    QPoint best = ClampedWindowPos(starts.front(), size, area);
    // Negative means nothing is scored yet; the strict comparison below lets the earlier candidate
    // win a tie.
    long long bestCover = -1;
    for (const QPoint start : starts) {
        const QPoint at = ClampedWindowPos(start, size, area);
        const QRect placed(at, size);
        // The main window's fields matter more than another tool window.
        long long cover = 2 * Overlap(placed, owner);
        for (const QRect& other : others)
            cover += Overlap(placed, other);
        // Clamping can push a candidate back over the owner, so cover is measured afterwards;
        // contains still fails for a window larger than the area.
        if (cover == 0 && area.contains(placed))
            return at;
        if (bestCover < 0 || cover < bestCover) {
            bestCover = cover;
            best = at;
        }
    }
    return best;
}

void PlaceBesideOwner(QWidget& window) {
    QWidget* owner = window.parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!owner || !screen)
        return;
    std::vector<QRect> others;
    for (QWidget* other : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != &window && other->isWindow() && other->isVisible())
            others.push_back(other->frameGeometry());
    }
    QSize size = window.frameGeometry().size();
    // Before the native window exists its frame is not known, so the plain size stands in.
    if (!window.testAttribute(Qt::WA_WState_Created) || size.isEmpty())
        size = window.size();
    window.move(ToolWindowPos(owner->frameGeometry(), size, screen->availableGeometry(), others));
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
    // Probes the middle of the top edge first: saved at x -100 and 800 wide, it looks at x 300,
    // the screen showing most of the window.
    QScreen* screen = QGuiApplication::screenAt(saved + QPoint(size.width() / 2, 0));
    if (!screen)
        screen = QGuiApplication::screenAt(saved);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? ClampedWindowPos(saved, size, screen->availableGeometry()) : saved;
}

} // namespace qm
