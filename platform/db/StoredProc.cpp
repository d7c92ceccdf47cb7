// Stored procedures called as the application routines registered on the handle.
#include "platform/db/StoredProc.h"

#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"

namespace db {

StoredProc::StoredProc(Database* database) : m_database(database) {}
StoredProc::~StoredProc() = default;

void StoredProc::setDatabase(Database* database)
{
    m_database = database;
    m_statement.reset();
}

void StoredProc::setStoredProcName(const QString& name)
{
    m_name = name.trimmed();
    m_statement.reset();
}

void StoredProc::ExecProc()
{
    if (!m_database)
        throw EDatabaseError("Procedimento '" + m_name.toStdString() + "' sem banco de dados");
    if (m_name.isEmpty())
        throw EDatabaseError("Nome do procedimento não informado");
    if (!m_database->Connected())
        m_database->Open();
    // The routine's full dotted name is one identifier; its quotes are doubled inside.
    QString sql = QStringLiteral("SELECT \"") + QString(m_name).replace(QStringLiteral("\""), QStringLiteral("\"\""))
        + QStringLiteral("\"(");
    for (int i = 0; i < m_params.Count(); ++i)
        sql += (i ? QStringLiteral(", :P") : QStringLiteral(":P")) + QString::number(i + 1);
    sql += u')';
    if (!m_statement || !m_statement->validFor(*m_database, sql))
        m_statement = std::make_unique<Statement>(*m_database, sql);
    for (int i = 0; i < m_params.Count(); ++i) {
        const int index =
            static_cast<int>(m_statement->paramNames().indexOf(QStringLiteral("P") + QString::number(i + 1)));
        if (index >= 0)
            m_statement->bind(index, m_params.Items(i).Value(), m_params.Items(i).DataType());
    }
    sqlite3_stmt* stmt = m_statement->query();
    const int rc = sqlite3_step(stmt);
    m_result = core::Variant();
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER: m_result = core::Variant(static_cast<std::int64_t>(sqlite3_column_int64(stmt, 0))); break;
        case SQLITE_FLOAT: m_result = core::Variant(sqlite3_column_double(stmt, 0)); break;
        case SQLITE_TEXT:
            m_result = core::Variant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                                       sqlite3_column_bytes(stmt, 0)));
            break;
        case SQLITE_BLOB:
            m_result = core::Variant(
                QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0)));
            break;
        default: break;
        }
    } else if (rc != SQLITE_DONE) {
        const std::string raw = sqlite3_errmsg(m_statement->handle());
        const int code = sqlite3_extended_errcode(m_statement->handle());
        sqlite3_reset(stmt);
        throw EDatabaseError(raw, code, raw);
    }
    sqlite3_reset(stmt);
}

} // namespace db
