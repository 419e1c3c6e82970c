/*
 * Converts between packed colour integers and QColor, and asks for a colour through a replaceable
 * function that by default opens Qt's dialog.
 */
#include "platform/colordialog.h"

#include <QApplication>
#include <QColorDialog>

namespace qm {
namespace {

std::optional<QColor> RealColorDialog(const ColorDialogCall& call) {
    const QColor chosen = QColorDialog::getColor(call.Initial, QApplication::activeWindow());
    // Qt reports a cancelled chooser as an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

} // namespace

QColor ColorRefToQColor(int32_t color) {
    const auto value = static_cast<uint32_t>(color);
    // 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

int32_t QColorToColorRef(const QColor& color) {
    const QColor rgb = color.toRgb();
    const auto value = static_cast<uint32_t>(rgb.red()) |
                       (static_cast<uint32_t>(rgb.green()) << 8) |
                       (static_cast<uint32_t>(rgb.blue()) << 16);
    return static_cast<int32_t>(value);
}

Seam<ColorDialogCall, std::optional<QColor>>& ColorDialogSeam() {
    // Built on the first call and then shared, so a replacement made through the reference reaches
    // ChooseColor as well.
    static Seam<ColorDialogCall, std::optional<QColor>> seam(&RealColorDialog);
    return seam;
}

std::optional<QColor> ChooseColor(const QColor& initial) {
    return ColorDialogSeam()({initial});
}

} // namespace qm
