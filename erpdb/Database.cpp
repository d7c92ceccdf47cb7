// Creating, upgrading and opening the ERP database folder.
#include "erpdb/Database.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "erpdb/FolderChecks.h"
#include "erpdb/Routines.h"
#include "erpdb/SchemaFiles.h"
#include "erpdb/Session.h"
#include "erpdb/SessionTable.h"
#include "erpdb/Sql.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/LockRefusal.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Savepoint.h"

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

using Handle = db::OwnedHandle;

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

std::string incomplete(const QString& folder, const std::string& what)
{
    return "Banco de dados incompleto em " + QDir::toNativeSeparators(folder).toStdString() + ": " + what;
}

// The text and SQLite code of a failure of either layer, for a message of our own.
std::string detailOf(const core::Error& e)
{
    return e.technical() == e.what() ? e.what() : std::string(e.what()) + " (" + e.technical() + ")";
}

int codeOf(const core::Error& e)
{
    if (const auto* sql = dynamic_cast<const SqlError*>(&e))
        return sql->code();
    if (const auto* database = dynamic_cast<const db::EDatabaseError*>(&e))
        return database->code();
    return 0;
}

// The failure `e`, being handled, again with `place` in front of its text (`detail`: and its
// technical text beside it). The folder's lock refusal names its files itself: it goes on as it is.
[[noreturn]] void rethrowWithin(const std::string& place, const core::Error& e, bool detail = false)
{
    if (db::isLockRefusal(codeOf(e)))
        throw;
    throw SqlError(place + (detail ? detailOf(e) : std::string(e.what())), codeOf(e));
}

// Every file of the folder, in the order a connection attaches them.
std::vector<std::string> folderFiles(const QString& folder)
{
    std::vector<std::string> files{QFileInfo(mainFilePath(folder)).absoluteFilePath().toStdString()};
    for (const std::string& schema : schemaNames())
        files.push_back(QFileInfo(schemaFilePath(folder, schema)).absoluteFilePath().toStdString());
    return files;
}

// Attaches every schema under its name. Opening an existing folder never creates a file: SQLite is
// told to open the schema's file read-write only (a URI with mode=rw), so a file gone since the
// folder was looked at fails instead of coming back empty.
void attachSchemas(sqlite3* handle, const QString& folder, db::OpenMode mode)
{
    for (const std::string& schema : schemaNames()) {
        std::string path = ":memory:";
        if (!folder.isEmpty()) {
            const QString file = QFileInfo(schemaFilePath(folder, schema)).absoluteFilePath();
            path = mode == db::OpenMode::ExistingOnly
                ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toStdString() + "?mode=rw"
                : file.toStdString();
        }
        try {
            execute(handle, "ATTACH DATABASE ?1 AS " + schema, {path});
            db::holdWritesUntilCommit(handle, schema);
        } catch (const core::Error& e) {
            rethrowWithin(schema + ".db: ", e);
        }
    }
}

bool hasVersionTable(sqlite3* handle)
{
    return !select(handle, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'SCHEMA_VERSION'").empty();
}

// The functions the schema files call besides SQLite's own, registered while they are applied:
// NUMBER_COLUMNS_ROUND_STORED() rounds the stored values of the scaled columns and keeps the texts
// naming those it could not round.
class SchemaStepFunctions {
public:
    SchemaStepFunctions(sqlite3* handle, std::vector<std::string>& outOfRange) : m_handle(handle)
    {
        if (sqlite3_create_function_v2(handle, name, 0, SQLITE_UTF8, &outOfRange, &roundStored, nullptr, nullptr,
                                       nullptr)
            != SQLITE_OK)
            throw SqlError(std::string("Não foi possível registrar a rotina ") + name + ": " + sqlite3_errmsg(handle),
                           sqlite3_extended_errcode(handle));
    }
    ~SchemaStepFunctions()
    {
        sqlite3_create_function_v2(m_handle, name, 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    SchemaStepFunctions(const SchemaStepFunctions&) = delete;
    SchemaStepFunctions& operator=(const SchemaStepFunctions&) = delete;

private:
    static constexpr const char* name = "NUMBER_COLUMNS_ROUND_STORED";
    static void roundStored(sqlite3_context* context, int, sqlite3_value**)
    {
        auto& outOfRange = *static_cast<std::vector<std::string>*>(sqlite3_user_data(context));
        try {
            for (std::string& text : roundStoredNumbers(sqlite3_context_db_handle(context)))
                outOfRange.push_back(std::move(text));
            sqlite3_result_int64(context, std::int64_t(outOfRange.size()));
        } catch (const std::exception& e) {
            sqlite3_result_error(context, e.what(), -1);
        }
    }
    sqlite3* m_handle;
};

// The write lock of the upgrade: one transaction that holds every file of the database from the
// reading of the version to the last file applied, so a second connection upgrading the same
// folder waits and then finds nothing left to apply. The wait is longer than a statement's: an
// upgrade from an old version may take a while.
class UpgradeLock {
public:
    explicit UpgradeLock(sqlite3* handle) : m_handle(handle)
    {
        constexpr int attempts = 3; // each waits the handle's wait for a lock (a minute by default)
        for (int attempt = 1; attempt < attempts; ++attempt) {
            const int rc = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                return;
            if ((rc & 0xff) != SQLITE_BUSY)
                break;
        }
        try {
            executeScript(handle, "BEGIN IMMEDIATE"); // the last try
        } catch (const SqlError& e) {
            rethrowWithin("erp.db: ", e);
        }
    }
    ~UpgradeLock()
    {
        if (m_open)
            sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    UpgradeLock(const UpgradeLock&) = delete;
    UpgradeLock& operator=(const UpgradeLock&) = delete;
    void commit()
    {
        if (sqlite3_get_autocommit(m_handle)) { // a failure already ended the transaction
            m_open = false;
            return;
        }
        try {
            executeScript(m_handle, "COMMIT");
        } catch (const SqlError& e) {
            rethrowWithin("erp.db: ", e);
        }
        m_open = false;
    }

private:
    sqlite3* m_handle;
    bool m_open = true;
};

void applySchemaFiles(sqlite3* handle, const std::function<void(const std::string&)>& notice)
{
    // An upgraded database is opened without the lock: a writer elsewhere never delays a start.
    if (hasVersionTable(handle) && schemaVersion(handle) >= lastSchemaVersion())
        return;
    UpgradeLock lock(handle);
    executeScript(handle,
                  "CREATE TABLE IF NOT EXISTS main.SCHEMA_VERSION ("
                  " VERSAO NUMBER(6) PRIMARY KEY, ARQUIVO VARCHAR2(100) NOT NULL, APLICADO_EM DATE NOT NULL)");
    const int current = schemaVersion(handle);
    std::vector<std::string> notices;
    for (const SchemaFile& file : schemaFiles()) {
        const int version = versionOf(file.name);
        if (version <= current)
            continue;
        std::vector<std::string> outOfRange;
        try {
            SchemaStepFunctions functions(handle, outOfRange);
            db::Savepoint applying(handle);
            executeScript(handle, file.sql);
            execute(handle,
                    "INSERT INTO main.SCHEMA_VERSION (VERSAO, ARQUIVO, APLICADO_EM) "
                    "VALUES (?1, ?2, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))",
                    {std::int64_t(version), std::string(file.name)});
            applying.release();
        } catch (const core::Error& e) {
            // The files applied before this one stay applied (when their transaction still can).
            try {
                lock.commit();
            } catch (const core::Error&) {
            }
            rethrowWithin("Arquivo de esquema " + std::string(file.name) + ": ", e);
        }
        for (const std::string& text : outOfRange)
            notices.push_back("Arquivo de esquema " + std::string(file.name) + ": " + text);
    }
    lock.commit();
    for (const std::string& text : notices) {
        if (notice)
            notice(text);
        else
            qWarning("%s", text.c_str());
    }
}

// The schemas whose file is empty although the schema files up to `version` gave them tables.
std::vector<std::string> emptySchemaFiles(const QString& folder, int version)
{
    std::vector<std::string> empty;
    for (const std::string& schema : schemaNames()) {
        if (QFileInfo(schemaFilePath(folder, schema)).size() != 0)
            continue;
        const std::string table = "TABLE " + schema + ".";
        for (const SchemaFile& file : schemaFiles())
            if (versionOf(file.name) <= version && file.sql.find(table) != std::string_view::npos) {
                empty.push_back(schema + ".db");
                break;
            }
    }
    return empty;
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

// SQLite opens a file it cannot write read only, and a folder it cannot write lets it read but
// not change: either would only show at the first change, naming no file. Refused at the opening.
void refuseUnwritable(sqlite3* handle, const QString& folder)
{
    const std::string where = "Banco de dados em " + QDir::toNativeSeparators(folder).toStdString() + ": ";
    if (access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        const std::string why = std::strerror(errno);
        throw SqlError(where + "a pasta não pode ser gravada (" + why
                       + "): nenhuma alteração poderia ser gravada no banco de dados");
    }
    const std::vector<db::FileFault> faults = db::unwritableFiles(handle);
    if (faults.empty())
        return;
    std::string files;
    for (std::size_t i = 0; i < faults.size(); ++i)
        files += (i ? ", " : "") + QFileInfo(QString::fromStdString(faults[i].file)).fileName().toStdString() + " ("
            + faults[i].why + ")";
    throw SqlError(where
                   + (faults.size() == 1 ? "o arquivo " + files + " não pode ser gravado"
                                         : "os arquivos " + files + " não podem ser gravados"));
}

// The handle of a folder (in memory when empty) with its schemas attached and its schema files
// applied; ExistingOnly creates nothing and wants the schema version a created folder has.
Handle openAttached(const QString& folder, db::OpenMode mode,
                    const std::function<void(const std::string&)>& notice = {})
{
    Handle handle;
    bool versioned = true;
    int version = 0;
    try {
        handle.reset(db::openNativeHandle(folder.isEmpty() ? QStringLiteral(":memory:") : mainFilePath(folder), mode));
        registerSessionTables(handle.get());
        // SQLite reads a file at its first use: read erp.db's own schema before any attachment,
        // so that a damaged erp.db is not reported as the first schema attached.
        try {
            select(handle.get(), "SELECT COUNT(*) FROM main.sqlite_master");
        } catch (const SqlError& e) {
            rethrowWithin("erp.db: ", e);
        }
        attachSchemas(handle.get(), folder, mode);
        if (hasVersionTable(handle.get()))
            version = schemaVersion(handle.get());
        if (mode == db::OpenMode::ExistingOnly)
            versioned = version > 0;
    } catch (const core::Error& e) {
        if (folder.isEmpty())
            throw;
        if (db::isLockRefusal(codeOf(e)) && handle) {
            // Met before every file was attached: the holder's files are looked for among all of
            // the folder's, not only among those attached so far.
            const db::LockRefusal refusal =
                db::LockRefusal::of(handle.get(), sqlite3_errstr(SQLITE_BUSY), folderFiles(folder));
            throw SqlError(refusal.message(), codeOf(e), refusal.technical());
        }
        rethrowWithin("Banco de dados em " + QDir::toNativeSeparators(folder).toStdString() + ": ", e, true);
    }
    if (!versioned)
        throw SqlError(incomplete(folder, "erp.db não tem a versão do esquema (tabela SCHEMA_VERSION)"));
    // A database a later build upgraded may hold what this one does not know: left untouched.
    if (version > lastSchemaVersion())
        throw SqlError("Banco de dados em " + QDir::toNativeSeparators(folder).toStdString() + ": erp.db tem a versão "
                       + std::to_string(version) + " do esquema; este programa conhece até a "
                       + std::to_string(lastSchemaVersion()));
    if (mode == db::OpenMode::ExistingOnly) {
        std::string what;
        for (const std::string& file : emptySchemaFiles(folder, version))
            what += (what.empty() ? "" : "; ") + file + " está vazio (0 bytes)";
        if (!what.empty())
            throw SqlError(incomplete(folder, what));
    }
    if (mode == db::OpenMode::ExistingOnly)
        refuseUnwritable(handle.get(), folder);
    db::removeOrphanSuperJournals(handle.get());
    applySchemaFiles(handle.get(), notice);
    twinSessionTables(handle.get());
    return handle;
}

std::string hashOf(const std::string& salt, const std::string& password)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(salt + password), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

} // namespace

FolderState inspectFolder(const QString& folder)
{
    // An empty name would be the current folder.
    if (folder.isEmpty())
        throw SqlError("Pasta do banco de dados não informada");
    // Before a file is looked for: a folder that cannot be read would look empty, and one on a
    // network file system would be written before its locks failed.
    refuseUnusableFolder(folder);
    const QFileInfo main(mainFilePath(folder));
    std::vector<std::string> missing;
    if (!main.exists())
        missing.push_back("erp.db");
    for (const std::string& schema : schemaNames())
        if (!QFileInfo::exists(schemaFilePath(folder, schema)))
            missing.push_back(schema + ".db");
    if (missing.size() == schemaNames().size() + 1)
        return FolderState::NoDatabase;
    std::string what;
    if (main.exists() && main.size() == 0)
        what = "erp.db está vazio (0 bytes)";
    if (!missing.empty()) {
        what += what.empty() ? "" : "; ";
        what += missing.size() == 1 ? "falta o arquivo " : "faltam os arquivos ";
        for (std::size_t i = 0; i < missing.size(); ++i)
            what += (i ? ", " : "") + missing[i];
    }
    if (!what.empty())
        throw SqlError(incomplete(folder, what));
    return FolderState::Database;
}

int createDatabase(const QString& folder)
{
    inspectFolder(folder);
    if (!QDir().mkpath(folder))
        throw SqlError("Não foi possível criar a pasta " + folder.toStdString());
    Handle handle = openAttached(folder, db::OpenMode::CreateIfMissing);
    writeShellScript(folder);
    return schemaVersion(handle.get());
}

sqlite3* openDatabase(const QString& folder, const SessionOptions& options)
{
    if (inspectFolder(folder) == FolderState::NoDatabase)
        throw SqlError("Banco de dados não encontrado em " + QDir::toNativeSeparators(folder).toStdString());
    Handle handle = openAttached(folder, db::OpenMode::ExistingOnly, options.upgradeNotice);
    registerRoutines(handle.get(), options);
    return handle.release();
}

sqlite3* openMemoryDatabase(const SessionOptions& options)
{
    Handle handle = openAttached(QString(), db::OpenMode::CreateIfMissing);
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
    enforceNumberColumns(handle);
    registerRoutine(handle, session, {db::beforeCloseFunction, RoutineKind::Function, 0, [](Call& call) {
                                          call.session().statements.release();
                                          call.resultNull();
                                      }});
}

int lastSchemaVersion() { return versionOf(schemaFiles().back().name); }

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
