#pragma once
// The query dataset: SQL lines with ":name" parameters, run on a database and fetched whole.
#include <memory>

#include "platform/db/Dataset.h"
#include "platform/db/Params.h"
#include "platform/db/SqlStrings.h"

namespace db {

class Database;
class Session;
class Statement;
class DataSource;

/// A query. Changing the SQL closes it and re-reads its parameters (values kept by name). Open
/// fetches every row into the dataset's buffer; ExecSQL runs DML or blocks. The SQL passes the
/// Oracle dialect just before it is prepared; the prepared statement is kept until the text
/// or the handle changes. Editable only with cached updates or an update object.
class Query : public Dataset {
public:
    explicit Query(Database* database = nullptr);
    /// The database is looked up by name in `session` when the query first runs.
    Query(Session& session, const QString& databaseName);
    ~Query() override;

    SqlStrings& SQL() { return m_sql; }
    const SqlStrings& SQL() const { return m_sql; }

    Params& params();
    Param& ParamByName(const QString& name) { return params().ParamByName(name); }
    int ParamCount() { return params().Count(); }

    void setDatabase(Database* database);
    /// Resolved in the session when the query runs.
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    const QString& DatabaseName() const { return m_databaseName; }
    void setSession(Session* session) { m_session = session; }
    /// The database (resolved by name when needed). Throws when it cannot be found.
    Database* database() const override;

    /// Master of a detail query: unbound parameters take the master's current field of the same
    /// name; the query reopens when the master scrolls or its records change. Borrowed.
    void setDataSource(DataSource* master);
    DataSource* dataSource() const;

    /// Prepares now (optional: Open and ExecSQL prepare when needed).
    void Prepare();
    /// Runs the statements; returns the rows changed by the last one.
    int ExecSQL();
    /// Rows changed by the last ExecSQL.
    int RowsAffected() const { return m_rowsAffected; }

    bool CanModify() const override;

protected:
    void openData(std::vector<Column>& columns, RowSink& rows) override;
    void releaseStatements() override;
    void databaseGone() override;

private:
    class MasterLink;
    Statement& prepared();
    void bindParams(Statement& statement);
    void sqlChanged();
    /// Hands the prepared statement to the database's cache for the next query of its text.
    void giveStatementBack();

    SqlStrings m_sql;
    Params m_params;
    bool m_paramsDirty = false;
    Database* m_database = nullptr;
    Session* m_session = nullptr;
    QString m_databaseName;
    std::unique_ptr<Statement> m_statement;
    std::unique_ptr<MasterLink> m_master;
    int m_rowsAffected = 0;
};

} // namespace db
