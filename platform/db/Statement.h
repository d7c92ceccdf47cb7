#pragma once
// A prepared statement of the layer: translated once, parameters found by name, values bound.
#include <cstdint>
#include <memory>
#include <string>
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

/// One SQL text prepared on a database: run through the Oracle dialect, split into its
/// statements, every ":name" bound by name without regard to case. Not copyable.
class Statement {
public:
    Statement(Database& database, const QString& sql);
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
    /// the rows changed by the last one.
    int execute();
    /// Starts the first statement (the others are ignored) for reading rows.
    sqlite3_stmt* query();
    /// Resets every statement (bindings stay).
    void reset();

    sqlite3* handle() const { return m_handle; }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const noexcept;
    };
    struct Part {
        std::unique_ptr<sqlite3_stmt, Finalizer> stmt;
        std::vector<int> slotToName; // bind slot -> index in m_names
    };
    sqlite3* m_handle; // borrowed from the database
    std::uint64_t m_generation;
    QString m_sql;
    QStringList m_names;
    std::vector<Part> m_parts;
};

/// How a value is bound: dates in the database's stored form "yyyy-mm-dd hh:nn:ss" (Date at
/// midnight, whole seconds), an empty text as Null, booleans as 1/0.
void bindValue(sqlite3_stmt* stmt, int slot, const core::Variant& value, FieldType type);

/// The kind of a declared column type ("VARCHAR2(60)", "NUMBER(15,2)", "DATE", ...) and its size.
FieldType fieldTypeFromDeclared(const QString& declared, int& size);

} // namespace db
