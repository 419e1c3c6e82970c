/*
 * Translates between a position and the checked radio button among the box's direct children,
 * looked up anew on each call.
 */
#include "ui/radiogroup.h"

#include <QRadioButton>

namespace qm {

QList<QRadioButton*> TRadioGroup::Items() const {
    return findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

int TRadioGroup::ItemIndex() const {
    const QList<QRadioButton*> items = Items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

void TRadioGroup::SetItemIndex(int index) {
    const QList<QRadioButton*> items = Items();
    // Any other index, -1 included, changes nothing.
    if (index >= 0 && index < items.size())
        items[index]->setChecked(true);
}

} // namespace qm
