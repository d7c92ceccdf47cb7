// The library context.
#include "shell/LibraryContext.h"

#include <QApplication>

#include "platform/core/Errors.h"
#include "platform/ui/LockRefusalDialogs.h"
#include "platform/ui/WidgetDialogs.h"
#include "shell/TDataModule_Library.h"

namespace shell {

namespace {
LibraryContext* g_current = nullptr; // the living context; set and cleared by it alone

std::unique_ptr<ui::Dialogs> defaultDialogs(LibraryContext* context)
{
    return std::make_unique<ui::WidgetDialogs>(
        [context] { return context->language(); },
        [context]() -> QWidget* {
            // Over the window the user works in: the modal one, else the most recent list while it
            // is on screen. Never without an owner: closing an unowned box would count as closing
            // the application's last window.
            if (QWidget* modal = QApplication::activeModalWidget())
                return modal;
            QWidget* list = context->F_ApuracaoReinf.data();
            return list && list->isVisible() ? list : context->application().owner();
        });
}
} // namespace

LibraryContext::LibraryContext(Services services)
    : m_settings(std::move(services.settings)),
      m_hostDirectory(services.hostDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                                       : services.hostDirectory),
      m_clock(services.clock ? std::move(services.clock) : std::make_shared<core::SystemClock>()),
      m_formatSettings(core::FormatSettings::brazil()), m_databaseOpener(std::move(services.databaseOpener)),
      // What the layers below say in Portuguese (the folder's lock) reaches every dialog in the
      // session's language.
      m_application(std::make_unique<ui::LockRefusalDialogs>(services.dialogs ? std::move(services.dialogs)
                                                                              : defaultDialogs(this),
                                                             [this] { return language(); })),
      m_printDialogs(services.printDialogs ? std::move(services.printDialogs)
                                           : std::make_unique<report::WidgetPrintDialogs>()),
      m_previous(g_current)
{
    g_current = this;
}

LibraryContext::~LibraryContext()
{
    // Windows first: their queries still name Database1, which goes with the data module.
    for (QWidget* window : m_application.owner()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete window;
    m_dataModule.reset();
    if (g_current == this)
        g_current = m_previous;
}

LibraryContext* LibraryContext::current() { return g_current; }

int LibraryContext::language() const { return m_dataModule ? m_dataModule->siLangDispatcher_Main.ActiveLanguage() : 1; }

LibraryContext& LibraryContext::instance()
{
    if (!g_current)
        throw core::Error("A biblioteca não foi iniciada.");
    return *g_current;
}

TDataModule_Library& LibraryContext::dataModule() const
{
    if (!m_dataModule)
        throw core::Error("O módulo de dados da biblioteca não existe.");
    return *m_dataModule;
}

void LibraryContext::createDataModule()
{
    m_dataModule = std::make_unique<TDataModule_Library>(m_session, m_settings, m_hostDirectory, m_formatSettings);
    m_dataModule->Database1.setOpener(m_databaseOpener);
}

void LibraryContext::setDatabaseOpener(db::Database::Opener opener)
{
    m_databaseOpener = std::move(opener);
    if (m_dataModule)
        m_dataModule->Database1.setOpener(m_databaseOpener);
}

void LibraryContext::freeDataModule()
{
    std::unique_ptr<TDataModule_Library> held = std::move(m_dataModule);
    held.reset();
}

void LibraryContext::freeGlobalForm(GlobalForm form)
{
    QPointer<QWidget> held = globalForm(form);
    globalForm(form).clear();
    delete held.data();
}

} // namespace shell
