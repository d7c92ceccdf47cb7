// Two sessions on one folder: a write waits its turn for the write lock instead of being refused
// half-way; a holder that outlasts the wait is named, nothing of the refused write is left, and
// the next try proceeds once the holder is gone; a session writing in a loop does not starve the
// other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "platform/db/Savepoint.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"
#include "support/ProcessosTeste.h"
#include "support/ScopedEnv.h"
#include "support/StoppedHolder.h"

using namespace db;
using namespace std::chrono_literals;
using testsupport::lerArquivo;
using testsupport::ScopedEnv;
using testsupport::sqliteLockOf;
using testsupport::StoppedHolder;

namespace {

void run(sqlite3* h, const std::string& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error ? error : "";
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throw std::runtime_error(text + " in " + sql);
}

std::string scalar(sqlite3* h, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
}

// A routine that reads, then writes: the body of a procedure that computes a month.
void countsThenWrites(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3* h = sqlite3_context_db_handle(ctx);
    const std::string n = scalar(h, "SELECT COUNT(*) FROM FISCAL.EVENTO");
    const int rc = sqlite3_exec(h, ("UPDATE FISCAL.EVENTO SET N = N + " + n).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        sqlite3_result_error_code(ctx, sqlite3_extended_errcode(h));
    else
        sqlite3_result_null(ctx);
}

class WriteLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        mainFile = dir.filePath(QStringLiteral("erp.db")).toStdString();
        fiscalFile = dir.filePath(QStringLiteral("FISCAL.db")).toStdString();
        sqlite3* h = connect();
        run(h, "CREATE TABLE FISCAL.EVENTO (ID INTEGER PRIMARY KEY, N INTEGER); INSERT INTO FISCAL.EVENTO VALUES (1, 0);"
               "CREATE TABLE SEQ (N INTEGER); INSERT INTO SEQ VALUES (0)");
        closeNativeHandle(h);
    }
    void TearDown() override
    {
        if (database.Connected()) {
            database.Rollback();
            database.detachHandle();
        }
        closeNativeHandle(mine);
    }

    /// A connection of the layer on the folder: the main file with the fiscal one attached.
    sqlite3* connect()
    {
        sqlite3* h = openNativeHandle(QString::fromStdString(mainFile));
        run(h, "ATTACH DATABASE '" + fiscalFile + "' AS FISCAL");
        return h;
    }
    void attachMine()
    {
        mine = connect();
        ASSERT_EQ(sqlite3_create_function_v2(mine, "KAVRO.PKG.CONTA", 0, SQLITE_UTF8, nullptr, &countsThenWrites,
                                             nullptr, nullptr, nullptr),
                  SQLITE_OK);
        database.attachHandle(mine);
    }

    QTemporaryDir dir;
    std::string mainFile, fiscalFile;
    Session session;
    Database database{QStringLiteral("Data_Base"), &session};
    sqlite3* mine = nullptr;
};

// Each way the layer begins a write, reading before it writes, while another session holds the
// write lock for a moment: it waits, then does its work whole. A deferred transaction would be
// refused at its first write without waiting at all; a change left to SQLite outside a transaction
// would hold its read of the main file while it waits to write the attached one, and the other
// session's commit would wait for that read.
TEST_F(WriteLock, AWriteThatReadsFirstWaitsForTheOtherSession)
{
    const ScopedEnv wait(busyWaitVariable, "5"); // a session waiting for the other: both give up
    attachMine();
    struct Case {
        const char* name;
        std::function<void(Database&)> write;
    };
    const Case cases[] = {
        {"StartTransaction",
         [](Database& d) {
             d.StartTransaction();
             Query read(&d);
             read.SQL().Add(QStringLiteral("SELECT N FROM FISCAL.EVENTO"));
             read.Open();
             Query write(&d);
             write.SQL().Add(QStringLiteral("UPDATE FISCAL.EVENTO SET N = N + 1"));
             write.ExecSQL();
             d.Commit();
         }},
        {"a procedure",
         [](Database& d) {
             StoredProc p(&d);
             p.setStoredProcName(QStringLiteral("KAVRO.PKG.CONTA"));
             p.ExecProc();
         }},
        {"a routine's call as a command",
         [](Database& d) {
             Query q(&d);
             q.SQL().Add(QStringLiteral("BEGIN KAVRO.PKG.CONTA; END;"));
             q.ExecSQL();
         }},
        {"a block",
         [](Database& d) {
             Query q(&d);
             q.SQL().Add(QStringLiteral("BEGIN KAVRO.PKG.CONTA; UPDATE SEQ SET N = N + 1; END;"));
             q.ExecSQL();
         }},
        {"a change outside a transaction, reading the main file to write the attached one",
         [](Database& d) {
             Query q(&d);
             q.SQL().Add(QStringLiteral("UPDATE FISCAL.EVENTO SET N = N + 1 + (SELECT COUNT(*) FROM SEQ)"));
             q.ExecSQL();
         }},
        {"a savepoint",
         [](Database& d) {
             Savepoint s(d.Handle());
             Query read(&d);
             read.SQL().Add(QStringLiteral("SELECT N FROM FISCAL.EVENTO"));
             read.Open();
             Query write(&d);
             write.SQL().Add(QStringLiteral("UPDATE FISCAL.EVENTO SET N = N + 1"));
             write.ExecSQL();
             s.release();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = scalar(mine, "SELECT N FROM FISCAL.EVENTO");
        // The other session writes both files: its commit waits for every reader of either.
        sqlite3* other = connect();
        run(other, "BEGIN IMMEDIATE; UPDATE FISCAL.EVENTO SET N = N + 100; UPDATE SEQ SET N = N + 1");
        std::string holderFailure;
        std::thread holder([&] {
            std::this_thread::sleep_for(300ms);
            try {
                run(other, "COMMIT");
            } catch (const std::exception& e) {
                holderFailure = e.what();
                run(other, "ROLLBACK");
            }
        });
        const auto started = std::chrono::steady_clock::now();
        std::string failure;
        try {
            c.write(database);
        } catch (const std::exception& e) {
            failure = e.what();
            database.Rollback(); // the holder's commit must not wait for this session's read
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        holder.join();
        closeNativeHandle(other);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(holderFailure, "");
        EXPECT_GE(waited, 250ms);
        EXPECT_GT(std::stoi(scalar(mine, "SELECT N FROM FISCAL.EVENTO")), std::stoi(before) + 100);
        EXPECT_FALSE(database.InTransaction());
    }
}

// A session stopped while it holds the write lock (a real process, suspended as a debugger would
// leave it; its transaction holds every file of the folder): this session's write ends after its
// wait, naming the files and saying another session writes; nothing of it stays. Once the holder is gone, the next try proceeds on the rows as they
// were.
TEST_F(WriteLock, AStoppedHolderIsNamedAndTheNextTryProceeds)
{
    const ScopedEnv wait(busyWaitVariable, "1");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* h = connect();
        const bool held =
            sqlite3_exec(h, "BEGIN IMMEDIATE; UPDATE FISCAL.EVENTO SET N = 555", nullptr, nullptr, nullptr) == SQLITE_OK;
        (void)!::write(ready[1], held ? "1" : "0", 1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(held, '1');
    attachMine();

    const auto started = std::chrono::steady_clock::now();
    try {
        database.StartTransaction();
        ADD_FAILURE() << "began while another session held the write lock";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
        EXPECT_EQ(std::string(e.what()),
                  "A pasta de dados está sendo gravada por outra sessão (" + mainFile + ", " + fiscalFile
                      + "): tente de novo em instantes.");
        EXPECT_NE(e.technical().find("database is locked"), std::string::npos) << e.technical();
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 10s);
    EXPECT_FALSE(database.InTransaction());
    // A procedure refused the same way leaves nothing either.
    StoredProc p(&database);
    p.setStoredProcName(QStringLiteral("KAVRO.PKG.CONTA"));
    EXPECT_THROW(p.ExecProc(), EDatabaseError);
    EXPECT_FALSE(database.InTransaction());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    database.StartTransaction();
    Query q(&database);
    q.SQL().Add(QStringLiteral("UPDATE FISCAL.EVENTO SET N = N + 1"));
    q.ExecSQL();
    database.Commit();
    EXPECT_EQ(scalar(mine, "SELECT N FROM FISCAL.EVENTO"), "1"); // the holder's 555 went with it
    EXPECT_EQ(scalar(mine, "PRAGMA FISCAL.integrity_check"), "ok");
}

// A session that writes in a loop, giving the lock up only for a moment between two of its
// transactions, does not keep this one waiting past its wait.
TEST_F(WriteLock, ASessionWritingInALoopDoesNotStarveTheOther)
{
    const ScopedEnv wait(busyWaitVariable, "5");
    attachMine();
    run(mine, "CREATE TABLE FISCAL.CARGA (B BLOB); INSERT INTO FISCAL.CARGA VALUES (zeroblob(1))");
    std::atomic<bool> stop{false};
    std::atomic<int> loops{0};
    std::thread looping([&] {
        sqlite3* other = connect();
        while (!stop) {
            // A few milliseconds' work in each transaction, a few microseconds between two.
            run(other, "BEGIN IMMEDIATE; UPDATE FISCAL.EVENTO SET N = N + 1; UPDATE SEQ SET N = N + 1;"
                       " UPDATE FISCAL.CARGA SET B = randomblob(400000); COMMIT");
            ++loops;
        }
        closeNativeHandle(other);
    });
    while (loops < 10)
        std::this_thread::sleep_for(1ms);
    std::string failure;
    try {
        for (int i = 0; i < 20; ++i) {
            database.StartTransaction();
            Query q(&database);
            q.SQL().Add(QStringLiteral("UPDATE SEQ SET N = N + 1000"));
            q.ExecSQL();
            database.Commit();
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    stop = true;
    looping.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(std::stoi(scalar(mine, "SELECT N FROM SEQ")), 20 * 1000 + loops);
}

// A transaction that writes both files of the folder commits both or neither, also when its
// process dies in the middle of the commit: killed at random moments of a loop of such commits,
// every time the next connection finds the two files alike.
TEST_F(WriteLock, AProcessKilledWhileItCommitsLeavesBothFilesAlike)
{
    {
        sqlite3* h = connect();
        run(h, "CREATE TABLE FISCAL.CARGA (ID INTEGER PRIMARY KEY, B BLOB); CREATE TABLE CARGA (ID INTEGER PRIMARY KEY, B BLOB);"
               "INSERT INTO FISCAL.CARGA VALUES (1, zeroblob(1)); INSERT INTO CARGA VALUES (1, zeroblob(1))");
        closeNativeHandle(h);
    }
    std::minstd_rand random(20261216);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* h = connect();
            // Pages large enough that a commit takes a while: the kill often lands inside one.
            for (;;)
                if (sqlite3_exec(h,
                                 "BEGIN IMMEDIATE; UPDATE SEQ SET N = N + 1; UPDATE FISCAL.EVENTO SET N = N + 1;"
                                 " UPDATE CARGA SET B = randomblob(300000); UPDATE FISCAL.CARGA SET B = randomblob(300000);"
                                 " COMMIT",
                                 nullptr, nullptr, nullptr)
                    != SQLITE_OK)
                    ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 120));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        sqlite3* h = connect();
        EXPECT_EQ(scalar(h, "SELECT (SELECT N FROM SEQ) = (SELECT N FROM FISCAL.EVENTO)"), "1")
            << scalar(h, "SELECT (SELECT N FROM SEQ) || ' / ' || (SELECT N FROM FISCAL.EVENTO)");
        EXPECT_EQ(scalar(h, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(scalar(h, "PRAGMA FISCAL.integrity_check"), "ok");
        closeNativeHandle(h);
    }
}

// What a process of the test below did, one line per operation that failed, and its count of
// operations: written to `out` when it ends.
struct Tally {
    int operations = 0;
    long longestMs = 0;
    std::string failures;

    template <class Fn> void operation(Fn fn)
    {
        const auto began = std::chrono::steady_clock::now();
        try {
            fn();
        } catch (const std::exception& e) {
            failures += std::string(e.what()) + "\n";
        }
        ++operations;
        longestMs = std::max<long>(
            longestMs,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
    }
    void writeTo(const std::string& out) const
    {
        FILE* f = std::fopen(out.c_str(), "w");
        std::fprintf(f, "%d %ld\n%s", operations, longestMs, failures.c_str());
        std::fclose(f);
    }
};

// SUM(N) of the table named, read by a statement of the reader's own while the statement that
// called it holds the files it read (a routine's body does so).
void sumOf(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        const std::string table = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        Statement read(sqlite3_context_db_handle(ctx), "SELECT SUM(N) FROM " + table);
        read.open();
        sqlite3_result_int64(ctx, read.next() ? read.cell(0).toInt64() : 0);
        read.reset();
    } catch (const EDatabaseError& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        sqlite3_result_error_code(ctx, e.code());
    }
}

// One process reading every file of the folder in a loop and another committing every file in a
// loop, the committer holding its write a second or two every few rounds, as the recompute of a
// large month does (and, in one case, writing more than its memory holds, so that its pages go to
// a file before the commit). A read of several files takes their locks one by one, the commit too:
// neither may wait while it holds what the other waits for. No operation of either fails (none
// waits to the end of its wait), and every read finds the files alike.
TEST_F(WriteLock, AReaderAndACommitterOfSeveralFilesNeverWaitEachOtherOut)
{
    const ScopedEnv wait(busyWaitVariable, "10");
    constexpr int rounds = 150; // every 15th holds its write 1.5 s
    {
        sqlite3* h = connect();
        run(h, "ATTACH DATABASE '" + dir.filePath(QStringLiteral("CADASTRO.db")).toStdString() + "' AS CADASTRO;"
               "CREATE TABLE CADASTRO.ITEM (ID INTEGER PRIMARY KEY, N INTEGER, B BLOB);"
               "WITH RECURSIVE I(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM I WHERE K < 2000)"
               " INSERT INTO CADASTRO.ITEM SELECT K, 0, zeroblob(200) FROM I;"
               "CREATE TABLE FISCAL.CARGA (ID INTEGER PRIMARY KEY, N INTEGER, B BLOB);"
               "WITH RECURSIVE I(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM I WHERE K < 6000)"
               " INSERT INTO FISCAL.CARGA SELECT K, 0, zeroblob(200) FROM I;"
               "UPDATE SEQ SET N = 0; UPDATE FISCAL.EVENTO SET N = 0");
        closeNativeHandle(h);
    }
    const auto attachAll = [&] {
        sqlite3* h = connect();
        run(h, "ATTACH DATABASE '" + dir.filePath(QStringLiteral("CADASTRO.db")).toStdString() + "' AS CADASTRO");
        return h;
    };
    struct Case {
        const char* name;
        const char* beforeWrites; // run by the committer on its connection
    };
    const Case cases[] = {
        {"the committer's changes held in memory until its commit", ""},
        {"the committer's changes larger than its memory, written to their files before the commit",
         "PRAGMA CADASTRO.cache_size = 20; PRAGMA CADASTRO.cache_spill = 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string readerOut = dir.filePath(QStringLiteral("leitor.txt")).toStdString();
        const std::string committerOut = dir.filePath(QStringLiteral("gravador.txt")).toStdString();
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t committer = ::fork();
        ASSERT_GE(committer, 0);
        if (committer == 0) {
            Tally tally;
            sqlite3* h = attachAll();
            run(h, std::string("PRAGMA synchronous = OFF; ") + c.beforeWrites);
            char ready = 0;
            (void)!::read(go[0], &ready, 1);
            for (int round = 1; round <= rounds; ++round)
                tally.operation([&] {
                    Savepoint write(h);
                    // Every file, the last one's pages (a hundred of them) first; the commit
                    // writes a few hundred of the one before it.
                    Statement(h, "UPDATE CADASTRO.ITEM SET N = N + 1").execute();
                    Statement(h, "UPDATE FISCAL.CARGA SET N = N + 1").execute();
                    Statement(h, "UPDATE FISCAL.EVENTO SET N = N + 1").execute();
                    Statement(h, "UPDATE SEQ SET N = N + 1").execute();
                    std::this_thread::sleep_for(round % 15 == 0 ? 1500ms : 5ms);
                    write.release();
                });
            closeNativeHandle(h);
            tally.writeTo(committerOut);
            ::_exit(0);
        }
        const pid_t reader = ::fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            Tally tally;
            sqlite3* h = attachAll();
            sqlite3_create_function_v2(h, "SUM_OF", 1, SQLITE_UTF8, nullptr, &sumOf, nullptr, nullptr, nullptr);
            char ready = 0;
            (void)!::read(go[0], &ready, 1);
            // Read until the committer is done: its process is gone.
            const auto alike = [&](const char* sql) {
                Statement read(h, sql);
                read.open();
                if (!read.next() || read.cell(0).toString() != read.cell(1).toString()
                    || read.cell(1).toString() != read.cell(2).toString())
                    throw std::runtime_error(std::string("the files differ: ") + sql);
                read.reset();
            };
            while (::kill(committer, 0) == 0) {
                // The files in their order, in one statement; and the last one first, the others
                // through routines while the statement holds it.
                tally.operation([&] {
                    alike("SELECT (SELECT N FROM main.SEQ), (SELECT SUM(N) FROM FISCAL.EVENTO),"
                          " (SELECT MIN(N) FROM CADASTRO.ITEM)");
                });
                tally.operation([&] {
                    alike("SELECT MIN(I.N), SUM_OF('FISCAL.EVENTO'), SUM_OF('main.SEQ') FROM CADASTRO.ITEM I");
                });
                std::this_thread::sleep_for(2ms);
            }
            closeNativeHandle(h);
            tally.writeTo(readerOut);
            ::_exit(0);
        }
        ASSERT_EQ(::write(go[1], "go", 2), 2);
        ::close(go[0]);
        ::close(go[1]);
        const auto ended = [](pid_t pid) {
            int status = 0;
            for (int i = 0; i < 1800 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            if (::waitpid(pid, &status, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return false;
            }
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        };
        // The reader reads on until the committer is gone: a zombie still counts, so it is reaped first.
        EXPECT_TRUE(ended(committer));
        EXPECT_TRUE(ended(reader));
        std::istringstream committed(lerArquivo(committerOut)), read(lerArquivo(readerOut));
        int commits = 0, reads = 0;
        long longestCommit = 0, longestRead = 0;
        committed >> commits >> longestCommit;
        read >> reads >> longestRead;
        EXPECT_EQ(commits, rounds);
        // A few dozen at least: where the commit writes its files early, a loaded machine leaves the
        // reader little more than the gaps between two commits.
        EXPECT_GE(reads, 20);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(committed), {}), "\n");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(read), {}), "\n");
        RecordProperty(std::string(c.name) + ": reads", reads);
        RecordProperty(std::string(c.name) + ": longest read, ms", static_cast<int>(longestRead));
        RecordProperty(std::string(c.name) + ": longest commit, ms", static_cast<int>(longestCommit));
        sqlite3* h = attachAll();
        EXPECT_EQ(scalar(h, "SELECT (SELECT N FROM SEQ) || ' ' || (SELECT SUM(N) FROM FISCAL.EVENTO) || ' ' ||"
                            " (SELECT MIN(N) FROM CADASTRO.ITEM)"),
                  std::to_string(rounds) + " " + std::to_string(rounds) + " " + std::to_string(rounds));
        run(h, "UPDATE SEQ SET N = 0; UPDATE FISCAL.EVENTO SET N = 0; UPDATE CADASTRO.ITEM SET N = 0");
        closeNativeHandle(h);
    }
}

// Another process holds one file of the folder, or every one: a refusal names the files it holds,
// not those this session holds itself, nor the main file in their place.
TEST_F(WriteLock, ARefusalNamesTheFilesTheOtherSessionHolds)
{
    const ScopedEnv wait(busyWaitVariable, "1");
    attachMine();
    enum class Met { Read, Begin, Commit };
    struct Case {
        const char* name;
        std::vector<std::string> held;
        StoppedHolder::Lock lock;
        Met met; // what of this session meets it
        const char* verb;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"a reader of the fiscal file, this session committing both", {fiscalFile}, StoppedHolder::Lock::Shared,
         Met::Commit, "lida", {fiscalFile}},
        {"a reader of both files", {mainFile, fiscalFile}, StoppedHolder::Lock::Shared, Met::Commit, "lida",
         {mainFile, fiscalFile}},
        {"a writer of the fiscal file alone", {fiscalFile}, StoppedHolder::Lock::Reserved, Met::Begin, "gravada",
         {fiscalFile}},
        {"a commit of the fiscal file alone, this session reading both", {fiscalFile}, StoppedHolder::Lock::Exclusive,
         Met::Read, "gravada", {fiscalFile}},
        {"a commit of both files, this session reading", {mainFile, fiscalFile}, StoppedHolder::Lock::Exclusive,
         Met::Read, "gravada", {mainFile, fiscalFile}},
        {"a commit of both files, this session beginning a write", {mainFile, fiscalFile},
         StoppedHolder::Lock::Exclusive, Met::Begin, "gravada", {mainFile, fiscalFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoppedHolder holder(c.held, c.lock);
        ASSERT_TRUE(holder.holds());
        std::string message;
        try {
            if (c.met != Met::Read)
                database.StartTransaction();
            Query q(&database);
            if (c.met == Met::Read) {
                q.SQL().Add(QStringLiteral("SELECT (SELECT COUNT(*) FROM SEQ) + (SELECT COUNT(*) FROM FISCAL.EVENTO)"));
                q.Open();
            } else {
                q.SQL().Add(QStringLiteral("UPDATE SEQ SET N = N + 1; UPDATE FISCAL.EVENTO SET N = N + 1"));
                q.ExecSQL();
                database.Commit();
            }
            ADD_FAILURE() << "not refused";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
            message = e.what();
        }
        database.Rollback();
        std::string files;
        for (const std::string& f : c.named)
            files += (files.empty() ? "" : ", ") + f;
        EXPECT_EQ(message, std::string("A pasta de dados está sendo ") + c.verb + " por outra sessão (" + files
                               + "): tente de novo em instantes.");
    }
    EXPECT_EQ(scalar(mine, "SELECT N FROM FISCAL.EVENTO"), "0");
}

TEST(BusyWait, ComesFromTheEnvironment)
{
    struct Case {
        const char* value;
        std::optional<std::chrono::milliseconds> wait; // none: refused
    };
    const Case cases[] = {
        {nullptr, defaultBusyWait}, {"", defaultBusyWait}, {"1", 1s}, {"90", 90s}, {"3600", 3600s},
        {"0", {}},                  {"3601", {}},         {"-5", {}}, {"5s", {}},  {" 5", {}},
        {"1.5", {}},                {"abc", {}},          {"99999999999999999999", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        const ScopedEnv env(busyWaitVariable, c.value);
        if (c.wait) {
            EXPECT_EQ(busyWait(), *c.wait);
            continue;
        }
        try {
            busyWait();
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(busyWaitVariable)
                                                 + " deve ser um número inteiro de segundos de 1 a 3600, e não \""
                                                 + c.value + "\"");
        }
        // A connection is not opened with a wait nobody asked for.
        EXPECT_THROW(closeNativeHandle(openNativeHandle(QStringLiteral(":memory:"))), EDatabaseError);
    }
}

} // namespace
