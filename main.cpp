// Quillmere: the program entry. Sets up the application, shows the main
// window with the glossary named by the first argument, and runs until it closes.
#include "platform/catchpoint.h"
#include "platform/icons.h"
#include "platform/japanesefont.h"
#include "platform/translation.h"
#include "ui/qmmain.h"

#include <QApplication>
#include <filesystem>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv); // takes Qt's own options out of argv
    QApplication::setApplicationName(QStringLiteral("quillmere"));
    // No display name: Qt would append it to every window title, and the
    // captions are the program's own ("Quillmere - <file>").
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    qm::InstallJapaneseQtTranslation(app);
    QApplication::setWindowIcon(qm::ProgramIcon());
    QApplication::setFont(qm::JapaneseUiFont());

    const std::filesystem::path argument = argc > 1 ? argv[1] : "";
    qm::RunCommand([&] {
        qm::TQMMainForm form(argument);
        form.show();
        QApplication::exec();
    });
    return 0;
}
