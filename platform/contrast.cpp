#include "platform/contrast.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The inks a mark can fall back on when the palette's text is unreadable on it.
QColor BestOf(const QColor& background, const QColor& preferred) {
    if (ContrastRatio(preferred, background) >= kReadableContrast)
        return preferred;
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

} // namespace

double RelativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

MarkColors MatchMarkColors(const QPalette& palette, QPalette::ColorGroup group) {
    const QColor base = palette.color(group, QPalette::Base);
    const QColor text = palette.color(group, QPalette::Text);
    // A highlighter's yellow on a light page; on a dark one a deep amber, which
    // keeps light text readable and still stands out from the base.
    const bool dark = RelativeLuminance(base) < RelativeLuminance(text);
    const QColor background = dark ? QColor(120, 88, 0) : QColor(255, 226, 110);
    return {background, BestOf(background, text)};
}

} // namespace qm
