// TRadioGroup: a group of choices in a frame, one of them selected. The
// choices are the radio buttons the form puts into it, in their order.
#pragma once

#include <QGroupBox>
#include <QList>

class QRadioButton;

namespace qm {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // The position of the selected choice, or -1.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QList<QRadioButton*> Items() const;
};

} // namespace qm
