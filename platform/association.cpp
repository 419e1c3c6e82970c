/*
 * Writes, removes and checks the per-user files and the mimeapps.list line that make the desktop
 * open glossary files with the running program. Registering, unregistering and checking each ask
 * first whether an installed package already provides an entry of this program, and take a shorter
 * path if so. MimeApps is a copy of the list in memory that the caller reads, edits and writes
 * back, while EffectiveDefault reads the files on disk afresh, so an edit counts there once it is
 * written. Nothing is remembered between calls: paths, entries and lists are looked up anew.
 */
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
#include <algorithm>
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

// No value means that the file could not be opened; an empty file gives an empty array.
// IsAssociated relies on the difference, the other callers treat both alike.
std::optional<QByteArray> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Makes the missing parent folders first, since a new user may have no icons or mime folder yet.
// Folders that exist already are no error. The content goes through AtomicFile and counts once
// Commit has run.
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

// The result is ignored, so a file that is not there is no error and registering or unregistering
// can be repeated.
void RemoveFile(const QString& path) {
    QFile::remove(path);
}

const QString kRemovedSection = QStringLiteral("[Removed Associations]");

// mimeapps.list as lines, edited in place so that every other line stays.
struct MimeApps {
    QStringList lines;

    static MimeApps Read(const QString& path) {
        MimeApps apps;
        // A list that is not there gives no lines, so the edits below start from an empty list.
        // The split leaves an empty last element after a final newline; it is dropped here because
        // Text puts that newline back: "a\nb\n" becomes a, b and is written as "a\nb\n" again.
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
    // A line without "=" has an empty key, so headers and blank lines never match the type. A
    // commented-out entry does not match either, as its "#" is part of the key.
    static QString KeyOf(const QString& line) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return eq < 0 ? QString() : line.left(eq).trimmed();
    }
    // Without "=" this would return the whole line (-1 + 1 is 0), so callers check KeyOf first.
    static QString ValueOf(const QString& line) {
        return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    static QString LineFor(const QString& value) {
        return QLatin1String(kGlossaryMimeType) + QLatin1Char('=') + value;
    }
    // A value of ours: our ids and nothing else.
    static bool IsOurValue(const QString& value) {
        const QStringList ids = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // The test for emptiness is needed because all_of is true for an empty list.
        // "quillmere.desktop;quillmere-user.desktop;" is ours; "quillmere.desktop;other.desktop"
        // is not, so RemoveOurLine leaves such a line alone.
        return !ids.isEmpty() && std::all_of(ids.begin(), ids.end(), [](const QString& id) {
            return id == QLatin1String(kDesktopId) || id == QLatin1String(kUserDesktopId);
        });
    }

    // The range of lines of the first such section, header excluded.
    std::optional<std::pair<qsizetype, qsizetype>> Section(const QString& header) const {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed() != header)
                continue;
            // The end is exclusive. For the lines "[Default Applications]", "a=b", "", "[X]" the
            // range is 1 to 3, the blank line included. A header with nothing after it gives an
            // empty range.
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
    // The desktop ids the section lists for glossary files, in order.
    QStringList Ids(const QString& header) const {
        QStringList ids;
        const auto section = Section(header);
        if (!section)
            return ids;
        // Reads each line of the type in the section, not just the first, so ids of a repeated key
        // are joined in file order.
        for (qsizetype i = section->first; i < section->second; ++i) {
            if (KeyOf(lines[i]) == QLatin1String(kGlossaryMimeType))
                ids += ValueOf(lines[i]).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
        return ids;
    }

    // Compares the whole value as text, trailing semicolon included. A line with the same ids
    // written differently does not count as ours, and IsAssociated then reports false.
    bool NamesUs(const QString& value) const {
        const auto section = Section(kDefaultsSection);
        if (!section)
            return false;
        const qsizetype line = OurKeyLine(section->first, section->second);
        return line >= 0 && ValueOf(lines[line]) == value;
    }

    // Our line in the section, replacing the type's line there or after its last entry.
    void SetOurLine(const QString& header, const QString& value) {
        const auto section = Section(header);
        if (!section) {
            // Sets the new section off with a blank line unless the list is empty or ends in one
            // already. RemoveRemoved takes that blank line away again.
            if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
                lines.append(QString());
            lines.append(header);
            lines.append(LineFor(value));
            return;
        }
        const qsizetype line = OurKeyLine(section->first, section->second);
        if (line >= 0) {
            // Replaces the whole value, so ids of other programs on this line are dropped: this is
            // how registering takes the type over.
            lines[line] = LineFor(value);
            return;
        }
        // Keeps the blank lines before the next header below the new entry. With "[Default
        // Applications]", "a=b", "", "[X]" the section is 1 to 3 and the line goes in at 2, right
        // after "a=b". In a section of blank lines it goes directly below the header.
        qsizetype after = section->first; // after the section's last non-blank line
        for (qsizetype i = section->first; i < section->second; ++i) {
            if (!lines[i].trimmed().isEmpty())
                after = i + 1;
        }
        lines.insert(after, LineFor(value));
    }
    void SetDefault(const QString& value) { SetOurLine(kDefaultsSection, value); }
    // Naming the installed id is enough: UnregisterAssociation deletes the file of the user's own
    // entry before it gets here.
    void SetRemoved() { SetOurLine(kRemovedSection, QLatin1String(kDesktopId)); }

    // Walks the whole list rather than the range from Section, so it also reaches a second section
    // with the same header. Returns whether anything changed, which tells the caller if the list
    // needs writing.
    bool RemoveOurLine(const QString& header) {
        bool removed = false;
        for (qsizetype i = 0; i < lines.size();) {
            if (KeyOf(lines[i]) == QLatin1String(kGlossaryMimeType) &&
                IsOurValue(ValueOf(lines[i])) && InSection(i, header)) {
                // The index stays, because the following line has moved into this place; advancing
                // would skip it.
                lines.removeAt(i);
                removed = true;
            } else {
                ++i;
            }
        }
        return removed;
    }
    bool RemoveDefault() { return RemoveOurLine(kDefaultsSection); }
    // Our removal undone, with the section if nothing else is left in it.
    bool RemoveRemoved() {
        // Stops when no line of ours was there, so that an empty section somebody else left is not
        // touched.
        if (!RemoveOurLine(kRemovedSection))
            return false;
        if (const auto section = Section(kRemovedSection)) {
            const bool empty =
                std::all_of(lines.begin() + section->first, lines.begin() + section->second,
                            [](const QString& line) { return line.trimmed().isEmpty(); });
            if (empty) {
                // Starts at the header and goes back over the blank lines before it. After our
                // line is gone from "[D]", "a=b", "", "[Removed Associations]", the range is 4 to
                // 4, from goes from 3 to 2, and erasing 2 to 4 leaves "[D]", "a=b". A comment line
                // in the section counts as content and keeps it.
                qsizetype from = section->first - 1;
                while (from > 0 && lines[from - 1].trimmed().isEmpty())
                    --from;
                lines.erase(lines.begin() + from, lines.begin() + section->second);
            }
        }
        return true;
    }
    // The nearest header above the line decides. Lines before the first header belong to no
    // section.
    bool InSection(qsizetype index, const QString& header) const {
        for (qsizetype i = index - 1; i >= 0; --i) {
            if (IsSection(lines[i]))
                return lines[i].trimmed() == header;
        }
        return false;
    }
};

// The data folders of installed packages: those the desktop searches after the user's own.
QStringList SystemDataDirs() {
    // The standard locations include the user's own folder, which has to go: otherwise the user's
    // files would pass for an installed package's. Both sides are cleaned so that a trailing slash
    // does not hide a match.
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const QString home = QDir::cleanPath(DataHome());
    dirs.erase(std::remove_if(dirs.begin(), dirs.end(),
                              [&](const QString& dir) { return QDir::cleanPath(dir) == home; }),
               dirs.end());
    return dirs;
}

// The order of dirs is the precedence: a file in an earlier folder hides the same one in later
// folders, as in the desktop's own search.
std::optional<QString> FirstExisting(const QStringList& dirs, const QString& relative) {
    for (const QString& dir : dirs) {
        const QString path = dir + QLatin1Char('/') + relative;
        if (QFile::exists(path))
            return path;
    }
    return std::nullopt;
}

const QString kEntryRelative = QStringLiteral("applications/") + QLatin1String(kDesktopId);

// A key of a desktop entry's main group.
QString DesktopEntryValue(const QByteArray& text, const QString& key) {
    // Other groups can hold the same keys, such as the Exec of a desktop action, so keys count
    // only below the main header. The first match wins; a key that is not found gives an empty
    // string.
    bool inMain = false;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (MimeApps::IsSection(line))
            inMain = line.trimmed() == QStringLiteral("[Desktop Entry]");
        else if (inMain && MimeApps::KeyOf(line) == key)
            return MimeApps::ValueOf(line);
    }
    return {};
}

QString RunningProgram() {
    return QCoreApplication::applicationFilePath();
}

bool RunsThisProgram(const QString& entry) {
    const QByteArray text = ReadFile(entry).value_or(QByteArray());
    QString program = DesktopExecProgram(DesktopEntryValue(text, QStringLiteral("Exec")));
    // An Exec key may give a bare name such as "quillmere", which is looked up in PATH as the
    // desktop would do.
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    // Canonical paths make a symbolic link and its target equal. They are empty for a file that
    // does not exist, and without the test for that two missing files would compare as the same
    // program.
    const QString canonical = QFileInfo(program).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(RunningProgram()).canonicalFilePath();
}

// An entry of this very program that an installed package provides.
std::optional<QString> InstalledEntryOfThisProgram() {
    // Looks at the first entry found and no further, since that one hides those in later folders.
    // If it runs another program the answer is none, even if a later one runs this program.
    auto entry = FirstExisting(SystemDataDirs(), kEntryRelative);
    if (entry && RunsThisProgram(*entry))
        return entry;
    return std::nullopt;
}

// What mimeapps.list names for glossary files: the installed id first, so
// that a package installed later takes over; only the user's entry where an
// installed one of another program is there already; the installed one alone
// where it runs this program.
QString OurDefault() {
    if (InstalledEntryOfThisProgram())
        return QLatin1String(kDesktopId);
    if (FirstExisting(SystemDataDirs(), kEntryRelative))
        return QLatin1String(kUserDesktopId);
    return QLatin1String(kDesktopId) + QLatin1Char(';') + QLatin1String(kUserDesktopId) +
           QLatin1Char(';');
}

// The entry of the user's own that versions before wrote under the installed
// id, which hides an installed package's entry.
QString OldUserEntry() {
    return DataHome() + QLatin1Char('/') + kEntryRelative;
}

// Has to stay byte for byte as it is: RemoveOldUserEntry recognises the old file by comparing with
// it. One arg call fills both places in a single pass, so a percent sign in the program's path is
// not taken for a placeholder.
QByteArray OldDesktopEntryText(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillmere\n"
                          "Comment=Quillmere用語集を編集します\n"
                          "Exec=%1 %f\n"
                          "Icon=quillmere\n"
                          "MimeType=%2;\n"
                          "Terminal=false\n")
        .arg(DesktopExecArgument(program), QLatin1String(kGlossaryMimeType))
        .toUtf8();
}

void RemoveOldUserEntry() {
    const QByteArray text = ReadFile(OldUserEntry()).value_or(QByteArray());
    // The program is taken from the entry itself, not from the running one, so an entry written
    // for a program in another folder is recognised too. An entry edited by hand differs from the
    // rebuilt text and stays.
    const QString program = DesktopExecProgram(DesktopEntryValue(text, QStringLiteral("Exec")));
    if (!text.isEmpty() && text == OldDesktopEntryText(program))
        RemoveFile(OldUserEntry());
}

bool InstalledMimeType() {
    return FirstExisting(SystemDataDirs(), QStringLiteral("mime/packages/quillmere.xml"))
        .has_value();
}

bool EntryExists(const QString& id) {
    return FirstExisting(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation),
                         QStringLiteral("applications/") + id)
        .has_value();
}

// The desktop entry that opens glossary files, as the desktop picks it: the
// first installed default of the mimeapps.list files, user's first, skipping
// entries that a list before has removed; else an entry that claims the type.
QString EffectiveDefault() {
    // The configuration folders come before the data folders, and the user's folder first within
    // each group. The first id that passes ends the search.
    QStringList lists;
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists += dir + QStringLiteral("/mimeapps.list");
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        lists += dir + QStringLiteral("/applications/mimeapps.list");
    QStringList removed;
    for (const QString& list : lists) {
        const MimeApps apps = MimeApps::Read(list);
        // With "quillmere.desktop;quillmere-user.desktop;" and no package installed, the first id
        // has no file and is passed over, so the result is the user's entry.
        for (const QString& id : apps.Ids(kDefaultsSection)) {
            if (!removed.contains(id) && EntryExists(id))
                return id;
        }
        // Added after the list's own defaults were tried, so a removal affects the lists that
        // follow and the fallback below, but not the defaults of the same list.
        removed += apps.Ids(kRemovedSection);
    }
    // The fallback considers just the installed id. An empty result therefore means that neither a
    // listed default nor this entry was found, not that no program at all opens the type.
    const auto entry = FirstExisting(
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), kEntryRelative);
    if (entry && !removed.contains(QLatin1String(kDesktopId))) {
        const QString types =
            DesktopEntryValue(ReadFile(*entry).value_or(QByteArray()), QStringLiteral("MimeType"));
        if (types.split(QLatin1Char(';')).contains(QLatin1String(kGlossaryMimeType)))
            return QLatin1String(kDesktopId);
    }
    return {};
}

void Refresh(const QString& tool, const QString& folder) {
    // A missing tool or folder is passed over quietly: the files are in place, and these tools
    // only update caches made from them.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty() || !QDir(folder).exists())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {folder});
    // Blocks the caller for up to 60 seconds. The outcome is not looked at, so a tool that fails
    // does not undo or fail the registration.
    process.waitForFinished(60000);
}

void RefreshDatabases(const AssociationPaths& paths) {
    Refresh(QStringLiteral("update-mime-database"), DataHome() + QStringLiteral("/mime"));
    Refresh(QStringLiteral("update-desktop-database"),
            QFileInfo(paths.DesktopEntry).absolutePath());
}

} // namespace

AssociationPaths CurrentAssociationPaths() {
    const QString data = DataHome();
    const QString icons = data + QStringLiteral("/icons/hicolor/scalable/");
    // The values are matched to the fields of AssociationPaths by position, and all are strings,
    // so a changed order would compile and send files to the wrong places.
    return {data + QStringLiteral("/mime/packages/quillmere.xml"),
            data + QStringLiteral("/applications/") + QLatin1String(kUserDesktopId),
            icons + QStringLiteral("mimetypes/") + kDocumentIconName + QStringLiteral(".svg"),
            icons + QStringLiteral("apps/") + kProgramIconName + QStringLiteral(".svg"),
            ConfigHome() + QStringLiteral("/mimeapps.list")};
}

QString DesktopExecArgument(const QString& argument) {
    // Quoting only when it is needed: the generic xdg-open of a desktop without an
    // environment cannot run a quoted program at all.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::any_of(argument.begin(), argument.end(),
                                         [](QChar c) { return kReserved.contains(c); });
    if (!needsQuotes) {
        QString value = argument;
        return value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    }
    // First layer, the quoting: a$b becomes a\$b. The loop after it adds the string value's layer,
    // which doubles that backslash, so the result is "a\\$b" with its quotes. DesktopExecProgram
    // takes the layers off in the opposite order.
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

QString DesktopExecProgram(const QString& exec) {
    QString value; // the string value's escapes undone
    // One pass from left to right, so a character that came out of an escape is not read as the
    // start of another: two backslashes and an n give a backslash and an n, not a newline. A
    // backslash at the very end is kept.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            value += next == QLatin1Char('n')   ? QChar('\n')
                     : next == QLatin1Char('t') ? QChar('\t')
                     : next == QLatin1Char('r') ? QChar('\r')
                     : next == QLatin1Char('s') ? QChar(' ')
                                                : next;
        } else {
            value += exec[i];
        }
    }
    value = value.trimmed();
    // An unquoted program ends at the first space: "/usr/bin/quillmere %f" gives
    // "/usr/bin/quillmere".
    if (!value.startsWith(QLatin1Char('"')))
        return value.section(QLatin1Char(' '), 0, 0)
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    QString program;
    // Starts behind the opening quote and ends at the first unescaped one, so the arguments after
    // it are left out. Without a closing quote the rest of the value is taken.
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
            program += value[++i];
        else if (value[i] == QLatin1Char('"'))
            break;
        else
            program += value[i];
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The inner match is nested in the outer, so both must hold: a 1 as a little-endian 32-bit number
// at offset 0 and again at offset 4. IsAssociated compares the user's file with this text, so any
// change here makes files written earlier count as not registered.
QByteArray MimePackageText() {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>Quillmere glossary</comment>\n"
               "    <comment xml:lang=\"ja\">Quillmere用語集</comment>\n"
               "    <icon name=\"%2\"/>\n"
               "    <magic priority=\"50\">\n"
               "      <match type=\"little32\" offset=\"0\" value=\"1\">\n"
               "        <match type=\"little32\" offset=\"4\" value=\"1\"/>\n"
               "      </match>\n"
               "    </magic>\n"
               "    <glob pattern=\"*.qmd\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(QLatin1String(kGlossaryMimeType), kDocumentIconName)
        .toUtf8();
}

// IsAssociated compares the file with this text byte for byte. A program that has since moved to
// another folder gives another Exec line and so counts as not registered.
QByteArray DesktopEntryText(const QString& program) {
    // Not in the menus: it is there to open glossary files, and a package
    // installed later brings the menu entry.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quillmere\n"
                          "Comment=Quillmere用語集を編集します\n"
                          "Exec=%1 %f\n"
                          "Icon=%2\n"
                          "MimeType=%3;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(DesktopExecArgument(program), kProgramIconName, QLatin1String(kGlossaryMimeType))
        .toUtf8();
}

void RegisterAssociation() {
    const AssociationPaths paths = CurrentAssociationPaths();
    const bool installed = InstalledEntryOfThisProgram().has_value();
    // The icons and the type are written if either the entry or the type is missing from the
    // installed packages.
    if (!installed || !InstalledMimeType()) {
        WriteFile(paths.DocumentIcon, IconFileBytes(QStringLiteral("application-x-quillmere.svg")));
        WriteFile(paths.ProgramIcon, IconFileBytes(QStringLiteral("quillmere.svg")));
        WriteFile(paths.MimePackage, MimePackageText());
    }
    RemoveOldUserEntry();
    // With an installed entry the default names that one alone, so a user's entry left from an
    // earlier registration is taken away.
    if (installed)
        RemoveFile(paths.DesktopEntry);
    else
        WriteFile(paths.DesktopEntry, DesktopEntryText(RunningProgram()));
    // The list is changed after the files it refers to. If writing one of those throws, the user's
    // default is still as it was.
    MimeApps apps = MimeApps::Read(paths.MimeAppsList);
    apps.RemoveRemoved();
    apps.SetDefault(OurDefault());
    WriteFile(paths.MimeAppsList, apps.Text());
    RefreshDatabases(paths);
}

void UnregisterAssociation() {
    const AssociationPaths paths = CurrentAssociationPaths();
    RemoveFile(paths.MimePackage);
    RemoveFile(paths.DesktopEntry);
    RemoveFile(paths.DocumentIcon);
    RemoveFile(paths.ProgramIcon);
    RemoveOldUserEntry();
    MimeApps apps = MimeApps::Read(paths.MimeAppsList);
    // Written before EffectiveDefault is asked below, because that reads the list from disk. If
    // there was no line of ours, the file is neither rewritten nor created.
    if (apps.RemoveDefault())
        WriteFile(paths.MimeAppsList, apps.Text());
    // An installed entry still claims the type: only the user's list can set it aside.
    if (InstalledEntryOfThisProgram() && EffectiveDefault() == QLatin1String(kDesktopId)) {
        // The copy in memory still matches the file, with our default line already gone, so the
        // removal is added to the current content.
        apps.SetRemoved();
        WriteFile(paths.MimeAppsList, apps.Text());
    }
    RefreshDatabases(paths);
}

bool IsAssociated() {
    const AssociationPaths paths = CurrentAssociationPaths();
    const auto holds = [](const QString& path, const QByteArray& expected) {
        const auto bytes = ReadFile(path);
        return bytes && *bytes == expected;
    };
    if (InstalledEntryOfThisProgram()) {
        // The entry the id leads to, the user's folder first, must be the installed one's.
        const auto found = FirstExisting(
            QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), kEntryRelative);
        // The user's desktop entry and icons are not looked at here, as registering beside an
        // installed entry does not depend on them.
        return (InstalledMimeType() || holds(paths.MimePackage, MimePackageText())) &&
               EffectiveDefault() == QLatin1String(kDesktopId) && found && RunsThisProgram(*found);
    }
    // The files must match exactly, and the default is then resolved as well: a correct line in
    // the user's list is not enough if another entry would be picked.
    return holds(paths.MimePackage, MimePackageText()) &&
           holds(paths.DesktopEntry, DesktopEntryText(RunningProgram())) &&
           holds(paths.DocumentIcon,
                 IconFileBytes(QStringLiteral("application-x-quillmere.svg"))) &&
           holds(paths.ProgramIcon, IconFileBytes(QStringLiteral("quillmere.svg"))) &&
           MimeApps::Read(paths.MimeAppsList).NamesUs(OurDefault()) &&
           EffectiveDefault() == QLatin1String(kUserDesktopId);
}

} // namespace qm
