// Opening SQLite connections marked as the data-access layer's own.
#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"

namespace db {

namespace {
// The marker: a function no SQL of ours calls; its presence tells attachHandle the handle is ours.
constexpr const char* markerName = "kavro_db_native_handle";

void markerFunction(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }
} // namespace

void checkSqlite(int rc, sqlite3* handle, const char* context)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    std::string raw = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    std::string message = context && *context ? std::string(context) + ": " + raw : raw;
    throw EDatabaseError(message, handle ? sqlite3_extended_errcode(handle) : rc, raw);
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
    sqlite3_busy_timeout(handle, 5000);
    try {
        disableQuotedTextFallback(handle);
        // One at a time: foreign_keys does nothing inside a savepoint.
        Statement::runScript(handle, "PRAGMA encoding = 'UTF-8'");
        Statement::runScript(handle, "PRAGMA foreign_keys = ON");
        checkSqlite(sqlite3_create_function_v2(handle, markerName, 0, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                               &markerFunction, nullptr, nullptr, nullptr),
                    handle, "Configuração da conexão");
    } catch (...) {
        sqlite3_close_v2(handle);
        throw;
    }
    return handle;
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

} // namespace db
