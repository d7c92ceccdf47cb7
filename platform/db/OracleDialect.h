#pragma once
// Translation of the library's Oracle SQL texts into SQLite's dialect, at prepare time.
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace db {

/// Translates the closed set of Oracle constructs the library's SQL texts use into SQLite's
/// dialect, just before a statement is prepared. Driven by the routine names registered on the
/// handle, never by guessing. One per attached handle; cheap to call repeatedly.
///
/// The rules (the whole set; anything else passes unchanged):
///  1. Dotted calls. A chain `a.b` or `a.b.c` (identifiers joined by dots, no blanks) whose full
///     name is a function registered on the handle becomes the quoted call `"A.B.C"(`...; used
///     without parentheses it becomes `"A.B.C"()` when the function takes no arguments (Oracle
///     calls a parameterless function without them). A chain that is not registered
///     (`alias.column`, `schema.table`) stays as written.
///  2. Anonymous blocks. `BEGIN s1; s2; ... END;` becomes the statements one after the other,
///     joined by "; ". A statement that is a procedure call (`p`, `p(args)`) becomes
///     `SELECT "P"(args)` (also for a name not registered: only a call can stand there, and
///     SQLite then reports "no such function"); DML (INSERT, UPDATE, DELETE, COMMIT, ROLLBACK,
///     SAVEPOINT) is translated by these same rules; `NULL;` vanishes. Other PL/SQL (DECLARE,
///     IF, EXCEPTION, `:=`) is not supported and fails in SQLite. SQLite's own BEGIN
///     [TRANSACTION|DEFERRED|IMMEDIATE|EXCLUSIVE] is left alone. The statements of the result
///     are run as one (Statement::execute: prepared one after the other, each one's parameters
///     bound, inside a savepoint): a failing statement undoes the block's earlier ones, as
///     Oracle undoes a block that fails; every registered procedure is atomic by itself too.
///  3. `sysdate` becomes `"SYSDATE"()` and `user` becomes `"USER"()`, when the handle has those
///     functions (the database's clock, the session's user). `current_date` needs no rewrite:
///     the database overrides SQLite's function of that name (session date and time).
///  4. `name.NEXTVAL` / `schema.name.NEXTVAL` becomes `"NEXTVAL"('SCHEMA.NAME')` when the handle
///     has a NEXTVAL function; that function raises for an unknown sequence.
///  5. `DELETE name` without FROM, at the start of a statement, becomes `DELETE FROM name`.
///  6. `SET ROLE role IDENTIFIED BY secret` becomes `SELECT "SET_ROLE"('ROLE', secret)` when the
///     handle has SET_ROLE, and `SET ROLE role` becomes `SELECT "SET_ROLE"('ROLE', NULL)`; bind the
///     secret (`:senha`) so that it never stands in a statement's text.
///  7. `schema.table` naming a virtual table that the connection also keeps, under the same name,
///     in its temp schema (a twin sharing its rows) becomes `temp.table` (withTempTwins).
///  8. The ERP schemas' objects live in one database file under dotted names: `schema.table`,
///     `schema.table.column`, a table's own name as a qualifier, schema-qualified PRAGMAs and
///     pragma functions and `schema.sqlite_master` of the schemas the handle names (setSchemas)
///     are read as that file holds them (withSchemaNames), as the earlier layout of one attached
///     file per schema read them; what cannot be read so is refused when the text is prepared.
/// Tokens: string literals ('it''s'), quoted identifiers ("x"), `--` and `/* */` comments and
/// `:name` / `?` parameters are never changed; keywords and names compare without case.
/// Procedures and functions are told apart by nothing: a procedure is a function returning
/// NULL, and only the place of a name (a block statement, an expression) decides how it is called.
/// Sequences are told by the NEXTVAL pseudo-column.
class OracleDialect {
public:
    /// Reads the names of the functions and procedures registered on the handle.
    /// Throws db::EDatabaseError when they cannot be read.
    explicit OracleDialect(sqlite3* handle);
    /// Re-reads the registered names (after routines were registered on the handle). Throws
    /// db::EDatabaseError when they cannot be read; the names read before stay.
    void refresh();
    /// UTF-8 Oracle text in, UTF-8 SQLite text out. Literals and comments stay untouched.
    std::string translate(std::string_view oracleSql) const;

    /// Whether `name` (any case, dotted) is a function registered on the handle, as last read.
    bool isRegistered(std::string_view name) const;

private:
    sqlite3* m_handle; // borrowed
    std::map<std::string, std::vector<int>> m_functions; // upper-case name -> argument counts (-1 any)
    std::vector<std::string> m_twins; // "SCHEMA.TABLE" of the virtual tables with a twin in temp
    std::vector<std::string> m_schemas; // the ERP schemas of the handle's one file
};

/// `sql` with every `schema.table` of `tables` ("SCHEMA.TABLE", upper case) read as `temp.table`,
/// while both that table and its twin in the connection's temp schema exist: a statement that
/// writes a table of an attached file takes that file's write lock, even a virtual table's whose
/// rows live in memory, and one that writes the temp schema takes none. The statements that
/// create, drop or alter a table keep the name as written. Literals, quoted names and comments
/// stay.
std::string withTempTwins(sqlite3* handle, std::string_view sql, const std::vector<std::string>& tables);

/// `sql` with the objects of the ERP schemas `schemas` (upper case) named as the one database file
/// holds them, under the dotted name "SCHEMA.NAME" in its main schema, read as the earlier layout
/// (one database per schema, attached under the schema's name) read the same text:
///  - `schema.name` becomes `"SCHEMA.NAME"`, and `schema.table.column` `"SCHEMA.TABLE".column`;
///    blanks and comments may stand around the dots;
///  - a table's own name used as a qualifier (`EMPRESA.CODIGO` beside `FROM KAVRO_FIS.EMPRESA`)
///    makes it the table's alias (`FROM "KAVRO_FIS.EMPRESA" AS EMPRESA`, `schema.table.column`
///    then `table.column`); where no alias may stand (the UPDATE, INSERT or DELETE of a trigger's
///    body) the qualifier becomes the dotted name instead;
///  - a name's place tells a table from an alias: after FROM, JOIN, a comma of a FROM list,
///    UPDATE [OR ...], INTO, REFERENCES, IN and the ON of CREATE INDEX or TRIGGER it is a table;
///    elsewhere `x.y` is `alias.column`, so an alias or table named like a schema stays;
///  - `PRAGMA schema.pragma` becomes `PRAGMA main.pragma`, and the table or index argument of
///    table_info, table_xinfo, index_list, index_info, index_xinfo and foreign_key_list its
///    dotted name; so do their functions `pragma_table_info(object, 'SCHEMA')` and
///    `schema.pragma_table_info(object)`, read as `pragma_table_info('SCHEMA.' || object, 'main')`;
///  - `schema.sqlite_master` becomes the file's entries of that schema (SQLite's key indexes of its
///    tables too), named without the schema, as the schema's own file named them;
///  - in a CREATE of a schema's table, index, view or trigger (named `schema.name`, or
///    unqualified when `context` names the schema: a text an attached file of that schema
///    stored), and in ALTER TABLE, an unqualified table at a table's place, at any depth, is that
///    schema's, as the attached file read it; a common table expression's name stays, and so does
///    what follows `IS [NOT] DISTINCT FROM`; `RENAME TO name` names the schema's table.
/// Literals, comments, parameters and other names stay as written; a text that names no schema
/// is given back unread. Throws db::EDatabaseError, naming the name, for a qualifier the text
/// leaves ambiguous on the one file (the bare name of a trigger's target that also names another
/// table of the statement; `schema.table.column` of a table whose name another table of the
/// statement shares), rather than give a statement, view or trigger that reads otherwise.
std::string withSchemaNames(std::string_view sql, const std::vector<std::string>& schemas,
                            std::string_view context = {});

} // namespace db
