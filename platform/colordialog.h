// The standard colour chooser behind a seam, and the one conversion between
// the Windows colour values the options keep (0x00BBGGRR, red in the low byte)
// and QColor.
#pragma once

#include "platform/seam.h"

#include <QColor>
#include <cstdint>
#include <optional>

namespace qm {

// A Windows colour value as QColor; the high byte (system colours and the
// like) has no meaning here and is not shown.
QColor ColorRefToQColor(int32_t color);
// A QColor as a Windows colour value, high byte 0.
int32_t QColorToColorRef(const QColor& color);

struct ColorDialogCall {
    QColor Initial;
};

Seam<ColorDialogCall, std::optional<QColor>>& ColorDialogSeam();

// Opens the chooser preset to initial; the chosen colour, or none when it was cancelled.
std::optional<QColor> ChooseColor(const QColor& initial);

// Answers colour choosers by script while it lives; an unscripted chooser
// counts as cancelled and as unexpected.
class ScriptedColorDialogs : public ScriptedSeam<ColorDialogCall, std::optional<QColor>> {
public:
    ScriptedColorDialogs()
        : ScriptedSeam(ColorDialogSeam(),
                       [](const ColorDialogCall&) { return std::optional<QColor>(); }) {}
};

} // namespace qm
