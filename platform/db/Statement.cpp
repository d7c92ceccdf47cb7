// The statement engine: preparing, binding, stepping, reading cells and checking results.
#include "platform/db/Statement.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Params.h"
#include "platform/db/Savepoint.h"

namespace db {

namespace {

// The one error of SQLite's results: its message, its extended code and the text that failed.
EDatabaseError errorOf(sqlite3* handle, std::string_view sql)
{
    // Code and message describe the handle's latest failed call, so both are read before another
    // call on the handle can replace them.
    const int code = sqlite3_extended_errcode(handle);
    const SqliteFailure f = failureOf(handle, code, sqlite3_errmsg(handle));
    return EDatabaseError(f.message, code, f.technical + "\n" + std::string(sql));
}

[[noreturn]] void raise(sqlite3* handle, std::string_view sql) { throw errorOf(handle, sql); }

// The cell's value into `v`; false, `v` untouched, for a text with a NUL inside, which a QString
// would keep but every C string it is handed on as (a file path, a name in a document) ends at.
bool readValue(sqlite3_value* cell, bool dated, core::Variant& v)
{
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER: v = core::Variant(static_cast<std::int64_t>(sqlite3_value_int64(cell))); break;
    case SQLITE_FLOAT: v = core::Variant(sqlite3_value_double(cell)); break;
    case SQLITE_TEXT: {
        // The text is fetched before its length: fetching may convert the cell to UTF-8, and the
        // byte count must belong to that form.
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        const int len = sqlite3_value_bytes(cell);
        if (std::memchr(text, 0, static_cast<std::size_t>(len)))
            return false;
        // A text in a dated column that does not parse as a date is not an error; it falls through
        // and is kept as plain text.
        if (dated) {
            if (auto dt = core::FromIsoText(std::string_view(text, static_cast<std::size_t>(len)))) {
                v = core::Variant(*dt);
                break;
            }
        }
        v = core::Variant(QString::fromUtf8(text, len));
        break;
    }
    case SQLITE_BLOB:
        v = core::Variant(QByteArray(static_cast<const char*>(sqlite3_value_blob(cell)), sqlite3_value_bytes(cell)));
        break;
    default: v = core::Variant(); break;
    }
    return true;
}

// A name as SQL quotes it, any '"' in it doubled.
std::string quotedName(const char* name)
{
    std::string quoted = "\"";
    // The name A"B comes out as "A""B", so a quote inside a name cannot end the identifier early.
    for (const char* c = name; *c; ++c)
        quoted += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    return quoted + '"';
}

using Lookup = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// A statement of the refusal's own lookups; null when it cannot be prepared.
Lookup prepareLookup(sqlite3* handle, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    // The result code is not needed: a failed preparation leaves `stmt` null, which the callers
    // test, and the unique_ptr never finalizes a null.
    sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    return Lookup(stmt, &sqlite3_finalize);
}

// The row of `schema`.`table` whose `column` holds `value`, by its primary key ("7", "'PR'"; a
// longer key as "A = 1 e B = 2") or its rowid; empty when none is found (the refusal
// then names table and column only: it is raised whatever the lookup meets).
std::string rowHolding(sqlite3* handle, const char* schema, const char* table, const char* column,
                       std::string_view value)
{
    std::vector<std::string> key;
    {
        // pk is the column's 1-based place in the primary key and 0 outside it, so this lists the
        // key columns in key order. The inner scope finalizes this lookup before the next one is
        // prepared.
        const Lookup columns =
            prepareLookup(handle, "SELECT name FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk");
        if (!columns)
            return {};
        sqlite3_bind_text(columns.get(), 1, table, -1, SQLITE_STATIC);
        sqlite3_bind_text(columns.get(), 2, schema, -1, SQLITE_STATIC);
        while (sqlite3_step(columns.get()) == SQLITE_ROW)
            key.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0)));
    }
    std::string select;
    // quote() renders each key value as an SQL literal: 7 stays 7, PR becomes 'PR', and a Null
    // becomes the word NULL, so cellText() has a string to copy even then.
    for (const std::string& k : key)
        select += (select.empty() ? "quote(" : ", quote(") + quotedName(k.c_str()) + ")";
    if (key.empty())
        select = "rowid";
    const Lookup row = prepareLookup(handle,
                                     "SELECT " + select + " FROM " + quotedName(schema) + "." + quotedName(table)
                                         + " WHERE " + quotedName(column) + " = ?1 LIMIT 1");
    if (!row)
        return {};
    // Bound with its byte length rather than as a C string, because the value searched for has a
    // NUL inside.
    sqlite3_bind_text(row.get(), 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    if (sqlite3_step(row.get()) != SQLITE_ROW)
        return {};
    const auto cellText = [&](int c) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(row.get(), c)));
    };
    // Covers both the one-column key and the rowid, where the select has a single cell and no
    // column name is needed.
    if (key.size() <= 1)
        return cellText(0);
    std::string named;
    for (std::size_t k = 0; k < key.size(); ++k)
        named += (k ? " e " : "") + key[k] + " = " + cellText(static_cast<int>(k));
    return named;
}

// The refusal of a stored text with a NUL inside, in column `column` of the row `stmt` stands on:
// the table, row and column it is stored in, or, for an expression, the result's column.
EDatabaseError nulInStoredText(sqlite3_stmt* stmt, int column)
{
    sqlite3* handle = sqlite3_db_handle(stmt);
    const std::string technical = std::string("NUL character in a stored text\n") + sqlite3_sql(stmt);
    // SQLite gives null here for a result column that is an expression. These three calls exist
    // only in an SQLite built with column metadata enabled.
    const char* schema = sqlite3_column_database_name(stmt, column);
    const char* table = sqlite3_column_table_name(stmt, column);
    const char* origin = sqlite3_column_origin_name(stmt, column);
    if (!schema || !table || !origin)
        return EDatabaseError(std::string("Texto com caractere nulo (coluna ") + sqlite3_column_name(stmt, column)
                                  + " do resultado)",
                              0, technical);
    // The view points into the statement's own row, so `stmt` must not be stepped or reset until
    // the lookup is over. The lookup runs on statements of its own and leaves this row alone.
    const std::string_view value(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    const std::string row = rowHolding(handle, schema, table, origin, value);
    // With key 7 found in table T the message reads "registro 7 de T, coluna C"; without a row it
    // reads "tabela T, coluna C".
    return EDatabaseError("Texto gravado com caractere nulo ("
                              + (row.empty() ? std::string("tabela ") : "registro " + row + " de ") + table
                              + ", coluna " + origin + ")",
                          0, technical);
}

} // namespace

Statement::Statement(Database& database, const QString& sql, const QStringList* names)
    : m_handle(database.Handle()), m_generation(database.generation()), m_sql(sql)
{
    if (!m_handle)
        throw EDatabaseError("Banco de dados '" + database.DatabaseName().toStdString() + "' não está conectado");
    // The names go in before prepareAll(), which appends only those it does not find. With names
    // B, A and a text using :a then :b, slot 1 maps to index 1 and slot 2 to index 0. Upper case
    // is what its search compares with.
    if (names)
        for (const QString& name : *names)
            m_names.append(name.toUpper());
    prepareAll(database.dialect().translate(sql.toUtf8().toStdString()));
}

Statement::Statement(sqlite3* handle, std::string_view sqliteSql) : m_handle(handle)
{
    if (!m_handle)
        throw EDatabaseError("Banco de dados não está conectado");
    prepareAll(sqliteSql);
}

// Prepares every statement of the text before any of them runs, so a later one cannot use a table
// that an earlier one creates; runScript() is the way for such texts.
void Statement::prepareAll(std::string_view text)
{
    const char* tail = text.data();
    const char* end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        // Each call compiles one statement and sets `next` just behind it. The persistent flag
        // tells SQLite that the statement will be kept and run again.
        if (sqlite3_prepare_v3(m_handle, tail, static_cast<int>(end - tail), SQLITE_PREPARE_PERSISTENT, &stmt, &next)
            != SQLITE_OK)
            raise(m_handle, text);
        tail = next;
        if (!stmt)
            continue; // blanks or comments only
        // The Part owns the statement from here on, so an exception further down still finalizes
        // it.
        Part part{Prepared(stmt), {}};
        const int count = sqlite3_bind_parameter_count(stmt);
        // SQLite numbers slots from 1; entry 0 stays -1 and matches no parameter.
        part.slotToName.resize(static_cast<std::size_t>(count) + 1, -1);
        for (int slot = 1; slot <= count; ++slot) {
            const char* raw = sqlite3_bind_parameter_name(stmt, slot);
            // Skips the prefix character of the name, so ":id" becomes "ID". A slot without a name
            // is called by its number.
            const QString name = raw ? QString::fromUtf8(raw + 1).toUpper() : QString::number(slot);
            // SQLite gives ":id" and ":ID" separate slots, and each statement has its own
            // numbering; all of them lead to the same index here, which is why bind() searches
            // every slot of every part.
            int index = static_cast<int>(m_names.indexOf(name));
            if (index < 0) {
                index = static_cast<int>(m_names.size());
                m_names.append(name);
            }
            part.slotToName[static_cast<std::size_t>(slot)] = index;
        }
        m_parts.push_back(std::move(part));
    }
}

Statement::~Statement() = default;

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

// The text compared is the library's own, before translation. The generation is part of the test
// because the same text may translate differently once it has moved on.
bool Statement::validFor(const Database& database, const QString& sql) const
{
    return database.Handle() == m_handle && database.generation() == m_generation && sql == m_sql;
}

// An index that no slot carries binds nothing and raises nothing. SQLite refuses a binding on a
// statement that is between rows, so a statement being read must be reset first.
void Statement::bind(int index, const core::Variant& value, FieldType type)
{
    for (Part& p : m_parts)
        for (std::size_t slot = 1; slot < p.slotToName.size(); ++slot)
            if (p.slotToName[slot] == index)
                bindValue(p.stmt.get(), static_cast<int>(slot), value, type);
}

// A parameter whose name the text does not use is passed over without an error.
void Statement::bind(const Param& param)
{
    const int index = static_cast<int>(m_names.indexOf(param.Name().toUpper()));
    if (index >= 0)
        bind(index, param.Value(), param.DataType());
}

bool Statement::step(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Read before the reset, which would clear the handle's error.
    EDatabaseError error = errorOf(m_handle, sqlite3_sql(stmt));
    sqlite3_reset(stmt);
    throw error;
}

int Statement::execute()
{
    // Running as a command ends any reading: next() throws until open() is called again.
    m_reading = nullptr;
    // Several statements (a translated block) are one call: all of them stay, or none, as
    // Oracle undoes a block that fails. A write begun outside a transaction takes the write lock
    // first, as a block does: a statement that reads before its body writes could not wait for
    // the lock half-way, and would be refused while another session writes. A read run as a
    // command is a routine's call, whose body may write.
    std::optional<Savepoint> block;
    if (m_parts.size() > 1 || (mayWrite() && atTransactionStart(m_handle)))
        block.emplace(m_handle);
    int changes = 0;
    for (Part& p : m_parts) {
        // A part may still stand on a row from an earlier read; the reset starts it afresh and
        // keeps its bindings.
        sqlite3_reset(p.stmt.get());
        // Rows are thrown away, but they must be stepped through: the command has finished only
        // when SQLite reports it done.
        while (step(p.stmt.get())) {}
        changes = sqlite3_changes(m_handle);
        sqlite3_reset(p.stmt.get());
    }
    // Reached only when every part ran to its end; an exception from step() leaves before the
    // release.
    if (block)
        block->release();
    return changes;
}

bool Statement::mayWrite() const
{
    // SQLite calls a SELECT read-only even when a function it calls writes through other
    // statements, so returning columns counts as a possible write. A COMMIT is read-only and has
    // no columns, so it gets no savepoint.
    for (const Part& p : m_parts)
        if (!sqlite3_stmt_readonly(p.stmt.get()) || sqlite3_column_count(p.stmt.get()) > 0)
            return true;
    return false;
}

void Statement::open()
{
    if (m_parts.empty())
        throw EDatabaseError("O texto SQL não contém um comando");
    m_reading = m_parts.front().stmt.get();
    // Nothing runs yet; the first next() fetches the first row. Values are bound before that call,
    // and the reset keeps them.
    sqlite3_reset(m_reading);
}

bool Statement::next()
{
    if (!m_reading)
        throw EDatabaseError("O comando não foi aberto para leitura");
    if (step(m_reading))
        return true;
    // Lets go of the read as soon as the rows are used up. m_reading stays set, so a further
    // next() would run the query again from its first row.
    sqlite3_reset(m_reading);
    return false;
}

int Statement::columnCount() const { return m_parts.empty() ? 0 : sqlite3_column_count(m_parts.front().stmt.get()); }

// Needs a text with at least one statement; columnCount() is the one that answers for an empty
// text, with 0.
QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_parts.front().stmt.get(), column));
}

QString Statement::columnDeclaredType(int column) const
{
    const char* declared = sqlite3_column_decltype(m_parts.front().stmt.get(), column);
    return declared ? QString::fromUtf8(declared) : QString();
}

const std::vector<Statement::ColumnInfo>& Statement::columns() const
{
    if (m_parts.empty()) {
        m_columns.clear();
        m_dated.clear();
        return m_columns;
    }
    sqlite3_stmt* first = m_parts.front().stmt.get();
    // Counts how often SQLite has prepared the statement again by itself; the final 0 leaves the
    // counter running. m_columnsPreparation starts at -1, so the first call always reads the
    // columns, and a later change from 0 to 1 makes them be read again.
    const int preparation = sqlite3_stmt_status(first, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (preparation == m_columnsPreparation)
        return m_columns;
    const int count = sqlite3_column_count(first);
    m_columns.assign(static_cast<std::size_t>(count), {});
    m_dated.assign(static_cast<std::size_t>(count), false);
    for (int c = 0; c < count; ++c) {
        ColumnInfo& col = m_columns[static_cast<std::size_t>(c)];
        col.name = columnName(c);
        col.type = fieldTypeFromDeclared(columnDeclaredType(c), col.size, &col.precision, &col.scale);
        m_dated[static_cast<std::size_t>(c)] = isDateTimeType(col.type);
    }
    m_columnsPreparation = preparation;
    return m_columns;
}

const std::vector<bool>& Statement::datedColumns() const
{
    // Called for its effect: it refreshes m_dated together with the columns.
    columns();
    return m_dated;
}

// Valid only after next() has returned true, while the statement still stands on that row.
core::Variant Statement::cell(int column, bool dated)
{
    core::Variant v;
    if (!readValue(sqlite3_column_value(m_reading, column), dated, v))
        refuseCell(column);
    return v;
}

void Statement::readRow(core::Variant* cells, const std::vector<bool>& dated)
{
    // One column lookup per cell; the value readers take no lock (a handle is used by one
    // thread at a time, the host's user-interface thread).
    const int count = static_cast<int>(dated.size());
    for (int c = 0; c < count; ++c)
        if (!readValue(sqlite3_column_value(m_reading, c), dated[static_cast<std::size_t>(c)], cells[c]))
            refuseCell(c);
}

void Statement::refuseCell(int column)
{
    // The read ends with its refusal: no snapshot is left open under the WAL.
    struct EndRead {
        Statement& statement;
        ~EndRead() { statement.reset(); }
    } endRead{*this};
    // The error is built first, while m_reading still stands on the row it describes; endRead
    // resets the statement as the exception leaves.
    throw nulInStoredText(m_reading, column);
}

void Statement::reset()
{
    m_reading = nullptr;
    for (Part& p : m_parts)
        sqlite3_reset(p.stmt.get());
}

void Statement::clearBindings()
{
    for (Part& p : m_parts)
        sqlite3_clear_bindings(p.stmt.get());
}

// Unlike prepareAll(), compiles each statement only after the one before it has run.
void Statement::runScript(sqlite3* handle, std::string_view sqliteSql)
{
    if (!handle)
        throw EDatabaseError("Banco de dados não está conectado");
    std::optional<Savepoint> script;
    const char* tail = sqliteSql.data();
    const char* end = tail + sqliteSql.size();
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(handle, tail, static_cast<int>(end - tail), &raw, &next) != SQLITE_OK)
            raise(handle, std::string_view(tail, static_cast<std::size_t>(end - tail)));
        Prepared stmt(raw);
        const std::string_view rest(next, static_cast<std::size_t>(end - next));
        // Moved on before the test below, or a stretch of blanks or comments would be compiled
        // forever.
        tail = next;
        if (!stmt)
            continue;
        // Only a text of several statements needs the savepoint.
        if (!script && rest.find_first_not_of(" \t\r\n;") != std::string_view::npos)
            script.emplace(handle);
        int rc = sqlite3_step(stmt.get());
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE)
            raise(handle, sqlite3_sql(stmt.get()));
    }
    if (script)
        script->release();
}

int Statement::runQuietly(sqlite3* handle, const char* sqliteSql) noexcept
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(handle, sqliteSql, -1, &raw, nullptr);
    const Prepared stmt(raw);
    // A text without a statement compiles to null with SQLITE_OK and so returns 0. Only the first
    // statement of the text is run.
    if (rc != SQLITE_OK || !stmt)
        return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {}
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void bindValue(sqlite3_stmt* stmt, int slot, const core::Variant& value, FieldType type)
{
    using core::VariantType;
    int rc = SQLITE_OK;
    switch (value.type()) {
    case VariantType::Null: rc = sqlite3_bind_null(stmt, slot); break;
    case VariantType::Text: {
        const QString& text = *value.textIf();
        // Oracle treats an empty string as Null, and the stored data follows it.
        if (text.isEmpty()) {
            rc = sqlite3_bind_null(stmt, slot);
            break;
        }
        if (type == FieldType::Date || type == FieldType::DateTime) {
            try {
                // The second call receives a DateTime value and takes that case below, so the
                // nesting ends there and both routes store the same form.
                bindValue(stmt, slot, core::Variant(value.toDateTime()), type);
                return;
            } catch (const core::Error&) {
                // not a date: bound as the text it is
            }
        }
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` ends with
        // this block, before the statement runs.
        rc = sqlite3_bind_text(stmt, slot, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case VariantType::Integer: rc = sqlite3_bind_int64(stmt, slot, value.toInt64()); break;
    case VariantType::Float: rc = sqlite3_bind_double(stmt, slot, value.toDouble()); break;
    case VariantType::DateTime: {
        // The database's one stored form of a date, time included, whole seconds.
        const core::TDateTime dt = value.toDateTime();
        std::string text = core::ToIsoText(type == FieldType::Date ? dt.datePart() : dt, false);
        // "yyyy-mm-dd hh:nn:ss" has 10 + 1 + 8 = 19 characters; anything after the seconds is cut
        // off.
        text.resize(std::min<std::size_t>(text.size(), 19));
        rc = sqlite3_bind_text(stmt, slot, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case VariantType::Boolean: rc = sqlite3_bind_int(stmt, slot, value.toBool() ? 1 : 0); break;
    case VariantType::Blob: {
        const QByteArray bytes = value.toBytes();
        rc = sqlite3_bind_blob(stmt, slot, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        raise(sqlite3_db_handle(stmt), sqlite3_sql(stmt));
}

FieldType fieldTypeFromDeclared(const QString& declared, int& size, int* precisionOut, int* scaleOut)
{
    // The outputs are cleared before any return, so a caller reads 0 for whatever the declaration
    // does not say.
    size = 0;
    if (precisionOut)
        *precisionOut = 0;
    if (scaleOut)
        *scaleOut = 0;
    const QString t = declared.trimmed().toUpper();
    if (t.isEmpty())
        return FieldType::Unknown;
    int precision = -1, scale = -1;
    // "(p)" or "(p, s)": read by hand, since every column of every query opened comes here.
    for (qsizetype open = t.indexOf(u'('); open >= 0 && precision < 0; open = t.indexOf(u'(', open + 1)) {
        qsizetype i = open + 1;
        const auto skipSpaces = [&] {
            while (i < t.size() && t[i].isSpace())
                ++i;
        };
        const auto digits = [&]() -> int {
            const qsizetype from = i;
            while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
                ++i;
            return i > from ? t.mid(from, i - from).toInt() : -1;
        };
        skipSpaces();
        const int p = digits();
        if (p < 0)
            continue;
        skipSpaces();
        int sc = 0;
        if (i < t.size() && t[i] == u',') {
            ++i;
            skipSpaces();
            sc = digits();
            if (sc < 0)
                continue;
            skipSpaces();
        }
        if (i < t.size() && t[i] == u')') {
            precision = p;
            scale = sc;
        }
    }
    auto has = [&](const char* word) { return t.contains(QLatin1String(word)); };
    // The order of the word tests decides the kind, since one word may contain another. TIMESTAMP
    // must come before TIME, and SMALLINT and BIGINT before INT, or the shorter word would claim
    // them.
    if (has("CHAR") || has("TEXT") || has("STRING")) {
        if (has("CLOB"))
            return FieldType::Memo;
        size = precision > 0 ? precision : 0;
        return FieldType::String;
    }
    // LONG must match whole, so that "LONG RAW" goes on to the next test and becomes a Blob.
    if (has("CLOB") || has("MEMO") || t == u"LONG")
        return FieldType::Memo;
    if (has("BLOB") || has("RAW") || has("BINARY"))
        return FieldType::Blob;
    if (has("TIMESTAMP") || has("DATETIME"))
        return FieldType::DateTime;
    if (t.startsWith(u"DATE"))
        return FieldType::DateTime; // an Oracle DATE carries the time
    if (t.startsWith(u"TIME"))
        return FieldType::Time;
    if (has("BOOL"))
        return FieldType::Boolean;
    if (has("SMALLINT"))
        return FieldType::SmallInt;
    if (has("BIGINT"))
        return FieldType::LargeInt;
    if (has("INT"))
        return FieldType::Integer;
    if (has("CURRENCY") || has("MONEY"))
        return FieldType::Currency;
    if (has("NUMBER") || has("NUMERIC") || has("DECIMAL")) {
        if (precision > 0) {
            if (precisionOut)
                *precisionOut = precision;
            if (scaleOut)
                *scaleOut = scale;
        }
        // Nine digits reach 999,999,999 and fit a 32-bit integer; ten can reach 9,999,999,999 and
        // need the large one. NUMBER(15,2), or a NUMBER without precision, is a Float.
        if (precision > 0 && scale == 0)
            return precision <= 9 ? FieldType::Integer : FieldType::LargeInt;
        return FieldType::Float;
    }
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return FieldType::Float;
    return FieldType::Unknown;
}

} // namespace db
