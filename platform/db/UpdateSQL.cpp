// The update object: its statements, prepared once and kept while text and handle stay.
#include "platform/db/UpdateSQL.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

namespace db {

UpdateSQL::UpdateSQL()
{
    for (int k = 0; k < 3; ++k)
        m_sql[k].onChange = [this, k] { m_prepared[k].reset(); };
}

UpdateSQL::~UpdateSQL() = default;

Statement& UpdateSQL::statement(Kind kind, Database& database)
{
    const int k = static_cast<int>(kind);
    const QString text = m_sql[k].Text();
    if (!m_prepared[k] || !m_prepared[k]->validFor(database, text))
        m_prepared[k] = std::make_unique<Statement>(database, text);
    return *m_prepared[k];
}

void UpdateSQL::releaseStatements()
{
    for (auto& p : m_prepared)
        p.reset();
}

} // namespace db
