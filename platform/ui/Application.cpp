// The library's application object and the routing of handler errors.
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QObject>
#include <QWidget>
#include <QtGlobal>

#include "platform/core/Errors.h"

namespace ui {

namespace {
Application* g_instance = nullptr; // the living application object; set and cleared by it alone

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The built-in handler: the error's message in an error dialog.
void showBuiltIn(Dialogs& dialogs, const std::exception& error)
{
    dialogs.messageDlg(QString::fromUtf8(error.what()), MsgDlgType::Error, MsgDlgBtn::OK);
}
} // namespace

Application::Application(std::unique_ptr<Dialogs> dialogs)
    : m_dialogs(std::move(dialogs)), m_owner(std::make_unique<QWidget>()), m_previous(g_instance)
{
    Q_ASSERT(m_dialogs);
    m_owner->setObjectName(QStringLiteral("Application"));
    m_owner->setWindowTitle(QCoreApplication::applicationName());
    g_instance = this;
}

Application::~Application()
{
    m_owner.reset(); // the owned windows go first, while the handler and dialogs still exist
    if (g_instance == this)
        g_instance = m_previous;
}

Application* Application::instance() { return g_instance; }

QWidget* Application::owner() const { return m_owner.get(); }

void Application::createHandle() { m_owner->winId(); }

void Application::ProcessMessages() { QCoreApplication::processEvents(); }

void Application::setExceptionHandler(ExceptionHandler* handler)
{
    m_handler = handler;
    m_handlerObject = dynamic_cast<QObject*>(handler);
    m_handlerIsObject = m_handlerObject != nullptr;
}

ExceptionHandler* Application::exceptionHandler() const
{
    // A handler that is a QObject and was deleted counts as uninstalled.
    if (m_handlerIsObject && !m_handlerObject)
        return nullptr;
    return m_handler;
}

void Application::handleException(QObject* sender, std::exception_ptr error) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const core::Abort&) {
            return;
        } catch (const std::exception& e) {
            if (ExceptionHandler* handler = exceptionHandler())
                handler->handleException(sender, e);
            else
                showBuiltIn(*m_dialogs, e);
        } catch (...) {
            const core::Error unknown("Erro desconhecido");
            if (ExceptionHandler* handler = exceptionHandler())
                handler->handleException(sender, unknown);
            else
                showBuiltIn(*m_dialogs, unknown);
        }
    } catch (const core::Abort&) {
    } catch (...) {
        // The handler failed in turn: the first error stays unshown, as with the original.
        qWarning("Exception handler failed: %s", qUtf8Printable(describe(std::current_exception())));
    }
}

void Application::setDialogs(std::unique_ptr<Dialogs> dialogs)
{
    Q_ASSERT(dialogs);
    m_dialogs = std::move(dialogs);
}

void handleException(QObject* sender, std::exception_ptr error) noexcept
{
    if (g_instance) {
        g_instance->handleException(sender, error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const core::Abort&) {
    } catch (...) {
        qWarning("Unhandled error: %s", qUtf8Printable(describe(std::current_exception())));
    }
}

} // namespace ui
