#include "platform/messagebox.h"

#include "platform/textconv.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace qm {
namespace {

int ButtonSet(int flags) {
    return flags & ~MB_DEFMASK;
}

QMessageBox::StandardButtons ButtonsFor(int flags) {
    switch (ButtonSet(flags)) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

// The buttons of a set in their Windows order, which the default counts in.
QList<QMessageBox::StandardButton> ButtonOrder(int flags) {
    switch (ButtonSet(flags)) {
    case MB_OKCANCEL:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case MB_YESNOCANCEL:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MB_YESNO:
        return {QMessageBox::Yes, QMessageBox::No};
    default:
        return {QMessageBox::Ok};
    }
}

QMessageBox::StandardButton DefaultButtonOf(int flags) {
    const QList<QMessageBox::StandardButton> order = ButtonOrder(flags);
    const auto at = static_cast<qsizetype>((flags & MB_DEFMASK) >> 8);
    return order.value(at < order.size() ? at : 0);
}

int ResultOf(QMessageBox::StandardButton button, int flags) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return CloseBoxResult(flags);
    }
}

int RealMessageBox(const MessageBoxCall& call) {
    QString text = call.Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, call.Caption, text, ButtonsFor(call.Flags),
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // a glossary's text may hold markup; show it as typed
    // A box sizes itself to its text and buttons; a short text would cut its
    // caption in the title bar ("ようこ… reへ"), so the box is made wide enough
    // for the caption and the title bar's buttons too.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(CaptionWidth(call.Caption, box.font()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Without it Enter presses whichever button the style puts first.
    box.setDefaultButton(DefaultButtonOf(call.Flags));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    return ResultOf(clicked ? box.standardButton(clicked) : QMessageBox::NoButton, call.Flags);
}

} // namespace

int CaptionWidth(const QString& caption, const QFont& font) {
    QFont title = font; // title bars commonly set their caption in bold
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(caption) + kTitleBarButtonsWidth;
}

int CloseBoxResult(int flags) {
    switch (ButtonSet(flags)) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int DefaultButtonResult(int flags) {
    return ResultOf(DefaultButtonOf(flags), flags);
}

Seam<MessageBoxCall, int>& MessageBoxSeam() {
    static Seam<MessageBoxCall, int> seam(&RealMessageBox);
    return seam;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return MessageBoxSeam().Replace(std::move(handler));
}

int ShowMessageBox(const QString& text, const QString& caption, int flags) {
    return MessageBoxSeam()({text, caption, flags});
}

int ShowMessageBox(std::string_view text, std::string_view caption, int flags) {
    return ShowMessageBox(ToQString(text), ToQString(caption), flags);
}

} // namespace qm
