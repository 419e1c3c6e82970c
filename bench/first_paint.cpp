// The window's start: a process that sets up the application as main.cpp
// does, shows the main window with FILE (or, with --minimal, a bare
// QWidget: the floor of any Qt window) and ends the moment its first paint
// is done, without tearing anything down, so that the wall time of the
// whole process is its start to first paint. Timed by bench/first_paint.sh.
#include "platform/icons.h"
#include "platform/japanesefont.h"
#include "platform/translation.h"
#include "ui/qmmain.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// Ends the process after the first paint of the window or of any widget in
// it (a main window covered by its children is not painted itself): the
// zero timer runs once that paint is done and flushed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QWidget* window) : window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (event->type() == QEvent::Paint && !seen_ && widget && widget->window() == window_) {
            seen_ = true;
            QTimer::singleShot(0, [] { _exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget* window_;
    bool seen_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: qm_first_paint FILE | --minimal\n", stderr);
        return 2;
    }
    const bool minimal = std::strcmp(argv[1], "--minimal") == 0;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::unique_ptr<QWidget> window;
    if (minimal) {
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
    } else {
        QApplication::setApplicationName(QStringLiteral("quillmere"));
        QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
        qm::InstallJapaneseQtTranslation(app);
        QApplication::setWindowIcon(qm::ProgramIcon());
        QApplication::setFont(qm::JapaneseUiFont());
        window = std::make_unique<qm::TQMMainForm>(std::filesystem::path(argv[1]));
    }
    FirstPaint watch(window.get());
    QApplication::instance()->installEventFilter(&watch);
    window->show();
    return QApplication::exec();
}
