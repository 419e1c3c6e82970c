// The one place where the GUI catches exceptions. Every handler of a menu item,
// button or list runs its command through RunCommand: an exception stops the
// command where it arose, its message is shown, and the program goes on.
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace qm {

// An exception's message as the catch point shows it (running out of memory
// in Japanese; the library's own text tells an author nothing).
QString ErrorMessage(const std::exception& e);

// Runs command; returns false when it ended by an exception, whose message
// (UTF-8) was then shown in a message box captioned "Quillmere" with an OK button.
bool RunCommand(const std::function<void()>& command);

} // namespace qm
