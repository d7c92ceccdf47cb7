// The stand-in host program: what the ERP executable does around the library. It creates the Qt
// application, opens (or creates) the ERP database, sets its session's company, writes the
// session parameters as "*BDE*" rows, loads the library and calls DBSync, Ex_F_ApuracaoReinf and
// LibExit, then unloads it before Qt goes. Asked to, it saves a picture of the list on the way. A
// start it refuses (the database folder, the library) is also shown to whoever is at the screen.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"
#include "host/HostOptions.h"
#include "host/MainWindows.h"
#include "host/SessionRows.h"
#include "library/KavroReinf.h"
#include "platform/db/NativeHandle.h"
#include "platform/ui/DiskFailureText.h"

namespace {

// Every message of the host starts with the program's name.
void say(FILE* to, const QString& message)
{
    std::fprintf(to, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(message));
}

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
            say(stderr, QStringLiteral("unhandled error: %1").arg(QString::fromUtf8(e.what())));
        } catch (...) {
            say(stderr, QStringLiteral("unhandled error"));
        }
        return false;
    }
};

struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

db::OwnedHandle openErpDatabase(const host::HostOptions& options)
{
    const QString& folder = options.dataDir;
    if (erpdb::inspectFolder(folder) == erpdb::FolderState::NoDatabase) {
        say(stderr, QStringLiteral("creating the demo database in %1").arg(folder));
        erpdb::createDemoDatabase(folder);
    }
    erpdb::SessionOptions session;
    session.user = options.user.toStdString();
    session.upgradeNotice = [](const std::string& text) { say(stderr, QString::fromStdString(text)); };
    session.folderNotice = session.upgradeNotice;
    db::OwnedHandle handle(erpdb::openDatabase(folder, session));
    // The ERP lets in only the users its database knows; anyone else would work with every right.
    const std::string user = erpdb::asText(erpdb::select(handle.get(), "SELECT \"USER\"()").at(0).at(0));
    if (erpdb::select(handle.get(), "SELECT 1 FROM KAVRO.USUARIO WHERE USUARIO = ?1", {user}).empty())
        throw std::runtime_error(QStringLiteral("unknown user %1: the database in %2 has no such user (KAVRO.USUARIO)")
                                     .arg(QString::fromStdString(user), QDir::toNativeSeparators(folder))
                                     .toStdString());
    return handle;
}

// What the ERP's own session does before it calls the library: its company and the parameters.
host::SessionRows::Parameters prepareSession(sqlite3* handle, const host::HostOptions& options)
{
    erpdb::select(handle, "SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(?1)", {static_cast<double>(options.company)});
    const std::string user = erpdb::asText(erpdb::select(handle, "SELECT \"USER\"()").at(0).at(0));
    return {
        {"LANGUAGE", std::to_string(options.language)},
        {"SERVER NAME", QDir(options.dataDir).absolutePath().toStdString()},
        {"USER NAME", user},
        {"DEFAULT COMPANY", std::to_string(options.company)},
    };
}

// The picture of the list asked for with --screenshot: taken once a view of a shown window has
// rows, or, when none comes, after a while of showing, so a run never waits for ever.
struct Screenshot {
    QString file;
    bool taken = false;
    bool failed = false;
};

int rowsShown(QWidget* window)
{
    int rows = 0;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (view->isVisible() && view->model())
            rows = std::max(rows, view->model()->rowCount());
    return rows;
}

void takeScreenshotWhenRowsShow(QApplication& app, Screenshot& shot)
{
    constexpr int interval = 50;
    constexpr int patience = 10000 / interval; // ticks with a window shown but no rows
    auto* timer = new QTimer(&app);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &app, [timer, waited, &shot] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            const int rows = rowsShown(window);
            if (rows == 0 && ++*waited < patience)
                return;
            QApplication::processEvents(); // the rows painted
            const QString title = window->windowTitle();
            if (window->grab().save(shot.file, "PNG"))
                say(stderr,
                    rows ? QStringLiteral("screenshot of \"%1\" with %2 rows saved to %3")
                               .arg(title)
                               .arg(rows)
                               .arg(shot.file)
                         : QStringLiteral("screenshot of \"%1\" saved to %2; no rows showed").arg(title, shot.file));
            else {
                say(stderr, QStringLiteral("cannot save the screenshot to %1").arg(shot.file));
                shot.failed = true;
            }
            shot.taken = true;
            timer->stop();
            timer->deleteLater();
            return;
        }
    });
    timer->start(interval);
}

// The text of a window that reports an error: the library's error dialog ("F_Erro") or a message
// box with the error icon; nullopt for any other window.
std::optional<QString> errorShownBy(QWidget* window)
{
    if (window->objectName() == QStringLiteral("F_Erro")) {
        // The message shown, without the statement that failed.
        const auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        return memo ? memo->toPlainText().trimmed().section(QLatin1Char('\n'), 0, 0) : window->windowTitle();
    }
    if (const auto* box = qobject_cast<QMessageBox*>(window); box && box->icon() == QMessageBox::Critical)
        return box->text();
    return std::nullopt;
}

// Closes every window that shows, so a run ends without anyone at the screen; a screenshot still
// to take comes first. No one reads what the windows say: an error one reported is written to
// the log and makes the run a failed one.
void closeWindowsAsTheyShow(QApplication& app, const Screenshot& shot, bool& errorShown)
{
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, [&shot, &errorShown] {
        if (!shot.file.isEmpty() && !shot.taken)
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            if (const auto error = errorShownBy(window)) {
                say(stderr, QStringLiteral("error shown: %1").arg(*error));
                errorShown = true;
            }
            window->close();
        }
    });
    timer->start(50);
}

// Interrupted or told to stop, the host leaves every event loop (a modal list's too) and so ends
// the ordinary way: LibExit, unloading, the session rows removed. The handler only writes the
// signal's number into a pipe, all a signal handler may do; the event loop reads it.
int g_signalPipe[2] = {-1, -1};

void onStopSignal(int signal)
{
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &number, 1);
}

void leaveOnStopSignals(QApplication& app, int& stoppedBy)
{
    if (pipe(g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&stoppedBy] {
        char number = 0;
        if (read(g_signalPipe[0], &number, 1) == 1) {
            say(stderr, QStringLiteral("stopped by signal %1").arg(int(number)));
            stoppedBy = number;
            QCoreApplication::exit(128 + number);
        }
    });
    struct sigaction action = {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// Whether the platform shows its windows to someone: not so offscreen or on the minimal platforms.
bool someoneAtTheScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && !platform.startsWith(QLatin1String("minimal"));
}

// A start the host refuses: written to the log and, for a person at the screen, shown in a message
// box as well, the folder's lock refusal and disk failures in the session's language; started from a desktop, no one
// reads the log. A run that closes its windows at once has no one to read the box.
int refuseStart(const QString& message, const host::HostOptions& options, const int& stoppedBy)
{
    say(stderr, message);
    if (!options.closeAtOnce && someoneAtTheScreen())
        QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(),
                              ui::withDatabaseFailuresIn(message, options.language));
    return stoppedBy ? 128 + stoppedBy : 1;
}

template <typename Fn> Fn symbol(void* library, const char* name) { return reinterpret_cast<Fn>(dlsym(library, name)); }

} // namespace

int main(int argc, char* argv[])
{
    host::setTimeLocale(host::languageArgument(argc, argv));
    HostApplication app(argc, argv);
    QApplication::setApplicationName(host::programName(QApplication::arguments()));
    QApplication::setApplicationDisplayName(QStringLiteral("Kavro"));

    const host::ParsedOptions parsed =
        host::parseHostOptions(QApplication::arguments(), QApplication::applicationDirPath());
    if (parsed.help) {
        std::fprintf(stdout, "%s\n", qUtf8Printable(parsed.message));
        return 0;
    }
    if (!parsed.options) {
        say(stderr, parsed.message);
        return 2;
    }
    for (const QString& notice : parsed.notices)
        say(stderr, notice);
    const host::HostOptions& options = *parsed.options;
    int stoppedBy = 0;
    leaveOnStopSignals(app, stoppedBy);

    // Declared in this order, they end in the reverse one: the library is unloaded, then the
    // session rows it did not take are removed, then the database closes.
    db::OwnedHandle handle;
    std::optional<host::SessionRows> session;
    try {
        handle = openErpDatabase(options);
        session.emplace(handle.get(), prepareSession(handle.get(), options));
    } catch (const std::exception& e) {
        // The database's own messages name the folder; the others get it in front.
        const QString message = QString::fromUtf8(e.what());
        return refuseStart(message.contains(QDir::toNativeSeparators(options.dataDir))
                               ? message
                               : QStringLiteral("database %1: %2").arg(options.dataDir, message),
                           options, stoppedBy);
    }

    Library library(dlopen(QFile::encodeName(options.library).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!library)
        return refuseStart(QStringLiteral("cannot load %1: %2").arg(options.library, QString::fromUtf8(dlerror())),
                           options, stoppedBy);
    const auto dbSync = symbol<KavroDBSyncFn>(library.get(), "DBSync");
    const auto openList = symbol<KavroExFApuracaoReinfFn>(library.get(), "Ex_F_ApuracaoReinf");
    const auto libExit = symbol<KavroLibExitFn>(library.get(), "LibExit");
    if (!dbSync || !openList || !libExit)
        return refuseStart(QStringLiteral("%1 lacks its entry points").arg(options.library), options, stoppedBy);
    Screenshot shot{options.screenshot};
    if (!shot.file.isEmpty())
        takeScreenshotWhenRowsShow(app, shot);
    bool errorShown = false;
    if (options.closeAtOnce)
        closeWindowsAsTheyShow(app, shot, errorShown);

    int status = 0;
    if (const char* message = dbSync(nullptr, handle.get(), nullptr)) {
        say(stderr, QStringLiteral("DBSync: %1").arg(QString::fromUtf8(message)));
        status = 1;
    } else if (const char* message = openList(nullptr, options.modal)) {
        say(stderr, QStringLiteral("Ex_F_ApuracaoReinf: %1").arg(QString::fromUtf8(message)));
        status = 1;
    } else if (!options.modal) {
        // The modeless list runs on our event loop and is the run's main window: the ERP would go
        // on with its own, this host leaves when the list closes (a modeless list only hides).
        host::endWithMainWindows(app, host::shownWindows());
        status = app.exec();
    }
    if (const char* message = libExit()) {
        say(stderr, QStringLiteral("LibExit: %1").arg(QString::fromUtf8(message)));
        status = 1;
    }
    if (shot.failed || errorShown)
        status = 1;
    return stoppedBy ? 128 + stoppedBy : status; // unloaded here, while the QApplication still lives
}
