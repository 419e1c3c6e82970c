// The one place where the GUI catches exceptions. Every handler of a menu item,
// button or list runs its command through RunCommand: an exception stops the
// command where it arose, its message is shown, and the program goes on.
#pragma once

#include <functional>

namespace qm {

// Runs command; returns false when it ended by an exception, whose message
// (UTF-8) was then shown in a message box captioned "Quillmere" with an OK button.
bool RunCommand(const std::function<void()>& command);

} // namespace qm
