// Key preview of the template forms.
#include "forms/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/Guard.h"

namespace forms {

KeyPreview::KeyPreview(QWidget* form, std::function<void(QKeyEvent&)> handler)
    : m_form(form), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() { qApp->removeEventFilter(this); }

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Esc in an open pop-up (a drop-down list, a calendar, a menu) is the pop-up's own: claimed
    // before the window's shortcuts see it, it closes the pop-up and never reaches the exit.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* popup = QApplication::activePopupWidget();
        auto* w = static_cast<QWidget*>(watched);
        if (popup && key->key() == Qt::Key_Escape && (w == popup || popup->isAncestorOf(w))) {
            key->accept();
            return true;
        }
    }
    // Only the key's first delivery, to the focused control of this window: an ignored key
    // propagating to the parents is not a second key.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched == QApplication::focusWidget()
        && static_cast<QWidget*>(watched)->window() == m_form) {
        auto* key = static_cast<QKeyEvent*>(event);
        key->ignore();
        ui::guarded(m_form, [&] { m_handler(*key); });
        if (key->isAccepted())
            return true;
        key->accept(); // as it arrived, for the control
    }
    return QObject::eventFilter(watched, event);
}

} // namespace forms
