#include "platform/icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in this static library; without a reference the linker
// would drop them.
static void InitIconResources() {
    // The macro declares an external function and so must be used outside any namespace; that is
    // why this function stands before qm.
    Q_INIT_RESOURCE(icons);
}

namespace qm {
namespace {

void EnsureResources() {
    // A static initializer runs once, so later calls cost almost nothing.
    static const bool done = (InitIconResources(), true);
    (void)done;
}

} // namespace

QString IconResource(const QString& fileName) {
    EnsureResources();
    return QStringLiteral(":/icons/") + fileName;
}

QByteArray IconFileBytes(const QString& fileName) {
    QFile file(IconResource(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QIcon ProgramIcon() {
    return QIcon(IconResource(QStringLiteral("quillmere.svg")));
}

QIcon DocumentIcon() {
    return QIcon(IconResource(QStringLiteral("application-x-quillmere.svg")));
}

QIcon ToolIcon(const QString& name) {
    return QIcon(IconResource(QStringLiteral("tool-") + name + QStringLiteral(".svg")));
}

QPixmap Picture(const QString& fileName, int width, int height, qreal ratio) {
    // Drawn from the SVG at the screen's own pixels, not a bitmap scaled up.
    QPixmap pixmap(qRound(width * ratio), qRound(height * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(IconResource(fileName));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return pixmap;
}

} // namespace qm
