#pragma once
// The update object of cached updates: the insert, modify and delete statements.
#include <memory>

#include "platform/db/SqlStrings.h"

namespace db {

class Database;
class Statement;

/// Statements that write a cached record. ":COLUMN" takes the record's new value of COLUMN,
/// ":OLD_COLUMN" its value as fetched. A statement that is empty or only a comment does nothing.
class UpdateSQL {
public:
    enum class Kind { Modify = 0, Insert = 1, Delete = 2 };

    UpdateSQL();
    UpdateSQL(const UpdateSQL&) = delete;
    UpdateSQL& operator=(const UpdateSQL&) = delete;
    ~UpdateSQL();

    SqlStrings& ModifySQL() { return m_sql[0]; }
    SqlStrings& InsertSQL() { return m_sql[1]; }
    SqlStrings& DeleteSQL() { return m_sql[2]; }
    SqlStrings& SQL(Kind kind) { return m_sql[static_cast<int>(kind)]; }

    /// The prepared statement of `kind` on `database`, kept until its text or the handle changes.
    Statement& statement(Kind kind, Database& database);
    /// Drops the prepared statements.
    void releaseStatements();

private:
    SqlStrings m_sql[3];
    std::unique_ptr<Statement> m_prepared[3];
};

} // namespace db
