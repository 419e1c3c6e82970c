/*
 * Lets a spin box accept blank text as finished input and read it as 0, leaving other text to
 * QSpinBox.
 */
#include "ui/cspinedit.h"

namespace qm {

QValidator::State TCSpinEdit::validate(QString& text, int& pos) const {
    if (text.trimmed().isEmpty())
        return QValidator::Acceptable; // reads as 0
    return QSpinBox::validate(text, pos);
}

int TCSpinEdit::valueFromText(const QString& text) const {
    if (text.trimmed().isEmpty())
        return 0;
    return QSpinBox::valueFromText(text);
}

} // namespace qm
