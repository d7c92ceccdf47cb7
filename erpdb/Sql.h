#pragma once
// Small helpers the routine bodies use to run SQL on their own handle.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace erpdb {

/// A value bound to or read from a statement: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

/// A failure of SQLite inside the ERP database, with SQLite's extended code (0 when ours) and its
/// own words as the technical text (the message when not given).
class SqlError : public core::Error {
public:
    explicit SqlError(const std::string& message, int code = 0, std::string technical = {})
        : core::Error(message, std::move(technical)), m_code(code)
    {
    }
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

/// `sql` as the database file holds its names: the session tables' twins in temp, the ERP schemas'
/// objects under their dotted names (db::withSchemaNames, for the schemas the handle names). Every
/// helper here runs that form.
std::string storedForm(sqlite3* handle, std::string_view sql);

/// Runs every statement of `sql` (no parameters). Throws SqlError.
void executeScript(sqlite3* handle, std::string_view sql);
/// Runs one statement with `binds` for ?1, ?2... (an empty text binds as NULL, as in Oracle) and
/// returns the rows changed. Throws SqlError.
int execute(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds = {});
/// Runs one query and returns all its rows. Throws SqlError.
std::vector<SqlRow> select(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds = {});

/// Prepared statements that routine bodies run on every call, kept for the next call of the same
/// text on the same handle. Each connection's session holds one; release() finalizes them, and
/// runs before the handle closes (db::beforeCloseFunction): a statement left behind would keep
/// the connection open.
class KeptStatements {
public:
    KeptStatements();
    ~KeptStatements();
    KeptStatements(const KeptStatements&) = delete;
    KeptStatements& operator=(const KeptStatements&) = delete;

    /// As erpdb::select, on the statement kept for `sql` (prepared on first use; a fresh one while
    /// the kept one is running). The statement is reset and its bindings cleared after each run.
    std::vector<SqlRow> select(sqlite3* handle, std::string_view sql, const std::vector<SqlValue>& binds = {});
    /// Finalizes every kept statement.
    void release() noexcept;
    std::size_t size() const { return m_kept.size(); }

private:
    struct Kept;
    std::vector<std::unique_ptr<Kept>> m_kept;
};

/// The text of a value ("" for NULL); numbers in SQLite's own text form.
std::string asText(const SqlValue& value);
bool isNull(const SqlValue& value);

} // namespace erpdb
