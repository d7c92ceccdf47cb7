// Savepoints held by a scope.
#include "platform/db/Savepoint.h"

#include <sqlite3.h>

#include "platform/db/Statement.h"

namespace db {

bool atTransactionStart(sqlite3* handle)
{
    if (!handle || sqlite3_get_autocommit(handle) == 0)
        return false;
    // A statement running in autocommit (a routine's body inside it, say) already holds its read
    // lock: a transaction begun there could not wait for the write lock.
    for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
        if (sqlite3_stmt_busy(s))
            return false;
    return true;
}

// One name for all: ROLLBACK TO and RELEASE find the innermost savepoint of that name.
Savepoint::Savepoint(sqlite3* handle, Writes writes) : m_handle(handle)
{
    // A deferred transaction that has read and then writes is refused at once, without waiting,
    // while another session writes: the outermost one takes the write lock first.
    if (writes == Writes::Files && atTransactionStart(m_handle)) {
        Statement::runScript(m_handle, "BEGIN IMMEDIATE");
        m_transaction = true;
    } else {
        Statement::runScript(m_handle, "SAVEPOINT kavro_savepoint");
    }
    m_open = true;
}

Savepoint::~Savepoint()
{
    if (!m_open)
        return;
    // A failure that already ended the whole transaction leaves nothing to roll back.
    if (m_transaction) {
        if (sqlite3_get_autocommit(m_handle) == 0)
            Statement::runQuietly(m_handle, "ROLLBACK");
        return;
    }
    Statement::runQuietly(m_handle, "ROLLBACK TO kavro_savepoint");
    Statement::runQuietly(m_handle, "RELEASE kavro_savepoint");
}

void Savepoint::release()
{
    if (!m_open)
        return;
    Statement::runScript(m_handle, m_transaction ? "COMMIT" : "RELEASE kavro_savepoint");
    m_open = false;
}

} // namespace db
