/*
 * A non-editable drop-down list that takes wheel turns only while it has focus; otherwise the turn
 * passes on to the page.
 */
#include "ui/ValueList.h"

#include <QWheelEvent>

namespace vardolin::ui {

ValueList::ValueList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // StrongFocus gives focus from a click or Tab but not from the wheel.
    setFocusPolicy(Qt::StrongFocus);
}

void ValueList::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();  // passed on to the page
        return;
    }
    QComboBox::wheelEvent(event);
}

}  // namespace vardolin::ui
