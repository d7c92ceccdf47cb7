// Opening SQLite connections marked as the data-access layer's own.
#include "platform/db/NativeHandle.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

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
