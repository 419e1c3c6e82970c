#include "ui/about.h"

#include "platform/icons.h"
#include "platform/japanesefont.h"
#include "ui_about.h"

#include <QGuiApplication>
#include <QScreen>

// Set by the build from the project's version.
#if !defined(QM_VERSION_MAJOR) || !defined(QM_VERSION_MINOR) || !defined(QM_VERSION_PATCH)
#error "the build passes the program version as QM_VERSION_MAJOR, _MINOR and _PATCH"
#endif

namespace qm {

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
                          Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::TAboutBox>()) {
    // A dialog does not take its owner's font by itself.
    setFont(parent ? parent->font() : JapaneseUiFont());
    ui_->setupUi(this);
    setFixedSize(ClientWidth, ClientHeight);

    ui_->Image1->setPixmap(Picture(QStringLiteral("about.svg"), 240, 120, devicePixelRatioF()));
    // The two labels on the picture are as wide as their text in this font.
    ui_->Version->setText(VersionText());
    ui_->Version->adjustSize();
    ui_->Copyright->setText(CopyrightText());
    ui_->Copyright->adjustSize();
    ui_->ProgramIcon->setPixmap(qm::ProgramIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    connect(ui_->OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the screen rather than on the window.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TAboutBox::~TAboutBox() = default;

} // namespace qm
