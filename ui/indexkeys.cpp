/*
 * Moves the keyboard focus through a group of buttons by filtering their events, keeping one of
 * them, stop_, open to Tab. Toggles and focus losses go to FollowDownButton, arrow keys through
 * Neighbour, and both end in MoveStop, which alone changes stop_. While a button of the group has
 * the focus, only the keys move the stop. A separate filter per button, which stands without the
 * key handling, paints the focus frame.
 */
#include "ui/indexkeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace qm {

IndexButtonKeys::IndexButtonKeys(std::vector<QAbstractButton*> buttons, QObject* parent)
    : QObject(parent), buttons_(std::move(buttons)) {
    for (QAbstractButton* button : buttons_) {
        button->setFocusPolicy(Qt::NoFocus);
        // The marker is installed after this filter, so it sees each event first; it passes focus
        // events on, and FollowDownButton still gets its FocusOut.
        button->installEventFilter(this);
        MarkFocus(*button);
        connect(button, &QAbstractButton::toggled, this, [this] { FollowDownButton(); });
    }
    FollowDownButton();
}

bool IndexButtonKeys::Owns(const QObject* object) const {
    return std::find(buttons_.begin(), buttons_.end(), object) != buttons_.end();
}

void IndexButtonKeys::MoveStop(QAbstractButton* to) {
    if (!to || to == stop_)
        return;
    if (stop_)
        stop_->setFocusPolicy(Qt::NoFocus);
    // Tab only: a click on a category leaves the focus where the author was.
    to->setFocusPolicy(Qt::TabFocus);
    stop_ = to;
}

void IndexButtonKeys::FollowDownButton() {
    // The application's focus widget has already changed when FocusOut arrives, so a move within
    // the group ends here and the stop stays where the arrow key put it.
    if (Owns(QApplication::focusWidget()))
        return;
    for (QAbstractButton* button : buttons_) {
        if (button->isChecked()) {
            MoveStop(button);
            return;
        }
    }
    // With no button down, an earlier stop is kept; the first button serves only when there is
    // none yet, and an empty group leaves stop_ null.
    if (!stop_ && !buttons_.empty())
        MoveStop(buttons_.front());
}

// Left and Right follow the categories' order; Up and Down go to the nearest
// button of the row above or below, as the buttons stand on the screen.
QAbstractButton* IndexButtonKeys::Neighbour(const QAbstractButton* from, int key) const {
    const auto at = std::find(buttons_.begin(), buttons_.end(), from);
    if (at == buttons_.end())
        return nullptr;
    switch (key) {
    case Qt::Key_Left:
        return at == buttons_.begin() ? nullptr : *(at - 1);
    case Qt::Key_Right:
        return at + 1 == buttons_.end() ? nullptr : *(at + 1);
    case Qt::Key_Home:
        return buttons_.front();
    case Qt::Key_End:
        return buttons_.back();
    default:
        break;
    }
    // Any key not handled above counts as Up. Geometry is relative to the parent widget, so the
    // comparison needs buttons that share one.
    const int down = key == Qt::Key_Down ? 1 : -1;
    const QPoint centre = from->geometry().center();
    int nearestRow = std::numeric_limits<int>::max();
    QAbstractButton* best = nullptr;
    int bestColumn = std::numeric_limits<int>::max();
    for (QAbstractButton* button : buttons_) {
        const QPoint c = button->geometry().center();
        const int rowDistance = (c.y() - centre.y()) * down;
        // Half a height separates rows: from a button 20 high centred at y 50, Up gives 24 for a
        // centre at 26, a candidate, but 0 for its own row and -24 for one at 74, both skipped.
        if (rowDistance < from->height() / 2)
            continue;
        const int column = std::abs(c.x() - centre.x());
        // Column distance decides only between equal row distances; on a full tie the earlier
        // category stays.
        if (rowDistance < nearestRow || (rowDistance == nearestRow && column < bestColumn)) {
            nearestRow = rowDistance;
            bestColumn = column;
            best = button;
        }
    }
    return best;
}

bool IndexButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !Owns(button))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifiers modifiers = key->modifiers();
        // Number pad keys carry this flag and would otherwise fail the test for no modifiers.
        modifiers.setFlag(Qt::KeypadModifier, false);
        if (modifiers != Qt::NoModifier)
            break;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (QAbstractButton* to = Neighbour(button, key->key())) {
                MoveStop(to);
                to->setFocus(Qt::TabFocusReason);
            }
            // Consumed even at the edge of the group, or the button's own arrow key handling would
            // act on it.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            button->click();
            return true;
        default:
            break;
        }
        break;
    }
    case QEvent::FocusOut:
        FollowDownButton();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

namespace {

class FocusMarker : public QObject {
public:
    explicit FocusMarker(QAbstractButton& button) : QObject(&button) {
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = static_cast<QAbstractButton*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            button->update();
            break;
        case QEvent::Paint:
            if (button->hasFocus()) {
                // The button paints itself first; the frame goes over it.
                static_cast<QObject*>(button)->event(event);
                QPainter painter(button);
                painter.setPen(QPen(button->palette().color(QPalette::Highlight), 2));
                // The inset keeps the 2 pixel pen inside: a 40 by 20 button gets a 38 by 18
                // rectangle at 1,1, whose stroke reaches just to the edges.
                painter.drawRect(button->rect().adjusted(1, 1, -1, -1));
                // Stops a second, normal paint from covering the frame.
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void MarkFocus(QAbstractButton& button) {
    // The button is the marker's parent and deletes it.
    new FocusMarker(button);
}

} // namespace qm
