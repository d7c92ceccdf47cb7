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

} // namespace erpdb::testing
