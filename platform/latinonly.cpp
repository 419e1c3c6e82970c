/*
 * Installs an event filter on a widget that answers input method queries in its place, saying that
 * input is disabled and passing on the widget's own values for the rest.
 */
#include "platform/latinonly.h"

#include <QEvent>
#include <QInputMethodQueryEvent>
#include <QObject>
#include <QWidget>

namespace qm {

namespace {

// Answers the input method's queries for the widget, with ImEnabled false.
class InputMethodOff : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::InputMethodQuery)
            return QObject::eventFilter(watched, event);
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        const auto queries = static_cast<unsigned>(query->queries().toInt());
        // One event can ask several things, one per bit: a mask of 3 asks for ImEnabled and
        // ImCursorRectangle, and both get a value.
        for (unsigned bit = 0; bit < 32; ++bit) {
            if ((queries & (1U << bit)) == 0)
                continue;
            const auto one = static_cast<Qt::InputMethodQuery>(1U << bit);
            query->setValue(one,
                            one == Qt::ImEnabled ? QVariant(false) : widget->inputMethodQuery(one));
        }
        query->accept();
        // Stops the event here, or the widget's own handler could overwrite the false.
        return true;
    }
};

} // namespace

void MakeLatinOnly(QWidget& widget) {
    widget.setAttribute(Qt::WA_InputMethodEnabled, false);
    widget.setInputMethodHints(widget.inputMethodHints() | Qt::ImhLatinOnly | Qt::ImhPreferLatin |
                               Qt::ImhNoPredictiveText);
    // The widget owns the filter, which lives as long as it does.
    widget.installEventFilter(new InputMethodOff(&widget));
}

} // namespace qm
