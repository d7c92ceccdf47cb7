// The database component and the session of databases.
#include "platform/db/Database.h"

#include <algorithm>

#include <sqlite3.h>

#include "platform/db/DatabaseError.h"
#include "platform/db/Dataset.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Statement.h"

namespace db {

namespace {

// Enough for every text a send or a form runs in a row; more would only hold memory.
constexpr std::size_t statementsKept = 32;

} // namespace

Session::~Session()
{
    for (Database* d : m_databases)
        d->m_session = nullptr;
}

Database* Session::FindDatabase(const QString& name) const
{
    for (Database* d : m_databases)
        if (d->hasName(name))
            return d;
    return nullptr;
}

Database& Session::database(const QString& name) const
{
    if (Database* d = FindDatabase(name))
        return *d;
    throw EDatabaseError("Banco de dados '" + name.toStdString() + "' não encontrado");
}

Database::Database(QString name, Session* session)
    : m_name(std::move(name)), m_session(session), m_formatSettings(&core::FormatSettings::brazil())
{
    if (m_session)
        m_session->m_databases.push_back(this);
}

Database::~Database()
{
    // No events from a destructor: the datasets close silently and forget this database.
    for (Dataset* d : std::vector<Dataset*>(m_datasets))
        d->databaseGone();
    m_statements.clear();
    m_dialect.reset();
    m_own.reset();
    if (m_session) {
        auto& list = m_session->m_databases;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

bool Database::hasName(const QString& name) const { return m_name.compare(name, Qt::CaseInsensitive) == 0; }

QString Database::paramValue(const QString& name) const
{
    for (const QString& line : m_params) {
        const int eq = static_cast<int>(line.indexOf(u'='));
        if (eq >= 0 && line.left(eq).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::setFormatSettings(const core::FormatSettings* settings)
{
    m_formatSettings = settings ? settings : &core::FormatSettings::brazil();
}

void Database::useHandle(sqlite3* handle, OwnedHandle owned)
{
    // Whoever opened it: a column name the database does not know is an error here, never a text.
    disableQuotedTextFallback(handle);
    // The dialect first: when its names cannot be read, nothing changes (an own handle closes).
    auto dialect = std::make_unique<OracleDialect>(handle);
    m_statements.clear();
    m_handle = handle;
    m_own = std::move(owned);
    m_dialect = std::move(dialect);
    ++m_generation;
}

void Database::releaseHandle()
{
    for (Dataset* d : std::vector<Dataset*>(m_datasets))
        d->Close();
    for (Dataset* d : std::vector<Dataset*>(m_datasets))
        d->releaseStatements();
    m_statements.clear();
    m_dialect.reset();
    m_own.reset();
    m_handle = nullptr;
    ++m_generation;
}

void Database::attachHandle(sqlite3* borrowed)
{
    if (!borrowed)
        throw EDatabaseError("Handle de banco de dados nulo");
    if (!isNativeHandle(borrowed))
        throw EDatabaseError("O handle de banco de dados informado não foi aberto pela camada de acesso a dados "
                             "(openNativeHandle) e não pode ser usado");
    if (m_handle == borrowed && !m_own)
        return;
    if (m_handle)
        releaseHandle();
    useHandle(borrowed, nullptr);
}

void Database::detachHandle()
{
    if (m_handle && !m_own)
        releaseHandle();
}

sqlite3* Database::openBareFile(const Database& database)
{
    QString path = database.paramValue(QStringLiteral("PATH"));
    if (path.isEmpty())
        path = database.paramValue(QStringLiteral("DATABASE NAME"));
    if (path.isEmpty())
        path = database.paramValue(QStringLiteral("SERVER NAME"));
    if (path.isEmpty())
        throw EDatabaseError("Banco de dados '" + database.DatabaseName().toStdString()
                             + "' sem o parâmetro PATH para conectar");
    return openNativeHandle(path);
}

void Database::Open()
{
    if (m_handle)
        return;
    sqlite3* handle = m_opener ? m_opener(*this) : openBareFile(*this);
    if (!handle)
        throw EDatabaseError("Banco de dados '" + m_name.toStdString() + "': a conexão não foi aberta");
    if (!isNativeHandle(handle)) {
        // Ours to close: nobody else holds it.
        sqlite3_close_v2(handle);
        throw EDatabaseError("Banco de dados '" + m_name.toStdString()
                             + "': a conexão aberta não é da camada de acesso a dados (openNativeHandle)");
    }
    useHandle(handle, OwnedHandle(handle)); // owned from here: releaseHandle closes it
    try {
        if (AfterConnect)
            AfterConnect(*this);
    } catch (...) {
        // A half-prepared session (no role, no company) must not serve the next query.
        if (m_handle == handle)
            releaseHandle();
        throw;
    }
}

void Database::Close()
{
    if (m_handle)
        releaseHandle();
    else
        for (Dataset* d : std::vector<Dataset*>(m_datasets))
            d->Close();
}

bool Database::InTransaction() const { return m_handle && sqlite3_get_autocommit(m_handle) == 0; }

void Database::StartTransaction()
{
    if (!m_handle)
        throw EDatabaseError("Banco de dados '" + m_name.toStdString() + "' não está conectado");
    if (InTransaction())
        throw EDatabaseError("Já existe uma transação ativa");
    // Every transaction started here writes: it takes the write lock now, waiting its turn, so
    // that no write of it is refused half-way for a lock another session holds.
    Statement::runScript(m_handle, "BEGIN IMMEDIATE");
}

void Database::Commit()
{
    if (!InTransaction())
        return;
    Statement::runScript(m_handle, "COMMIT");
}

void Database::Rollback()
{
    if (!InTransaction())
        return;
    Statement::runScript(m_handle, "ROLLBACK");
}

void Database::executeDirect(const QString& sql)
{
    if (!m_handle)
        Open();
    Statement::runScript(m_handle, sql.toUtf8().toStdString());
}

const OracleDialect& Database::dialect() const
{
    if (!m_dialect)
        throw EDatabaseError("Banco de dados '" + m_name.toStdString() + "' não está conectado");
    return *m_dialect;
}

void Database::refreshDialect()
{
    if (m_dialect) {
        m_dialect->refresh(); // throws before changing anything
        m_statements.clear(); // a text may translate otherwise now
        ++m_generation;
    }
}

std::unique_ptr<Statement> Database::takeStatement(const QString& sql)
{
    for (auto it = m_statements.rbegin(); it != m_statements.rend(); ++it) {
        if (!(*it)->validFor(*this, sql))
            continue;
        std::unique_ptr<Statement> statement = std::move(*it);
        m_statements.erase(std::next(it).base());
        return statement;
    }
    return nullptr;
}

void Database::keepStatement(std::unique_ptr<Statement> statement)
{
    if (m_reuse == 0 || !statement || !m_handle || statement->handle() != m_handle
        || !statement->validFor(*this, statement->sql()))
        return;
    statement->reset();
    statement->clearBindings();
    m_statements.push_back(std::move(statement));
    if (m_statements.size() > statementsKept)
        m_statements.erase(m_statements.begin());
}

StatementReuse::StatementReuse(Database& database) : m_database(database) { ++m_database.m_reuse; }

StatementReuse::~StatementReuse()
{
    if (--m_database.m_reuse == 0)
        m_database.m_statements.clear();
}

void Database::registerDataset(Dataset* dataset)
{
    if (std::find(m_datasets.begin(), m_datasets.end(), dataset) == m_datasets.end())
        m_datasets.push_back(dataset);
}

void Database::unregisterDataset(Dataset* dataset)
{
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), dataset), m_datasets.end());
}

} // namespace db
