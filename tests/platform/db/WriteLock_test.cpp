// Sessions on one data folder, its one database file in WAL mode: a write, whichever way the layer
// begins it, waits its turn for the write lock instead of being refused half-way; a holder that
// outlasts the wait is named by the database file, nothing of the refused write is left, and the
// next try proceeds once the holder is gone; a session writing in a loop does not starve the other;
// a process killed while it commits leaves the file all or nothing; a reader keeps one snapshot for
// seconds beside a loop of commits, and neither waits for the other.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

using namespace db;
using namespace std::chrono_literals;
using testsupport::lerArquivo;
using testsupport::ScopedEnv;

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
    const std::string n = scalar(h, "SELECT COUNT(*) FROM \"FISCAL.EVENTO\"");
    const int rc =
        sqlite3_exec(h, ("UPDATE \"FISCAL.EVENTO\" SET N = N + " + n).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        sqlite3_result_error_code(ctx, sqlite3_extended_errcode(h));
    else
        sqlite3_result_null(ctx);
}

// A session of another process that holds the write lock of the file, its change of the event
// (N = 555) not committed, stopped (SIGSTOP) as a debugger leaves it. Killed when it goes.
class StoppedWriter {
public:
    explicit StoppedWriter(const std::string& file)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("fork");
        if (m_pid == 0) {
            sqlite3* h = nullptr;
            const bool held =
                sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                && sqlite3_exec(h, "BEGIN IMMEDIATE; UPDATE \"FISCAL.EVENTO\" SET N = 555", nullptr, nullptr, nullptr)
                       == SQLITE_OK;
            (void)!::write(ready[1], held ? "1" : "0", 1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 0;
        m_holds = ::read(ready[0], &held, 1) == 1 && held == '1';
        ::close(ready[0]);
        int status = 0;
        m_holds = m_holds && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;
    ~StoppedWriter()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    /// Whether it took the lock and stopped.
    bool holds() const { return m_holds; }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

class WriteLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        mainFile = dir.filePath(QStringLiteral("kavro-erp.db")).toStdString();
        sqlite3* h = connect();
        run(h, "PRAGMA journal_mode = WAL;"
               "CREATE TABLE \"FISCAL.EVENTO\" (ID INTEGER PRIMARY KEY, N INTEGER);"
               "INSERT INTO \"FISCAL.EVENTO\" VALUES (1, 0);"
               "CREATE TABLE SEQ (N INTEGER); INSERT INTO SEQ VALUES (0)");
        const std::string mode = scalar(h, "PRAGMA journal_mode");
        closeNativeHandle(h);
        ASSERT_EQ(mode, "wal");
    }
    void TearDown() override
    {
        if (database.Connected()) {
            database.Rollback();
            database.detachHandle();
        }
        closeNativeHandle(mine);
    }

    /// A connection of the layer on the folder's file, its schemas named as the ERP's handles do.
    sqlite3* connect(const std::string& file = {})
    {
        sqlite3* h = openNativeHandle(QString::fromStdString(file.empty() ? mainFile : file));
        setSchemas(h, {"FISCAL", "CADASTRO"});
        return h;
    }
    void attachMine(const std::string& file = {})
    {
        mine = connect(file);
        ASSERT_EQ(sqlite3_create_function_v2(mine, "KAVRO.PKG.CONTA", 0, SQLITE_UTF8, nullptr, &countsThenWrites,
                                             nullptr, nullptr, nullptr),
                  SQLITE_OK);
        database.attachHandle(mine);
    }
    void detachMine()
    {
        database.Rollback();
        database.detachHandle();
        closeNativeHandle(mine);
        mine = nullptr;
    }
    std::string refusal() const
    {
        return "A pasta de dados está sendo gravada por outra sessão (" + mainFile + "): tente de novo em instantes.";
    }

    QTemporaryDir dir;
    std::string mainFile;
    Session session;
    Database database{QStringLiteral("Data_Base"), &session};
    sqlite3* mine = nullptr;
};

// The ways the layer begins a write, each reading before it writes.
struct Write {
    const char* name;
    std::function<void(Database&)> run;
};
const Write writes[] = {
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
    {"a change outside a transaction that reads another table",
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

// Each way the layer begins a write, reading before it writes, while another session holds the
// write lock for a moment: it waits, then does its work whole. SQLite does not wait to turn a
// read into a write: a deferred transaction, or a routine's call left to SQLite (a read whose body
// writes), would be refused at its first write without waiting at all.
TEST_F(WriteLock, AWriteThatReadsFirstWaitsForTheOtherSession)
{
    const ScopedEnv wait(busyWaitVariable, "5"); // a session waiting for the other: both give up
    attachMine();
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        const std::string before = scalar(mine, "SELECT N FROM \"FISCAL.EVENTO\"");
        sqlite3* other = connect();
        run(other, "BEGIN IMMEDIATE; UPDATE \"FISCAL.EVENTO\" SET N = N + 100; UPDATE SEQ SET N = N + 1");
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
            w.run(database);
        } catch (const std::exception& e) {
            failure = e.what();
            database.Rollback();
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        holder.join();
        closeNativeHandle(other);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(holderFailure, "");
        EXPECT_GE(waited, 250ms);
        EXPECT_GT(std::stoi(scalar(mine, "SELECT N FROM \"FISCAL.EVENTO\"")), std::stoi(before) + 100);
        EXPECT_FALSE(database.InTransaction());
    }
}

// A session stopped while it holds the write lock (a real process, suspended as a debugger would
// leave it): this session's write ends after its wait, naming the database file and saying another
// session writes; nothing of it stays. A read meanwhile goes on at once, on the rows as they were.
// Once the holder is gone, the next try proceeds on those rows.
TEST_F(WriteLock, AStoppedHolderIsNamedAndTheNextTryProceeds)
{
    const ScopedEnv wait(busyWaitVariable, "1");
    std::optional<StoppedWriter> holder(std::in_place, mainFile);
    ASSERT_TRUE(holder->holds());
    attachMine();

    auto started = std::chrono::steady_clock::now();
    try {
        database.StartTransaction();
        ADD_FAILURE() << "began while another session held the write lock";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
        EXPECT_EQ(std::string(e.what()), refusal());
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
    started = std::chrono::steady_clock::now();
    Query read(&database);
    read.SQL().Add(QStringLiteral("SELECT N FROM FISCAL.EVENTO"));
    read.Open();
    EXPECT_EQ(read.Fields(0).AsString(), QStringLiteral("0"));
    read.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);

    holder.reset();
    database.StartTransaction();
    Query q(&database);
    q.SQL().Add(QStringLiteral("UPDATE FISCAL.EVENTO SET N = N + 1"));
    q.ExecSQL();
    database.Commit();
    EXPECT_EQ(scalar(mine, "SELECT N FROM \"FISCAL.EVENTO\""), "1"); // the holder's 555 went with it
    EXPECT_EQ(scalar(mine, "PRAGMA integrity_check"), "ok");
}

// A session that writes in a loop, giving the lock up only for a moment between two of its
// transactions, does not keep this one waiting past its wait.
TEST_F(WriteLock, ASessionWritingInALoopDoesNotStarveTheOther)
{
    const ScopedEnv wait(busyWaitVariable, "5");
    attachMine();
    run(mine, "CREATE TABLE \"FISCAL.CARGA\" (B BLOB); INSERT INTO \"FISCAL.CARGA\" VALUES (zeroblob(1))");
    std::atomic<bool> stop{false};
    std::atomic<int> loops{0};
    std::thread looping([&] {
        sqlite3* other = connect();
        while (!stop) {
            // A few milliseconds' work in each transaction, a few microseconds between two.
            run(other, "BEGIN IMMEDIATE; UPDATE \"FISCAL.EVENTO\" SET N = N + 1; UPDATE SEQ SET N = N + 1;"
                       " UPDATE \"FISCAL.CARGA\" SET B = randomblob(400000); COMMIT");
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

// A transaction that writes several tables commits all of them or none, also when its process dies
// in the middle of the commit: killed at random moments of a loop of such commits, every time the
// next connection finds the tables alike and the file sound.
TEST_F(WriteLock, AProcessKilledWhileItCommitsLeavesTheFileAllOrNothing)
{
    {
        sqlite3* h = connect();
        run(h, "CREATE TABLE \"FISCAL.CARGA\" (ID INTEGER PRIMARY KEY, B BLOB);"
               "CREATE TABLE CARGA (ID INTEGER PRIMARY KEY, B BLOB);"
               "INSERT INTO \"FISCAL.CARGA\" VALUES (1, zeroblob(1)); INSERT INTO CARGA VALUES (1, zeroblob(1))");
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
                                 "BEGIN IMMEDIATE; UPDATE SEQ SET N = N + 1; UPDATE \"FISCAL.EVENTO\" SET N = N + 1;"
                                 " UPDATE CARGA SET B = randomblob(300000);"
                                 " UPDATE \"FISCAL.CARGA\" SET B = randomblob(300000); COMMIT",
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
        EXPECT_EQ(scalar(h, "SELECT (SELECT N FROM SEQ) = (SELECT N FROM \"FISCAL.EVENTO\")"), "1")
            << scalar(h, "SELECT (SELECT N FROM SEQ) || ' / ' || (SELECT N FROM \"FISCAL.EVENTO\")");
        EXPECT_EQ(scalar(h, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(scalar(h, "PRAGMA journal_mode"), "wal");
        closeNativeHandle(h);
    }
    sqlite3* h = connect();
    EXPECT_GT(std::stoi(scalar(h, "SELECT N FROM SEQ")), 0); // the writers did commit
    closeNativeHandle(h);
}

// What a process of the test below did: its counts (numbers), and one line per operation that
// failed; written to `out` when it ends.
struct Tally {
    int operations = 0;
    long longestMs = 0;
    std::vector<long> counts;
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
        longestMs = std::max(longestMs, msSince(began));
    }
    static long msSince(std::chrono::steady_clock::time_point began)
    {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
    }
    void writeTo(const std::string& out) const
    {
        FILE* f = std::fopen(out.c_str(), "w");
        std::fprintf(f, "%d %ld", operations, longestMs);
        for (long n : counts)
            std::fprintf(f, " %ld", n);
        std::fprintf(f, "\n%s", failures.c_str());
        std::fclose(f);
    }
};

// SUM(N) of the table named, read by a statement of the reader's own while the statement that
// called it is under way (a routine's body does so).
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

// One process reading in a loop, each of its transactions keeping one snapshot for two seconds, and
// another committing in a loop, holding its write a second and a half every few rounds, as the
// recompute of a large month does (and, in one case, writing more than its memory holds, so that its
// pages go to the file before the commit). The reader never waits and is never refused: every read
// ends at once, also while the committer holds its write, and every read of one transaction finds
// the same counts and sums, while the database moves on under it. Every commit ends at once: none
// waits for the reader's snapshot.
TEST_F(WriteLock, AReaderKeepsOneSnapshotWhileCommitsGoOnAndNeitherWaits)
{
    const ScopedEnv wait(busyWaitVariable, "10");
    constexpr int rounds = 100; // every 25th holds its write 1.5 s
    constexpr auto snapshotHeld = 2s;
    {
        sqlite3* h = connect();
        run(h, "CREATE TABLE \"CADASTRO.ITEM\" (ID INTEGER PRIMARY KEY, N INTEGER, B BLOB);"
               "WITH RECURSIVE I(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM I WHERE K < 2000)"
               " INSERT INTO \"CADASTRO.ITEM\" SELECT K, 0, zeroblob(200) FROM I;"
               "CREATE TABLE \"FISCAL.CARGA\" (ID INTEGER PRIMARY KEY, N INTEGER, B BLOB);"
               "WITH RECURSIVE I(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM I WHERE K < 6000)"
               " INSERT INTO \"FISCAL.CARGA\" SELECT K, 0, zeroblob(200) FROM I");
        closeNativeHandle(h);
    }
    struct Case {
        const char* name;
        const char* beforeWrites; // run by the committer on its connection
    };
    const Case cases[] = {
        {"the committer's changes held in memory until its commit", ""},
        {"the committer's changes larger than its memory, written to the file before the commit",
         "PRAGMA cache_size = 20; PRAGMA cache_spill = 20"},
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
            long longestCommit = 0;
            sqlite3* h = connect();
            run(h, c.beforeWrites);
            char ready = 0;
            (void)!::read(go[0], &ready, 1);
            for (int round = 1; round <= rounds; ++round)
                tally.operation([&] {
                    Savepoint write(h);
                    Statement(h, "UPDATE \"CADASTRO.ITEM\" SET N = N + 1").execute();
                    Statement(h, "UPDATE \"FISCAL.CARGA\" SET N = N + 1").execute();
                    Statement(h, "INSERT INTO \"FISCAL.EVENTO\" (N) VALUES (1)").execute();
                    Statement(h, "UPDATE SEQ SET N = N + 1").execute();
                    std::this_thread::sleep_for(round % 25 == 0 ? 1500ms : 5ms);
                    const auto commit = std::chrono::steady_clock::now();
                    write.release();
                    longestCommit = std::max(longestCommit, Tally::msSince(commit));
                });
            closeNativeHandle(h);
            tally.counts = {longestCommit};
            tally.writeTo(committerOut);
            ::_exit(0);
        }
        const pid_t reader = ::fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            Tally tally; // one operation per snapshot
            long reads = 0, longestRead = 0, movedOn = 0;
            sqlite3* h = connect();
            sqlite3* now = connect(); // reads the database as it is, beside the snapshot
            sqlite3_create_function_v2(h, "SUM_OF", 1, SQLITE_UTF8, nullptr, &sumOf, nullptr, nullptr, nullptr);
            char ready = 0;
            (void)!::read(go[0], &ready, 1);
            // The cells of a read's row, which must all be alike (one commit's whole): the first.
            const auto alike = [&](sqlite3* on, const char* sql) {
                const auto began = std::chrono::steady_clock::now();
                Statement read(on, sql);
                read.open();
                if (!read.next())
                    throw std::runtime_error(std::string("no row: ") + sql);
                const std::int64_t first = read.cell(0).toInt64();
                for (int i = 1; i < read.columnCount(); ++i)
                    if (read.cell(i).toInt64() != first)
                        throw std::runtime_error(std::string("the tables differ: ") + sql);
                read.reset();
                ++reads;
                longestRead = std::max(longestRead, Tally::msSince(began));
                return first;
            };
            const char* const sums[] = {
                "SELECT (SELECT N FROM SEQ), (SELECT COUNT(*) - 1 FROM \"FISCAL.EVENTO\"),"
                " (SELECT SUM(N) FROM \"FISCAL.EVENTO\"), (SELECT MIN(N) FROM \"FISCAL.CARGA\"),"
                " (SELECT MAX(N) FROM \"FISCAL.CARGA\"), (SELECT SUM(N) FROM \"FISCAL.CARGA\") / 6000",
                // The routine's statements read while the statement that calls them is under way.
                "SELECT MIN(I.N), MAX(I.N), SUM_OF('\"FISCAL.EVENTO\"'), SUM_OF('SEQ') FROM \"CADASTRO.ITEM\" I",
            };
            // Read until the committer is done: its process is gone.
            while (::kill(committer, 0) == 0)
                tally.operation([&] {
                    Savepoint snapshot(h, Savepoint::Writes::TempOnly);
                    const std::int64_t seen = alike(h, sums[0]);
                    const auto began = std::chrono::steady_clock::now();
                    while (std::chrono::steady_clock::now() - began < snapshotHeld) {
                        for (const char* sql : sums)
                            if (alike(h, sql) != seen)
                                throw std::runtime_error("another snapshot: " + std::string(sql));
                        std::this_thread::sleep_for(2ms);
                    }
                    if (alike(now, sums[0]) > seen)
                        ++movedOn;
                    snapshot.release();
                });
            closeNativeHandle(now);
            closeNativeHandle(h);
            tally.counts = {reads, longestRead, movedOn};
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
        int commits = 0, snapshots = 0;
        long longestRound = 0, longestCommit = 0, longestSnapshot = 0, reads = 0, longestRead = 0, movedOn = 0;
        committed >> commits >> longestRound >> longestCommit;
        read >> snapshots >> longestSnapshot >> reads >> longestRead >> movedOn;
        EXPECT_EQ(commits, rounds);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(committed), {}), "\n");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(read), {}), "\n");
        // A commit that waited for the reader would wait out its snapshot: seconds.
        EXPECT_LT(longestCommit, 1000);
        // A read that waited for the committer would wait out its write held 1.5 s, or be refused.
        EXPECT_LT(longestRead, 1000);
        // Snapshots of their two seconds, the database moving on under each but the last, read many
        // times each.
        EXPECT_GE(snapshots, 2);
        EXPECT_GE(movedOn, snapshots - 1);
        EXPECT_GE(reads, 20 * snapshots);
        RecordProperty(std::string(c.name) + ": longest read, ms", static_cast<int>(longestRead));
        RecordProperty(std::string(c.name) + ": longest snapshot, ms", static_cast<int>(longestSnapshot));
        RecordProperty(std::string(c.name) + ": reads", static_cast<int>(reads));
        RecordProperty(std::string(c.name) + ": snapshots", snapshots);
        RecordProperty(std::string(c.name) + ": longest commit, ms", static_cast<int>(longestCommit));
        sqlite3* h = connect();
        EXPECT_EQ(scalar(h, "SELECT (SELECT N FROM SEQ) || ' ' || (SELECT COUNT(*) - 1 FROM \"FISCAL.EVENTO\") || ' ' ||"
                            " (SELECT MIN(N) FROM \"CADASTRO.ITEM\") || ' ' || (SELECT MAX(N) FROM \"FISCAL.CARGA\")"),
                  std::to_string(rounds) + " " + std::to_string(rounds) + " " + std::to_string(rounds) + " "
                      + std::to_string(rounds));
        run(h, "UPDATE SEQ SET N = 0; DELETE FROM \"FISCAL.EVENTO\" WHERE ID > 1; UPDATE \"CADASTRO.ITEM\" SET N = 0;"
               " UPDATE \"FISCAL.CARGA\" SET N = 0");
        closeNativeHandle(h);
    }
}
// While another process holds the write lock, a write refused, whichever way the layer began it,
// names the database file by its absolute path, also on a connection that opened it by a relative
// one; nothing of it stays.
TEST_F(WriteLock, ARefusalNamesTheDatabaseFile)
{
    const StoppedWriter holder(mainFile);
    ASSERT_TRUE(holder.holds());
    const std::string here = std::filesystem::current_path().string();
    for (const bool relative : {false, true})
        for (const Write& w : writes) {
            SCOPED_TRACE(std::string(w.name) + (relative ? ", the file opened by a relative path" : ""));
            if (relative) {
                std::filesystem::current_path(dir.path().toStdString());
                attachMine("kavro-erp.db");
                std::filesystem::current_path(here);
            } else {
                attachMine();
            }
            sqlite3_busy_timeout(mine, 100); // the wait is not what is tested here
            std::string message;
            try {
                w.run(database);
                ADD_FAILURE() << "not refused";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
                message = e.what();
            }
            EXPECT_FALSE(database.InTransaction());
            EXPECT_EQ(message, refusal());
            detachMine();
        }
    sqlite3* h = connect();
    EXPECT_EQ(scalar(h, "SELECT (SELECT N FROM \"FISCAL.EVENTO\") || ' ' || (SELECT N FROM SEQ)"), "0 0");
    closeNativeHandle(h);
}

// The wait comes from the environment: whole seconds from 1 to 3600; unset or empty, the default.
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
