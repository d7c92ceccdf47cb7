#pragma once
#include <string>
#include <string_view>

struct sqlite3;

namespace db {

/// Translates the closed set of Oracle constructs the library's SQL texts use into SQLite's
/// dialect, just before a statement is prepared. Driven by the routine names registered on the
/// handle, never by guessing. One per attached handle; cheap to call repeatedly.
class OracleDialect {
public:
    /// Reads the names of the functions, procedures and sequences registered on the handle.
    explicit OracleDialect(sqlite3* handle);
    /// Re-reads the registered names (after routines were registered on the handle).
    void refresh();
    /// UTF-8 Oracle text in, UTF-8 SQLite text out. Literals and comments stay untouched.
    std::string translate(std::string_view oracleSql) const;

private:
    sqlite3* m_handle;  // borrowed
};

} // namespace db
