// Saves the screen of $DISPLAY as a PNG, optionally a part of it, magnified:
//   quillmere_screengrab OUT.png [X Y WIDTH HEIGHT [ZOOM]]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s OUT.png [X Y WIDTH HEIGHT [ZOOM]]\n", argv[0]);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    QPixmap shot = argc == 2 ? screen->grabWindow(0)
                             : screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                                  std::atoi(argv[4]), std::atoi(argv[5]));
    if (argc == 7)
        shot = shot.scaled(shot.size() * std::atoi(argv[6]));
    if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
