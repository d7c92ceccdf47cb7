#pragma once
// The versioned DDL of the stand-in ERP database, compiled in from erpdb/schema/*.sql.
#include <string_view>
#include <vector>

namespace erpdb {

/// One schema file: "NNN_what.sql" (NNN is its version) and its statements.
struct SchemaFile {
    std::string_view name;
    std::string_view sql;
};

/// Every schema file, in version order.
const std::vector<SchemaFile>& schemaFiles();

} // namespace erpdb
