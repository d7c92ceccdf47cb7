// A start of the host writes nothing to the data folder: it creates no file there and takes no
// write lock, so it neither waits for the sessions that write nor makes them wait. A start killed
// at any moment leaves nothing behind, and a start clears what a commit of several files, killed
// on its way, left: SQLite rolls the journals back, and the super-journal that no journal names
// any more goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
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

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace erpdb::testing;

const std::string hostPath = std::string(KAVRO_BINARY_DIR) + "/host/kavro-host";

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
                const char* what = e->mask & IN_CREATE ? "created " : e->mask & IN_MODIFY ? "changed "
                    : e->mask & IN_DELETE                                                 ? "removed "
                                                                                          : "renamed ";
                seen.push_back(what + std::string(e->len ? e->name : ""));
                p += sizeof(inotify_event) + e->len;
            }
        return seen;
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

// A connection of another program (the sqlite3 shell, say) to every file of the folder.
sqlite3* plainConnection(const QString& folder)
{
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(erpdb::mainFilePath(folder)).constData(), &h, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    for (const std::string& schema : erpdb::schemaNames())
        EXPECT_EQ(sqlite3_exec(h,
                               ("ATTACH DATABASE '" + QDir(folder).filePath(QString::fromStdString(schema)).toStdString()
                                + ".db' AS " + schema)
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    return h;
}

void run(sqlite3* h, const std::string& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
}

std::string integrityOf(const QString& folder)
{
    std::string faults;
    for (const QString& name : entriesOf(folder)) {
        if (!name.endsWith(".db"))
            continue;
        sqlite3* h = nullptr;
        sqlite3_open_v2(QFile::encodeName(QDir(folder).filePath(name)).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        const std::string result = erpdb::asText(erpdb::select(h, "PRAGMA integrity_check").at(0).at(0));
        sqlite3_close_v2(h);
        if (result != "ok")
            faults += name.toStdString() + ": " + result + "\n";
    }
    return faults;
}

// While another session reads or writes every file of the folder, a host start succeeds at once
// (the wait for a lock is one second) and nothing of the folder is created or changed.
TEST(QuietStart, AStartWritesNothingBesideSessionsHoldingTheFiles)
{
    struct Case {
        const char* name;
        std::string holding; // what the other session runs and keeps open ("" for none)
    };
    std::string everyFile = "BEGIN";
    for (const std::string& schema : erpdb::schemaNames())
        everyFile += "; SELECT COUNT(*) FROM " + schema + ".sqlite_master";
    everyFile += "; SELECT COUNT(*) FROM main.sqlite_master";
    const Case cases[] = {
        {"nobody else works there", ""},
        // A commit would need every file's exclusive lock, which the readers' shared one keeps.
        {"a session reads every file", everyFile},
        // A write would need the write lock, which that session holds.
        {"a session holds the write lock of every file", "BEGIN IMMEDIATE"},
        // The journals of its changes lie in the folder: they are that session's, no start's to remove.
        {"a session writes files, its journals beside them",
         "BEGIN IMMEDIATE; UPDATE main.SCHEMA_VERSION SET ARQUIVO = ARQUIVO;"
         " UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = RAZAO_SOCIAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = copyDemoDatabase(temp.filePath("erp"));
        sqlite3* other = plainConnection(folder);
        if (!c.holding.empty())
            run(other, c.holding);
        const QStringList before = entriesOf(folder);
        FolderWatch watch(folder);
        HostStart start(folder, temp.filePath("host.txt").toStdString(), {{"KAVRO_BANCO_ESPERA_SEGUNDOS", "1"}});
        const int rc = start.process.esperar(120s);
        const std::vector<std::string> events = watch.events();
        EXPECT_EQ(rc, 0) << start.process.saida();
        EXPECT_EQ(start.process.saida().find("error"), std::string::npos) << start.process.saida();
        EXPECT_TRUE(events.empty()) << events.front();
        EXPECT_EQ(entriesOf(folder).join(' ').toStdString(), before.join(' ').toStdString());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(other);
    }
}

// Starts killed one after the other, each a little later into its run than the one before, and
// one the moment it creates a file in the folder: none leaves a file, and a whole start after them
// finds the folder as it was.
TEST(QuietStart, AStartKilledAtAnyMomentLeavesNothing)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("erp"));
    const QStringList before = entriesOf(folder);
    const fs::path log = temp.filePath("host.txt").toStdString();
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
        EXPECT_EQ(entriesOf(folder).join(' ').toStdString(), before.join(' ').toStdString());
    }
    {
        SCOPED_TRACE("killed the moment it creates a file in the folder, if it ever does");
        FolderWatch watch(folder);
        HostStart start(folder, log);
        if (watch.creationWithin(length * 2))
            ::kill(start.process.pid(), SIGKILL);
        start.process.esperar(60s);
        EXPECT_EQ(entriesOf(folder).join(' ').toStdString(), before.join(' ').toStdString());
    }
    HostStart again(folder, log);
    EXPECT_EQ(again.process.esperar(120s), 0) << again.process.saida();
    EXPECT_EQ(entriesOf(folder).join(' ').toStdString(), before.join(' ').toStdString());
    EXPECT_EQ(integrityOf(folder), "");
}

// Where a committing process of another program dies: the journals it made of the files it
// changed, and its super-journal, which lists them, stay behind.
enum class DiesAt {
    SuperJournalMade, // made, before any journal names it
    SuperJournalRemoved, // every journal names it and every file is written: the commit's last step
};

// Set in the child only, before the commit: where the file system layer kills it.
DiesAt g_diesAt = DiesAt::SuperJournalMade;
sqlite3_vfs* g_real = nullptr;

bool isSuperJournal(const char* name) { return name && std::strstr(name, ".db-mj"); }

int openThenDie(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out)
{
    const int rc = g_real->xOpen(g_real, name, file, flags, out);
    if (g_diesAt == DiesAt::SuperJournalMade && isSuperJournal(name))
        raise(SIGKILL);
    return rc;
}

int dieBeforeRemoving(sqlite3_vfs*, const char* name, int sync)
{
    if (g_diesAt == DiesAt::SuperJournalRemoved && isSuperJournal(name))
        raise(SIGKILL);
    return g_real->xDelete(g_real, name, sync);
}

// In a child process: one transaction over every file of the folder, as a start of an older build
// committed its session rows (nothing changed) or as a write of several files does (`changes`:
// one more in a counter of erp.db and one of KAVRO_FIS.db), killed at `diesAt`.
void commitKilled(const QString& folder, DiesAt diesAt, bool changes)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static sqlite3_vfs dying;
        g_real = sqlite3_vfs_find(nullptr);
        dying = *g_real;
        dying.zName = "dying";
        dying.xOpen = &openThenDie;
        dying.xDelete = &dieBeforeRemoving;
        sqlite3_vfs_register(&dying, 1);
        g_diesAt = diesAt;
        sqlite3* h = plainConnection(folder);
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (changes)
            sqlite3_exec(h, "UPDATE main.CONTA_TESTE SET N = N + 1; UPDATE KAVRO_FIS.CONTA_TESTE SET N = N + 1", nullptr,
                         nullptr, nullptr);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        _exit(3); // not killed: the commit never made a super-journal
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

// What each such death leaves, and a start after it: the folder as it was, the files whole, the
// counters as they were before the killed transaction (it never reached its commit).
TEST(QuietStart, AStartClearsWhatACommitKilledOnItsWayLeft)
{
    struct Case {
        const char* name;
        DiesAt diesAt;
        bool changes;
        std::vector<QString> left; // the kinds of file the death leaves ("-mj", "-journal")
    };
    const Case cases[] = {
        {"a start of an older build, killed as it made its super-journal", DiesAt::SuperJournalMade, false, {"-mj"}},
        {"a start of an older build, killed as it removed it", DiesAt::SuperJournalRemoved, false, {"-mj"}},
        {"a write of two files, killed as it made its super-journal", DiesAt::SuperJournalMade, true,
         {"-mj", "-journal"}},
        {"a write of two files, killed as it removed it", DiesAt::SuperJournalRemoved, true, {"-mj", "-journal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = copyDemoDatabase(temp.filePath("erp"));
        writeRaw(folder, "CREATE TABLE main.CONTA_TESTE (N INTEGER); INSERT INTO main.CONTA_TESTE VALUES (7);"
                         "CREATE TABLE KAVRO_FIS.CONTA_TESTE (N INTEGER); INSERT INTO KAVRO_FIS.CONTA_TESTE VALUES (7)");
        const QStringList before = entriesOf(folder);
        commitKilled(folder, c.diesAt, c.changes);
        const QStringList left = entriesOf(folder);
        for (const QString& kind : c.left)
            EXPECT_TRUE(left.join(' ').contains(kind)) << left.join(' ').toStdString();

        HostStart start(folder, temp.filePath("host.txt").toStdString());
        EXPECT_EQ(start.process.esperar(120s), 0) << start.process.saida();
        EXPECT_EQ(entriesOf(folder).join(' ').toStdString(), before.join(' ').toStdString());
        EXPECT_EQ(integrityOf(folder), "");
        db::OwnedHandle h = rawHandle(folder);
        EXPECT_EQ(scalar(h.get(), "SELECT (SELECT N FROM main.CONTA_TESTE) || ' ' || (SELECT N FROM "
                                  "KAVRO_FIS.CONTA_TESTE)"),
                  "7 7");
    }
}

// A super-journal that lists a journal of a file not in the folder's set may belong to a commit
// of another program still under way: a start leaves it, and takes no lock for it, so that it
// starts beside a session holding the write lock of every file (the wait for a lock is a second).
TEST(QuietStart, ASuperJournalListingAnotherFileStaysAndTakesNoLock)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("erp"));
    const QString super = QDir(folder).filePath("erp.db-mj0A1B2C3D");
    {
        QFile file(super);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(QFile::encodeName(temp.filePath("outro.db-journal"))) + '\0'
                   + QFile::encodeName(erpdb::mainFilePath(folder)) + "-journal" + '\0');
    }
    for (const bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "beside a session holding the write lock" : "alone");
        sqlite3* other = plainConnection(folder);
        if (writer)
            run(other, "BEGIN IMMEDIATE");
        HostStart start(folder, temp.filePath("host.txt").toStdString(), {{"KAVRO_BANCO_ESPERA_SEGUNDOS", "1"}});
        EXPECT_EQ(start.process.esperar(120s), 0) << start.process.saida();
        EXPECT_TRUE(QFile::exists(super));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(other);
    }
}

// A journal SQLite finds not hot (its first bytes are zeros: its commit was killed before it wrote
// the journal's header) stays where SQLite leaves it, with or without the super-journal of its
// commit (which SQLite removes itself when it rolls the other files back): the next start removes
// what no commit needs, the folder as it was and its files whole.
TEST(QuietStart, AStartRemovesAJournalThatIsNotHot)
{
    struct Case {
        const char* name;
        bool super; // the commit's super-journal is left too, listing that journal and erp.db's
    };
    for (const Case& c : {Case{"the journal alone", false}, Case{"the journal and its super-journal", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = copyDemoDatabase(temp.filePath("erp"));
        const QStringList before = entriesOf(folder);
        const QString journal = QDir(folder).filePath("KAVRO_FIS.db-journal");
        {
            QFile file(journal);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, '\0'));
        }
        if (c.super) {
            QFile file(QDir(folder).filePath("erp.db-mj5E6F7A8B"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QFile::encodeName(erpdb::mainFilePath(folder)) + "-journal" + '\0' + QFile::encodeName(journal)
                       + '\0');
        }
        {
            // SQLite itself leaves it: a connection reading the file finds it not hot.
            db::OwnedHandle h = rawHandle(folder);
            EXPECT_NE(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "0");
        }
        ASSERT_TRUE(QFile::exists(journal));
        HostStart start(folder, temp.filePath("host.txt").toStdString());
        EXPECT_EQ(start.process.esperar(120s), 0) << start.process.saida();
        EXPECT_EQ(entriesOf(folder).join(' ').toStdString(), before.join(' ').toStdString());
        EXPECT_EQ(integrityOf(folder), "");
    }
}

} // namespace
