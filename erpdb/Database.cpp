// Creating, upgrading and opening the ERP database folder.
#include "erpdb/Database.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cmath>

#include "erpdb/Routines.h"
#include "erpdb/SchemaFiles.h"
#include "erpdb/Session.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"

namespace erpdb {

core::TDateTime Session::now() const
{
    static const core::SystemClock system;
    const core::TDateTime at = clock ? clock->now() : system.now();
    return core::TDateTime(std::floor(at.value * 86400.0 + 1e-6) / 86400.0);
}

const std::vector<std::string>& schemaNames()
{
    static const std::vector<std::string> names = {"KAVRO",    "KAVRO_FIS", "KAVRO_MAT", "KAVRO_VEN", "KAVRO_FIN",
                                                   "KAVRO_RH", "KAVRO_NFE", "KAVRO_PEC", "KAVRO_PCP"};
    return names;
}

QString mainFilePath(const QString& folder) { return QDir(folder).filePath("erp.db"); }

namespace {

struct HandleCloser {
    void operator()(sqlite3* h) const { db::closeNativeHandle(h); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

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

void attachSchemas(sqlite3* handle, const QString& folder)
{
    for (const std::string& schema : schemaNames()) {
        const std::string path = folder.isEmpty()
            ? std::string(":memory:")
            : QDir(folder).filePath(QString::fromStdString(schema) + ".db").toStdString();
        execute(handle, "ATTACH DATABASE ?1 AS " + schema, {path});
    }
}

void applySchemaFiles(sqlite3* handle)
{
    executeScript(handle,
                  "CREATE TABLE IF NOT EXISTS main.SCHEMA_VERSION ("
                  " VERSAO NUMBER(6) PRIMARY KEY, ARQUIVO VARCHAR2(100) NOT NULL, APLICADO_EM DATE NOT NULL)");
    const int current = schemaVersion(handle);
    for (const SchemaFile& file : schemaFiles()) {
        const int version = versionOf(file.name);
        if (version <= current)
            continue;
        executeScript(handle, "BEGIN IMMEDIATE");
        try {
            executeScript(handle, file.sql);
            execute(handle,
                    "INSERT INTO main.SCHEMA_VERSION (VERSAO, ARQUIVO, APLICADO_EM) "
                    "VALUES (?1, ?2, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))",
                    {std::int64_t(version), std::string(file.name)});
            executeScript(handle, "COMMIT");
        } catch (const SqlError& e) {
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            throw SqlError("Arquivo de esquema " + std::string(file.name) + ": " + e.what(), e.code());
        }
    }
}

void writeShellScript(const QString& folder)
{
    QString text = "-- Attaches the ERP schemas for the sqlite3 shell; run from this folder:\n"
                   "--   sqlite3 -init attach.sql erp.db\n";
    for (const std::string& schema : schemaNames())
        text += QString("ATTACH DATABASE '%1.db' AS %1;\n").arg(QString::fromStdString(schema));
    QFile file(QDir(folder).filePath("attach.sql"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw SqlError("Não foi possível gravar " + file.fileName().toStdString());
    file.write(text.toUtf8());
}

Handle openAttached(const QString& folder)
{
    Handle handle(db::openNativeHandle(folder.isEmpty() ? QStringLiteral(":memory:") : mainFilePath(folder)));
    attachSchemas(handle.get(), folder);
    applySchemaFiles(handle.get());
    return handle;
}

std::string hashOf(const std::string& salt, const std::string& password)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(salt + password), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace

int createDatabase(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw SqlError("Não foi possível criar a pasta " + folder.toStdString());
    Handle handle = openAttached(folder);
    writeShellScript(folder);
    return schemaVersion(handle.get());
}

sqlite3* openDatabase(const QString& folder, const SessionOptions& options)
{
    if (!QFile::exists(mainFilePath(folder)))
        throw SqlError("Banco de dados não encontrado em " + folder.toStdString());
    Handle handle = openAttached(folder);
    registerRoutines(handle.get(), options);
    return handle.release();
}

sqlite3* openMemoryDatabase(const SessionOptions& options)
{
    Handle handle = openAttached(QString());
    registerRoutines(handle.get(), options);
    return handle.release();
}

void registerRoutines(sqlite3* handle, const SessionOptions& options)
{
    auto session = std::make_shared<Session>();
    session->user = options.user;
    for (char& c : session->user)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    session->clock = options.clock;
    // Oracle compares LIKE patterns with case.
    executeScript(handle, "PRAGMA case_sensitive_like = ON");
    for (auto* list : {&oracleBuiltins, &erpServices, &reinfApuracaoPackage})
        for (Routine& routine : list())
            registerRoutine(handle, session, std::move(routine));
}

int schemaVersion(sqlite3* handle)
{
    const auto rows = select(handle, "SELECT COALESCE(MAX(VERSAO), 0) FROM main.SCHEMA_VERSION");
    return rows.empty() ? 0 : int(std::get<std::int64_t>(rows[0][0]));
}

void setRolePassword(sqlite3* handle, const std::string& role, const std::string& password)
{
    SqlValue salt, hash;
    if (!password.empty()) {
        const QByteArray random = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
            + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        salt = random.toStdString();
        hash = hashOf(random.toStdString(), password);
    }
    if (execute(handle, "UPDATE main.ORA_ROLE SET SALT = ?2, PASSWORD_HASH = ?3 WHERE ROLE_NAME = upper(?1)",
                {role, salt, hash})
        == 0)
        throw SqlError("Função de banco de dados não cadastrada: " + role);
}

} // namespace erpdb
