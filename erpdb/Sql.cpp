// SQL helpers of the ERP database's routine bodies.
#include "erpdb/Sql.h"

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace erpdb {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void fail(sqlite3* handle) { throw SqlError(sqlite3_errmsg(handle), sqlite3_extended_errcode(handle)); }

Statement prepare(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.data(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        fail(handle);
    Statement stmt(raw);
    for (size_t i = 0; i < binds.size(); ++i) {
        const int index = int(i) + 1;
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int64_t>(&binds[i]))
            rc = sqlite3_bind_int64(raw, index, *n);
        else if (const auto* d = std::get_if<double>(&binds[i]))
            rc = sqlite3_bind_double(raw, index, *d);
        else if (const auto* s = std::get_if<std::string>(&binds[i]); s && !s->empty())
            rc = sqlite3_bind_text(raw, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(raw, index);
        if (rc != SQLITE_OK)
            fail(handle);
    }
    return stmt;
}

SqlValue column(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_NULL: return std::monostate{};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(text ? text : "", size_t(sqlite3_column_bytes(stmt, i)));
    }
    }
}

} // namespace

void executeScript(sqlite3* handle, std::string_view sql)
{
    const std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(handle, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string copy = message ? message : sqlite3_errmsg(handle);
        sqlite3_free(message);
        throw SqlError(copy, sqlite3_extended_errcode(handle));
    }
}

int execute(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds)
{
    Statement stmt = prepare(handle, sql, binds);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE)
        fail(handle);
    return sqlite3_changes(handle);
}

std::vector<SqlRow> select(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds)
{
    Statement stmt = prepare(handle, sql, binds);
    std::vector<SqlRow> rows;
    int rc;
    const int columns = sqlite3_column_count(stmt.get());
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        SqlRow row;
        for (int i = 0; i < columns; ++i)
            row.push_back(column(stmt.get(), i));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(handle);
    return rows;
}

bool isNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

std::string asText(const SqlValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&value)) {
        if (*d == std::floor(*d) && std::fabs(*d) < 9e15)
            return std::to_string(static_cast<std::int64_t>(*d));
        char buf[64];
        sqlite3_snprintf(sizeof buf, buf, "%!.15g", *d);
        return buf;
    }
    return {};
}

} // namespace erpdb
