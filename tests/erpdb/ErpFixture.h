#pragma once
// An in-memory ERP database with the demo data, a fixed server clock and helpers for its tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/SchemaFiles.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"

namespace erpdb::testing {

struct HandleCloser {
    void operator()(sqlite3* h) const { db::closeNativeHandle(h); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

inline std::shared_ptr<core::FixedClock> fixedClock()
{
    return std::make_shared<core::FixedClock>(core::EncodeDateTime(2026, 12, 15, 10, 30, 45));
}

inline Handle demoHandle(const std::string& user = "KAVRO", std::shared_ptr<const core::Clock> clock = fixedClock())
{
    SessionOptions options;
    options.user = user;
    options.clock = std::move(clock);
    Handle h(openMemoryDatabase(options));
    fillDemoData(h.get());
    return h;
}

/// The single value of a one-row query, as text ("<NULL>" for NULL).
inline std::string scalar(sqlite3* h, const std::string& sql, const std::vector<SqlValue>& binds = {})
{
    const auto rows = select(h, sql, binds);
    if (rows.size() != 1 || rows[0].size() != 1)
        return "<" + std::to_string(rows.size()) + " rows>";
    return isNull(rows[0][0]) ? std::string("<NULL>") : asText(rows[0][0]);
}

/// The message of the error a statement raises ("" when it runs).
inline std::string errorOf(sqlite3* h, const std::string& sql, const std::vector<SqlValue>& binds = {})
{
    try {
        select(h, sql, binds);
    } catch (const SqlError& e) {
        return e.what();
    }
    return {};
}

/// The names of the entries of a folder, hidden ones too, sorted (none when it is missing).
inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

/// Copies a whole demo database folder, made once per test program, into `to`; returns `to`.
inline QString copyDemoDatabase(const QString& to)
{
    static QTemporaryDir temp;
    static const QString demo = [] {
        const QString folder = temp.filePath("demo");
        createDemoDatabase(folder);
        return folder;
    }();
    QDir().mkpath(to);
    for (const QString& name : entriesOf(demo))
        QFile::copy(QDir(demo).filePath(name), QDir(to).filePath(name));
    return to;
}

/// A connection to the files of a folder of the earlier layout (erp.db and one file per schema)
/// as they are, without the database's routines: what an older build, or the sqlite3 shell,
/// would write with.
inline db::OwnedHandle rawHandle(const QString& folder)
{
    db::OwnedHandle h(db::openNativeHandle(QDir(folder).filePath("erp.db")));
    for (const std::string& schema : schemaNames())
        execute(h.get(), "ATTACH DATABASE ?1 AS " + schema,
                {QDir(folder).filePath(QString::fromStdString(schema) + ".db").toStdString()});
    return h;
}

/// Runs the statements of `sql` on rawHandle(folder).
inline void writeRaw(const QString& folder, const std::string& sql) { executeScript(rawHandle(folder).get(), sql); }

/// Makes `folder` a database of the earlier layout as a build of schema version `version` left it: the schema files up
/// to that one applied and recorded, the demo companies and users; no routines were registered on
/// its connection, so nothing rounded its writes. Returns `folder`.
inline QString olderDatabase(const QString& folder, int version)
{
    QDir().mkpath(folder);
    db::OwnedHandle h = rawHandle(folder);
    executeScript(
        h.get(),
        "BEGIN; CREATE TABLE main.SCHEMA_VERSION (VERSAO NUMBER(6) PRIMARY KEY, ARQUIVO VARCHAR2(100) NOT NULL,"
        " APLICADO_EM DATE NOT NULL)");
    for (const SchemaFile& file : schemaFiles()) {
        const int fileVersion = std::stoi(std::string(file.name.substr(0, 3)));
        if (fileVersion > version)
            break;
        executeScript(h.get(), file.sql);
        execute(h.get(), "INSERT INTO main.SCHEMA_VERSION VALUES (?1, ?2, '2026-01-05 10:00:00')",
                {std::int64_t(fileVersion), std::string(file.name)});
    }
    fillDemoData(h.get());
    executeScript(h.get(), "COMMIT");
    return folder;
}

} // namespace erpdb::testing
