// SQL helpers of the ERP database's routine bodies.
#include "erpdb/Sql.h"

#include <sqlite3.h>

#include <cmath>
#include <memory>

#include "erpdb/SessionTable.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"

namespace erpdb {

namespace {

// Runs the routine bodies' SQL on a handle the caller owns. Text goes first through storedForm,
// which rewrites its names, then is prepared, bound by position and stepped until SQLITE_DONE; a
// failure of SQLite on the way goes to fail, which throws SqlError. One-shot calls finalize their
// statement on return or throw, while KeptStatements holds prepared ones by handle and text and
// rearms them after each run. Those must be released before their handle closes.
struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// SQLite's failure as the data-access layer says it: the folder's lock refusal, the file that
// cannot be written or is damaged named (SQLite does not say which).
[[noreturn]] void fail(sqlite3* handle, const std::string& sqliteWords)
{
    // Read before anything else touches the handle, since a later SQLite call may replace the
    // code.
    const int code = sqlite3_extended_errcode(handle);
    const db::SqliteFailure f = db::failureOf(handle, code, sqliteWords);
    throw SqlError(f.message, code, f.technical);
}

// The message becomes a std::string before the other overload runs, so it no longer depends on
// SQLite's own buffer.
[[noreturn]] void fail(sqlite3* handle) { fail(handle, sqlite3_errmsg(handle)); }

void bind(sqlite3* handle, sqlite3_stmt* raw, const std::vector<SqlValue>& binds)
{
    for (size_t i = 0; i < binds.size(); ++i) {
        // SQLite counts parameters from 1: binds[0] goes to ?1.
        const int index = int(i) + 1;
        int rc = SQLITE_OK;
        // An empty string fails the last test and falls to the NULL branch with std::monostate.
        // SQLITE_TRANSIENT makes SQLite copy the text, so `binds` need not outlive the call.
        if (const auto* n = std::get_if<std::int64_t>(&binds[i]))
            rc = sqlite3_bind_int64(raw, index, *n);
        else if (const auto* d = std::get_if<double>(&binds[i]))
            rc = sqlite3_bind_double(raw, index, *d);
        else if (const auto* s = std::get_if<std::string>(&binds[i]); s && !s->empty())
            rc = sqlite3_bind_text(raw, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(raw, index);
        // More values than parameters ends here with SQLITE_RANGE; with fewer, the parameters left
        // over read as NULL.
        if (rc != SQLITE_OK)
            fail(handle);
    }
}

} // namespace

std::string storedForm(sqlite3* handle, std::string_view sql)
{
    try {
        return db::withSchemaNames(db::withTempTwins(handle, sql, sessionTableNames()), db::schemasOf(handle));
    } catch (const db::EDatabaseError& e) { // a name the reader cannot tell apart
        // Callers meet one exception type: the data layer's error keeps its message, code and
        // technical text.
        throw SqlError(e.what(), e.code(), e.technical());
    }
}

namespace {

Statement prepare(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds)
{
    const std::string text = storedForm(handle, sql);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, text.data(), int(text.size()), &raw, nullptr) != SQLITE_OK)
        fail(handle);
    // Owned before bind, which may throw; the statement is then finalized on the way out.
    Statement stmt(raw);
    bind(handle, raw, binds);
    return stmt;
}

SqlValue column(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_NULL: return std::monostate{};
    default: {
        // Text and blobs both come here. The text is fetched before its byte count, so the count
        // is that of the UTF-8 form, and passing it keeps embedded zero bytes. A zero-length blob
        // gives a null pointer, hence the "".
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(text ? text : "", size_t(sqlite3_column_bytes(stmt, i)));
    }
    }
}

} // namespace

namespace {

// Runs a prepared statement to its end.
void runToEnd(sqlite3* handle, sqlite3_stmt* stmt)
{
    int rc = sqlite3_step(stmt);
    // Rows are discarded, but stepping goes on so that the statement completes its work.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        fail(handle);
}

} // namespace

void executeScript(sqlite3* handle, std::string_view sql)
{
    const std::string text = storedForm(handle, sql);
    const char* tail = text.c_str();
    while (*tail) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        // Compiles one statement and leaves `next` just after it. Each is compiled only once the
        // one before has run, so a script may create a table and then fill it. No transaction is
        // opened here: if the third statement fails, the first two keep their effect unless the
        // caller rolls back.
        if (sqlite3_prepare_v2(handle, tail, -1, &raw, &next) != SQLITE_OK)
            fail(handle);
        const Statement stmt(raw);
        tail = next;
        // Trailing blanks or a comment compile to no statement at all, which is not an error.
        if (stmt)
            runToEnd(handle, stmt.get());
    }
}

int execute(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds)
{
    Statement stmt = prepare(handle, sql, binds);
    runToEnd(handle, stmt.get());
    // Counts the last completed INSERT, UPDATE or DELETE on the handle; other statements leave the
    // earlier count standing.
    return sqlite3_changes(handle);
}

namespace {

std::vector<SqlRow> rowsOf(sqlite3* handle, sqlite3_stmt* stmt)
{
    std::vector<SqlRow> rows;
    const int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        SqlRow row;
        for (int i = 0; i < columns; ++i)
            row.push_back(column(stmt, i));
        rows.push_back(std::move(row));
    }
    // A failure midway throws away the rows already read: the caller gets all of them or an
    // exception.
    if (rc != SQLITE_DONE)
        fail(handle);
    return rows;
}

} // namespace

std::vector<SqlRow> select(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds)
{
    Statement stmt = prepare(handle, sql, binds);
    return rowsOf(handle, stmt.get());
}

struct KeptStatements::Kept {
    sqlite3* handle;
    // The caller's text, before storedForm, so finding a kept statement skips both the rewriting
    // and the compiling.
    std::string sql;
    Statement stmt;
};

KeptStatements::KeptStatements() = default;
// Defined here because destroying the unique_ptr elements needs Kept to be complete.
KeptStatements::~KeptStatements() { release(); }

void KeptStatements::release() noexcept { m_kept.clear(); }

std::vector<SqlRow> KeptStatements::select(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds)
{
    Kept* kept = nullptr;
    for (const auto& k : m_kept)
        if (k->handle == handle && k->sql == sql) {
            kept = k.get();
            break;
        }
    // Busy means an outer run of the same text is still being stepped. Rebinding or resetting it
    // would break that run, so this call uses a statement of its own.
    if (kept && sqlite3_stmt_busy(kept->stmt.get()))
        return erpdb::select(handle, sql, binds);
    if (!kept) {
        Statement stmt = prepare(handle, sql, {});
        m_kept.push_back(std::make_unique<Kept>(Kept{handle, std::string(sql), std::move(stmt)}));
        kept = m_kept.back().get();
    }
    sqlite3_stmt* stmt = kept->stmt.get();
    // Ends the run whatever happens: no read stays open, no value stays bound.
    struct Rearm {
        sqlite3_stmt* stmt;
        ~Rearm()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } rearm{stmt};
    // Bound only after `rearm` exists, so a bind that fails halfway is cleared too.
    bind(handle, stmt, binds);
    return rowsOf(handle, stmt);
}

bool isNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

std::string asText(const SqlValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&value)) {
        // Below 9e15 a double holds whole numbers exactly and the cast cannot overflow: 3.0 gives
        // "3". Infinity fails the limit and NaN the comparison, so neither reaches the cast.
        if (*d == std::floor(*d) && std::fabs(*d) < 9e15)
            return std::to_string(static_cast<std::int64_t>(*d));
        char buf[64];
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", *d);
        return buf;
    }
    return {};
}

} // namespace erpdb
