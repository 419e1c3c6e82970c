#include "platform/association.h"

#include "model/atomicfile.h"
#include "platform/icons.h"
#include "platform/textconv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace qm {
namespace {

const QString kDocumentIconName = QStringLiteral("application-x-quillmere");
const QString kProgramIconName = QStringLiteral("quillmere");
const QString kDefaultsSection = QStringLiteral("[Default Applications]");

QString DataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
QString ConfigHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QByteArray MimePackageText() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Quillmere用語集</comment>\n"
               "    <icon name=\"%2\"/>\n"
               "    <glob pattern=\"*.qmd\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(kGlossaryMimeType), kDocumentIconName)
        .toUtf8();
}

QString DefaultLine() {
    return QLatin1String(kGlossaryMimeType) + QLatin1Char('=') + QLatin1String(kDesktopId);
}

std::optional<QByteArray> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    const std::filesystem::path target = QStringToPath(path);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        throw std::runtime_error(CannotCreateMessage(target));
    AtomicFile file(target);
    file.Write(bytes.constData(), static_cast<size_t>(bytes.size()));
    file.Commit();
}

void RemoveFile(const QString& path) {
    QFile::remove(path);
}

// mimeapps.list as lines, edited in place so that every other line stays.
struct MimeApps {
    QStringList lines;

    static MimeApps Read(const QString& path) {
        MimeApps apps;
        if (auto bytes = ReadFile(path)) {
            apps.lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
            if (!apps.lines.isEmpty() && apps.lines.back().isEmpty())
                apps.lines.removeLast();
        }
        return apps;
    }
    QByteArray Text() const {
        return lines.isEmpty() ? QByteArray() : (lines.join('\n') + '\n').toUtf8();
    }

    static bool IsSection(const QString& line) {
        return line.trimmed().startsWith(QLatin1Char('['));
    }
    static QString KeyOf(const QString& line) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return eq < 0 ? QString() : line.left(eq).trimmed();
    }
    static QString ValueOf(const QString& line) {
        return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }

    // The range of lines of the first defaults section, header excluded.
    std::optional<std::pair<qsizetype, qsizetype>> DefaultsSection() const {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed() != kDefaultsSection)
                continue;
            qsizetype end = i + 1;
            while (end < lines.size() && !IsSection(lines[end]))
                ++end;
            return std::make_pair(i + 1, end);
        }
        return std::nullopt;
    }
    qsizetype OurKeyLine(qsizetype begin, qsizetype end) const {
        for (qsizetype i = begin; i < end; ++i) {
            if (KeyOf(lines[i]) == QLatin1String(kGlossaryMimeType))
                return i;
        }
        return -1;
    }

    bool NamesUs() const {
        const auto section = DefaultsSection();
        if (!section)
            return false;
        const qsizetype line = OurKeyLine(section->first, section->second);
        return line >= 0 && ValueOf(lines[line]) == QLatin1String(kDesktopId);
    }

    void SetDefault() {
        const auto section = DefaultsSection();
        if (!section) {
            if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
                lines.append(QString());
            lines.append(kDefaultsSection);
            lines.append(DefaultLine());
            return;
        }
        const qsizetype line = OurKeyLine(section->first, section->second);
        if (line >= 0) {
            lines[line] = DefaultLine();
            return;
        }
        qsizetype after = section->first; // after the section's last non-blank line
        for (qsizetype i = section->first; i < section->second; ++i) {
            if (!lines[i].trimmed().isEmpty())
                after = i + 1;
        }
        lines.insert(after, DefaultLine());
    }

    bool RemoveDefault() {
        bool removed = false;
        for (qsizetype i = 0; i < lines.size();) {
            if (KeyOf(lines[i]) == QLatin1String(kGlossaryMimeType) &&
                ValueOf(lines[i]) == QLatin1String(kDesktopId) && InDefaultsSection(i)) {
                lines.removeAt(i);
                removed = true;
            } else {
                ++i;
            }
        }
        return removed;
    }
    bool InDefaultsSection(qsizetype index) const {
        for (qsizetype i = index - 1; i >= 0; --i) {
            if (IsSection(lines[i]))
                return lines[i].trimmed() == kDefaultsSection;
        }
        return false;
    }
};

void Refresh(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty() || !QDir(folder).exists())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {folder});
    process.waitForFinished(60000);
}

void RefreshDatabases(const AssociationPaths& paths) {
    Refresh(QStringLiteral("update-mime-database"), DataHome() + QStringLiteral("/mime"));
    Refresh(QStringLiteral("update-desktop-database"),
            QFileInfo(paths.DesktopEntry).absolutePath());
}

QString RunningProgram() {
    return QCoreApplication::applicationFilePath();
}

} // namespace

AssociationPaths CurrentAssociationPaths() {
    const QString data = DataHome();
    const QString icons = data + QStringLiteral("/icons/hicolor/scalable/");
    return {data + QStringLiteral("/mime/packages/quillmere.xml"),
            data + QStringLiteral("/applications/") + QLatin1String(kDesktopId),
            icons + QStringLiteral("mimetypes/") + kDocumentIconName + QStringLiteral(".svg"),
            icons + QStringLiteral("apps/") + kProgramIconName + QStringLiteral(".svg"),
            ConfigHome() + QStringLiteral("/mimeapps.list")};
}

QString DesktopExecArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    // The string value's own escapes come on top of the quoting.
    QString value = QStringLiteral("\"");
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        case '%':
            value += QStringLiteral("%%");
            break;
        default:
            value += c;
        }
    }
    return value + QLatin1Char('"');
}

QByteArray DesktopEntryText(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillmere\n"
                          "Comment=Quillmere用語集を編集します\n"
                          "Exec=%1 %f\n"
                          "Icon=%2\n"
                          "MimeType=%3;\n"
                          "Terminal=false\n")
        .arg(DesktopExecArgument(program), kProgramIconName, QLatin1String(kGlossaryMimeType))
        .toUtf8();
}

void RegisterAssociation() {
    const AssociationPaths paths = CurrentAssociationPaths();
    WriteFile(paths.DocumentIcon, IconFileBytes(QStringLiteral("application-x-quillmere.svg")));
    WriteFile(paths.ProgramIcon, IconFileBytes(QStringLiteral("quillmere.svg")));
    WriteFile(paths.MimePackage, MimePackageText());
    WriteFile(paths.DesktopEntry, DesktopEntryText(RunningProgram()));
    MimeApps apps = MimeApps::Read(paths.MimeAppsList);
    apps.SetDefault();
    WriteFile(paths.MimeAppsList, apps.Text());
    RefreshDatabases(paths);
}

void UnregisterAssociation() {
    const AssociationPaths paths = CurrentAssociationPaths();
    RemoveFile(paths.MimePackage);
    RemoveFile(paths.DesktopEntry);
    RemoveFile(paths.DocumentIcon);
    RemoveFile(paths.ProgramIcon);
    MimeApps apps = MimeApps::Read(paths.MimeAppsList);
    if (apps.RemoveDefault())
        WriteFile(paths.MimeAppsList, apps.Text());
    RefreshDatabases(paths);
}

bool IsAssociated() {
    const AssociationPaths paths = CurrentAssociationPaths();
    const auto holds = [](const QString& path, const QByteArray& expected) {
        const auto bytes = ReadFile(path);
        return bytes && *bytes == expected;
    };
    return holds(paths.MimePackage, MimePackageText()) &&
           holds(paths.DesktopEntry, DesktopEntryText(RunningProgram())) &&
           holds(paths.DocumentIcon,
                 IconFileBytes(QStringLiteral("application-x-quillmere.svg"))) &&
           holds(paths.ProgramIcon, IconFileBytes(QStringLiteral("quillmere.svg"))) &&
           MimeApps::Read(paths.MimeAppsList).NamesUs();
}

} // namespace qm
