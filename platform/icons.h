// The program's pictures, SVG files of data/icons compiled into the program.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qm {

// The resource path of one picture: ":/icons/" + file name.
QString IconResource(const QString& fileName);
// The bytes of one picture file (empty when there is none).
QByteArray IconFileBytes(const QString& fileName);

QIcon ProgramIcon();  // quillmere.svg
QIcon DocumentIcon(); // application-x-quillmere.svg, the glossary file's icon
// A toolbar picture by name ("new" → tool-new.svg); its disabled look is
// QIcon's greyed form.
QIcon ToolIcon(const QString& name);
// A picture width × height pixels large on the screen, drawn at ratio
// (a device pixel ratio: 2 on a screen scaled 2 ×) device pixels to each.
QPixmap Picture(const QString& fileName, int width, int height, qreal ratio = 1);

} // namespace qm
