#include "platform/messagebox.h"

#include "platform/textconv.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace qm {
namespace {

QMessageBox::StandardButtons ButtonsFor(int flags) {
    switch (flags) {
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
    switch (flags) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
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
