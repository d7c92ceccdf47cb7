// What the opening of a database folder and the upgrade of its earlier layout share.
#include "erpdb/DatabaseFiles.h"

#include <QDir>

#include "erpdb/Sql.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"

namespace erpdb {

namespace {

// The text and SQLite code of a failure of either layer, for a message of our own.
std::string detailOf(const core::Error& e)
{
    return e.technical() == e.what() ? e.what() : std::string(e.what()) + " (" + e.technical() + ")";
}

} // namespace

int versionOf(std::string_view fileName)
{
    int version = 0;
    for (char c : fileName) {
        if (c < '0' || c > '9')
            break;
        version = version * 10 + (c - '0');
    }
    return version;
}

QString schemaFilePath(const QString& folder, const std::string& schema)
{
    return QDir(folder).filePath(QString::fromStdString(schema) + ".db");
}

QString earlierMainFile(const QString& folder) { return QDir(folder).filePath(QStringLiteral("erp.db")); }

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

std::string incomplete(const QString& folder, const std::string& what)
{
    return "Banco de dados incompleto em " + nativePath(folder).toStdString() + ": " + what;
}

int codeOf(const core::Error& e)
{
    if (const auto* sql = dynamic_cast<const SqlError*>(&e))
        return sql->code();
    if (const auto* database = dynamic_cast<const db::EDatabaseError*>(&e))
        return database->code();
    return 0;
}

void rethrowWithin(const std::string& place, const core::Error& e, bool detail)
{
    if (db::isLockRefusal(codeOf(e)))
        throw;
    throw SqlError(place + (detail ? detailOf(e) : std::string(e.what())), codeOf(e));
}

bool hasVersionTable(sqlite3* handle)
{
    return !select(handle, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'SCHEMA_VERSION'").empty();
}

} // namespace erpdb
