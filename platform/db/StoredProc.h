#pragma once
// Stored procedures: a named routine of the database called with typed input parameters.
#include <memory>

#include <QString>

#include "platform/core/Variant.h"
#include "platform/db/Params.h"

namespace db {

class Database;
class Statement;

/// Calls the application routine registered on the handle under the procedure's full name
/// ("KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR2099") with the declared parameters in order.
class StoredProc {
public:
    explicit StoredProc(Database* database = nullptr);
    ~StoredProc();

    void setDatabase(Database* database);
    const QString& StoredProcName() const { return m_name; }
    void setStoredProcName(const QString& name);
    /// Declared in call order (CreateParam); values by ParamByName.
    Params& params() { return m_params; }
    Param& ParamByName(const QString& name) { return m_params.ParamByName(name); }

    /// Runs the routine. Throws db::EDatabaseError (also when no routine has that name).
    void ExecProc();
    /// What the routine returned in the last ExecProc (Null for a procedure).
    const core::Variant& result() const { return m_result; }

private:
    Database* m_database;
    QString m_name;
    Params m_params;
    std::unique_ptr<Statement> m_statement;
    QString m_preparedFor;
    core::Variant m_result;
};

} // namespace db
