#include "ui/about.h"

#include "platform/icons.h"
#include "platform/japanesefont.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

// Set by the build from the project's version.
#if !defined(QM_VERSION_MAJOR) || !defined(QM_VERSION_MINOR) || !defined(QM_VERSION_PATCH)
#error "the build passes the program version as QM_VERSION_MAJOR, _MINOR and _PATCH"
#endif

namespace qm {
namespace {

// A label on white, placed on the picture and as wide as its text.
QLabel* LabelOnPicture(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

QString TAboutBox::VersionText() {
    return QStringLiteral("Version %1.%2.%3")
        .arg(QM_VERSION_MAJOR)
        .arg(QM_VERSION_MINOR)
        .arg(QM_VERSION_PATCH);
}

QString TAboutBox::CopyrightText() {
    return QStringLiteral("Copyright (C) 2026 Quillmere");
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    // A dialog does not take its owner's font by itself.
    setFont(parent ? parent->font() : JapaneseUiFont());
    setFixedSize(ClientWidth, ClientHeight);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 240, 120);
    Image1->setPixmap(Picture(QStringLiteral("about.svg"), 240, 120));

    Version = LabelOnPicture(this, "Version", VersionText(), {164, 76});
    Copyright = LabelOnPicture(this, "Copyright", CopyrightText(), {52, 96});

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 84, 32, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(qm::ProgramIcon().pixmap(32, 32));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(91, 136, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the screen rather than on the window.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace qm
