/*
 * Turns help context numbers into anchors and shows the help page there. Requests, including those
 * from F1 shortcuts, pass through one seam, whose initial handler looks up the page and the anchor
 * at the moment of the call. RecordedHelpCalls swaps that handler for a recorder and puts the
 * previous one back, so nested recorders must end in reverse order of creation.
 */
#include "platform/help.h"

#include "platform/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

// Set by the build from the install folders; these are the usual ones.
#ifndef QM_HELP_DIR_FROM_BIN
#define QM_HELP_DIR_FROM_BIN "../share/quillmere/help"
#endif
#ifndef QM_HELP_DIR_FROM_PREFIX
#define QM_HELP_DIR_FROM_PREFIX "share/quillmere/help"
#endif

namespace qm {
namespace {

constexpr char kHelpPageName[] = "quillmere.html";

// Empty means that no file was set, so setting an empty path brings back the running program's own
// page.
QString& SetHelpFileValue() {
    static QString file;
    return file;
}

void ShowInHelpWindow(const HelpCall& call) {
    ShowHelpPage(HelpFile(), HelpAnchor(call.Context));
}

} // namespace

Seam<HelpCall, void>& HelpSeam() {
    static Seam<HelpCall, void> seam(&ShowInHelpWindow);
    return seam;
}

void ShowHelpContext(int context) {
    HelpSeam()({context});
}

void ShowHelpContents() {
    HelpSeam()({0});
}

void InstallHelpKey(QWidget* window, int context) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    // With window as the context object, the connection ends when the window is destroyed.
    QObject::connect(key, &QShortcut::activated, window, [context] { ShowHelpContext(context); });
}

QString HelpAnchor(int context) {
    switch (context) {
    case 0:
        return QStringLiteral("contents");
    case 1:
        return QStringLiteral("mainwindow");
    case 10:
        return QStringLiteral("termeditor");
    case 11:
        return QStringLiteral("options");
    case 13:
        return QStringLiteral("properties");
    case 35:
        return QStringLiteral("relatedterms");
    case 50:
        return QStringLiteral("search-window");
    case 51:
        return QStringLiteral("linkcheck-window");
    default:
        return {};
    }
}

QString HelpPageFor(const QString& program) {
    const QDir folder = QFileInfo(program).absoluteDir();
    // With the usual folders, /opt/q/bin/app gives /opt/q/share/quillmere/help/quillmere.html here
    // and /opt/q/bin/share/quillmere/help/quillmere.html below.
    QString installed = QDir::cleanPath(
        folder.filePath(QStringLiteral(QM_HELP_DIR_FROM_BIN "/") + QLatin1String(kHelpPageName)));
    QString inBuildTree = QDir::cleanPath(folder.filePath(
        QStringLiteral(QM_HELP_DIR_FROM_PREFIX "/") + QLatin1String(kHelpPageName)));
    // When neither page exists, the installed path is returned, and the missing-file message then
    // names it.
    if (!QFileInfo::exists(installed) && QFileInfo::exists(inBuildTree))
        return inBuildTree;
    return installed;
}

QString HelpFile() {
    const QString& set = SetHelpFileValue();
    return set.isEmpty() ? HelpPageFor(QCoreApplication::applicationFilePath()) : set;
}

void SetHelpFile(const QString& path) {
    SetHelpFileValue() = path;
}

RecordedHelpCalls::RecordedHelpCalls() {
    // The handler captures this, so it must leave the seam before the object dies; the destructor
    // sees to that.
    previous_ = HelpSeam().Replace([this](const HelpCall& call) { calls_.push_back(call); });
}

RecordedHelpCalls::~RecordedHelpCalls() {
    HelpSeam().Replace(std::move(previous_));
}

std::vector<int> RecordedHelpCalls::Contexts() const {
    std::vector<int> contexts;
    for (const HelpCall& call : calls_)
        contexts.push_back(call.Context);
    return contexts;
}

} // namespace qm
