// The schema files make on the one file what they made on the earlier layout (one database per
// schema attached under its name): the same objects in every schema, the same rows in every table
// and view, read by the names the files wrote.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "erpdb/Database.h"
#include "erpdb/SchemaFiles.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"

namespace {

using Rows = std::vector<std::string>;

// Files that call the database's routines or declare its modules, which a bare SQLite lacks.
bool needsRoutines(std::string_view file) { return file.rfind("009_", 0) == 0 || file.rfind("010_", 0) == 0; }

Rows earlierRows(sqlite3* h, const std::string& sql)
{
    Rows out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql;
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char* text = sqlite3_column_text(st, c);
            row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "~");
        }
        out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
}

Rows oneFileRows(sqlite3* h, const std::string& sql)
{
    Rows out;
    for (const erpdb::SqlRow& r : erpdb::select(h, sql)) {
        std::string row;
        for (size_t c = 0; c < r.size(); ++c)
            row += (c ? "|" : "") + (erpdb::isNull(r[c]) ? std::string("~") : erpdb::asText(r[c]));
        out.push_back(row);
    }
    return out;
}

} // namespace

TEST(SchemaFilesAsEarlier, MakeTheSameObjectsAndRows)
{
    sqlite3* earlier = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &earlier), SQLITE_OK);
    sqlite3* one = db::openNativeHandle(QStringLiteral(":memory:"));
    db::setSchemas(one, erpdb::schemaNames());
    for (const std::string& schema : erpdb::schemaNames())
        ASSERT_EQ(sqlite3_exec(earlier, ("ATTACH ':memory:' AS " + schema).c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
    for (const erpdb::SchemaFile& file : erpdb::schemaFiles()) {
        if (needsRoutines(file.name))
            continue;
        SCOPED_TRACE(std::string(file.name));
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(earlier, std::string(file.sql).c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        ASSERT_NO_THROW(erpdb::executeScript(one, file.sql));
    }
    int read = 0;
    for (const std::string& schema : erpdb::schemaNames()) {
        SCOPED_TRACE(schema);
        const std::string catalogue = "SELECT type, name, tbl_name FROM " + schema + ".sqlite_master ORDER BY type, name";
        EXPECT_EQ(oneFileRows(one, catalogue), earlierRows(earlier, catalogue));
        for (const std::string& name :
             earlierRows(earlier, "SELECT name FROM " + schema + ".sqlite_master WHERE type IN ('table', 'view')")) {
            const std::string sql = "SELECT * FROM " + schema + "." + name;
            Rows expected = earlierRows(earlier, sql), got = oneFileRows(one, sql);
            std::sort(expected.begin(), expected.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << sql;
            ++read;
        }
    }
    EXPECT_GT(read, 50); // the files' tables and views were all there to read
    db::closeNativeHandle(one);
    sqlite3_close(earlier);
}
