// The session tables: a virtual-table module whose rows live in the memory of one connection.
#include "erpdb/SessionTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "erpdb/SchemaFiles.h"
#include "erpdb/Sql.h"
#include "platform/db/Savepoint.h"

namespace erpdb {

namespace {

struct Blob {
    std::string bytes;
};
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
using Row = std::vector<Value>;
using Rows = std::map<sqlite3_int64, Row>;

enum class Affinity { Text, Numeric, Integer, Real, Blob };

struct Column {
    std::string name;
    Affinity affinity = Affinity::Blob;
    bool notNull = false;
};

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// SQLite's rules for the affinity of a declared type.
Affinity affinityOf(const std::string& type)
{
    const std::string t = upper(type);
    if (t.find("INT") != std::string::npos)
        return Affinity::Integer;
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos
        || t.find("TEXT") != std::string::npos)
        return Affinity::Text;
    if (t.empty() || t.find("BLOB") != std::string::npos)
        return Affinity::Blob;
    if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos
        || t.find("DOUB") != std::string::npos)
        return Affinity::Real;
    return Affinity::Numeric;
}

// "NAME VARCHAR2(200) NOT NULL": the name, then the type up to the first constraint.
std::optional<Column> parseColumn(const std::string& definition)
{
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    for (char c : definition) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    if (words.empty())
        return std::nullopt;
    Column column;
    column.name = words[0];
    std::string type;
    std::size_t i = 1;
    for (; i < words.size(); ++i) {
        const std::string w = upper(words[i]);
        if (w == "NOT" || w == "NULL" || w == "CONSTRAINT" || w == "DEFAULT" || w == "CHECK" || w == "PRIMARY"
            || w == "UNIQUE" || w == "REFERENCES" || w == "COLLATE")
            break;
        type += (type.empty() ? "" : " ") + words[i];
    }
    for (; i + 1 < words.size(); ++i)
        if (upper(words[i]) == "NOT" && upper(words[i + 1]) == "NULL")
            column.notNull = true;
    column.affinity = affinityOf(type);
    return column;
}

// One table of one connection: its columns, its rows and their states at the open savepoints.
// The table a schema file declares and its twin in the temp schema share one: a transaction may
// reach it through both, so that only the first beginning and the first end of a transaction count.
struct Table {
    std::vector<Column> columns;
    std::string declaration; // CREATE TABLE x(...) for sqlite3_declare_vtab
    std::string name; // for messages
    Rows rows;
    sqlite3_int64 lastRowid = 0;
    Rows atBegin; // the rows when the transaction began
    bool inTransaction = false;
    std::vector<Rows> savepoints; // savepoint N is element N
};

// Everything the module keeps for one connection, by table name: a schema file's table and its
// twin in the temp schema are one.
struct Store {
    std::map<std::string, std::unique_ptr<Table>> tables;
};

struct VTab {
    sqlite3_vtab base{};
    Table* table = nullptr;
};

struct Cursor {
    sqlite3_vtab_cursor base{};
    Table* table = nullptr;
    std::optional<sqlite3_int64> at; // the current row's id; none past the end
};

Table& tableOf(sqlite3_vtab* vtab) { return *reinterpret_cast<VTab*>(vtab)->table; }

void setError(sqlite3_vtab* vtab, const std::string& message)
{
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
}

int connect(sqlite3* handle, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error,
            bool create)
{
    auto& store = *static_cast<Store*>(aux);
    // The file's table ("KAVRO.KAVRO_SESSION") and its twin in temp ("KAVRO_SESSION") are one.
    const std::string named = upper(argv[2]);
    const std::string key = named.substr(named.rfind('.') + 1); // the whole name when it has no dot
    std::unique_ptr<Table>& slot = store.tables[key];
    if (!slot)
        slot = std::make_unique<Table>();
    // A table that was connected before (the schema read again) keeps its rows; one created anew
    // starts empty. The object stays where it is: a cursor or table may still point at it.
    if (create || slot->columns.empty()) {
        Table parsed;
        parsed.name = argv[2];
        std::string columns;
        for (int i = 3; i < argc; ++i) {
            const std::optional<Column> column = parseColumn(argv[i]);
            if (!column) {
                *error = sqlite3_mprintf("%s: coluna sem nome", argv[2]);
                return SQLITE_ERROR;
            }
            columns += (columns.empty() ? "" : ", ") + std::string(argv[i]);
            parsed.columns.push_back(*column);
        }
        if (parsed.columns.empty()) {
            *error = sqlite3_mprintf("%s: tabela de sessão sem colunas", argv[2]);
            return SQLITE_ERROR;
        }
        parsed.declaration = "CREATE TABLE x(" + columns + ")";
        *slot = std::move(parsed);
    }
    const int rc = sqlite3_declare_vtab(handle, slot->declaration.c_str());
    if (rc != SQLITE_OK) {
        *error = sqlite3_mprintf("%s: %s", argv[2], sqlite3_errmsg(handle));
        return rc;
    }
    auto* vtab = new (std::nothrow) VTab;
    if (!vtab)
        return SQLITE_NOMEM;
    vtab->table = slot.get();
    *out = &vtab->base;
    return SQLITE_OK;
}

int xCreate(sqlite3* h, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error)
{
    return connect(h, aux, argc, argv, out, error, true);
}

int xConnect(sqlite3* h, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error)
{
    return connect(h, aux, argc, argv, out, error, false);
}

int xBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    info->estimatedCost = double(tableOf(vtab).rows.size()) + 1;
    info->estimatedRows = sqlite3_int64(tableOf(vtab).rows.size()) + 1;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* vtab)
{
    sqlite3_free(vtab->zErrMsg);
    delete reinterpret_cast<VTab*>(vtab);
    return SQLITE_OK;
}

int xDestroy(sqlite3_vtab* vtab)
{
    // The table is dropped: its rows go (the declaration follows when the next one is created).
    Table& table = tableOf(vtab);
    table.rows.clear();
    table.atBegin.clear();
    table.inTransaction = false;
    table.savepoints.clear();
    return xDisconnect(vtab);
}

int xOpen(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out)
{
    auto* cursor = new (std::nothrow) Cursor;
    if (!cursor)
        return SQLITE_NOMEM;
    cursor->table = &tableOf(vtab);
    *out = &cursor->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

Cursor& cursorOf(sqlite3_vtab_cursor* cursor) { return *reinterpret_cast<Cursor*>(cursor); }

// The cursor moves by row id, so a row deleted under it does not lose its place.
int xFilter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**)
{
    Cursor& cursor = cursorOf(c);
    const Rows& rows = cursor.table->rows;
    cursor.at = rows.empty() ? std::nullopt : std::optional(rows.begin()->first);
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* c)
{
    Cursor& cursor = cursorOf(c);
    const Rows& rows = cursor.table->rows;
    const auto next = rows.upper_bound(*cursor.at);
    cursor.at = next == rows.end() ? std::nullopt : std::optional(next->first);
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* c) { return cursorOf(c).at ? 0 : 1; }

int xColumn(sqlite3_vtab_cursor* c, sqlite3_context* context, int index)
{
    Cursor& cursor = cursorOf(c);
    const auto row = cursor.table->rows.find(*cursor.at);
    if (row == cursor.table->rows.end() || index < 0 || std::size_t(index) >= row->second.size()) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const Value& value = row->second[std::size_t(index)];
    if (const auto* i = std::get_if<std::int64_t>(&value))
        sqlite3_result_int64(context, *i);
    else if (const auto* d = std::get_if<double>(&value))
        sqlite3_result_double(context, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        sqlite3_result_text(context, s->data(), int(s->size()), SQLITE_TRANSIENT);
    else if (const auto* b = std::get_if<Blob>(&value))
        sqlite3_result_blob(context, b->bytes.data(), int(b->bytes.size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(context);
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* c, sqlite3_int64* rowid)
{
    *rowid = *cursorOf(c).at;
    return SQLITE_OK;
}

// What a column of `affinity` keeps of `value`, as SQLite stores it in an ordinary table.
Value stored(sqlite3_value* value, Affinity affinity)
{
    int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return std::monostate{};
    if (affinity == Affinity::Text && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))
        type = SQLITE_TEXT;
    else if (affinity == Affinity::Numeric || affinity == Affinity::Integer || affinity == Affinity::Real)
        type = sqlite3_value_numeric_type(value);
    switch (type) {
    case SQLITE_INTEGER:
        if (affinity == Affinity::Real)
            return double(sqlite3_value_int64(value));
        return std::int64_t(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        if (affinity != Affinity::Real && affinity != Affinity::Text && affinity != Affinity::Blob && std::trunc(d) == d
            && std::fabs(d) < 9.2e18)
            return std::int64_t(d);
        return d;
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        return Blob{std::string(bytes ? bytes : "", std::size_t(sqlite3_value_bytes(value)))};
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return std::string(text ? text : "", std::size_t(sqlite3_value_bytes(value)));
    }
    }
}

// argc 1: delete argv[0]; argv[0] NULL: insert with row id argv[1] (NULL: the next);
// else: update row argv[0] to row id argv[1]. The columns follow from argv[2].
int xUpdate(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* newRowid)
{
    Table& table = tableOf(vtab);
    if (argc == 1) {
        table.rows.erase(sqlite3_value_int64(argv[0]));
        return SQLITE_OK;
    }
    Row row;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        row.push_back(stored(argv[2 + i], column.affinity));
        if (column.notNull && std::holds_alternative<std::monostate>(row.back())) {
            setError(vtab, "NOT NULL constraint failed: " + table.name + "." + column.name);
            return SQLITE_CONSTRAINT_NOTNULL;
        }
    }
    const bool inserting = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    const std::optional<sqlite3_int64> old = inserting ? std::nullopt : std::optional(sqlite3_value_int64(argv[0]));
    sqlite3_int64 rowid = 0;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        rowid = old ? *old : std::max(table.lastRowid, table.rows.empty() ? 0 : table.rows.rbegin()->first) + 1;
    } else {
        rowid = sqlite3_value_int64(argv[1]);
        if (rowid != old && table.rows.count(rowid)) {
            setError(vtab, "UNIQUE constraint failed: " + table.name + ".rowid");
            return SQLITE_CONSTRAINT_ROWID;
        }
    }
    if (old)
        table.rows.erase(*old);
    table.rows[rowid] = std::move(row);
    table.lastRowid = std::max(table.lastRowid, rowid);
    *newRowid = rowid;
    return SQLITE_OK;
}

int xBegin(sqlite3_vtab* vtab)
{
    Table& table = tableOf(vtab);
    if (table.inTransaction)
        return SQLITE_OK;
    table.atBegin = table.rows;
    table.inTransaction = true;
    table.savepoints.clear();
    return SQLITE_OK;
}

int xSync(sqlite3_vtab*) { return SQLITE_OK; }

int xCommit(sqlite3_vtab* vtab)
{
    Table& table = tableOf(vtab);
    table.atBegin.clear();
    table.inTransaction = false;
    table.savepoints.clear();
    return SQLITE_OK;
}

int xRollback(sqlite3_vtab* vtab)
{
    Table& table = tableOf(vtab);
    if (table.inTransaction)
        table.rows = std::move(table.atBegin);
    table.atBegin.clear();
    table.inTransaction = false;
    table.savepoints.clear();
    return SQLITE_OK;
}

// Savepoint n of the transaction (and so every one below it) holds the rows as they were when it
// was opened. A table joining a transaction late is told only the newest savepoint: the older ones
// saw the rows as they are now, since nothing was written to it in the transaction before. The
// table and its twin are one: a savepoint the first of them was told of keeps its rows when the
// second joins, or is told of it, later.
int xSavepoint(sqlite3_vtab* vtab, int n)
{
    Table& table = tableOf(vtab);
    if (table.savepoints.size() <= std::size_t(n))
        table.savepoints.resize(std::size_t(n) + 1, table.rows);
    return SQLITE_OK;
}

// Savepoint -1 is the one that opened the transaction: its state is the transaction's start.
int xRelease(sqlite3_vtab* vtab, int n)
{
    Table& table = tableOf(vtab);
    if (n < 0)
        table.savepoints.clear();
    else if (std::size_t(n) < table.savepoints.size())
        table.savepoints.resize(std::size_t(n));
    return SQLITE_OK;
}

int xRollbackTo(sqlite3_vtab* vtab, int n)
{
    Table& table = tableOf(vtab);
    if (n < 0) {
        table.rows = table.atBegin;
        table.savepoints.clear();
    } else if (std::size_t(n) < table.savepoints.size()) {
        table.rows = table.savepoints[std::size_t(n)];
        table.savepoints.resize(std::size_t(n) + 1);
    }
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m{};
    m.iVersion = 2;
    m.xCreate = &xCreate;
    m.xConnect = &xConnect;
    m.xBestIndex = &xBestIndex;
    m.xDisconnect = &xDisconnect;
    m.xDestroy = &xDestroy;
    m.xOpen = &xOpen;
    m.xClose = &xClose;
    m.xFilter = &xFilter;
    m.xNext = &xNext;
    m.xEof = &xEof;
    m.xColumn = &xColumn;
    m.xRowid = &xRowid;
    m.xUpdate = &xUpdate;
    m.xBegin = &xBegin;
    m.xSync = &xSync;
    m.xCommit = &xCommit;
    m.xRollback = &xRollback;
    m.xSavepoint = &xSavepoint;
    m.xRelease = &xRelease;
    m.xRollbackTo = &xRollbackTo;
    return m;
}

const sqlite3_module sessionRows = makeModule();

} // namespace

void registerSessionTables(sqlite3* handle)
{
    auto* store = new Store;
    const int rc = sqlite3_create_module_v2(handle, sessionRowsModule, &sessionRows, store,
                                            [](void* p) { delete static_cast<Store*>(p); });
    // On failure SQLite has already called the destructor.
    if (rc != SQLITE_OK)
        throw SqlError(std::string("Módulo ") + sessionRowsModule + ": " + sqlite3_errmsg(handle), rc);
}

const std::vector<std::string>& sessionTableNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        const std::string create = "CREATE VIRTUAL TABLE ", module = std::string(" USING ") + sessionRowsModule;
        for (const SchemaFile& file : schemaFiles()) {
            const std::string sql = upper(std::string(file.sql));
            for (auto at = sql.find(create); at != std::string::npos; at = sql.find(create, at + 1)) {
                const auto from = at + create.size(), end = sql.find(' ', from);
                if (end != std::string::npos && sql.compare(end, module.size(), module) == 0
                    && std::find(found.begin(), found.end(), sql.substr(from, end - from)) == found.end())
                    found.push_back(sql.substr(from, end - from));
            }
        }
        return found;
    }();
    return names;
}

void twinSessionTables(sqlite3* handle)
{
    std::vector<std::string> twins;
    for (const std::string& name : sessionTableNames()) {
        const std::string table = name.substr(name.find('.') + 1);
        // SQLite keeps the declaration from the table's name on: "CREATE VIRTUAL TABLE "S.T" USING ...".
        const auto declared = select(handle,
                                     "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND upper(name) = ?1"
                                     " AND sql LIKE 'CREATE VIRTUAL TABLE %'",
                                     {name});
        if (declared.empty()
            || !select(handle, "SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND upper(name) = ?1", {table})
                    .empty())
            continue;
        const std::string sql = asText(declared[0][0]);
        const auto module = upper(sql).find(" USING ");
        if (module != std::string::npos)
            twins.push_back(table + sql.substr(module));
    }
    db::Savepoint making(handle, db::Savepoint::Writes::TempOnly);
    for (const std::string& declaration : twins)
        executeScript(handle, "CREATE VIRTUAL TABLE temp." + declaration);
    making.release();
}

} // namespace erpdb
