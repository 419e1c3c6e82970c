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

bool RunCommand(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::bad_alloc&) {
        // The library's own text ("std::bad_alloc") tells an author nothing.
        ShowError(QStringLiteral("メモリが足りません。"));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("不明なエラーが発生しました。"));
    }
    return false;
}

} // namespace qm
