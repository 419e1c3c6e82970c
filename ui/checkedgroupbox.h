// TCheckedGroupBox: a group box whose frame carries a check box in place of a
// title. The frame keeps a blank title's gap and the box sits in it. The box
// is the group box's sibling, not its title, so that it stays enabled
// whatever becomes of the controls of the group.
#pragma once

#include <QGroupBox>

class QCheckBox;

namespace qm {

class TCheckedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // Makes the gap as wide as the box and moves the box into it.
    void PlaceCheckBox(QCheckBox& box);

private:
    QRect TitleRect() const;
};

} // namespace qm
