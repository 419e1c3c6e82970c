/*
 * Each opener makes a QUrl and passes it to QDesktopServices. CP932 targets go through
 * ShellTarget, which tells addresses from paths; native paths skip it and are never taken for
 * addresses.
 */
#include "platform/shell.h"

#include "platform/textconv.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>

namespace qm {

QUrl ShellTarget(std::string_view target) {
    const QString text = ToQString(target);
    // Two letters at least, so that a drive-like "C:" still counts as a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(text).hasMatch())
        return QUrl(text, QUrl::TolerantMode);
    // A relative name is resolved against the current directory, because a file URL needs a full
    // path.
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

bool ShellOpen(std::string_view target) {
    return QDesktopServices::openUrl(ShellTarget(target));
}

void ShellOpenHidden(std::string_view target) {
    QDesktopServices::openUrl(ShellTarget(target));
}

bool ShellOpenFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFileInfo(PathToQString(file)).absoluteFilePath()));
}

} // namespace qm
