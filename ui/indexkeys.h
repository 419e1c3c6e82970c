// The index buttons from the keyboard: the group is one Tab stop (the button
// that is down, or the one the arrow keys last reached), the arrow keys, Home
// and End move the focus between the categories without choosing one, and
// Space or Enter presses the focused button. The focused button wears a frame
// of the highlight colour, which every theme keeps visible on a down button.
#pragma once

#include <QObject>
#include <vector>

class QAbstractButton;

namespace qm {

class IndexButtonKeys : public QObject {
    Q_OBJECT
public:
    // buttons in category order; they must outlive this object's use of them.
    IndexButtonKeys(std::vector<QAbstractButton*> buttons, QObject* parent);

    // The button that Tab reaches: the down one, unless the focus is in the
    // group already.
    void FollowDownButton();
    QAbstractButton* TabStop() const { return stop_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveStop(QAbstractButton* to);
    QAbstractButton* Neighbour(const QAbstractButton* from, int key) const;
    bool Owns(const QObject* object) const;

    std::vector<QAbstractButton*> buttons_;
    QAbstractButton* stop_ = nullptr;
};

// Draws that frame on button whenever it has the focus: small flat buttons
// show the style's own focus mark faintly or not at all.
void MarkFocus(QAbstractButton& button);

} // namespace qm
