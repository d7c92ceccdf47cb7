#pragma once
// The statement engine of the layer: preparing, binding, stepping, reading cells and the one
// check of SQLite's results. Queries, procedures, datasets and the database run SQL through it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/core/Variant.h"
#include "platform/db/Field.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Database;
class Param;

/// One SQL text prepared on a handle and split into its statements, every ":name" bound by name
/// without regard to case. Every failure throws db::EDatabaseError with SQLite's extended code,
/// SQLite's message, and the statement's text in the technical text. Not copyable.
class Statement {
public:
    /// Prepares the library's (Oracle) text on the database, through its dialect. `names`, when
    /// given, are the text's parameter names as already read (parseParamNames): paramNames() then
    /// keeps their order, so that index i is the caller's parameter i.
    Statement(Database& database, const QString& sql, const QStringList* names = nullptr);
    /// Prepares SQLite's own text, as it stands, on a handle (the layer's own statements).
    Statement(sqlite3* handle, std::string_view sqliteSql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    /// Still prepared for this handle and dialect generation.
    bool validFor(const Database& database, const QString& sql) const;
    /// Distinct parameter names (upper case) of all statements, in order.
    const QStringList& paramNames() const { return m_names; }
    /// True when the text holds no statement (empty or comments only).
    bool isEmpty() const { return m_parts.empty(); }
    int statementCount() const { return static_cast<int>(m_parts.size()); }

    /// Binds value number `index` of paramNames() in every statement.
    void bind(int index, const core::Variant& value, FieldType type = FieldType::Unknown);
    void bind(const Param& param);
    /// Runs every statement to the end, several of them all or nothing (a savepoint); returns
    /// the rows changed by the last one. Outside a transaction, a change or a call of a routine (a
    /// statement SQLite reads as returning rows) runs in a write transaction of its own, which takes
    /// the write lock when it begins.
    int execute();

    /// Starts the first statement (the others are ignored) for reading rows.
    void open();
    /// Steps to the next row of the opened statement; false (and reset) after the last one.
    bool next();
    int columnCount() const;
    QString columnName(int column) const;
    /// The declared type of the column ("" for an expression).
    QString columnDeclaredType(int column) const;
    /// A column of the first statement: its name, and kind and size from the declared type
    /// (Unknown for an expression).
    struct ColumnInfo {
        QString name;
        FieldType type = FieldType::Unknown;
        int size = 0;
        int precision = 0; ///< digits of a number column, 0 when not declared
        int scale = 0; ///< its decimals
    };
    /// Read once per preparation (SQLite prepares again after a schema change, which may change
    /// them): a query opened over and over asks for them on every opening.
    const std::vector<ColumnInfo>& columns() const;
    /// Per column of columns(): a date text is read as a date.
    const std::vector<bool>& datedColumns() const;
    /// The cell of the current row: Null, integer, float, text or blob; with `dated`, a text in
    /// the stored date form is read as a date. A text with a NUL inside is refused (a path or a
    /// name would be used cut at it): db::EDatabaseError names the table, the row (by its key) and
    /// the column it is stored in, or the result's column for an expression, and the read ends
    /// (the statement is reset).
    core::Variant cell(int column, bool dated = false);
    /// Every cell of the current row into `cells` (columnCount() of them, in order); `dated`
    /// tells, per column, whether a date text is read as a date. Refuses a text as cell() does.
    void readRow(core::Variant* cells, const std::vector<bool>& dated);
    /// Resets every statement (bindings stay).
    void reset();
    /// Binds Null to every parameter of every statement.
    void clearBindings();
    /// The library's text it was prepared from (empty for SQLite's own text).
    const QString& sql() const { return m_sql; }

    sqlite3* handle() const { return m_handle; }

    /// Prepares and runs SQLite statements one after the other (set-up texts, DDL: each one may
    /// need what the one before made), all or nothing when there are several.
    static void runScript(sqlite3* handle, std::string_view sqliteSql);
    /// Runs one statement of SQLite's own without parameters or rows; 0 or SQLite's code, never
    /// throws (cleaning up after a failure).
    static int runQuietly(sqlite3* handle, const char* sqliteSql) noexcept;

private:
    /// Some part writes, or returns rows (as a command: a call whose routine may write).
    bool mayWrite() const;
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const noexcept;
    };
    using Prepared = std::unique_ptr<sqlite3_stmt, Finalizer>;
    struct Part {
        Prepared stmt;
        std::vector<int> slotToName; // bind slot -> index in m_names
    };
    void prepareAll(std::string_view text);
    /// Steps once: true for a row, false when done; throws for a failure.
    bool step(sqlite3_stmt* stmt);
    /// Throws the refusal of the current row's text in `column`, ending the read.
    [[noreturn]] void refuseCell(int column);

    sqlite3* m_handle; // borrowed from the database
    std::uint64_t m_generation = 0;
    QString m_sql;
    QStringList m_names;
    std::vector<Part> m_parts;
    sqlite3_stmt* m_reading = nullptr; // the statement opened for rows
    mutable std::vector<ColumnInfo> m_columns;
    mutable std::vector<bool> m_dated;
    mutable int m_columnsPreparation = -1; // the preparation m_columns were read from
};

/// How a value is bound: dates in the database's stored form "yyyy-mm-dd hh:nn:ss" (Date at
/// midnight, whole seconds), an empty text as Null, booleans as 1/0.
void bindValue(sqlite3_stmt* stmt, int slot, const core::Variant& value, FieldType type);

/// The kind of a declared column type ("VARCHAR2(60)", "NUMBER(15,2)", "DATE", ...) and its size.
FieldType fieldTypeFromDeclared(const QString& declared, int& size, int* precision = nullptr, int* scale = nullptr);

} // namespace db
