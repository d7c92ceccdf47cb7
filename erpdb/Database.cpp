// Creating, upgrading and opening the ERP database folder.
#include "erpdb/Database.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <chrono>
#include <optional>
#include <thread>

#include "erpdb/DatabaseFiles.h"
#include "erpdb/EarlierLayoutUpgrade.h"
#include "erpdb/FolderChecks.h"
#include "erpdb/Routines.h"
#include "erpdb/SchemaFiles.h"
#include "erpdb/Session.h"
#include "erpdb/SessionTable.h"
#include "erpdb/Sql.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Savepoint.h"
#include "platform/db/SideFileGroup.h"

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

QString mainFilePath(const QString& folder) { return QDir(folder).filePath(dataFileName); }

namespace {

using Handle = db::OwnedHandle;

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

// The write lock of the upgrade: one transaction that holds the database from the reading of the
// version to the last file applied, so a second connection upgrading the same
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
            rethrowWithin(std::string(dataFileName) + ": ", e);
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
            rethrowWithin(std::string(dataFileName) + ": ", e);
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

// SQLite opens a file it cannot write read only, and a folder it cannot write lets it read but
// not change: either would only show at the first change, naming no file. Refused before the
// file is opened, since a read of a WAL file makes its WAL and shared-memory files beside it,
// which would be the refused user's; and again once it is (a file system mounted read only).
std::string unwritableWhere(const QString& folder)
{
    return "Banco de dados em " + QDir::toNativeSeparators(folder).toStdString() + ": ";
}

[[noreturn]] void refuseFiles(const QString& folder, const std::vector<db::FileFault>& faults)
{
    std::string files;
    for (std::size_t i = 0; i < faults.size(); ++i)
        files += (i ? ", " : "") + QFileInfo(QString::fromStdString(faults[i].file)).fileName().toStdString() + " ("
            + faults[i].why + ")";
    throw SqlError(unwritableWhere(folder)
                   + (faults.size() == 1 ? "o arquivo " + files + " não pode ser gravado"
                                         : "os arquivos " + files + " não podem ser gravados"));
}

void refuseUnwritableFolder(const QString& folder)
{
    if (access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        const std::string why = std::strerror(errno);
        throw SqlError(unwritableWhere(folder) + "a pasta não pode ser gravada (" + why
                       + "): nenhuma alteração poderia ser gravada no banco de dados");
    }
    std::vector<db::FileFault> faults;
    struct stat main = {};
    const bool hasMain = ::stat(QFile::encodeName(mainFilePath(folder)).constData(), &main) == 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString file = mainFilePath(folder) + suffix;
        // One that goes between the look and the test (the last session closing) is none.
        if (access(QFile::encodeName(file).constData(), W_OK) == 0 || errno == ENOENT)
            continue;
        std::string why = std::strerror(errno);
        struct stat side = {};
        if (*suffix && hasMain && ::stat(QFile::encodeName(file).constData(), &side) == 0 && side.st_gid != main.st_gid)
            why += "; é do grupo " + db::groupName(side.st_gid) + ", deveria ser do grupo " + db::groupName(main.st_gid)
                + ", o de " + dataFileName;
        faults.push_back({file.toStdString(), why});
    }
    if (!faults.empty())
        refuseFiles(folder, faults);
}

void refuseUnwritable(sqlite3* handle, const QString& folder)
{
    refuseUnwritableFolder(folder);
    const std::vector<db::FileFault> faults = db::unwritableFiles(handle);
    if (!faults.empty())
        refuseFiles(folder, faults);
    // The WAL and shared memory this session made are of the database file's group, or no other
    // member could open the folder beside it, nor after it.
    const std::vector<db::SideFileGroupFault> groups = db::sideFilesOfAnotherGroup(mainFilePath(folder).toStdString());
    if (!groups.empty()) {
        std::string files;
        for (std::size_t i = 0; i < groups.size(); ++i)
            files += (i ? ", " : "") + QFileInfo(QString::fromStdString(groups[i].file)).fileName().toStdString();
        throw SqlError(unwritableWhere(folder) + (groups.size() == 1 ? "o arquivo " : "os arquivos ") + files
                       + " deveria" + (groups.size() == 1 ? "" : "m") + " ser do grupo " + groups[0].group + ", o de "
                       + dataFileName + ", e não pode" + (groups.size() == 1 ? "" : "m") + " passar a sê-lo ("
                       + groups[0].why + "): os outros usuários desse grupo não poderiam abrir o banco de dados");
    }
}

// The mark as it reads: its four letters, or the number when they are none.
std::string markText(std::uint32_t mark)
{
    std::string letters;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((mark >> shift) & 0xff);
        if (c < '!' || c > '~')
            return std::to_string(mark);
        letters += c;
    }
    return "\"" + letters + "\"";
}

// A file that does not bear the mark is some other program's database (or one of the earlier
// layout's files put in its place): refused as it is, before anything is written in it. Every
// one file has borne it from its first write, the upgrade's as well.
// (The caller names the folder.)
void refuseUnmarked(sqlite3* handle)
{
    const auto mark = std::uint32_t(std::get<std::int64_t>(select(handle, "PRAGMA main.application_id").at(0).at(0)));
    if (mark != oneFileMark)
        throw SqlError(std::string(dataFileName) + " não é o arquivo de dados deste programa (sua identificação é "
                       + markText(mark) + ", e não " + markText(oneFileMark) + ")");
}

// The file is kept in WAL mode, whatever another program set (a file in another journal mode makes
// every read wait for a writer): put back at every opening, a step of nothing when it is so. While
// that program holds the file it stays as it is, and the opening goes on: a later one puts it back.
void keepWalMode(sqlite3* handle, const QString& folder)
{
    std::optional<std::string> mode;
    try {
        mode = db::putIntoWalMode(handle);
    } catch (const core::Error& e) {
        rethrowWithin("Banco de dados em " + nativePath(folder).toStdString() + ": " + dataFileName + ": ", e, true);
    }
    if (mode && *mode != "wal")
        throw SqlError("Banco de dados em " + nativePath(folder).toStdString() + ": " + dataFileName
                       + " não pôde ser posto no modo WAL (ficou no modo " + *mode + ")");
}

// The handle of the folder's one database file (in memory when the folder is empty) with its
// schema files applied; ExistingOnly creates nothing and wants the schema version a created
// database has. A new file gets its mark before anything is written in it, and then WAL mode, as
// every file opened does.
Handle openFile(const QString& folder, db::OpenMode mode, const std::function<void(const std::string&)>& notice = {})
{
    Handle handle;
    int version = 0;
    if (mode == db::OpenMode::ExistingOnly)
        refuseUnwritableFolder(folder);
    try {
        handle.reset(db::openNativeHandle(folder.isEmpty() ? QStringLiteral(":memory:") : mainFilePath(folder), mode));
        db::setSchemas(handle.get(), schemaNames());
        registerSessionTables(handle.get());
        // SQLite reads a file at its first use: a damaged one is named here, before anything else.
        bool empty = false;
        try {
            empty = std::get<std::int64_t>(select(handle.get(), "SELECT COUNT(*) FROM main.sqlite_master").at(0).at(0))
                == 0;
        } catch (const SqlError& e) {
            rethrowWithin(std::string(dataFileName) + ": ", e);
        }
        if (empty && mode == db::OpenMode::CreateIfMissing)
            executeScript(handle.get(), "PRAGMA main.application_id = " + std::to_string(oneFileMark));
        if (!folder.isEmpty())
            refuseUnmarked(handle.get());
        if (hasVersionTable(handle.get()))
            version = schemaVersion(handle.get());
    } catch (const core::Error& e) {
        if (folder.isEmpty())
            throw;
        rethrowWithin("Banco de dados em " + nativePath(folder).toStdString() + ": ", e, true);
    }
    if (mode == db::OpenMode::ExistingOnly && version == 0)
        throw SqlError(incomplete(folder, std::string(dataFileName) + " não tem a versão do esquema (tabela SCHEMA_VERSION)"));
    // A database a later build upgraded may hold what this one does not know: left untouched.
    if (version > lastSchemaVersion())
        throw SqlError("Banco de dados em " + nativePath(folder).toStdString() + ": " + dataFileName + " tem a versão "
                       + std::to_string(version) + " do esquema; este programa conhece até a "
                       + std::to_string(lastSchemaVersion()));
    if (mode == db::OpenMode::ExistingOnly)
        refuseUnwritable(handle.get(), folder);
    if (!folder.isEmpty())
        keepWalMode(handle.get(), folder);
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

namespace {

// What the files of a folder show, looked at one by one; the text of what is wrong when they show
// part of a database.
struct FolderLook {
    FolderState state = FolderState::NoDatabase;
    std::string incomplete;
};

FolderLook lookAt(const QString& folder)
{
    // The one file decides: what the earlier layout left beside it is never read again.
    const QFileInfo file(mainFilePath(folder));
    if (file.exists()) {
        if (file.size() == 0)
            return {FolderState::Database, std::string(dataFileName) + " está vazio (0 bytes)"};
        return {FolderState::Database, {}};
    }
    if (upgradeUnderway(folder))
        return {FolderState::EarlierLayout, {}};
    const QFileInfo main(earlierMainFile(folder));
    std::vector<std::string> missing;
    if (!main.exists())
        missing.push_back("erp.db");
    for (const std::string& schema : schemaNames())
        if (!QFileInfo::exists(schemaFilePath(folder, schema)))
            missing.push_back(schema + ".db");
    if (missing.size() == schemaNames().size() + 1)
        return {FolderState::NoDatabase, {}};
    // The empty erp.db alone is what the one file leaves beside it: that file is what is missing.
    if (missing.size() == schemaNames().size() && main.size() == 0)
        return {FolderState::NoDatabase, std::string("falta o arquivo ") + dataFileName};
    std::string what;
    if (main.exists() && main.size() == 0)
        what = "erp.db está vazio (0 bytes)";
    if (!missing.empty()) {
        what += what.empty() ? "" : "; ";
        what += missing.size() == 1 ? "falta o arquivo " : "faltam os arquivos ";
        for (std::size_t i = 0; i < missing.size(); ++i)
            what += (i ? ", " : "") + missing[i];
    }
    return {FolderState::EarlierLayout, what};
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
    FolderLook look = lookAt(folder);
    // Files that moved between two looks (an upgrade under way elsewhere) look like part of a
    // database: looked at again in the upgrade's turn, once the upgrade is done.
    if (!look.incomplete.empty() && access(QFile::encodeName(folder).constData(), R_OK) == 0) {
        const UpgradeTurn turn(folder);
        look = lookAt(folder);
    }
    if (!look.incomplete.empty())
        throw SqlError(incomplete(folder, look.incomplete));
    return look.state;
}

int createDatabase(const QString& folder)
{
    const FolderState state = inspectFolder(folder);
    if (!QDir().mkpath(folder))
        throw SqlError("Não foi possível criar a pasta " + folder.toStdString());
    if (state != FolderState::NoDatabase) {
        const Handle handle(openDatabase(folder));
        return schemaVersion(handle.get());
    }
    Handle handle = openFile(folder, db::OpenMode::CreateIfMissing);
    // A release of the earlier layout refuses the folder instead of making a database in it.
    setEarlierLayoutAside(folder);
    return schemaVersion(handle.get());
}

sqlite3* openDatabase(const QString& folder, const SessionOptions& options)
{
    const FolderState state = inspectFolder(folder);
    if (state == FolderState::NoDatabase)
        throw SqlError("Banco de dados não encontrado em " + nativePath(folder).toStdString());
    const auto namingTheFolder = [&folder](const auto& step) {
        try {
            step();
        } catch (const core::Error& e) {
            // The upgrade's own refusals name the folder; what SQLite refused (it has a code) names
            // a file and gets the place in front.
            if (codeOf(e) == 0)
                throw;
            rethrowWithin("Banco de dados em " + nativePath(folder).toStdString() + ": ", e);
        }
    };
    if (state == FolderState::EarlierLayout) {
        refuseUnwritableFolder(folder);
        namingTheFolder([&] { upgradeEarlierLayout(folder, options.folderNotice); });
    }
    Handle handle = openFile(folder, db::OpenMode::ExistingOnly, options.upgradeNotice);
    // An upgrade killed once its one file stood, or a folder copied without the empty erp.db:
    // tidied once the file has opened, so a refused folder is left as it was.
    if (earlierLayoutBeside(folder))
        namingTheFolder([&] {
            const UpgradeTurn turn(folder);
            if (earlierLayoutBeside(folder))
                setEarlierLayoutAside(folder, options.folderNotice);
        });
    registerRoutines(handle.get(), options);
    return handle.release();
}

sqlite3* openMemoryDatabase(const SessionOptions& options)
{
    Handle handle = openFile(QString(), db::OpenMode::CreateIfMissing);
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
