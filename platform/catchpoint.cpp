/*
 * Turns whatever a command throws into a message box, so that its caller is left with a bool.
 */
#include "platform/catchpoint.h"

#include "platform/messagebox.h"

#include <exception>
#include <new>

namespace qm {
namespace {

void ShowError(const QString& message) {
    ShowMessageBox(message, QStringLiteral("Quillmere"), MB_OK);
}

} // namespace

QString ErrorMessage(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("メモリが足りません。");
    return QString::fromUtf8(e.what());
}

bool RunCommand(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        ShowError(ErrorMessage(e));
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to read, hence the fixed
        // message.
        ShowError(QStringLiteral("不明なエラーが発生しました。"));
    }
    return false;
}

} // namespace qm
