// A drop-down list that its data can make read-only.
#include "platform/ui/ReadOnlyComboBox.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace ui {

void ReadOnlyComboBox::showPopup()
{
    if (!ReadOnly())
        QComboBox::showPopup();
}

void ReadOnlyComboBox::keyPressEvent(QKeyEvent* event)
{
    if (!ReadOnly()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: event->ignore(); break; // the form's keys
    default: event->accept(); break; // would choose another entry
    }
}

void ReadOnlyComboBox::wheelEvent(QWheelEvent* event)
{
    if (ReadOnly())
        event->ignore();
    else
        QComboBox::wheelEvent(event);
}

} // namespace ui
