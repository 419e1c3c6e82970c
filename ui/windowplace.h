// Where a tool window of the main window first appears.
#pragma once

class QWidget;

namespace qm {

// Beside its owner, so that the term the owner shows stays in view; over it
// when the screen has no room.
void PlaceBesideOwner(QWidget& window);

} // namespace qm
