// TCSpinEdit: the numeric spin box of the options dialog. Text that is no
// number reads as 0, and stays as typed until the box is left.
#pragma once

#include <QSpinBox>

namespace qm {

class TCSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

} // namespace qm
