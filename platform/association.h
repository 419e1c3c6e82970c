// The association of glossary files (*.qmd) with this program, per user, the
// XDG way: a MIME package naming the type, a desktop entry that opens it with
// the running program, the icons, and the default in mimeapps.list.
//
//   $XDG_DATA_HOME/mime/packages/quillmere.xml        type, glob, magic, comment, icon
//   $XDG_DATA_HOME/applications/quillmere-user.desktop  Exec <program> %f
//   $XDG_DATA_HOME/icons/hicolor/scalable/mimetypes/application-x-quillmere.svg
//   $XDG_DATA_HOME/icons/hicolor/scalable/apps/quillmere.svg
//   $XDG_CONFIG_HOME/mimeapps.list   [Default Applications]
//   application/x-quillmere=quillmere.desktop;quillmere-user.desktop;
//
// The user's entry has an id of its own, so that it never hides the entry of
// an installed package (quillmere.desktop, which the user's data folder would
// otherwise override), and the default names the installed id first: the
// desktop takes the first of the list that exists, so a package installed
// later opens glossary files without the user's association being touched.
// Where an entry quillmere.desktop of another program is installed already,
// the default names only the user's entry: registering is choosing the
// running program over it.
#pragma once

#include <QByteArray>
#include <QString>

namespace qm {

inline constexpr char kGlossaryMimeType[] = "application/x-quillmere";
inline constexpr char kDesktopId[] = "quillmere.desktop";          // an installed package's
inline constexpr char kUserDesktopId[] = "quillmere-user.desktop"; // the user's association's

struct AssociationPaths {
    QString MimePackage;
    QString DesktopEntry;
    QString DocumentIcon;
    QString ProgramIcon;
    QString MimeAppsList;
};
// Where the files are now (from XDG_DATA_HOME and XDG_CONFIG_HOME, or their defaults).
AssociationPaths CurrentAssociationPaths();

// One argument of a desktop entry's Exec key, % doubled. An argument holding a
// character the Exec key reserves is double-quoted, with " ` $ and backslash
// escaped for the quoting and again for the string value.
QString DesktopExecArgument(const QString& argument);
// The program an Exec key runs: its first argument, quoting and escapes undone.
QString DesktopExecProgram(const QString& exec);
// The desktop entry as RegisterAssociation writes it for program.
QByteArray DesktopEntryText(const QString& program);

// The MIME package, as data/mime/quillmere.xml installs it too.
QByteArray MimePackageText();

// Writes the association for the running program, taking over *.qmd from any
// other; then refreshes the MIME and desktop databases when their tools are
// installed. Where an installed package already has an entry of this program
// (and the type), only the default is written. An entry quillmere.desktop in
// the user's folder that an earlier version wrote, which would hide an
// installed one, is removed. A file that cannot be written throws with its name.
void RegisterAssociation();
// Removes the files above and our default line; other lines stay. An installed
// entry that would still open glossary files is set aside in the user's list
// ([Removed Associations]).
void UnregisterAssociation();
// True when every part holds exactly what RegisterAssociation would write now
// for the running program, or when an installed entry of this program is the
// default for glossary files and the type is known. Creates nothing.
bool IsAssociated();

} // namespace qm
