/*
 * Shows the colour schemes of three frames on sample labels and panels, and lays the frames out in
 * given proportions. Each colour is stored as an integer property of the widget that displays it;
 * the palette is derived from that number and never read back. Element finds the widget for a
 * colour and a frame, Color and SetColor work through it, and FrameColors and SetFrameColors carry
 * a whole scheme through those two.
 */
#include "ui/framepreview.h"

#include "platform/colordialog.h"
#include "ui_framepreview.h"

#include <algorithm>

namespace qm {
namespace {

constexpr char kColorProperty[] = "ColorValue";

// A frame number out of range means the nearest frame: -1 gives 0 and 7 gives 2. The clamp has to
// precede the cast, which would turn -1 into a huge index.
size_t At(int frame) {
    return static_cast<size_t>(std::clamp(frame, 0, TFramePreview::FrameCount - 1));
}

} // namespace

TFramePreview::TFramePreview(QWidget* parent)
    : QFrame(parent), ui_(std::make_unique<Ui::TFramePreview>()) {
    ui_->setupUi(this);
    // Frame i's elements are named by the digit i + 1, as the forms' were.
    for (size_t i = 0; i < FramePanels.size(); ++i) {
        const QString digit = QString::number(i + 1);
        // findChild returns null for a name the form lacks, and the pointers are used unchecked
        // from here on, so the form's names and these must change together.
        StrongLabels[i] = findChild<QLabel*>(QStringLiteral("StrongLabel") + digit);
        TextLabels[i] = findChild<QLabel*>(QStringLiteral("TextLabel") + digit);
        LinkLabels[i] = findChild<QLabel*>(QStringLiteral("LinkLabel") + digit);
        VlinkLabels[i] = findChild<QLabel*>(QStringLiteral("VlinkLabel") + digit);
        FramePanels[i] = findChild<QFrame*>(QStringLiteral("FramePanel") + digit);
    }
    // A pixel size has no place in a form; each sample is as wide as its text.
    for (size_t i = 0; i < FramePanels.size(); ++i) {
        QFont strong = StrongLabels[i]->font();
        strong.setPixelSize(15);
        StrongLabels[i]->setFont(strong);
        for (QLabel* label : {StrongLabels[i], TextLabels[i], LinkLabels[i], VlinkLabels[i]})
            label->adjustSize();
    }
}

TFramePreview::~TFramePreview() = default;

QWidget* TFramePreview::Element(TFrameElement element, int frame) const {
    const size_t i = At(frame);
    switch (element) {
    case TFrameElement::Strong:
        return StrongLabels[i];
    case TFrameElement::Text:
        return TextLabels[i];
    case TFrameElement::Link:
        return LinkLabels[i];
    case TFrameElement::Vlink:
        return VlinkLabels[i];
    // Leaves the switch for the shared return, which also answers a value outside the enumeration
    // with the panel.
    case TFrameElement::Bgcolor:
        break;
    }
    return FramePanels[i];
}

int32_t TFramePreview::Color(TFrameElement element, int frame) const {
    // A widget without the property yields an invalid QVariant, which converts to 0, black.
    return static_cast<int32_t>(Element(element, frame)->property(kColorProperty).toInt());
}

// A label's colour is its font colour, a panel's its background.
void TFramePreview::SetColor(TFrameElement element, int frame, int32_t color) {
    QWidget* w = Element(element, frame);
    w->setProperty(kColorProperty, static_cast<int>(color));
    // A changed copy of the widget's own palette, so its other roles keep their colours.
    QPalette palette = w->palette();
    palette.setColor(element == TFrameElement::Bgcolor ? QPalette::Window : QPalette::WindowText,
                     ColorRefToQColor(color));
    w->setPalette(palette);
}

THtmlBody TFramePreview::FrameColors(int frame) const {
    THtmlBody body;
    body.Strong = Color(TFrameElement::Strong, frame);
    body.Text = Color(TFrameElement::Text, frame);
    body.Link = Color(TFrameElement::Link, frame);
    body.Vlink = Color(TFrameElement::Vlink, frame);
    body.Bgcolor = Color(TFrameElement::Bgcolor, frame);
    return body;
}

void TFramePreview::SetFrameColors(int frame, const THtmlBody& colors) {
    SetColor(TFrameElement::Strong, frame, colors.Strong);
    SetColor(TFrameElement::Text, frame, colors.Text);
    SetColor(TFrameElement::Link, frame, colors.Link);
    SetColor(TFrameElement::Vlink, frame, colors.Vlink);
    SetColor(TFrameElement::Bgcolor, frame, colors.Bgcolor);
}

// The strip and the column take their share of the preview, the quotient
// truncated (20 % of 149 is 29); the body frame takes what is left.
void TFramePreview::ShowProportions(int headerPercent, int listPercent) {
    const QRect inner = contentsRect();
    // The share is taken of the full height, frame line included, although the strip is placed
    // inside contentsRect. A header of 100 % can thus exceed the inner height, hence the floor of
    // 0 for the panel below.
    const int headerHeight = headerPercent * height() / 100;
    ui_->FramePanel1->setGeometry(inner.x(), inner.y(), inner.width(), headerHeight);
    ui_->BottomPanel->setGeometry(inner.x(), inner.y() + headerHeight, inner.width(),
                                  std::max(0, inner.height() - headerHeight));
    // BottomPanel must have its new width by now. At 155 pixels and 30 % the column gets 46 and
    // the body the other 109, so rounding leaves no gap between them.
    const int listWidth = listPercent * ui_->BottomPanel->width() / 100;
    ui_->FramePanel2->setGeometry(0, 0, listWidth, ui_->BottomPanel->height());
    ui_->FramePanel3->setGeometry(listWidth, 0, std::max(0, ui_->BottomPanel->width() - listWidth),
                                  ui_->BottomPanel->height());
}

} // namespace qm
