// Not a test of its own: install_test.sh runs it on an installed program.
// It asks for the help page exactly as the program does (from the program's
// path), checks that it is the installed page, and opens it in the help
// window at every context's anchor. It also checks that the installed MIME
// package says what the per-user association writes.
// Usage: install_check <prefix>/bin/quillmere <prefix>
#include "platform/association.h"
#include "platform/help.h"
#include "platform/helpwindow.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <cstdio>

namespace {

bool HasAnchor(const QTextDocument* document, const QString& anchor) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return true;
        }
    }
    return false;
}

int Fail(const QString& message) {
    std::fprintf(stderr, "install_check: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3)
        return Fail(QStringLiteral("usage: install_check PROGRAM PREFIX"));
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString expected = QDir::cleanPath(
        QString::fromLocal8Bit(argv[2]) + QStringLiteral("/share/quillmere/help/quillmere.html"));
    const QString page = qm::HelpPageFor(program);
    if (page != expected)
        return Fail(QStringLiteral("the program would look for %1, not %2").arg(page, expected));

    qm::ScriptedMessageBoxes boxes; // a missing page would be told in one
    qm::SetHelpFile(page);
    for (int context : {0, 1, 10, 11, 13, 35}) {
        qm::ShowHelpContext(context);
        const qm::THelpWindow* window = qm::HelpWindowInstance();
        if (!boxes.Calls().empty() || !window)
            return Fail(QStringLiteral("the help page %1 did not open").arg(page));
        const QString anchor = qm::HelpAnchor(context);
        if (window->Browser->source().fragment() != anchor ||
            !HasAnchor(window->Browser->document(), anchor)) {
            return Fail(QStringLiteral("context %1: no anchor %2").arg(context).arg(anchor));
        }
    }
    qm::DestroyHelpWindow();

    // The test runs with private XDG folders, so this touches no real desktop.
    qm::RegisterAssociation();
    QFile perUser(qm::CurrentAssociationPaths().MimePackage);
    QFile installed(QString::fromLocal8Bit(argv[2]) +
                    QStringLiteral("/share/mime/packages/quillmere.xml"));
    if (!perUser.open(QIODevice::ReadOnly) || !installed.open(QIODevice::ReadOnly) ||
        perUser.readAll() != installed.readAll()) {
        return Fail(QStringLiteral("the installed MIME package differs from the association's"));
    }
    qm::UnregisterAssociation();
    return 0;
}
