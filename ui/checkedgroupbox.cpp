/*
 * Widens a group box's blank title until its gap in the frame can hold a check box, then lays the
 * box over that gap.
 */
#include "ui/checkedgroupbox.h"

#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace qm {

QRect TCheckedGroupBox::TitleRect() const {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
}

void TCheckedGroupBox::PlaceCheckBox(QCheckBox& box) {
    const QSize size = box.sizeHint();
    const int blank = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // Rounded up: a box 50 wide with blanks of 4 gets 13 of them, 52 pixels.
    setTitle(QString((size.width() + blank - 1) / blank, QLatin1Char(' ')));
    // Asked for only now, as the new title decides the label's place; pos() turns it into the
    // parent's coordinates.
    const QRect slot = TitleRect().translated(pos());
    box.setGeometry(slot.left(), slot.center().y() - size.height() / 2, size.width(),
                    size.height());
}

} // namespace qm
