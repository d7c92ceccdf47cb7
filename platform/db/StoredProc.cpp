// Stored procedures called as the application routines registered on the handle.
#include "platform/db/StoredProc.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Savepoint.h"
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
    QStringList names;
    for (int i = 0; i < m_params.Count(); ++i) {
        names.append(QStringLiteral("P") + QString::number(i + 1));
        sql += (i ? QStringLiteral(", :") : QStringLiteral(":")) + names.back();
    }
    sql += u')';
    if (!m_statement || !m_statement->validFor(*m_database, sql))
        m_statement = std::make_unique<Statement>(*m_database, sql, &names);
    for (int i = 0; i < m_params.Count(); ++i)
        m_statement->bind(i, m_params.Items(i).Value(), m_params.Items(i).DataType());
    m_result = core::Variant();
    // The call is all or nothing, whatever the routine does inside.
    Savepoint call(m_database->Handle());
    m_statement->open();
    if (m_statement->next())
        m_result = m_statement->cell(0);
    m_statement->reset();
    call.release();
}

} // namespace db
