// The program's one message box: the four button sets and result ids of the
// Windows MessageBoxA call, no icon, application-modal, behind a seam.
#pragma once

#include "platform/seam.h"

#include <QFont>
#include <QString>
#include <string_view>

namespace qm {

// Button sets.
constexpr int MB_OK = 0;
constexpr int MB_OKCANCEL = 1;
constexpr int MB_YESNOCANCEL = 3;
constexpr int MB_YESNO = 4;

// The default button, added to a button set: the first, second or third in the
// order above (OK Cancel, Yes No Cancel). The first unless another is added;
// the box sets it itself, since a desktop theme may order the buttons otherwise.
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int MB_DEFMASK = 0xF00;

// Results: the id of the button pressed.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a message box asks. Text and Caption are the shown (Unicode) forms;
// the text's CR LF are still in it.
struct MessageBoxCall {
    QString Text;
    QString Caption;
    int Flags = MB_OK;
};

using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;

// text and caption are CP932; CR LF breaks lines. Returns IDOK, IDCANCEL,
// IDYES or IDNO. Closing the box (close box or Esc) answers as Cancel does, or
// No for Yes/No, or OK for OK alone.
int ShowMessageBox(std::string_view text, std::string_view caption, int flags);
// The same for text that is already Unicode (an exception's message).
int ShowMessageBox(const QString& text, const QString& caption, int flags);

Seam<MessageBoxCall, int>& MessageBoxSeam();
// Installs a handler in place of the real box (empty: the real box again);
// returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The answer a box gives when it is closed without pressing a button.
int CloseBoxResult(int flags);
// The answer Enter gives: the default button's id.
int DefaultButtonResult(int flags);

// The least width of a box whose title bar shows caption in full, set in the
// bold form of font, beside the title bar's icon and buttons (close, and the like).
inline constexpr int kTitleBarButtonsWidth = 128;
int CaptionWidth(const QString& caption, const QFont& font);

// Answers message boxes by script while it lives; an unscripted box answers
// as if closed (CloseBoxResult) and counts as unexpected.
class ScriptedMessageBoxes : public ScriptedSeam<MessageBoxCall, int> {
public:
    ScriptedMessageBoxes()
        : ScriptedSeam(MessageBoxSeam(),
                       [](const MessageBoxCall& c) { return CloseBoxResult(c.Flags); }) {}
};

} // namespace qm
