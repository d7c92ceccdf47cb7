#pragma once
// The library's application object: owner of the global forms and modeless windows, holder of the
// installed exception handler and of the dialogs service.
#include <exception>
#include <memory>

#include <QPointer>

#include "platform/ui/Dialogs.h"
#include "platform/ui/ExceptionHandler.h"

class QObject;
class QWidget;

namespace ui {

/// One per library context. While it lives, Application::instance() returns it, so the handler
/// guard finds where errors go. Needs a QApplication; must be destroyed before it.
class Application {
public:
    /// Takes the dialogs service (never null).
    explicit Application(std::unique_ptr<Dialogs> dialogs);
    /// Deletes every window it still owns, then stops being the instance.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The living application object, or null.
    static Application* instance();

    /// The hidden top-level window that owns the global forms and the modeless windows: a form
    /// created with it as parent is a window of its own and is deleted with the application.
    QWidget* owner() const;
    /// Creates the native window handle of the owner (the original's window handle).
    void createHandle();
    /// Runs pending events once (the original's ProcessMessages).
    static void ProcessMessages();

    /// Installs the exception handler; null reinstalls the built-in one (an error message box).
    /// The handler is borrowed; if it is a QObject, its destruction uninstalls it.
    void setExceptionHandler(ExceptionHandler* handler);
    /// The installed handler, or null when the built-in one acts.
    ExceptionHandler* exceptionHandler() const;

    /// Hands an error to the installed handler. core::Abort is swallowed. Never throws: what the
    /// handler itself raises is written to the log and dropped.
    void handleException(QObject* sender, std::exception_ptr error) noexcept;

    Dialogs& dialogs() const { return *m_dialogs; }
    /// Replaces the dialogs service (tests install a scripted one).
    void setDialogs(std::unique_ptr<Dialogs> dialogs);

private:
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<QWidget> m_owner;
    ExceptionHandler* m_handler = nullptr;
    QPointer<QObject> m_handlerObject; // set when the handler is a QObject
    bool m_handlerIsObject = false;
    Application* m_previous = nullptr;
};

/// Hands an error to the living application object's handler (to the log when none lives).
/// core::Abort is swallowed. Never throws.
void handleException(QObject* sender, std::exception_ptr error) noexcept;

} // namespace ui
