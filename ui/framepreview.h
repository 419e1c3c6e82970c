// TFramePreview: the options dialog's miniature of the published frameset.
// A header strip across the top, below it the list column on the left and
// the body on the right; each frame shows its background and four sample
// texts in the colours of its scheme. The preview holds the colours it shows
// as Windows values (0x00BBGGRR), so that a value read from the settings
// comes back unchanged, high byte and all.
#pragma once

#include "settings/htmlbody.h"

#include <QFrame>
#include <array>
#include <cstdint>
#include <memory>

class QLabel;

namespace Ui {
class TFramePreview;
}

namespace qm {

// The five colours of a frame's scheme, as THtmlBody names them.
enum class TFrameElement { Strong, Text, Link, Vlink, Bgcolor };

class TFramePreview : public QFrame {
    Q_OBJECT
public:
    static constexpr int FrameCount = 3; // 0 header, 1 list, 2 body

    explicit TFramePreview(QWidget* parent = nullptr);
    ~TFramePreview() override;

    int32_t Color(TFrameElement element, int frame) const;
    void SetColor(TFrameElement element, int frame, int32_t color);
    THtmlBody FrameColors(int frame) const;
    void SetFrameColors(int frame, const THtmlBody& colors);

    // Sizes the header strip and the list column as the published frameset
    // divides the window: headerPercent of the height, listPercent of the width.
    void ShowProportions(int headerPercent, int listPercent);

private:
    QWidget* Element(TFrameElement element, int frame) const;

    std::unique_ptr<Ui::TFramePreview> ui_; // the form, ui/framepreview.ui
    // The sample texts and the frames, index = frame, found by their names.
    std::array<QLabel*, FrameCount> StrongLabels{}, TextLabels{}, LinkLabels{}, VlinkLabels{};
    std::array<QFrame*, FrameCount> FramePanels{};
};

} // namespace qm
