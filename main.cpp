// Quillmere: the program entry. Reads the command line, sets up the
// application, shows the main window with the glossary named by the first
// argument, and runs until it closes.
#include "generated/version.h"
#include "platform/catchpoint.h"
#include "platform/icons.h"
#include "platform/japanesefont.h"
#include "platform/programarguments.h"
#include "platform/translation.h"
#include "ui/qmmain.h"

#include <QApplication>
#include <iostream>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

// Help and version need no display: they are answered before Qt starts.
int Answer(const qm::ProgramArguments& args) {
    using Action = qm::ProgramArguments::Action;
    if (args.action == Action::Fail) {
        std::cerr << "quillmere: " << args.message << '\n'
                  << "使い方は「quillmere --help」で表示します。\n";
        return kExitUsage;
    }
    if (args.action == Action::ShowHelp)
        std::cout << qm::ProgramHelpText();
    else
        std::cout << "quillmere " << qm::kVersion << '\n';
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    const qm::ProgramArguments args = qm::ParseProgramArguments(argc, argv);
    if (args.action != qm::ProgramArguments::Action::Run)
        return Answer(args);

    // QApplication keeps argc and argv for its whole life.
    std::vector<std::string> qtArguments = args.qtArguments;
    std::vector<char*> qtArgv;
    for (auto& arg : qtArguments)
        qtArgv.push_back(arg.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());

    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("quillmere"));
    // No display name: Qt would append it to every window title, and the
    // captions are the program's own ("Quillmere - <file>").
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));
    qm::InstallJapaneseQtTranslation(app);
    QApplication::setWindowIcon(qm::ProgramIcon());
    QApplication::setFont(qm::JapaneseUiFont());

    qm::RunCommand([&] {
        qm::TQMMainForm form(args.glossary);
        form.show();
        QApplication::exec();
    });
    return 0;
}
