// Not a test: the term editor for ime_spelling.sh, which types into one of
// its fields through a real input method (fcitx5 or IBus).
//
//   ime_driver FIELD SECONDS   shows the editor with FIELD focused, prints
//       "ready", and after SECONDS prints the field's text and the input
//       method's last composition in it, as "text=… preedit=…", and exits
#include "ui/qmaddterm.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

using namespace qm;

namespace {

// Remembers the composition the input method last showed in a widget.
class PreeditWatch : public QObject {
public:
    using QObject::QObject;
    QString Preedit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::InputMethod) {
            const auto* im = static_cast<QInputMethodEvent*>(event);
            Preedit = im->preeditString().isEmpty() ? Preedit : im->preeditString();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: ime_driver FIELD SECONDS\n", stderr);
        return 2;
    }
    TQMAddTermDlg dialog;
    auto* field = dialog.findChild<QLineEdit*>(QString::fromLatin1(argv[1]));
    if (!field) {
        std::fprintf(stderr, "no field %s\n", argv[1]);
        return 2;
    }
    PreeditWatch watch;
    field->installEventFilter(&watch);
    dialog.show();
    dialog.activateWindow();
    QTimer::singleShot(500, &dialog, [&] {
        field->setFocus();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(static_cast<int>(QByteArray(argv[2]).toDouble() * 1000), &dialog, [&] {
        std::printf("text=%s preedit=%s\n", field->text().toUtf8().constData(),
                    watch.Preedit.toUtf8().constData());
        std::fflush(stdout);
        QApplication::exit(0);
    });
    return QApplication::exec();
}
