// The host's "*BDE*" session rows, written at start and removed at the end of every run.
#include "host/SessionRows.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include <QCoreApplication>

#include "erpdb/Sql.h"
#include "platform/db/Savepoint.h"

namespace host {

namespace {
const char* const prefix = "*BDE*";
// The library's own statement for the rows it takes.
const char* const removeAll = "DELETE FROM KAVRO.KAVRO_SESSION WHERE NAME LIKE '*BDE*%'";
} // namespace

SessionRows::SessionRows(sqlite3* handle, const Parameters& parameters) : m_handle(handle)
{
    // The rows live in the connection's memory: no write lock of the folder's files.
    db::Savepoint writing(m_handle, db::Savepoint::Writes::TempOnly);
    erpdb::execute(m_handle, removeAll);
    std::int64_t order = 1;
    for (const auto& [name, value] : parameters)
        erpdb::execute(m_handle, "INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)",
                       {prefix + name, value, order++});
    writing.release();
}

SessionRows::~SessionRows()
{
    try {
        erpdb::execute(m_handle, removeAll);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the session rows could not be removed: %s\n",
                     qUtf8Printable(QCoreApplication::applicationName()), e.what());
    }
}

} // namespace host
