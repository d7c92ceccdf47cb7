// Opening SQLite connections marked as the data-access layer's own.
#include "platform/db/NativeHandle.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>

#include "platform/db/DatabaseError.h"
#include "platform/db/LockRefusal.h"
#include "platform/db/Statement.h"

namespace db {

namespace {
// The marker: a function no SQL of ours calls; its presence tells attachHandle the handle is ours.
constexpr const char* markerName = "kavro_db_native_handle";

void markerFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }

// How one handle takes its turns at the locks of the folder with other sessions. Owned by the
// marker function, so SQLite frees it when the handle closes.
struct LockTurns {
    LockTurns(std::chrono::milliseconds wait, sqlite3* of) : limit(wait), handle(of) {}
    std::chrono::milliseconds limit;
    sqlite3* handle;
    std::chrono::steady_clock::time_point since{};
    std::minstd_rand jitter{std::random_device{}()};
    bool ending = false; // a write transaction is committing or rolling back
    std::chrono::steady_clock::time_point began{}; // when the handle last set out to take the write lock
    std::chrono::steady_clock::time_point released{}; // when it last gave the write lock up
    std::chrono::steady_clock::duration held{}; // from the one to the other, the last time
    std::chrono::steady_clock::time_point refused{}; // when it last would not wait, holding a read lock
    std::optional<std::chrono::steady_clock::time_point> readSince; // a read tried again: its wait counts from its first step
};

// The marker's other form, kavro_db_native_handle(pointer): hands the handle's turns to the pointer
// bound (of this type); SQLite keeps no other data of a handle that its owner can reach.
constexpr const char* turnsPointerType = "kavro_db_lock_turns";

void turnsFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (auto** out = static_cast<LockTurns**>(sqlite3_value_pointer(argv[0], turnsPointerType)))
        *out = static_cast<LockTurns*>(sqlite3_user_data(ctx));
    sqlite3_result_null(ctx);
}

// The turns of a handle of openNativeHandle; null for any other handle. Leaves the handle's last
// error behind: reset the failed statement again to read it.
LockTurns* turnsOf(sqlite3* handle)
{
    LockTurns* turns = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT ") + markerName + "(?1)";
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && stmt
        && sqlite3_bind_pointer(stmt, 1, &turns, turnsPointerType, nullptr) == SQLITE_OK)
        sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return turns;
}

// Whether the handle holds the read lock of a file it is not writing: a read under way, of several
// files or in a transaction, which a commit of that file waits to end.
bool holdsReadLock(sqlite3* handle)
{
    for (int i = 0; const char* name = sqlite3_db_name(handle, i); ++i) {
        const char* file = sqlite3_db_filename(handle, name);
        if (file && *file && sqlite3_txn_state(handle, name) == SQLITE_TXN_READ)
            return true;
    }
    return false;
}

// Whether resetting `stmt` lets every lock of its handle go: no transaction is open and no other
// statement of the handle is running.
bool resetLetsGo(sqlite3* handle, sqlite3_stmt* stmt)
{
    if (!sqlite3_get_autocommit(handle))
        return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
        if (s != stmt && sqlite3_stmt_busy(s))
            return false;
    return true;
}

// How long a handle that just gave the write lock up, after holding it a long while, leaves it
// free before it takes it again: a few of the waiters' naps, so that a session writing long
// transaction after long transaction (a recompute in a loop) lets a waiting one in between two
// of them. Short transactions leave the waiters their naps' chances anyway, and pay nothing.
constexpr auto turnGap = std::chrono::milliseconds(5);
constexpr auto longHold = std::chrono::milliseconds(50);

// Short, uneven naps while another session holds the lock, each shorter than the gap a session
// leaves between two of its transactions; SQLite's own grow to 100 ms and keep missing that gap.
void nap(LockTurns& turns) { std::this_thread::sleep_for(std::chrono::microseconds(300 + turns.jitter() % 1200)); }

// The one decision of every wait for a lock of the folder. A handle that holds the read lock of
// another file does not wait: the lock it meets may be a commit's that waits for that very file
// (SQLite takes a read's and a commit's files one by one), and neither would go on until the end
// of its wait. It is refused at once and lets its locks go (stepStatement reads again after a nap),
// while the commit keeps its turn: its pending lock lets no new reader of its file in. A handle
// that holds nothing, or writes every file it holds, waits in naps.
int waitForLock(void* data, int attempt)
{
    auto* turns = static_cast<LockTurns*>(data);
    const auto now = std::chrono::steady_clock::now();
    if (holdsReadLock(turns->handle)) {
        turns->refused = now;
        return 0;
    }
    if (attempt == 0)
        turns->since = turns->readSince.value_or(now);
    if (now - turns->since >= turns->limit)
        return 0;
    nap(*turns);
    return 1;
}

int endingWrite(void* data)
{
    static_cast<LockTurns*>(data)->ending = true;
    return 0; // the commit goes on
}

// Whether a statement about to run takes the write lock: BEGIN IMMEDIATE or EXCLUSIVE, or a change
// outside a write transaction (autocommit, or after a read).
bool takesWriteLock(sqlite3* handle, sqlite3_stmt* stmt)
{
    if (sqlite3_txn_state(handle, nullptr) == SQLITE_TXN_WRITE)
        return false;
    if (!sqlite3_stmt_readonly(stmt))
        return true;
    const char* sql = sqlite3_sql(stmt);
    return sql && (sqlite3_strnicmp(sql, "BEGIN IMMEDIATE", 15) == 0 || sqlite3_strnicmp(sql, "BEGIN EXCLUSIVE", 15) == 0);
}

int watchStatements(unsigned event, void* data, void* p, void*)
{
    auto* turns = static_cast<LockTurns*>(data);
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    sqlite3* handle = sqlite3_db_handle(stmt);
    if (event == SQLITE_TRACE_PROFILE) {
        // The statement that ended a write transaction has run: the lock is free from now.
        if (turns->ending && sqlite3_txn_state(handle, nullptr) != SQLITE_TXN_WRITE) {
            turns->ending = false;
            turns->released = std::chrono::steady_clock::now();
            turns->held = turns->released - turns->began;
        }
        return 0;
    }
    if (takesWriteLock(handle, stmt)) {
        const auto free = std::chrono::steady_clock::now() - turns->released;
        if (turns->held >= longHold && free < turnGap)
            std::this_thread::sleep_for(turnGap - free);
        turns->began = std::chrono::steady_clock::now();
    }
    return 0;
}
} // namespace

std::chrono::milliseconds busyWait()
{
    const char* value = std::getenv(busyWaitVariable);
    if (!value || !*value)
        return defaultBusyWait;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(value, &end, 10);
    if (!std::isdigit(static_cast<unsigned char>(*value)) || errno != 0 || *end != '\0' || seconds < 1
        || seconds > 3600)
        throw EDatabaseError(std::string(busyWaitVariable) + " deve ser um número inteiro de segundos de 1 a 3600, e"
                             " não \"" + value + "\"");
    return std::chrono::seconds(seconds);
}

bool isLockRefusal(int code) noexcept { return (code & 0xff) == SQLITE_BUSY; }

SqliteFailure failureOf(sqlite3* handle, int code, std::string sqliteWords)
{
    if (isLockRefusal(code)) {
        const LockRefusal refusal = LockRefusal::of(handle, std::move(sqliteWords));
        return {refusal.message(), refusal.technical()};
    }
    switch (code & 0xff) {
    case SQLITE_LOCKED: sqliteWords = LockRefusal::of(handle, std::move(sqliteWords)).technical(); break;
    case SQLITE_READONLY: sqliteWords = withFiles(sqliteWords, unwritableFiles(handle)); break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: sqliteWords = withFiles(sqliteWords, damagedFiles(handle)); break;
    default: break;
    }
    return {sqliteWords, sqliteWords};
}

void checkSqlite(int rc, sqlite3* handle, const char* context)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const int code = handle ? sqlite3_extended_errcode(handle) : rc;
    const SqliteFailure f = handle ? failureOf(handle, code, sqlite3_errmsg(handle))
                                   : SqliteFailure{sqlite3_errstr(rc), sqlite3_errstr(rc)};
    const bool alone = isLockRefusal(code) || !context || !*context;
    throw EDatabaseError(alone ? f.message : std::string(context) + ": " + f.message, code, f.technical);
}

sqlite3* openNativeHandle(const QString& path, OpenMode mode)
{
    sqlite3* handle = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(utf8.constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string raw = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close_v2(handle);
        throw EDatabaseError("Não foi possível abrir o banco de dados \"" + utf8.toStdString() + "\"", rc, raw);
    }
    sqlite3_extended_result_codes(handle, 1);
    try {
        auto* turns = new LockTurns(busyWait(), handle);
        // On failure SQLite has already called the destructor on the data.
        checkSqlite(sqlite3_create_function_v2(
                        handle, markerName, 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, turns, &markerFunction, nullptr,
                        nullptr, [](void* data) { delete static_cast<LockTurns*>(data); }),
                    handle, "Configuração da conexão");
        checkSqlite(sqlite3_create_function_v2(handle, markerName, 1, SQLITE_UTF8, turns, &turnsFunction, nullptr,
                                               nullptr, nullptr),
                    handle, "Configuração da conexão");
        sqlite3_busy_handler(handle, &waitForLock, turns);
        sqlite3_commit_hook(handle, &endingWrite, turns);
        sqlite3_rollback_hook(handle, [](void* data) { endingWrite(data); }, turns);
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &watchStatements, turns);
        disableQuotedTextFallback(handle);
        // One at a time: foreign_keys does nothing inside a savepoint.
        Statement::runScript(handle, "PRAGMA encoding = 'UTF-8'");
        Statement::runScript(handle, "PRAGMA foreign_keys = ON");
        holdWritesUntilCommit(handle, "main");
    } catch (...) {
        sqlite3_close_v2(handle);
        throw;
    }
    return handle;
}

void holdWritesUntilCommit(sqlite3* handle, const std::string& schema)
{
    // A schema name is an identifier of the caller's, quoted as one.
    std::string quoted = "\"";
    for (const char c : schema)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    Statement::runScript(handle, "PRAGMA " + quoted + "\".cache_spill = " + std::to_string(writesHeldPages));
}

int stepStatement(sqlite3_stmt* stmt, bool first)
{
    const auto began = first ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    int rc = sqlite3_step(stmt);
    sqlite3* handle = sqlite3_db_handle(stmt);
    if (!first || (rc & 0xff) != SQLITE_BUSY || !resetLetsGo(handle, stmt))
        return rc;
    LockTurns* turns = turnsOf(handle);
    const auto refusedSince = [&](std::chrono::steady_clock::time_point stepped) {
        return turns->refused >= stepped && std::chrono::steady_clock::now() - began < turns->limit;
    };
    if (!turns || !refusedSince(began)) {
        sqlite3_reset(stmt); // the step's failure is the handle's last error again
        return rc;
    }
    struct Again {
        LockTurns& turns;
        ~Again() { turns.readSince.reset(); }
    } again{*turns};
    turns->readSince = began;
    std::chrono::steady_clock::time_point stepped;
    int tries = 0;
    do {
        sqlite3_reset(stmt);
        // Longer naps the longer the file stays taken (a commit's moment, or a whole write that
        // its memory could not hold): many readers trying again must not take the processor
        // the commit needs.
        std::this_thread::sleep_for(std::chrono::microseconds((300 << std::min(tries++, 4)) + turns->jitter() % 1200));
        stepped = std::chrono::steady_clock::now();
        rc = sqlite3_step(stmt);
    } while ((rc & 0xff) == SQLITE_BUSY && resetLetsGo(handle, stmt) && refusedSince(stepped));
    return rc;
}

void disableQuotedTextFallback(sqlite3* handle)
{
    // Per connection: it holds for every database attached to it as well.
    for (const int option : {SQLITE_DBCONFIG_DQS_DML, SQLITE_DBCONFIG_DQS_DDL})
        checkSqlite(sqlite3_db_config(handle, option, 0, nullptr), handle, "Configuração da conexão");
}

void closeNativeHandle(sqlite3* handle)
{
    if (!handle)
        return;
    // A statement left on the handle would keep it open as a zombie until it is finalized.
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT ") + beforeCloseFunction + "()";
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(handle);
}

bool isNativeHandle(sqlite3* handle)
{
    if (!handle)
        return false;
    sqlite3_stmt* stmt = nullptr;
    // Preparing (never stepping) fails with "no such function" on a handle we did not open.
    const std::string sql = std::string("SELECT ") + markerName + "()";
    int rc = sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK;
}

namespace {

// Every file of the connection with its schema name, memory and temporary databases aside.
template <class Fn> void forEachFile(sqlite3* handle, Fn fn)
{
    for (int i = 0; const char* name = sqlite3_db_name(handle, i); ++i) {
        const char* file = sqlite3_db_filename(handle, name);
        if (file && *file)
            fn(name, std::string(file));
    }
}

// The check's finding on one line, without the heading that names the schema ("*** in database
// main ***"): the file is named beside it.
std::string oneLine(const std::string& finding)
{
    std::string text;
    std::size_t start = 0;
    while (start <= finding.size()) {
        const std::size_t end = std::min(finding.find('\n', start), finding.size());
        const std::string line = finding.substr(start, end - start);
        if (!line.empty() && line.rfind("***", 0) != 0)
            text += (text.empty() ? "" : "; ") + line;
        start = end + 1;
    }
    return text.empty() ? finding : text;
}

} // namespace

std::vector<FileFault> unwritableFiles(sqlite3* handle)
{
    std::vector<FileFault> faults;
    forEachFile(handle, [&](const char* name, const std::string& file) {
        if (access(file.c_str(), W_OK) != 0)
            faults.push_back({file, std::strerror(errno)});
        else if (sqlite3_db_readonly(handle, name) == 1)
            faults.push_back({file, "aberto somente para leitura"});
        else {
            // The journal of a change is made beside the file.
            const std::string folder = std::filesystem::path(file).parent_path().string();
            if (access(folder.c_str(), W_OK | X_OK) != 0)
                faults.push_back({file, "a pasta " + folder + " não pode ser gravada: " + std::strerror(errno)});
        }
    });
    return faults;
}

namespace {

// Whether some connection (of any process, this one's included) holds the write lock of the file
// of `schema`; true when it cannot be told.
bool writeLockHeld(sqlite3* handle, const std::string& schema)
{
    sqlite3_file* file = nullptr;
    int held = 1;
    if (sqlite3_file_control(handle, schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods || file->pMethods->xCheckReservedLock(file, &held) != SQLITE_OK)
        return true;
    return held != 0;
}

} // namespace

void removeOrphanSuperJournals(sqlite3* handle)
{
    const char* main = sqlite3_db_filename(handle, "main");
    if (!main || !*main)
        return;
    namespace fs = std::filesystem;
    const fs::path mainFile(main);
    const std::string prefix = mainFile.filename().string() + "-mj";
    const auto superJournals = [&] {
        std::vector<fs::path> found;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(mainFile.parent_path(), error))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(entry.path());
        return found;
    };
    std::vector<std::string> schemas, journals;
    forEachFile(handle, [&](const char* name, const std::string& file) {
        schemas.push_back(name);
        journals.push_back(file + "-journal");
    });
    const auto exists = [](const std::string& file) {
        std::error_code error;
        return fs::exists(file, error) || error;
    };
    // A super-journal no commit needs: every journal it lists is one of the handle's files' and gone.
    const auto unneeded = [&](const fs::path& super) {
        // The journals it lists, each name ended by a zero byte.
        std::ifstream in(super, std::ios::binary);
        const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            return false;
        for (std::size_t at = 0; at < listed.size();) {
            const std::size_t end = std::min(listed.find('\0', at), listed.size());
            const std::string journal = listed.substr(at, end - at);
            if (!journal.empty()
                && (std::find(journals.begin(), journals.end(), journal) == journals.end() || exists(journal)))
                return false;
            at = end + 1;
        }
        return true;
    };
    // Decided first without the lock, so that a start that finds nothing to remove takes none: a
    // journal whose file nobody writes (the opening's reads of the file rolled it back and removed it
    // had it been hot: SQLite found it not hot, its commit killed before it was synced), or a
    // super-journal no commit needs. A journal of a session writing its file is that session's own.
    bool leftOver = false;
    for (std::size_t i = 0; i < journals.size() && !leftOver; ++i)
        leftOver = exists(journals[i]) && !writeLockHeld(handle, schemas[i]);
    const std::vector<fs::path> found = superJournals();
    if (!leftOver && std::none_of(found.begin(), found.end(), unneeded))
        return;
    Statement::runScript(handle, "BEGIN IMMEDIATE");
    struct Release {
        sqlite3* handle;
        ~Release() { Statement::runQuietly(handle, "ROLLBACK"); } // nothing was written: no commit to make
    } release{handle};
    // Under the write lock of every file, each taken afresh: SQLite rolled back and removed every
    // hot journal as it took the file, and no session writes one while this handle holds it. A
    // journal left now is one it found not hot, and the file's next write would drop it anyway.
    for (const std::string& journal : journals) {
        std::error_code error;
        fs::remove(journal, error);
    }
    for (const fs::path& super : superJournals()) {
        std::error_code error;
        if (unneeded(super))
            fs::remove(super, error);
    }
}

std::vector<FileFault> damagedFiles(sqlite3* handle)
{
    std::vector<FileFault> faults;
    forEachFile(handle, [&](const char*, const std::string& file) {
        sqlite3* probe = nullptr;
        std::string result;
        int rc = sqlite3_open_v2(file.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(
                probe, "PRAGMA quick_check(1)",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                    return 0;
                },
                &result, nullptr);
        const int primary = rc & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            faults.push_back({file, sqlite3_errmsg(probe)});
        else if (rc == SQLITE_OK && result != "ok")
            faults.push_back({file, oneLine(result)});
        sqlite3_close_v2(probe);
    });
    return faults;
}

std::string withFiles(const std::string& message, const std::vector<FileFault>& faults)
{
    std::string text = message;
    for (std::size_t i = 0; i < faults.size(); ++i)
        text += (i ? ", " : ": ") + faults[i].file + " (" + faults[i].why + ")";
    return text;
}

} // namespace db
