// The three C entry points of the shared object and its load and unload.
#define KAVRO_REINF_BUILDING
#include "library/KavroReinf.h"

#include <QApplication>

#include "library/Startup.h"
#include "platform/core/Errors.h"
#include "shell/EntryPoints.h"
#include "shell/LibraryContext.h"

namespace {

// The loaded library's context: created at load (or at the first call when the host had no
// QApplication yet), deleted at unload. A raw pointer so its end is the unload routine's alone.
shell::LibraryContext* g_library = nullptr;

const char* const noApplication =
    "A biblioteca precisa da QApplication do programa hospedeiro, criada antes de carregá-la.";
const char* const notStarted = "A biblioteca não pôde ser iniciada.";

shell::LibraryContext* start()
{
    if (g_library)
        return g_library;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    shell::LibraryContext::Services services;
    services.settings = shell::Settings::fromEnvironment();
    g_library = new shell::LibraryContext(std::move(services));
    try {
        kavro::startUp(*g_library);
    } catch (const std::exception& e) {
        g_library->startupError() = e.what();
    } catch (...) {
        g_library->startupError() = notStarted;
    }
    return g_library;
}

const char* remember(shell::LibraryContext* context, const char* message)
{
    if (!context)
        return notStarted;
    context->lastError() = message;
    return context->lastError().c_str();
}

// Runs an entry point's work: nothing may leave a C entry point.
template <typename Body> const char* run(Body&& body) noexcept
{
    shell::LibraryContext* context = nullptr;
    try {
        context = start();
        if (!context)
            return noApplication;
        context->lastError().clear();
        if (!context->startupError().empty())
            throw core::Error(context->startupError());
        if (context->left())
            throw core::Error("A biblioteca já foi encerrada (LibExit).");
        body(*context);
        return nullptr;
    } catch (const core::Abort&) {
        return nullptr;
    } catch (const std::exception& e) {
        return remember(context, e.what());
    } catch (...) {
        return remember(context, "Erro desconhecido");
    }
}

__attribute__((constructor)) void onLoad()
{
    try {
        kavro::initializeUnits();
    } catch (...) {
        // Registration checks nothing of its own; a failure leaves the types unregistered, which
        // the first use of a contract reports.
    }
    try {
        start();
    } catch (...) {
        // Reported by the first entry point called.
    }
}

__attribute__((destructor)) void onUnload()
{
    kavro::finalizeUnits();
    if (!g_library)
        return;
    // Windows can only be freed while Qt lives; a host that ends without unloading leaves them.
    if (QCoreApplication::instance())
        delete g_library;
    g_library = nullptr;
}

} // namespace

extern "C" {

KAVRO_REINF_API const char* DBSync(void*, void* handle, void*)
{
    return run([handle](shell::LibraryContext& context) { shell::DBSync(context, static_cast<sqlite3*>(handle)); });
}

KAVRO_REINF_API const char* Ex_F_ApuracaoReinf(void*, bool modal)
{
    return run([modal](shell::LibraryContext& context) {
        shell::Ex_F_ApuracaoReinf(context, modal ? shell::ShowMode::Modal : shell::ShowMode::Modeless);
    });
}

KAVRO_REINF_API const char* LibExit(void)
{
    return run([](shell::LibraryContext& context) { shell::LibExit(context); });
}

} // extern "C"
