// Local modal loops for windows that are not dialogs.
#include "platform/ui/ModalLoop.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {
// Blocks the caller in a nested event loop until the window is hidden or destroyed, then takes the
// result from the window. HideWatcher, installed as an event filter on it, quits the loop on a
// hide, and the destroyed signal quits it on a deletion. A QDialog skips all this and runs its own
// exec().
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop& loop) : m_loop(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A minimised window gets spontaneous hide events; only a real hide ends the loop.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            m_loop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& m_loop;
};
} // namespace

DialogResult showModal(QWidget* window)
{
    if (!window)
        return DialogResult::None;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        return static_cast<DialogResult>(dialog->exec());

    QPointer<QWidget> alive(window);
    QEventLoop loop;
    HideWatcher watcher(loop);
    const Qt::WindowModality previous = window->windowModality();
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // A window hidden or deleted while show() ran has already spent its quit(), which does nothing
    // before exec(): entering the loop then would block for good.
    if (alive && alive->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return DialogResult::None;
    window->removeEventFilter(&watcher);
    window->hide();
    window->setWindowModality(previous);
    return static_cast<DialogResult>(window->property("ModalResult").toInt());
}

} // namespace ui
