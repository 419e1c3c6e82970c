// TAboutBox: the version information dialog of the Help menu: a picture with
// the program's version, its copyright line and its icon, and an OK button.
// Beside it, the addresses of the menu's two web pages.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TAboutBox;
}

namespace qm {

// The two web pages of the Help menu: the latest news about the program and
// its support board. Fixed here, not read from the settings.
inline constexpr char kNewestInfoAddress[] = "https://quillmere.example/news/";
inline constexpr char kSupportConferenceAddress[] = "https://quillmere.example/support/";

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 257;
    static constexpr int ClientHeight = 165;

    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // "Version " followed by the program's version, major.minor.release.
    static QString VersionText();
    static QString CopyrightText();

private:
    std::unique_ptr<Ui::TAboutBox> ui_; // the form, ui/about.ui
};

} // namespace qm
