#include "platform/db/OracleDialect.h"

namespace db {

// Placeholder until the dialect lands: the text passes unchanged.
OracleDialect::OracleDialect(sqlite3* handle) : m_handle(handle) {}
void OracleDialect::refresh() {}
std::string OracleDialect::translate(std::string_view oracleSql) const { return std::string(oracleSql); }

} // namespace db
