// The modeless run's ending.
#include "host/MainWindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace host {

namespace {

// Watches the main windows; quits when none is left on screen.
class MainWindowsWatch : public QObject {
public:
    MainWindowsWatch(QApplication& app, const QList<QWidget*>& windows) : QObject(&app)
    {
        for (QWidget* window : windows) {
            m_windows.append(window);
            window->installEventFilter(this);
            connect(window, &QObject::destroyed, this, &MainWindowsWatch::check, Qt::QueuedConnection);
        }
        QTimer::singleShot(0, this, &MainWindowsWatch::check);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window being minimised gets spontaneous hide events; only a real hide counts.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            QTimer::singleShot(0, this, &MainWindowsWatch::check);
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        for (const QPointer<QWidget>& window : m_windows)
            if (window && window->isVisible())
                return;
        QCoreApplication::quit();
    }

    QList<QPointer<QWidget>> m_windows;
};

} // namespace

void endWithMainWindows(QApplication& app, const QList<QWidget*>& mainWindows)
{
    QApplication::setQuitOnLastWindowClosed(false);
    new MainWindowsWatch(app, mainWindows);
}

QList<QWidget*> shownWindows()
{
    QList<QWidget*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown.append(window);
    return shown;
}

} // namespace host
