// A start of the host writes nothing to the data folder: it neither waits for the sessions that
// write or read nor makes them wait, and besides kavro-erp.db's WAL and shared-memory files, which
// SQLite makes for every session and removes after the last, it makes no file there. A start
// killed at any moment leaves nothing behind; a commit killed on its way leaves kavro-erp.db all
// or nothing, and the next start opens it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/ErpFixture.h"
#include "support/ProcessosTeste.h"
#include "support/StoppedHolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace erpdb::testing;

const std::string hostPath = std::string(KAVRO_BINARY_DIR) + "/host/kavro-host";

// What SQLite keeps beside the database file while a session has it open.
const QStringList walFiles = {"kavro-erp.db-shm", "kavro-erp.db-wal"};

// What a folder of the one file holds while no session has it open: the database file and the
// empty erp.db beside it, which the last release refuses.
const QStringList folderAtRest = {"erp.db", "kavro-erp.db"};

// The empty erp.db of a folder.
QString earlierMainFile(const QString& folder) { return QDir(folder).filePath("erp.db"); }

// A start of the host with the real library on `folder`, its windows closed as they show.
struct HostStart {
    HostStart(const QString& folder, const fs::path& log, const std::map<std::string, std::string>& env = {})
        : process({hostPath, "--close-at-once", "--data-dir", folder.toStdString(), "--library", KAVRO_REAL_LIBRARY},
                  withOffscreen(env), log)
    {
    }
    static std::map<std::string, std::string> withOffscreen(std::map<std::string, std::string> env)
    {
        env["QT_QPA_PLATFORM"] = "offscreen";
        return env;
    }
    testsupport::Processo process;
};

// The wait for the write lock a start is given: a start that wanted it beside a session holding it
// would be refused after a second.
const std::map<std::string, std::string> shortWait = {{"KAVRO_BANCO_ESPERA_SEGUNDOS", "1"}};

// What happens to the entries of a folder (not below it) while the object lives: every file
// created, changed, removed or renamed into it, as inotify tells.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                    IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM),
                  0);
    }
    ~FolderWatch() { close(m_fd); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    std::vector<std::string> events()
    {
        std::vector<std::string> seen;
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                const char* what = e->mask & IN_CREATE ? "created "
                    : e->mask & IN_MODIFY              ? "changed "
                    : e->mask & IN_DELETE              ? "removed "
                                                       : "renamed ";
                seen.push_back(what + std::string(e->len ? e->name : ""));
                p += sizeof(inotify_event) + e->len;
            }
        return seen;
    }

    /// The events of any file but the database file's WAL and shared-memory files, on one line.
    std::string besidesTheWal()
    {
        std::string others;
        for (const std::string& event : events())
            if (!walFiles.contains(QString::fromStdString(event.substr(event.find(' ') + 1))))
                others += (others.empty() ? "" : ", ") + event;
        return others;
    }

    /// Whether a file is created in the folder within `limit` (told at once when it is).
    bool creationWithin(std::chrono::microseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd ready{m_fd, POLLIN, 0};
            if (poll(&ready, 1, 5) > 0)
                for (const std::string& event : events())
                    if (event.rfind("created ", 0) == 0)
                        return true;
        }
        return false;
    }

private:
    int m_fd;
};

struct Closer {
    void operator()(sqlite3* h) const { sqlite3_close_v2(h); }
};
using Plain = std::unique_ptr<sqlite3, Closer>;

// A connection of another program (the sqlite3 shell, say) to the folder's database file.
Plain plainConnection(const QString& folder)
{
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(erpdb::mainFilePath(folder)).constData(), &h, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    return Plain(h);
}

void run(sqlite3* h, const std::string& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
}

// The one value of a query on a plain connection to the folder's database file.
std::string plainValue(const QString& folder, const std::string& sql)
{
    const Plain h = plainConnection(folder);
    return scalar(h.get(), sql);
}

// The bytes of a file, read by another process: a descriptor of this process's own on the database file,
// once closed, would drop every lock this process's connections hold on it (POSIX), and another
// process's closing connection would take itself for the last one and remove the WAL under them.
QByteArray bytesOf(const QString& file)
{
    if (!QFileInfo::exists(file))
        return {};
    QProcess cat;
    cat.start(QStringLiteral("cat"), {file});
    EXPECT_TRUE(cat.waitForFinished(60000) && cat.exitCode() == 0) << file.toStdString();
    return cat.readAllStandardOutput();
}

// The entries of a folder on one line.
std::string listed(const QString& folder) { return entriesOf(folder).join(' ').toStdString(); }

// Pages of a table of its own, as a writer's transaction leaves them: enough that they go into the
// WAL before the commit (the connection's cache holds only a few).
const std::string pagesOfItsOwn = "PRAGMA cache_size = 8; BEGIN IMMEDIATE;"
                                  " CREATE TABLE main.TESTE_PAGINAS (N INTEGER, CARGA BLOB);"
                                  " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                                  " INSERT INTO main.TESTE_PAGINAS SELECT i, randomblob(1000) FROM n";

// While another session reads or writes kavro-erp.db, a host start succeeds at once (the wait for a lock
// is one second) and changes nothing of the folder: kavro-erp.db and the WAL as they were, no file made
// but the WAL's own while no session had it open; and the other session goes on with its
// transaction as if no start had been.
TEST(QuietStart, AStartWritesNothingBesideSessionsHoldingTheFiles)
{
    struct Case {
        const char* name;
        std::string holding; // what the other session runs and keeps open; "" for no session at all
    };
    const Case cases[] = {
        {"nobody else works there", ""},
        // A checkpoint could not go past its snapshot; a start needs none.
        {"a session in a long read transaction",
         "BEGIN; SELECT COUNT(*) FROM \"KAVRO_FIS.EMPRESA\"; SELECT COUNT(*) FROM \"KAVRO.USUARIO\""},
        // A write would need the write lock, which that session holds.
        {"a session holding the write lock", "BEGIN IMMEDIATE"},
        // The WAL holds its pages: they are that session's, no start's to fold into kavro-erp.db or remove.
        {"a session writing, its pages in the WAL not yet committed", pagesOfItsOwn},
        // Its commit is in the WAL, not yet in kavro-erp.db: a start reads it there and folds nothing in.
        {"a session that committed, its commit still in the WAL",
         "UPDATE \"KAVRO_FIS.EMPRESA\" SET RAZAO_SOCIAL = RAZAO_SOCIAL || ' (nova)' WHERE CODIGO_EMPRESA = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = copyDemoDatabase(temp.filePath("erp"));
        Plain other;
        if (!c.holding.empty()) {
            other = plainConnection(folder);
            run(other.get(), c.holding);
        }
        const QStringList before = entriesOf(folder);
        const QByteArray file = bytesOf(erpdb::mainFilePath(folder));
        const QByteArray wal = bytesOf(erpdb::mainFilePath(folder) + "-wal");
        FolderWatch watch(folder);
        HostStart start(folder, temp.filePath("host.txt").toStdString(), shortWait);
        const int rc = start.process.esperar(120s);
        EXPECT_EQ(rc, 0) << start.process.saida();
        EXPECT_EQ(start.process.saida().find("error"), std::string::npos) << start.process.saida();
        EXPECT_EQ(watch.besidesTheWal(), "");
        EXPECT_EQ(listed(folder), before.join(' ').toStdString());
        EXPECT_TRUE(bytesOf(erpdb::mainFilePath(folder)) == file) << "kavro-erp.db changed";
        EXPECT_TRUE(bytesOf(erpdb::mainFilePath(folder) + "-wal") == wal) << "the WAL changed";
        EXPECT_EQ(QFileInfo(earlierMainFile(folder)).size(), 0) << "erp.db is no longer empty";
        if (other && !sqlite3_get_autocommit(other.get()))
            run(other.get(), "COMMIT");
    }
}

// Starts killed one after the other, each a little later into its run than the one before, and
// one the moment it creates a file in the folder (kavro-erp.db's WAL, as it opens it): none leaves a
// file but the WAL's own, empty (nothing was written), and kavro-erp.db and the empty erp.db stay as
// they were; a whole start after them finds the folder as it was and leaves it so.
TEST(QuietStart, AStartKilledAtAnyMomentLeavesNothing)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("erp"));
    const QStringList before = entriesOf(folder);
    ASSERT_EQ(before, folderAtRest);
    const QByteArray file = bytesOf(erpdb::mainFilePath(folder));
    const fs::path log = temp.filePath("host.txt").toStdString();
    const auto leftNothing = [&] {
        for (const QString& name : entriesOf(folder))
            EXPECT_TRUE(folderAtRest.contains(name) || walFiles.contains(name)) << name.toStdString();
        EXPECT_EQ(QFileInfo(erpdb::mainFilePath(folder) + "-wal").size(), 0) << "the WAL holds pages";
        EXPECT_TRUE(bytesOf(erpdb::mainFilePath(folder)) == file) << "kavro-erp.db changed";
        EXPECT_EQ(QFileInfo(earlierMainFile(folder)).size(), 0) << "erp.db is no longer empty";
    };
    const auto began = std::chrono::steady_clock::now();
    {
        HostStart whole(folder, log);
        ASSERT_EQ(whole.process.esperar(120s), 0) << whole.process.saida();
    }
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    constexpr int kills = 16;
    for (int k = 0; k < kills; ++k) {
        const auto after = length * k / kills;
        SCOPED_TRACE("killed after " + std::to_string(after.count() / 1000) + " ms");
        {
            HostStart start(folder, log);
            std::this_thread::sleep_for(after);
            ::kill(start.process.pid(), SIGKILL);
            start.process.esperar(60s);
        }
        leftNothing();
    }
    for (const QString& name : walFiles)
        QFile::remove(QDir(folder).filePath(name)); // so that the next start makes them anew
    {
        SCOPED_TRACE("killed the moment it creates a file in the folder");
        FolderWatch watch(folder);
        HostStart start(folder, log);
        EXPECT_TRUE(watch.creationWithin(length * 2));
        ::kill(start.process.pid(), SIGKILL);
        start.process.esperar(60s);
        leftNothing();
    }
    HostStart again(folder, log);
    EXPECT_EQ(again.process.esperar(120s), 0) << again.process.saida();
    EXPECT_EQ(listed(folder), before.join(' ').toStdString());
    EXPECT_TRUE(bytesOf(erpdb::mainFilePath(folder)) == file) << "kavro-erp.db changed";
    EXPECT_EQ(QFileInfo(earlierMainFile(folder)).size(), 0) << "erp.db is no longer empty";
    EXPECT_EQ(plainValue(folder, "PRAGMA integrity_check"), "ok");
}

// Where a committing process of another program dies, killed by the file system layer of its own.
enum class DiesAt {
    WritingItsPages, // amid the pages it appends to the WAL, before its commit frame
    SyncingItsCommit, // its commit frame written to the WAL, as it syncs it (before readers are told)
    Checkpointing, // its commit done, as it copies the WAL into kavro-erp.db when it closes
};

// Set in the child only, before the commit: where the file system layer kills it.
DiesAt g_diesAt = DiesAt::WritingItsPages;
sqlite3_vfs* g_real = nullptr;

// A file of the real file system layer, its writes and syncs watched.
struct WatchedFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool wal;
    bool main;
};
int g_walWrites = 0, g_mainWrites = 0;
bool g_commitFrameWritten = false;

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<WatchedFile*>(f)->real; }

int watchedWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    const auto* w = reinterpret_cast<WatchedFile*>(f);
    if (w->wal) {
        // A frame's header (24 bytes) holds the database's size in pages after a commit frame.
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (amount == 24 && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0)
            g_commitFrameWritten = true;
        if (g_diesAt == DiesAt::WritingItsPages && ++g_walWrites == 7)
            raise(SIGKILL);
    }
    if (w->main && g_diesAt == DiesAt::Checkpointing && ++g_mainWrites == 3)
        raise(SIGKILL);
    return w->real->pMethods->xWrite(w->real, data, amount, offset);
}

int watchedSync(sqlite3_file* f, int flags)
{
    const auto* w = reinterpret_cast<WatchedFile*>(f);
    if (w->wal && g_diesAt == DiesAt::SyncingItsCommit && g_commitFrameWritten)
        raise(SIGKILL);
    return w->real->pMethods->xSync(w->real, flags);
}

int watchedClose(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }

const sqlite3_io_methods watchedMethods = {
    3,
    &watchedClose,
    [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return realOf(f)->pMethods->xRead(realOf(f), data, amount, offset);
    },
    &watchedWrite,
    [](sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); },
    &watchedSync,
    [](sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); },
    [](sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
    },
    [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
    [](sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
    },
};

int watchedOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out)
{
    auto* w = reinterpret_cast<WatchedFile*>(file);
    w->real = reinterpret_cast<sqlite3_file*>(w + 1);
    w->wal = flags & SQLITE_OPEN_WAL;
    w->main = flags & SQLITE_OPEN_MAIN_DB;
    const int rc = g_real->xOpen(g_real, name, w->real, flags, out);
    w->base.pMethods = rc == SQLITE_OK && w->real->pMethods ? &watchedMethods : nullptr;
    return rc;
}

// The counters and the rows of the payload the commit changes, "<main> <fiscal> <rows>".
const std::string countersAndRows =
    "SELECT (SELECT N FROM main.CONTA_TESTE) || ' ' || (SELECT N FROM"
    " \"KAVRO_FIS.CONTA_TESTE\") || ' ' || (SELECT COUNT(*) FROM \"KAVRO_FIS.CARGA_TESTE\")";

// In a child process: one transaction of another program on kavro-erp.db, with synchronous=FULL as
// this layer writes (one more in a counter of the main tables and one of KAVRO_FIS, and 100 rows
// of a payload), committed, then the connection closed; killed at `diesAt`.
void commitKilled(const QString& folder, DiesAt diesAt)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static sqlite3_vfs watched;
        g_real = sqlite3_vfs_find(nullptr);
        watched = *g_real;
        watched.zName = "watched";
        watched.szOsFile = int(sizeof(WatchedFile)) + g_real->szOsFile;
        watched.xOpen = &watchedOpen;
        sqlite3_vfs_register(&watched, 1);
        g_diesAt = diesAt;
        sqlite3* h = nullptr;
        sqlite3_open_v2(QFile::encodeName(erpdb::mainFilePath(folder)).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(h,
                     "PRAGMA synchronous = FULL; BEGIN IMMEDIATE;"
                     " UPDATE main.CONTA_TESTE SET N = N + 1; UPDATE \"KAVRO_FIS.CONTA_TESTE\" SET N = N + 1;"
                     " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                     " INSERT INTO \"KAVRO_FIS.CARGA_TESTE\" SELECT randomblob(1000) FROM n; COMMIT",
                     nullptr, nullptr, nullptr);
        sqlite3_close_v2(h);
        _exit(3); // not killed: it never got there
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

// What each such death leaves: kavro-erp.db whole, with none of the transaction or all of it (here,
// what its moment decides), and SQLite's WAL beside it; a start after it opens at once (the wait for
// a lock is a second) and, the last session to close, leaves kavro-erp.db alone in the folder (with
// the empty erp.db beside it).
TEST(QuietStart, AStartClearsWhatACommitKilledOnItsWayLeft)
{
    struct Case {
        const char* name;
        DiesAt diesAt;
        const char* after; // the counters and the payload's rows
    };
    const Case cases[] = {
        {"killed amid the pages it appends to the WAL", DiesAt::WritingItsPages, "7 7 0"},
        {"killed syncing its commit frame", DiesAt::SyncingItsCommit, "8 8 100"},
        {"killed copying its commit into kavro-erp.db", DiesAt::Checkpointing, "8 8 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = copyDemoDatabase(temp.filePath("erp"));
        {
            const Plain h = plainConnection(folder);
            run(h.get(),
                "CREATE TABLE main.CONTA_TESTE (N INTEGER); INSERT INTO main.CONTA_TESTE VALUES (7);"
                "CREATE TABLE \"KAVRO_FIS.CONTA_TESTE\" (N INTEGER);"
                "INSERT INTO \"KAVRO_FIS.CONTA_TESTE\" VALUES (7);"
                "CREATE TABLE \"KAVRO_FIS.CARGA_TESTE\" (CARGA BLOB)");
        }
        const QStringList before = entriesOf(folder);
        ASSERT_EQ(before, folderAtRest);
        commitKilled(folder, c.diesAt);
        EXPECT_EQ(listed(folder), "erp.db kavro-erp.db kavro-erp.db-shm kavro-erp.db-wal");

        HostStart start(folder, temp.filePath("host.txt").toStdString(), shortWait);
        EXPECT_EQ(start.process.esperar(120s), 0) << start.process.saida();
        EXPECT_EQ(listed(folder), before.join(' ').toStdString());
        EXPECT_EQ(plainValue(folder, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(plainValue(folder, countersAndRows), c.after);
    }
}

// Many starts, one after another and together, alone and beside another session, leave no file
// of their own in the folder: kavro-erp.db, with its WAL and shared-memory files only while a session
// has it open, the empty erp.db beside it, and what another program keeps there (its own database
// and journal), untouched. A
// session holding the write lock makes none of them wait (the wait for a lock is a second).
TEST(QuietStart, StartsLeaveOnlyTheDatabaseFileInTheFolder)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("erp"));
    for (const char* name : {"outro.db", "outro.db-journal"}) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("de outro programa: ") + name);
    }
    const auto others = [&] {
        return bytesOf(QDir(folder).filePath("outro.db")) + bytesOf(QDir(folder).filePath("outro.db-journal"));
    };
    const QByteArray othersBefore = others();
    const std::string alone = "erp.db kavro-erp.db outro.db outro.db-journal";
    const std::string withSession = "erp.db kavro-erp.db kavro-erp.db-shm kavro-erp.db-wal outro.db outro.db-journal";
    const auto starts = [&](int count, const std::string& expected) {
        std::vector<std::unique_ptr<HostStart>> running;
        for (int i = 0; i < count; ++i)
            running.push_back(std::make_unique<HostStart>(folder,
                                                          temp.filePath(QString("host-%1.txt").arg(i)).toStdString(),
                                                          shortWait));
        for (auto& start : running)
            EXPECT_EQ(start->process.esperar(120s), 0) << start->process.saida();
        EXPECT_EQ(listed(folder), expected);
        EXPECT_EQ(QFileInfo(earlierMainFile(folder)).size(), 0) << "erp.db is no longer empty";
    };
    {
        SCOPED_TRACE("alone, one after another");
        for (int i = 0; i < 3; ++i)
            starts(1, alone);
    }
    {
        SCOPED_TRACE("alone, three together");
        starts(3, alone);
    }
    for (const char* holding : {"", "BEGIN IMMEDIATE"}) {
        SCOPED_TRACE(*holding ? "beside a session holding the write lock" : "beside an idle session");
        Plain other = plainConnection(folder);
        run(other.get(), std::string(holding) + (*holding ? "; " : "") + "SELECT COUNT(*) FROM main.sqlite_master");
        starts(1, withSession);
        starts(3, withSession);
        if (*holding)
            run(other.get(), "COMMIT");
        other.reset();
        EXPECT_EQ(listed(folder), alone);
    }
    EXPECT_TRUE(others() == othersBefore);
}

// A WAL that a session killed on its way left with no commit in it (a reader's, empty, or a
// writer's holding pages it never committed) is SQLite's to clear: the next start opens at once,
// and once it closes the folder is as it was, kavro-erp.db to the byte, none of those pages in it.
TEST(QuietStart, AStartRemovesAWalThatHoldsNoCommit)
{
    struct Case {
        const char* name;
        testsupport::StoppedHolder::Lock lock;
        bool pages; // the WAL it leaves holds pages
    };
    const Case cases[] = {
        {"a reader killed in its read transaction", testsupport::StoppedHolder::Lock::Shared, false},
        {"a writer killed with its pages in the WAL", testsupport::StoppedHolder::Lock::Exclusive, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = copyDemoDatabase(temp.filePath("erp"));
        const QStringList before = entriesOf(folder);
        const QByteArray file = bytesOf(erpdb::mainFilePath(folder));
        {
            testsupport::StoppedHolder killed(erpdb::mainFilePath(folder).toStdString(), c.lock);
            ASSERT_TRUE(killed.holds()) << killed.why();
        }
        EXPECT_EQ(listed(folder), "erp.db kavro-erp.db kavro-erp.db-shm kavro-erp.db-wal");
        EXPECT_EQ(QFileInfo(erpdb::mainFilePath(folder) + "-wal").size() > 0, c.pages);
        HostStart start(folder, temp.filePath("host.txt").toStdString(), shortWait);
        EXPECT_EQ(start.process.esperar(120s), 0) << start.process.saida();
        EXPECT_EQ(listed(folder), before.join(' ').toStdString());
        EXPECT_TRUE(bytesOf(erpdb::mainFilePath(folder)) == file) << "kavro-erp.db changed";
        EXPECT_EQ(QFileInfo(earlierMainFile(folder)).size(), 0) << "erp.db is no longer empty";
        EXPECT_EQ(plainValue(folder, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(plainValue(folder, "SELECT COUNT(*) FROM main.sqlite_master WHERE name = 'TESTE_SESSAO_PARADA'"),
                  "0");
    }
}

} // namespace
