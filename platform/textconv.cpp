/*
 * Converts between CP932 and QString by way of UTF-8, and flattens line breaks for display. The
 * flattened forms no longer tell which kind of break stood where.
 */
#include "platform/textconv.h"

#include "model/sjis.h"

#include <QFile>
#include <QLocale>

namespace qm {

QString ToQString(std::string_view cp932) {
    const std::string utf8 = Cp932ToUtf8(cp932);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp932(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString ToMemoText(std::string_view cp932) {
    QString text = ToQString(cp932);
    // CR LF goes first; otherwise its CR would become a second line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString ToOneLineText(std::string_view cp932, const QString& separator) {
    QString text = ToQString(cp932);
    // The pair again goes first, to yield one separator. The separator must hold no CR or LF,
    // since the later replacements run over it too.
    text.replace(QStringLiteral("\r\n"), separator);
    text.replace(QLatin1Char('\r'), separator);
    text.replace(QLatin1Char('\n'), separator);
    return text;
}

QString GroupedCount(size_t n) {
    // A fixed locale keeps the grouping independent of the system's settings.
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(static_cast<qulonglong>(n));
}

QString PathToQString(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path QStringToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace qm
