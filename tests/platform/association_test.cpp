/*
 * Checks how the program is tied to its glossary files, by reading the files that registering
 * writes and, where they are installed, by asking the desktop's own tools. A test that touches
 * files first makes a FreshXdg, whose folders the association's paths then lie in, and only then
 * registers, unregisters or changes files by hand and asks IsAssociated again. An InstalledPackage
 * is built after the FreshXdg it uses and so goes away before it. Where a start is tested, a small
 * shell script takes the program's place and leaves a marker file that tells what ran or what it
 * was given.
 */
#include "platform/association.h"
#include "tests/platform/guitest.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace qm;
using qm::test::FreshXdg;

namespace {

// The defaults, -1 and no output, are also the answer for a tool that did not start or did not
// finish in time, so a check for exit code 0 fails then.
struct Run {
    int exitCode = -1;
    QString out;
};

// Runs a desktop tool with the test's XDG folders and no desktop environment,
// so xdg-mime takes its generic path.
Run Tool(const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID"}) {
        env.remove(QLatin1String(name));
    }
    process.setProcessEnvironment(env);
    // Error output lands in the same text as normal output, so a check for empty output also
    // covers warnings, and a failure message shows what the tool complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return {};
    // The trimming takes off the line end the tools print, so the output can be compared with a
    // plain word.
    return {process.exitCode(), QString::fromUtf8(process.readAll()).trimmed()};
}

// A missing file and an empty one both read as empty bytes. Where the difference matters the tests
// ask QFile::exists.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folders on the way and replaces the file if there is one. A failed QVERIFY leaves only
// this helper; the test is marked as failed but its caller goes on. The bytes are on disk on
// return, as the QFile closes when it goes out of scope.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Folders are listed as well as files, at every depth, so even an empty folder left behind is
// noticed. A folder that does not exist gives an empty list.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// A comment, another type's default, a blank line and a second group: everything that registering
// and unregistering have to leave byte for byte as it was.
const QByteArray kOtherLines = "# kept as it is\n"
                               "[Default Applications]\n"
                               "text/html=firefox.desktop\n"
                               "\n"
                               "[Added Associations]\n"
                               "image/png=viewer.desktop;\n";

// An installed package of the program in a system data folder of its own,
// searched after the user's (XDG_DATA_DIRS), for the life of the object.
class InstalledPackage {
public:
    // The old search path is read before the body replaces it. The given program goes into Exec
    // unquoted, so its path must not need quoting.
    InstalledPackage(const FreshXdg& xdg, const QString& program)
        : share_(xdg.Root() + "/usr/share"), saved_(qgetenv("XDG_DATA_DIRS")) {
        Write(share_ + "/applications/quillmere.desktop",
              "[Desktop Entry]\nType=Application\nName=Quillmere\nExec=" + program.toUtf8() +
                  " %f\nMimeType=application/x-quillmere;\nCategories=Office;\n");
        // Declares no type; it only puts a file where a package would have its own.
        Write(share_ + "/mime/packages/quillmere.xml", "<mime-info/>\n");
        // The user's data folder stays in front of the package's, so an entry of the same id in
        // the user's folder wins.
        qputenv("XDG_DATA_DIRS", (xdg.DataHome() + ":" + share_).toUtf8());
    }
    // A variable that was not set before comes back as an empty one, which programs following the
    // XDG rules treat alike.
    ~InstalledPackage() { qputenv("XDG_DATA_DIRS", saved_); }
    // A copy would put the search path back a second time, perhaps after another object had
    // changed it, so there are none.
    InstalledPackage(const InstalledPackage&) = delete;
    InstalledPackage& operator=(const InstalledPackage&) = delete;

private:
    QString share_;
    QByteArray saved_;
};

} // namespace

// QTest runs the private slots as tests in the order they stand, except that a slot ending in
// _data only supplies the rows for the one it is named after. As the class with Q_OBJECT lives in
// a .cpp file, the .moc include at the end is needed.
class AssociationTest : public QObject {
    Q_OBJECT
private slots:
    void registerWritesEveryPart() {
        FreshXdg xdg;
        // The folders are new, so nothing can be left from another test; without this check the
        // yes after registering would prove little.
        QVERIFY(!IsAssociated());
        RegisterAssociation();
        QVERIFY(IsAssociated());

        const AssociationPaths paths = CurrentAssociationPaths();
        QCOMPARE(paths.MimePackage, xdg.DataHome() + "/mime/packages/quillmere.xml");
        QCOMPARE(paths.MimeAppsList, xdg.ConfigHome() + "/mimeapps.list");
        const QString package = QString::fromUtf8(Read(paths.MimePackage));
        QVERIFY(package.contains("<mime-type type=\"application/x-quillmere\">"));
        QVERIFY(package.contains("<glob pattern=\"*.qmd\"/>"));
        QVERIFY(package.contains("<comment>Quillmere glossary</comment>"));
        QVERIFY(package.contains("<comment xml:lang=\"ja\">Quillmere用語集</comment>"));
        // The number 1 as four little-endian bytes, 01 00 00 00, which is how the test files
        // written further down begin.
        QVERIFY(package.contains("<match type=\"little32\" offset=\"0\" value=\"1\">"));
        // The written package has to be the file named by QM_MIME_PACKAGE, byte for byte, so the
        // checks above hold for that file as well.
        QCOMPARE(Read(paths.MimePackage), Read(QStringLiteral(QM_MIME_PACKAGE)));
        QCOMPARE(paths.DesktopEntry, xdg.DataHome() + "/applications/quillmere-user.desktop");
        QVERIFY(package.contains("<icon name=\"application-x-quillmere\"/>"));
        QVERIFY(Read(paths.DocumentIcon).startsWith("<svg"));
        QVERIFY(Read(paths.ProgramIcon).startsWith("<svg"));
        const QString entry = QString::fromUtf8(Read(paths.DesktopEntry));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        // Exec names the running program, which here is the test itself. The path goes through
        // DesktopExecArgument, so the check also holds for a build folder with blanks in its name.
        QVERIFY(entry.contains(
            "\nExec=" + DesktopExecArgument(QCoreApplication::applicationFilePath()) + " %f\n"));
        QVERIFY(entry.contains("\nMimeType=application/x-quillmere;\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        QVERIFY(entry.contains("\nName=Quillmere\n"));
        QVERIFY(entry.contains("\nIcon=quillmere\n"));
        // Keeps the user's entry out of the menus while it still opens files.
        QVERIFY(entry.contains("\nNoDisplay=true\n"));
        // Two entries are listed though only the second exists now. A package installed later
        // brings quillmere.desktop and so comes first without a new registration; until then the
        // desktop goes on to quillmere-user.desktop.
        QCOMPARE(Read(paths.MimeAppsList), QByteArray("[Default Applications]\n"
                                                      "application/x-quillmere=quillmere.desktop;"
                                                      "quillmere-user.desktop;\n"));
    }

    void theDesktopKnowsTheAssociation() {
        // Asked before anything is written; if one of the tools is missing, the whole test is
        // skipped.
        for (const char* tool : {"xdg-mime", "desktop-file-validate", "update-mime-database",
                                 "update-desktop-database"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("the desktop tools are not installed");
        }
        FreshXdg xdg;
        const QString file = xdg.Root() + "/x.qmd";
        // The length is given because the bytes hold zeros, at which a plain literal would end.
        Write(file, QByteArray("\x01\x00\x00\x00", 4));
        RegisterAssociation();
        // globs2 and mimeinfo.cache are not written by hand but made by update-mime-database and
        // update-desktop-database, so finding our type in them shows that registering also brought
        // the desktop's databases up to date. The text begins at the colon, which leaves the
        // weight before it open.
        QVERIFY(Read(xdg.DataHome() + "/mime/globs2").contains(":application/x-quillmere:*.qmd"));
        QVERIFY(Read(xdg.DataHome() + "/applications/mimeinfo.cache")
                    .contains("application/x-quillmere=quillmere-user.desktop;"));
        // xdg-mime without a desktop asks mimetype (libfile-mimeinfo-perl) or else
        // file(1), which knows nothing of the MIME database.
        const bool byDatabase = !QStandardPaths::findExecutable("mimetype").isEmpty();
        if (byDatabase) {
            const Run filetype = Tool("xdg-mime", {"query", "filetype", file});
            QCOMPARE(filetype.out, QStringLiteral("application/x-quillmere"));
        }
        // The list names quillmere.desktop first, but there is no such entry in these folders, so
        // the answer has to be the second one.
        const Run fallback = Tool("xdg-mime", {"query", "default", "application/x-quillmere"});
        QCOMPARE(fallback.out, QStringLiteral("quillmere-user.desktop"));
        const Run validate =
            Tool("desktop-file-validate", {CurrentAssociationPaths().DesktopEntry});
        // The exit code alone would let warnings pass; the empty output refuses those too.
        QCOMPARE(validate.exitCode, 0);
        QCOMPARE(validate.out, QString());

        // Both answers have to change back. The type query may then give any other type, but the
        // default has to be empty, as no entry claims the type any more.
        UnregisterAssociation();
        if (byDatabase)
            QVERIFY(Tool("xdg-mime", {"query", "filetype", file}).out != "application/x-quillmere");
        QCOMPARE(Tool("xdg-mime", {"query", "default", "application/x-quillmere"}).out, QString());
    }

    // IsAssociated is a plain question: asked in a new home, it must not leave a file or even an
    // empty folder in the data or the configuration folder.
    void askingCreatesNothing() {
        FreshXdg xdg;
        QVERIFY(!IsAssociated());
        QCOMPARE(FilesUnder(xdg.DataHome()), QStringList());
        QCOMPARE(FilesUnder(xdg.ConfigHome()), QStringList());
    }

    void unregisterRemovesOnlyWhatItOwns() {
        FreshXdg xdg;
        // The paths can be asked before anything exists, which lets the test put a list of other
        // programs' lines in place first.
        const AssociationPaths paths = CurrentAssociationPaths();
        Write(paths.MimeAppsList, kOtherLines);
        Write(xdg.DataHome() + "/applications/other.desktop", "[Desktop Entry]\n");
        RegisterAssociation();
        // The new line goes to the end of its group, in front of the blank line, and the comment,
        // the other default and the second group keep their places.
        QCOMPARE(Read(paths.MimeAppsList), QByteArray("# kept as it is\n"
                                                      "[Default Applications]\n"
                                                      "text/html=firefox.desktop\n"
                                                      "application/x-quillmere=quillmere.desktop;"
                                                      "quillmere-user.desktop;\n"
                                                      "\n"
                                                      "[Added Associations]\n"
                                                      "image/png=viewer.desktop;\n"));
        UnregisterAssociation();
        QVERIFY(!IsAssociated());
        // Registering and unregistering together have to give back the very bytes of before, blank
        // line and comment included.
        QCOMPARE(Read(paths.MimeAppsList), kOtherLines);
        // All four files the registration made have to be gone, while the other program's entry in
        // the same folder stays.
        for (const QString& gone :
             {paths.MimePackage, paths.DesktopEntry, paths.DocumentIcon, paths.ProgramIcon}) {
            QVERIFY2(!QFile::exists(gone), qPrintable(gone));
        }
        QVERIFY(QFile::exists(xdg.DataHome() + "/applications/other.desktop"));
    }

    void anotherDefaultIsTakenOver() {
        FreshXdg xdg;
        RegisterAssociation();
        const AssociationPaths paths = CurrentAssociationPaths();
        // Replaces the list just written, as if the user had picked another program since. The
        // entry, the type and the icons stay in place, so only the default can make IsAssociated
        // say no.
        Write(paths.MimeAppsList, "[Default Applications]\n"
                                  "application/x-quillmere=other.desktop\n"
                                  "text/plain=editor.desktop\n");
        QVERIFY(!IsAssociated());
        UnregisterAssociation(); // the other program's default is not ours to remove
        QVERIFY(Read(paths.MimeAppsList).contains("application/x-quillmere=other.desktop"));
        RegisterAssociation();
        QVERIFY(IsAssociated());
        // The value is replaced in its own line: the order of the lines is kept, text/plain stays
        // as it was, and other.desktop is gone from our type.
        QCOMPARE(Read(paths.MimeAppsList), QByteArray("[Default Applications]\n"
                                                      "application/x-quillmere=quillmere.desktop;"
                                                      "quillmere-user.desktop;\n"
                                                      "text/plain=editor.desktop\n"));
    }

    void aMovedProgramIsNoLongerAssociated() {
        FreshXdg xdg;
        RegisterAssociation();
        const QString entry = CurrentAssociationPaths().DesktopEntry;
        // The entry is well formed but starts a program at another path, as after a move of the
        // program. It must not count, and registering again has to write the present path over it.
        Write(entry, DesktopEntryText(QStringLiteral("/opt/old place/quillmere")));
        QVERIFY(!IsAssociated());
        RegisterAssociation();
        QVERIFY(IsAssociated());
    }

    void everyPartCounts() {
        FreshXdg xdg;
        RegisterAssociation();
        const AssociationPaths paths = CurrentAssociationPaths();
        // One blank at the end of a single file is enough for a no, and putting the old bytes back
        // is enough for a yes. So the contents are compared, not just whether the file is there,
        // and each round leaves the next one a complete registration.
        for (const QString& part :
             {paths.MimePackage, paths.DesktopEntry, paths.DocumentIcon, paths.ProgramIcon}) {
            const QByteArray kept = Read(part);
            Write(part, kept + " ");
            QVERIFY2(!IsAssociated(), qPrintable(part));
            Write(part, kept);
            QVERIFY(IsAssociated());
        }
    }

    // Each row has a program path and the exact Exec text expected for it. Two layers of escaping
    // meet here: the quoting of the argument, and the doubling of backslashes that the entry's
    // string values ask for.
    void execArgumentIsQuotedOnlyWhenNeeded_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/quillmere"
                               << "/usr/bin/quillmere";
        QTest::newRow("Japanese") << "/home/用語/quillmere"
                                  << "/home/用語/quillmere";
        // A percent sign is doubled, as a single one would begin a field code such as %f; that
        // alone needs no quotes.
        QTest::newRow("percent") << "/100%/q"
                                 << "/100%%/q";
        QTest::newRow("blank") << "/opt/my apps/quillmere"
                               << "\"/opt/my apps/quillmere\"";
        // The path /a"b becomes "/a\\"b" in the file: the quoting puts one backslash before the
        // inner quote, and the string rule doubles it.
        QTest::newRow("quote") << "/a\"b"
                               << "\"/a\\\\\"b\"";
        QTest::newRow("dollar and backtick") << "/a$b`c"
                                             << "\"/a\\\\$b\\\\`c\"";
        // One backslash in the path ends up as four: the quoting makes it two, and the string rule
        // doubles each of them.
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
        // The two rules are independent: the blank brings the quotes, and the percent sign is
        // doubled inside them as well.
        QTest::newRow("blank and percent") << "/100 %/q"
                                           << "\"/100 %%/q\"";
        QTest::newRow("semicolon") << "/a;b"
                                   << "\"/a;b\"";
    }
    void execArgumentIsQuotedOnlyWhenNeeded() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(DesktopExecArgument(program), exec);
        // Read back with the field code behind it, the text has to give the very path it was made
        // from, so writer and reader are checked against each other in each row.
        QCOMPARE(DesktopExecProgram(exec + " %f"), program);
    }

    // The generic xdg-open of a plain window manager (no desktop environment)
    // reads the MIME database through mimetype(1) and runs the Exec itself.
    void xdgOpenStartsTheProgramWithoutADesktop() {
        for (const char* tool : {"xdg-open", "mimetype", "update-mime-database"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("xdg-utils or libfile-mimeinfo-perl is not installed");
        }
        FreshXdg xdg;
        RegisterAssociation();
        const QString program = xdg.Root() + "/quillmere";
        const QString marker = xdg.Root() + "/marker";
        // Stands in for the program: it writes its first argument to the marker. printf '%s' adds
        // no line end and leaves backslashes alone, so the marker holds exactly the path that was
        // passed.
        Write(program, ("#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n").toUtf8());
        // Write makes a plain file; without the execute right the entry could not start it.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Comes after the registration, which wrote the entry for the test itself. The entry keeps
        // its id, so the list and the databases made by registering still lead to it.
        Write(CurrentAssociationPaths().DesktopEntry, DesktopEntryText(program));
        // The blank and the Japanese letters show whether the path arrives whole, as one argument.
        const QString glossary = xdg.Root() + "/用語 集.qmd";
        Write(glossary, QByteArray("\x01\x00\x00\x00", 4));

        // Starts empty rather than from the system's, so no variable that names a desktop
        // environment can get through to xdg-open.
        QProcessEnvironment env;
        for (const char* name : {"PATH", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
        }
        env.insert("LANG", "C.UTF-8"); // names in Japanese, as on a Japanese desktop
        env.insert("DISPLAY", ":99");  // xdg-open only opens files for a display
        QProcess open;
        open.setProcessEnvironment(env);
        open.setProcessChannelMode(QProcess::MergedChannels);
        open.start("xdg-open", {glossary});
        QVERIFY(open.waitForFinished(60000));
        QVERIFY2(open.exitCode() == 0, open.readAll().constData());
        // The marker is waited for, not read once, because xdg-open may return before the program
        // it started has written it.
        QTRY_COMPARE(QString::fromUtf8(Read(marker)), glossary);
    }

    // A package installed into a system data folder (XDG_DATA_DIRS) provides the
    // entry, the type and the icons; the user's association only picks the default.
    void anInstalledEntryOfThisProgramCounts() {
        FreshXdg xdg;
        InstalledPackage installed(xdg, QCoreApplication::applicationFilePath());
        QVERIFY(IsAssociated()); // it claims the type, and nothing else does

        const AssociationPaths paths = CurrentAssociationPaths();
        Write(paths.MimeAppsList,
              "[Default Applications]\napplication/x-quillmere=other.desktop\n");
        // The other program gets an entry too, so that the default set above names one that
        // exists.
        Write(xdg.DataHome() + "/applications/other.desktop", "[Desktop Entry]\n");
        QVERIFY(!IsAssociated());
        RegisterAssociation();
        QVERIFY(IsAssociated());
        // With the package's entry in place only quillmere.desktop is listed, without the user's
        // entry behind it, since no such entry is written in this case.
        QCOMPARE(Read(paths.MimeAppsList),
                 QByteArray("[Default Applications]\napplication/x-quillmere=quillmere.desktop\n"));
        // The package already brings these four, so copies in the user's folder would only stand
        // in front of them.
        for (const QString& absent :
             {paths.DesktopEntry, paths.MimePackage, paths.DocumentIcon, paths.ProgramIcon}) {
            QVERIFY2(!QFile::exists(absent), qPrintable(absent));
        }

        UnregisterAssociation();
        QVERIFY(!IsAssociated());
        // Taking the default away is not enough here: the installed entry still claims the type
        // and would count again, as it did at the start of the test. So the user's list has to
        // name it as removed.
        QVERIFY(
            Read(paths.MimeAppsList)
                .contains("[Removed Associations]\napplication/x-quillmere=quillmere.desktop\n"));
        RegisterAssociation();
        QVERIFY(IsAssociated());
        // Registering has to take the removal back as well, or the list would name the entry as
        // default and as removed at once.
        QVERIFY(!Read(paths.MimeAppsList).contains("Removed"));
    }

    void registeringNeverHidesAnInstalledEntry() {
        FreshXdg xdg;
        InstalledPackage installed(xdg, QCoreApplication::applicationFilePath());
        const AssociationPaths paths = CurrentAssociationPaths();
        // Two old entries are in the way: this one under the user's id, and the next under the id
        // of the installed entry, which it covers because the user's folder is searched first.
        Write(paths.DesktopEntry, DesktopEntryText(QStringLiteral("/opt/old place/quillmere")));
        // What versions before wrote, under the installed entry's id.
        const QString old = xdg.DataHome() + "/applications/quillmere.desktop";
        Write(old, "[Desktop Entry]\nType=Application\nName=Quillmere\n"
                   "Comment=Quillmere用語集を編集します\nExec=\"/opt/old place/quillmere\" %f\n"
                   "Icon=quillmere\nMimeType=application/x-quillmere;\nTerminal=false\n");
        QVERIFY(!IsAssociated()); // the user's old entry hides the installed one
        RegisterAssociation();
        // Both have to be deleted, not written anew: a fresh copy in the user's folder would cover
        // the package's entry again at its next change.
        QVERIFY(!QFile::exists(paths.DesktopEntry));
        QVERIFY(!QFile::exists(old));
        QVERIFY(IsAssociated());
    }

    // Registered from a build, then installed: the installed program opens
    // glossary files, with nothing of the user's changed.
    void aPackageInstalledLaterOpensGlossaryFiles() {
        FreshXdg xdg;
        RegisterAssociation();
        const AssociationPaths paths = CurrentAssociationPaths();
        // Registering from a build must keep this id free, or the user's file would later hide the
        // entry that the package brings.
        QVERIFY(!QFile::exists(xdg.DataHome() + "/applications/quillmere.desktop"));
        const QString marker = xdg.Root() + "/marker";
        // Makes a program that writes its own name to the marker and returns its path, so the
        // marker tells which of the two was started.
        const auto script = [&](const QString& name) {
            QString program = xdg.Root() + "/" + name;
            Write(program, ("#!/bin/sh\nprintf '%s' '" + name + "' > '" + marker + "'\n").toUtf8());
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return program;
        };
        Write(paths.DesktopEntry, DesktopEntryText(script("built")));
        // Installed after registering, and nothing is registered again from here on: the list as
        // it stands has to lead to the new program.
        InstalledPackage installed(xdg, script("installed"));
        const QString list = QString::fromUtf8(Read(paths.MimeAppsList));
        QVERIFY(list.contains("\napplication/x-quillmere=quillmere.desktop;"));

        // Asked only here, so the checks above run even where these tools are missing.
        for (const char* tool : {"xdg-open", "mimetype", "update-mime-database"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("xdg-utils or libfile-mimeinfo-perl is not installed");
        }
        const QString glossary = xdg.Root() + "/g.qmd";
        Write(glossary, QByteArray("\x01\x00\x00\x00\x01\x00\x00\x00", 8));
        QProcessEnvironment env;
        for (const char* name : {"PATH", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
        }
        env.insert("DISPLAY", ":99");
        QProcess open;
        open.setProcessEnvironment(env);
        open.setProcessChannelMode(QProcess::MergedChannels);
        open.start("xdg-open", {glossary});
        QVERIFY(open.waitForFinished(60000));
        QVERIFY2(open.exitCode() == 0, open.readAll().constData());
        // The user's entry is still there and would write "built". The package wins because its id
        // comes first in the list.
        QTRY_COMPARE(QString::fromUtf8(Read(marker)), QStringLiteral("installed"));
    }

    // Another program's *.qmd (plain text) beside ours: the first eight bytes
    // tell a glossary, with or without its extension.
    void aGlossaryIsKnownByItsFirstBytes() {
        for (const char* tool : {"gio", "update-mime-database"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("gio or shared-mime-info is not installed");
        }
        FreshXdg xdg;
        // This type claims the same *.qmd pattern as ours, so the name alone no longer decides and
        // the contents have to.
        Write(xdg.DataHome() + "/mime/packages/other.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"text/x-other-document\">\n"
              "    <sub-class-of type=\"text/plain\"/>\n"
              "    <glob pattern=\"*.qmd\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
        RegisterAssociation();
        const QByteArray glossary("\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12);
        // The rows are a glossary with its extension, one without, and a text file that has the
        // extension but other first bytes. The last has to go to the other type, so our pattern
        // must not win by name.
        const struct {
            const char* name;
            QByteArray bytes;
            const char* type;
        } cases[] = {
            {"g.qmd", glossary + QByteArray(4, '\0'), "application/x-quillmere"},
            {"glossary", glossary + QByteArray(4, '\0'), "application/x-quillmere"},
            {"notes.qmd", "---\ntitle: Notes\n---\nText.\n", "text/x-other-document"},
        };
        for (const auto& c : cases) {
            const QString file = xdg.Root() + "/" + c.name;
            Write(file, c.bytes);
            const Run info = Tool("gio", {"info", "-a", "standard::content-type", file});
            // gio prints more lines before the attribute, so only the end of the output is
            // compared.
            QVERIFY2(info.out.endsWith(QStringLiteral("standard::content-type: ") + c.type),
                     qPrintable(c.name + (": " + info.out)));
        }
    }

    void anInstalledEntryOfAnotherProgramDoesNotCount() {
        FreshXdg xdg;
        // The package's entry has the right id and claims the type, but its Exec starts another
        // program, so it counts for nothing here.
        InstalledPackage installed(xdg, QStringLiteral("/usr/bin/true"));
        QVERIFY(!IsAssociated());
        RegisterAssociation();
        QVERIFY(IsAssociated());
        // As the installed entry cannot be used, the user's own is written, just as without a
        // package.
        QCOMPARE(Read(CurrentAssociationPaths().DesktopEntry),
                 DesktopEntryText(QCoreApplication::applicationFilePath()));
    }

    // GLib reads the Exec back into the very program path, however odd. (Not
    // with a "%": it is written "%%" as desktop entries require, and GLib looks
    // for the program before it undoes that.)
    void execStartsTheProgramItNames() {
        if (QStandardPaths::findExecutable("gio").isEmpty())
            QSKIP("gio is not installed");
        FreshXdg xdg;
        // Has a blank, double quotes, a dollar sign, backticks and a backslash, which are the
        // characters the quoting has to deal with.
        const QString folder = xdg.Root() + "/odd \"dir\" $HOME `x` \\ end";
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + "/quillmere";
        // Lies outside the odd folder on purpose: its path is put between single quotes in the
        // script and is not escaped there.
        const QString marker = xdg.Root() + "/marker";
        Write(program, ("#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n").toUtf8());
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString entry = xdg.Root() + "/test.desktop";
        Write(entry, DesktopEntryText(program));
        const QString glossary = xdg.Root() + "/a b.qmd";
        // gio is given the entry's path, so nothing has to be registered and only the Exec line is
        // tested.
        const Run launch = Tool("gio", {"launch", entry, glossary});
        QVERIFY2(launch.exitCode == 0, qPrintable(launch.out));
        QTRY_COMPARE(QString::fromUtf8(Read(marker)), glossary);
    }
};

// Also creates the application object, which QCoreApplication::applicationFilePath needs for the
// path that the tests compare with.
QTEST_MAIN(AssociationTest)
#include "association_test.moc"
