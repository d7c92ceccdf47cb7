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
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "platform/db/DatabaseError.h"
#include "platform/db/DiskFailure.h"
#include "platform/db/LockRefusal.h"
#include "platform/db/SideFileGroup.h"
#include "platform/db/Statement.h"

namespace db {

struct OneWaitForWriteLock::State {
    int count = 0; // under way
    bool spent = false; // a write ran out its wait under them
    std::chrono::steady_clock::time_point spentAt{}; // when
};

namespace {
// The marker: a function no SQL of ours calls; its presence tells attachHandle the handle is ours.
constexpr const char* markerName = "kavro_db_native_handle";

void markerFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }

// What the layer keeps of one handle. Owned by the marker function, so SQLite frees it when the
// handle closes.
struct HandleData {
    explicit HandleData(std::chrono::milliseconds wait) : limit(wait) {}
    std::vector<std::string> schemas;
    std::chrono::milliseconds limit; // how long a write waits for the write lock
    std::chrono::steady_clock::time_point since{}; // when the wait under way began
    std::shared_ptr<OneWaitForWriteLock::State> oneWait = std::make_shared<OneWaitForWriteLock::State>();
    // While the handle opens: the end of its one wait, however often it meets a lock meanwhile.
    std::optional<std::chrono::steady_clock::time_point> until;
    std::minstd_rand jitter{std::random_device{}()};
};

// The wait for the write lock another session holds: short, uneven tries until the wait runs out.
// SQLite's own grow to 100 ms apart, and keep missing the moments between the commits of a session
// that writes in a loop: its waiters would run out their wait.
int waitForWriteLock(void* p, int attempt)
{
    auto* data = static_cast<HandleData*>(p);
    OneWaitForWriteLock::State& once = *data->oneWait;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        data->since = now;
    // After a write that ran out its wait under OneWaitForWriteLock, the next ones wait only what
    // is left of a tenth of the wait from then.
    const auto until = once.spent ? once.spentAt + data->limit / 10 : data->until.value_or(data->since + data->limit);
    if (now >= until) {
        if (once.count > 0 && !once.spent) {
            once.spent = true;
            once.spentAt = now;
        }
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + data->jitter() % 1000));
    return 1;
}

// The marker's other form, kavro_db_native_handle(pointer): hands the handle's data to the pointer
// bound (of this type); SQLite keeps no other data of a handle that its owner can reach.
constexpr const char* dataPointerType = "kavro_db_handle_data";

void dataFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (auto** out = static_cast<HandleData**>(sqlite3_value_pointer(argv[0], dataPointerType)))
        *out = static_cast<HandleData*>(sqlite3_user_data(ctx));
    sqlite3_result_null(ctx);
}

// The data of a handle of openNativeHandle; null for any other handle.
HandleData* dataOf(sqlite3* handle)
{
    HandleData* data = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT ") + markerName + "(?1)";
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && stmt
        && sqlite3_bind_pointer(stmt, 1, &data, dataPointerType, nullptr) == SQLITE_OK)
        sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return data;
}

// Whether the handle's main file is a database in WAL mode, read from its header through SQLite's
// own descriptor: opening and closing one of this process's would drop the process's locks on it.
bool inWalMode(sqlite3* handle)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    unsigned char header[20] = {};
    // The file format's write version: 2 in WAL mode.
    return file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK && header[18] == 2;
}

// A file in WAL mode is kept from a session that opens it only while another, the last to close
// it, folds the WAL back into it (or while a program keeps it for itself alone): no one is
// writing it.
[[noreturn]] void refuseWhileClosed(sqlite3* handle)
{
    const char* name = sqlite3_db_filename(handle, "main");
    const std::string file = name ? name : "";
    throw EDatabaseError(closingSessionMessage(file), SQLITE_BUSY,
                         "database file held exclusively by another connection: " + file);
}

// The handle's first read of its file (its schema), within one wait for whatever keeps it out.
// The first session to open a file builds SQLite's shared index beside it; another stopped while
// it does so keeps this one out, and SQLite gives up after ten seconds of retries of its own
// ("locking protocol"), whatever the wait: the read is tried again until the wait runs out, as for
// a lock. (The wait cannot end before SQLite's ten seconds do.)
void readFirstTime(sqlite3* handle, HandleData& data)
{
    data.until = std::chrono::steady_clock::now() + data.limit;
    struct OneWait {
        HandleData& data;
        ~OneWait() { data.until.reset(); }
    } const oneWait{data};
    for (;;) {
        const int rc = sqlite3_exec(handle, "SELECT COUNT(*) FROM main.sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        const int code = sqlite3_extended_errcode(handle);
        if ((code & 0xff) == SQLITE_PROTOCOL && std::chrono::steady_clock::now() < *data.until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (code == SQLITE_BUSY && inWalMode(handle))
            refuseWhileClosed(handle);
        checkSqlite(rc, handle, nullptr);
    }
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

// SQLite's "locking protocol" is its answer when another session keeps the WAL's shared index past
// its retries: the same refusal as a lock's.
bool isLockRefusal(int code) noexcept { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_PROTOCOL; }

SqliteFailure failureOf(sqlite3* handle, int code, std::string sqliteWords)
{
    if (isLockRefusal(code)) {
        const LockRefusal refusal = LockRefusal::of(handle, std::move(sqliteWords));
        return {refusal.message(), refusal.technical()};
    }
    if (const std::optional<DiskFailure> disk = DiskFailure::of(handle, code, sqliteWords))
        return {disk->message(), disk->technical()};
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
    const bool alone = isLockRefusal(code) || DiskFailure::isDiskFailure(code) || !context || !*context;
    throw EDatabaseError(alone ? f.message : std::string(context) + ": " + f.message, code, f.technical);
}

sqlite3* openNativeHandle(const QString& path, OpenMode mode)
{
    giveSideFilesTheDatabaseGroup();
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
        const std::chrono::milliseconds wait = busyWait();
        auto* data = new HandleData(wait);
        // On failure SQLite has already called the destructor on the data.
        checkSqlite(sqlite3_create_function_v2(
                        handle, markerName, 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, &markerFunction, nullptr,
                        nullptr, [](void* p) { delete static_cast<HandleData*>(p); }),
                    handle, "Configuração da conexão");
        checkSqlite(sqlite3_create_function_v2(handle, markerName, 1, SQLITE_UTF8, data, &dataFunction, nullptr,
                                               nullptr, nullptr),
                    handle, "Configuração da conexão");
        // A writer waits for the write lock another session holds; the first read, for a session
        // that opens or closes the file at that moment.
        sqlite3_busy_handler(handle, &waitForWriteLock, data);
        disableQuotedTextFallback(handle);
        // One at a time: foreign_keys does nothing inside a savepoint.
        Statement::runScript(handle, "PRAGMA encoding = 'UTF-8'");
        Statement::runScript(handle, "PRAGMA foreign_keys = ON");
        readFirstTime(handle, *data);
        Statement::runScript(handle, "PRAGMA synchronous = FULL");
        // After a checkpoint the WAL is cut back to this size: it never keeps what it grew to.
        Statement::runScript(handle, "PRAGMA journal_size_limit = " + std::to_string(walSizeLimit));
        Statement::runScript(handle, "PRAGMA cache_size = -" + std::to_string(pageCacheKiB));
    } catch (...) {
        sqlite3_close_v2(handle);
        throw;
    }
    return handle;
}

std::optional<std::string> putIntoWalMode(sqlite3* handle)
{
    HandleData* data = dataOf(handle);
    if (!data)
        throw EDatabaseError("A conexão não foi aberta pela camada de acesso a dados");
    // No wait: a file another program holds in its journal mode is put back by a later opening.
    data->until = std::chrono::steady_clock::now();
    struct NoWait {
        HandleData& data;
        ~NoWait() { data.until.reset(); }
    } const noWait{*data};
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(handle, "PRAGMA main.journal_mode = WAL", -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(raw, 0);
        return std::string(mode ? reinterpret_cast<const char*>(mode) : "");
    }
    if (isLockRefusal(sqlite3_extended_errcode(handle)))
        return std::nullopt;
    checkSqlite(rc, handle, nullptr);
    return std::string();
}

void setSchemas(sqlite3* handle, std::vector<std::string> schemas)
{
    HandleData* data = dataOf(handle);
    if (!data)
        throw EDatabaseError("A conexão não foi aberta pela camada de acesso a dados");
    data->schemas = std::move(schemas);
}

OneWaitForWriteLock::OneWaitForWriteLock(sqlite3* handle)
{
    if (HandleData* data = handle ? dataOf(handle) : nullptr) {
        m_state = data->oneWait;
        ++m_state->count;
    }
}

OneWaitForWriteLock::~OneWaitForWriteLock()
{
    if (m_state && --m_state->count == 0)
        m_state->spent = false;
}

std::vector<std::string> schemasOf(sqlite3* handle)
{
    const HandleData* data = handle ? dataOf(handle) : nullptr;
    return data ? data->schemas : std::vector<std::string>{};
}

void disableQuotedTextFallback(sqlite3* handle)
{
    // Per connection: it holds for every database attached to it as well.
    for (const int option : {SQLITE_DBCONFIG_DQS_DML, SQLITE_DBCONFIG_DQS_DDL})
        checkSqlite(sqlite3_db_config(handle, option, 0, nullptr), handle, "Configuração da conexão");
}

namespace {

// The last session to close a file in WAL mode folds the WAL into it and removes it holding the
// file for itself: every session opening meanwhile waits, for seconds beside a large WAL (the
// copy, and then the removal of a large file). A WAL beyond what a commit's automatic checkpoint
// leaves (1,000 pages) is folded here first, passively: no one waits for it, and it waits for no
// one; a smaller one the close folds in a moment, and a session that only read writes nothing. A
// WAL that grew beyond its limit (beside a read held open) and is folded whole is emptied as well,
// holding only the write lock, which readers and sessions that open never wait for. Neither result
// matters: the close folds and removes what is left.
void foldWalBeforeClosing(sqlite3* handle)
{
    constexpr std::uintmax_t foldedByTheClose = 4 * 1024 * 1024;
    const char* file = sqlite3_db_filename(handle, "main");
    if (!file || !*file)
        return;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::string(file) + "-wal", error);
    if (error || size <= foldedByTheClose)
        return;
    sqlite3_busy_handler(handle, nullptr, nullptr);
    int frames = 0, folded = 0;
    if (sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &folded) == SQLITE_OK
        && frames > 0 && folded == frames && size > std::uintmax_t(walSizeLimit))
        sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

} // namespace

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
    foldWalBeforeClosing(handle);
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
            // The journal, WAL and shared-memory files are made beside the file.
            const std::string folder = std::filesystem::path(file).parent_path().string();
            if (access(folder.c_str(), W_OK | X_OK) != 0)
                faults.push_back({file, "a pasta " + folder + " não pode ser gravada: " + std::strerror(errno)});
        }
    });
    return faults;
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
