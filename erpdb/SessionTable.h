#pragma once
// Tables whose rows belong to the connection that wrote them, as Oracle's global temporary tables.
#include <string>
#include <vector>

struct sqlite3;

namespace erpdb {

/// The virtual-table module of the session tables. A schema file declares one as
///   CREATE VIRTUAL TABLE KAVRO.X USING SESSION_ROWS(A VARCHAR2(10) NOT NULL, B NUMBER)
/// The table is part of its schema file for every connection, but each connection sees only the
/// rows it wrote; they live in the connection's memory and go when it closes. Writes take part in
/// the connection's transactions and savepoints; the columns keep SQLite's affinity of their
/// declared types and NOT NULL is enforced.
inline constexpr const char* sessionRowsModule = "SESSION_ROWS";

/// Registers the module on a handle, once, before its schemas are read. Throws SqlError.
void registerSessionTables(sqlite3* handle);

/// The session tables the schema files declare, "SCHEMA.TABLE" in upper case.
const std::vector<std::string>& sessionTableNames();

/// Gives every session table of the handle's schema files a twin of the same name in the
/// connection's temp schema, sharing its rows. Writing a table of a schema file takes that
/// file's write lock, even when its rows live in memory; writing the twin takes none. Texts keep
/// naming the table as the schema file does (KAVRO.KAVRO_SESSION): the data layer and the
/// routines read that name as the twin (db::withTempTwins). Takes no lock. Throws SqlError.
void twinSessionTables(sqlite3* handle);

} // namespace erpdb
