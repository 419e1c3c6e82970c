// Colours that stay readable in whatever palette the desktop gives: light,
// dark or high contrast. Contrast is WCAG 2's, from relative luminance.
#pragma once

#include <QColor>
#include <QPalette>

namespace qm {

// The WCAG relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& color);
// (L1 + 0.05) / (L2 + 0.05) of the lighter to the darker: 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast of text against its background that we draw: WCAG AA.
inline constexpr double kReadableContrast = 4.5;

// The marking of a search match: a background that stands out from the
// palette's base, and ink readable on it (the palette's text where that is).
struct MarkColors {
    QColor Background;
    QColor Ink;
};
MarkColors MatchMarkColors(const QPalette& palette, QPalette::ColorGroup group = QPalette::Normal);

} // namespace qm
