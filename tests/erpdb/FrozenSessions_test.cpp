// Sessions of other processes stopped (SIGSTOP, as a debugger or a stalled disk leaves them) while
// they open or close a folder's one file: a session that opens meanwhile waits for them only within
// its own wait, is never kept out by a close folding a large WAL into the file, and is told what
// keeps it out, never that another session is writing when no one is, never in SQLite's words.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/core/Errors.h"
#include "platform/db/NativeHandle.h"
#include "support/ProcessosTeste.h"
#include "support/ScopedEnv.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Stops the process (SIGSTOP) the first time SQLite makes one system call on a file whose path
// ends so: the place a session is frozen at. Only ever armed in a child process.
namespace stopper {

std::string suffix;
bool armed = false;
std::map<std::string, sqlite3_syscall_ptr> originals;

bool isTarget(const std::string& path)
{
    return armed && path.size() >= suffix.size()
        && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string pathOf(int fd)
{
    char link[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
    return n > 0 ? std::string(link, std::size_t(n)) : std::string();
}

void stopHere()
{
    armed = false;
    ::raise(SIGSTOP);
}

int ftruncateHook(int fd, off_t size)
{
    if (isTarget(pathOf(fd)))
        stopHere();
    return reinterpret_cast<int (*)(int, off_t)>(originals.at("ftruncate"))(fd, size);
}

template <const char* call> ssize_t pwriteHook(int fd, const void* data, size_t size, off_t at)
{
    if (isTarget(pathOf(fd)))
        stopHere();
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(originals.at(call))(fd, data, size, at);
}
constexpr char pwriteName[] = "pwrite";
constexpr char pwrite64Name[] = "pwrite64";

int unlinkHook(const char* path)
{
    if (isTarget(path))
        stopHere();
    return reinterpret_cast<int (*)(const char*)>(originals.at("unlink"))(path);
}

void hook(const char* call, sqlite3_syscall_ptr replacement)
{
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (sqlite3_syscall_ptr original = vfs->xGetSystemCall(vfs, call)) {
        originals[call] = original;
        vfs->xSetSystemCall(vfs, call, replacement);
    }
}

/// The calls a session is stopped at.
enum class At { BuildingSharedIndex, WritingTheFile, RemovingTheWal };

void arm(At at)
{
    switch (at) {
    case At::BuildingSharedIndex: // the first opener empties the shared index, holding it alone
        hook("ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(&ftruncateHook));
        suffix = "-shm";
        break;
    case At::WritingTheFile:
        hook("pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&pwriteHook<pwriteName>));
        hook("pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&pwriteHook<pwrite64Name>));
        suffix = std::string("/") + erpdb::dataFileName;
        break;
    case At::RemovingTheWal: // the last close, holding the file alone once the WAL is folded
        hook("unlink", reinterpret_cast<sqlite3_syscall_ptr>(&unlinkHook));
        suffix = std::string(erpdb::dataFileName) + "-wal";
        break;
    }
    armed = true;
}

} // namespace stopper

/// A session of another process: a fork of this one, made while this one has no connection open,
/// running `body` (its exit status) and ending; killed if it is still there when the object goes.
class OtherSession {
public:
    explicit OtherSession(const std::function<int()>& body)
    {
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            int status = 3;
            try {
                status = body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "other session: %s\n", e.what());
            }
            ::_exit(status);
        }
    }
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;
    ~OtherSession()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    /// Whether it stopped itself within `limit`.
    bool stopped(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t got = ::waitpid(m_pid, &status, WNOHANG | WUNTRACED);
            if (got == m_pid && WIFSTOPPED(status))
                return true;
            if (got == m_pid || Clock::now() > end) {
                if (got == m_pid)
                    m_pid = -1; // it ended
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    void resume() const { ::kill(m_pid, SIGCONT); }
    /// Its exit status, waited for at most `limit` (-1: killed then, or ended by a signal).
    int exitStatus(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > end) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(2ms);
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
};

/// What an opening came to: opened, or the message it was refused with; and how long it took.
struct Opening {
    bool opened = false;
    std::string message;
    long long ms = 0;
};

Opening openWithin(const QString& folder, const char* waitSeconds)
{
    const testsupport::ScopedEnv wait(db::busyWaitVariable, waitSeconds);
    Opening result;
    const auto start = Clock::now();
    try {
        db::OwnedHandle h(erpdb::openDatabase(folder));
        erpdb::select(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA");
        result.opened = true;
    } catch (const core::Error& e) {
        result.message = e.what();
    }
    result.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return result;
}

class FrozenSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        folder = temp.filePath(QStringLiteral("dados"));
        erpdb::createDatabase(folder);
        file = erpdb::mainFilePath(folder).toStdString();
    }
    std::string lockRefusal() const
    {
        return "A pasta de dados está sendo gravada por outra sessão (" + file + "): tente de novo em instantes.";
    }
    // A session that writes `pages` of 1 KB into the WAL (none folded into the file: a reader holds
    // its snapshot from before them until they are all in), stopped `at` once that reader is gone
    // and it closes.
    std::function<int()> writesThenClosesStopped(int pages, stopper::At at) const
    {
        return [this, pages, at] {
            sqlite3* h = erpdb::openDatabase(folder);
            sqlite3* reader = nullptr;
            sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
            if (sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM main.sqlite_master", nullptr, nullptr, nullptr)
                != SQLITE_OK)
                return 4;
            erpdb::executeScript(h, "CREATE TABLE main.TESTE_CARGA (N INTEGER, CARGA BLOB)");
            erpdb::execute(h,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
                           " INSERT INTO main.TESTE_CARGA SELECT i, randomblob(1000) FROM n",
                           {std::int64_t(pages)});
            sqlite3_close_v2(reader);
            stopper::arm(at);
            db::closeNativeHandle(h);
            return stopper::armed ? 2 : 0; // 2: never stopped
        };
    }

    QTemporaryDir temp;
    QString folder;
    std::string file;
};

// The first session to open a folder stopped while it builds SQLite's shared index: a start whose
// wait outlasts it opens the folder once it goes on, though SQLite's own retries end sooner; one
// whose wait runs out first is refused with the lock's message naming the file.
TEST_F(FrozenSessions, AStartWaitsItsWaitForAFirstOpenerStoppedInTheSharedIndex)
{
    OtherSession opener([this] {
        stopper::arm(stopper::At::BuildingSharedIndex);
        db::OwnedHandle h(erpdb::openDatabase(folder));
        return stopper::armed ? 2 : 0;
    });
    ASSERT_TRUE(opener.stopped(10s));
    const auto stoppedAt = Clock::now();
    const std::filesystem::path results = temp.filePath(QStringLiteral("resultados")).toStdString();
    std::filesystem::create_directory(results);
    // Each start in a process of its own: the wait is read from the environment at the opening.
    const auto start = [&](const char* wait) {
        return [&, wait] {
            const Opening o = openWithin(folder, wait);
            testsupport::gravarArquivo(results / wait,
                                       (o.opened ? "1\n" : "0\n") + std::to_string(o.ms) + "\n" + o.message);
            return 0;
        };
    };
    OtherSession patient(start("15"));
    OtherSession hasty(start("2"));
    std::this_thread::sleep_until(stoppedAt + 11s);
    opener.resume();
    EXPECT_EQ(opener.exitStatus(20s), 0);
    EXPECT_EQ(patient.exitStatus(20s), 0);
    EXPECT_EQ(hasty.exitStatus(20s), 0);
    const auto read = [&](const char* wait) {
        std::istringstream in(testsupport::lerArquivo(results / wait));
        Opening o;
        in >> o.opened >> o.ms;
        in.ignore(1);
        std::getline(in, o.message, '\0');
        return o;
    };
    const Opening patientOne = read("15"), hastyOne = read("2");
    EXPECT_TRUE(patientOne.opened) << patientOne.message;
    EXPECT_GE(patientOne.ms, 10000); // it did wait for the stopped opener
    EXPECT_FALSE(hastyOne.opened);
    EXPECT_EQ(hastyOne.message, lockRefusal());
    EXPECT_GE(hastyOne.ms, 2000);
    RecordProperty("patient start, ms", int(patientOne.ms));
    RecordProperty("hasty start, ms", int(hastyOne.ms));
}

// A session closing last while the WAL holds many pages not yet in the file, stopped while it folds
// them in: a start with a short wait opens the folder and reads them meanwhile; once it goes on and
// every session has closed, no WAL is left.
TEST_F(FrozenSessions, AStartIsNotKeptOutWhileAClosingSessionFoldsTheWal)
{
    OtherSession closer(writesThenClosesStopped(20000, stopper::At::WritingTheFile));
    ASSERT_TRUE(closer.stopped(20s));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(file + "-wal")));
    EXPECT_GT(std::filesystem::file_size(file + "-wal"), 20'000'000u);
    {
        const Opening o = openWithin(folder, "1");
        EXPECT_TRUE(o.opened) << o.message;
        EXPECT_LT(o.ms, 1000);
        const testsupport::ScopedEnv wait(db::busyWaitVariable, "1");
        db::OwnedHandle h(erpdb::openDatabase(folder));
        EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "SELECT COUNT(*) FROM main.TESTE_CARGA").at(0).at(0)), "20000");
    }
    closer.resume();
    EXPECT_EQ(closer.exitStatus(20s), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + "-wal")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file + "-shm")));
}

// The last session stopped while its close holds the file alone (the WAL folded, about to be
// removed): a start whose wait runs out meanwhile is told a session is closing the file, not that
// one is writing it; once it goes on, the folder opens.
TEST_F(FrozenSessions, AStartBesideAStoppedLastCloseIsNotToldOfAWrite)
{
    OtherSession closer(writesThenClosesStopped(10, stopper::At::RemovingTheWal));
    ASSERT_TRUE(closer.stopped(20s));
    const Opening o = openWithin(folder, "1");
    EXPECT_FALSE(o.opened);
    EXPECT_EQ(o.message, "Outra sessão está fechando o banco de dados (" + file + "): tente de novo em instantes.");
    EXPECT_GE(o.ms, 1000);
    closer.resume();
    EXPECT_EQ(closer.exitStatus(20s), 0);
    const Opening after = openWithin(folder, "1");
    EXPECT_TRUE(after.opened) << after.message;
}

} // namespace
