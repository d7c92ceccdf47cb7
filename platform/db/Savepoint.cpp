// Savepoints held by a scope.
#include "platform/db/Savepoint.h"

#include "platform/db/Statement.h"

namespace db {

// One name for all: ROLLBACK TO and RELEASE find the innermost savepoint of that name.
Savepoint::Savepoint(sqlite3* handle) : m_handle(handle)
{
    Statement::runScript(m_handle, "SAVEPOINT kavro_savepoint");
    m_open = true;
}

Savepoint::~Savepoint()
{
    if (!m_open)
        return;
    // A failure that already ended the whole transaction leaves nothing to roll back.
    Statement::runQuietly(m_handle, "ROLLBACK TO kavro_savepoint");
    Statement::runQuietly(m_handle, "RELEASE kavro_savepoint");
}

void Savepoint::release()
{
    if (!m_open)
        return;
    Statement::runScript(m_handle, "RELEASE kavro_savepoint");
    m_open = false;
}

} // namespace db
