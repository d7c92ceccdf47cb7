// The stand-in host program: what the ERP executable does around the library. It creates the Qt
// application, opens (or creates) the ERP database, sets its session's company, writes the
// session parameters as "*BDE*" rows, loads the library and calls DBSync, Ex_F_ApuracaoReinf and
// LibExit, then unloads it before Qt goes.
#include <dlfcn.h>

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"
#include "host/HostOptions.h"
#include "library/KavroReinf.h"
#include "platform/db/NativeHandle.h"

namespace {

// The last line of defence of the host: an error that escaped a handler unguarded is written to the
// log instead of ending the process.
class HostApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kavro-host: unhandled error: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "kavro-host: unhandled error\n");
        }
        return false;
    }
};

void fail(const QString& message) { std::fprintf(stderr, "kavro-host: %s\n", qUtf8Printable(message)); }

struct HandleCloser {
    void operator()(sqlite3* handle) const { db::closeNativeHandle(handle); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

Handle openErpDatabase(const QString& folder)
{
    if (!QFileInfo::exists(erpdb::mainFilePath(folder))) {
        std::fprintf(stderr, "kavro-host: creating the demo database in %s\n", qUtf8Printable(folder));
        erpdb::createDemoDatabase(folder);
    }
    return Handle(erpdb::openDatabase(folder));
}

// What the ERP's own session does before it calls the library: its company and the parameters.
void prepareSession(sqlite3* handle, const host::HostOptions& options)
{
    erpdb::select(handle, "SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(?1)", {static_cast<double>(options.company)});
    const std::string user = erpdb::asText(erpdb::select(handle, "SELECT \"USER\"()").at(0).at(0));
    const struct {
        const char* name;
        std::string value;
    } rows[] = {
        {"*BDE*LANGUAGE", std::to_string(options.language)},
        {"*BDE*SERVER NAME", QDir(options.dataDir).absolutePath().toStdString()},
        {"*BDE*USER NAME", user},
        {"*BDE*DEFAULT COMPANY", std::to_string(options.company)},
    };
    std::int64_t order = 1;
    for (const auto& row : rows)
        erpdb::execute(handle, "INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)",
                       {std::string(row.name), row.value, order++});
}

// Closes every window that shows, so a run ends without anyone at the screen.
void closeWindowsAsTheyShow(QApplication& app)
{
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->close();
    });
    timer->start(50);
}

// The ERP would go on with its own main window; this host leaves when no window shows any more
// (a modeless list only hides when closed, so Qt's last-window rule does not apply to it).
void quitWhenNoWindowShows(QApplication& app)
{
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, &app, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                return;
        QApplication::quit();
    });
    timer->start(100);
}

template <typename Fn> Fn symbol(void* library, const char* name) { return reinterpret_cast<Fn>(dlsym(library, name)); }

} // namespace

int main(int argc, char* argv[])
{
    HostApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavro-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kavro"));

    QString error;
    bool help = false;
    const std::optional<host::HostOptions> options =
        host::parseHostOptions(QApplication::arguments(), QApplication::applicationDirPath(), error, help);
    if (!options) {
        std::fprintf(help ? stdout : stderr, "%s\n", qUtf8Printable(error));
        return help ? 0 : 2;
    }

    Handle handle;
    try {
        handle = openErpDatabase(options->dataDir);
        prepareSession(handle.get(), *options);
    } catch (const std::exception& e) {
        fail(QStringLiteral("database %1: %2").arg(options->dataDir, QString::fromUtf8(e.what())));
        return 1;
    }

    int status = 0;
    {
        Library library(dlopen(QFile::encodeName(options->library).constData(), RTLD_NOW | RTLD_LOCAL));
        if (!library) {
            fail(QStringLiteral("cannot load %1: %2").arg(options->library, QString::fromUtf8(dlerror())));
            return 1;
        }
        const auto dbSync = symbol<KavroDBSyncFn>(library.get(), "DBSync");
        const auto openList = symbol<KavroExFApuracaoReinfFn>(library.get(), "Ex_F_ApuracaoReinf");
        const auto libExit = symbol<KavroLibExitFn>(library.get(), "LibExit");
        if (!dbSync || !openList || !libExit) {
            fail(QStringLiteral("%1 lacks its entry points").arg(options->library));
            return 1;
        }
        if (options->closeAtOnce)
            closeWindowsAsTheyShow(app);

        if (const char* message = dbSync(nullptr, handle.get(), nullptr)) {
            fail(QStringLiteral("DBSync: %1").arg(QString::fromUtf8(message)));
            status = 1;
        } else if (const char* message = openList(nullptr, options->modal)) {
            fail(QStringLiteral("Ex_F_ApuracaoReinf: %1").arg(QString::fromUtf8(message)));
            status = 1;
        } else if (!options->modal) {
            // The modeless list runs on our event loop.
            quitWhenNoWindowShows(app);
            app.exec();
        }
        if (const char* message = libExit()) {
            fail(QStringLiteral("LibExit: %1").arg(QString::fromUtf8(message)));
            status = 1;
        }
    } // unloaded here, while the QApplication still lives
    return status;
}
