// A field that takes Latin letters only, with the input method off.
#pragma once

class QWidget;

namespace qm {

// Turns the input method off for the widget, as an IME mode of "off" does on
// Windows. The fcitx5 and IBus input contexts, and Qt's Wayland text input,
// compose only for a focus object that answers Qt::ImEnabled with true; they
// ignore the Latin-only hints. So the widget answers false, whatever its own
// class decides later (QLineEdit turns the attribute back on with
// setReadOnly or setEchoMode), and keeps the hints for the input methods that
// read them.
void MakeLatinOnly(QWidget& widget);

} // namespace qm
