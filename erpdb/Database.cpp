// Creating, upgrading and opening the ERP database folder.
#include "erpdb/Database.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "erpdb/FolderChecks.h"
#include "erpdb/Routines.h"
#include "erpdb/SchemaFiles.h"
#include "erpdb/Session.h"
#include "erpdb/SessionTable.h"
#include "erpdb/Sql.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/LockRefusal.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"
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

QString mainFilePath(const QString& folder) { return QDir(folder).filePath(dataFileName); }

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

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

std::string incomplete(const QString& folder, const std::string& what)
{
    return "Banco de dados incompleto em " + nativePath(folder).toStdString() + ": " + what;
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
// technical text beside it). The folder's lock refusal names its file itself: it goes on as it is.
[[noreturn]] void rethrowWithin(const std::string& place, const core::Error& e, bool detail = false)
{
    if (db::isLockRefusal(codeOf(e)))
        throw;
    throw SqlError(place + (detail ? detailOf(e) : std::string(e.what())), codeOf(e));
}

// The mark of the one database file in its header (SQLite's application id): "KVR1".
constexpr std::uint32_t oneFileMark = 0x4B565231;

// The main file of the earlier layout, beside one file per schema. Once the one file stands it is
// an empty file of that name, which keeps a release of that layout from taking the folder for its
// own (it refuses an erp.db of 0 bytes) or making a database of its own in it.
QString earlierMainFile(const QString& folder) { return QDir(folder).filePath(QStringLiteral("erp.db")); }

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
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString file = mainFilePath(folder) + suffix;
        if (QFileInfo::exists(file) && access(QFile::encodeName(file).constData(), W_OK) != 0)
            faults.push_back({file.toStdString(), std::strerror(errno)});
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

// ---- The upgrade of a folder of the earlier layout: erp.db and one file per schema. ----

// Where the earlier layout's files go once the one file stands; never read again.
constexpr const char* earlierLayoutFolder = "arquivos-anteriores";
// The one file while it is being made, beside the earlier files.
constexpr const char* upgradeFile = ".kavro-erp.db-atualizando";

[[noreturn]] void upgradeFailed(const QString& folder, const std::string& why)
{
    throw SqlError("Não foi possível atualizar o banco de dados em " + nativePath(folder).toStdString()
                   + " para o arquivo único: " + why);
}

[[noreturn]] void refusedForTheLock(const QString& folder, int code)
{
    const std::string named = "database is locked: " + nativePath(folder).toStdString();
    throw SqlError(db::LockRefusal::findIn(named)->refusal.message(), code, named);
}

void syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const std::string why = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        throw SqlError("Não foi possível gravar em disco " + nativePath(path).toStdString() + ": " + why);
    }
    ::close(fd);
}

std::string uriOf(const QString& file, const char* mode)
{
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded).toStdString()
        + "?mode=" + mode;
}

// The sessions of this release that upgrade a folder, or finish an upgrade, take turns: each holds
// the folder itself (flock, which no SQLite lock of its files meets) and looks at its files again
// once it does, so that none opens an earlier file another is setting aside.
class UpgradeTurn {
public:
    explicit UpgradeTurn(const QString& folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            upgradeFailed(folder, std::string("a pasta não pode ser aberta: ") + std::strerror(errno));
        const auto until = std::chrono::steady_clock::now() + db::busyWait();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const std::string why = std::strerror(errno);
                ::close(m_fd);
                upgradeFailed(folder, why);
            }
            if (std::chrono::steady_clock::now() >= until) {
                ::close(m_fd);
                refusedForTheLock(folder, SQLITE_BUSY);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~UpgradeTurn() { ::close(m_fd); } // the lock goes with the descriptor
    UpgradeTurn(const UpgradeTurn&) = delete;
    UpgradeTurn& operator=(const UpgradeTurn&) = delete;

private:
    int m_fd = -1;
};

// The earlier layout's files, held by a transaction that keeps every writer of them out (a session
// of the earlier release among them: it waits for its turn, then is refused naming the folder)
// from before the copy is read until the one file stands. Nothing is written to them: the
// transaction ends rolled back.
class EarlierLayoutLock {
public:
    explicit EarlierLayoutLock(const QString& folder)
    {
        try {
            m_handle.reset(
                db::openNativeHandle(QString::fromStdString(uriOf(earlierMainFile(folder), "rw")), db::OpenMode::ExistingOnly));
            select(m_handle.get(), "SELECT COUNT(*) FROM main.sqlite_master");
        } catch (const core::Error& e) {
            rethrowWithin("erp.db: ", e);
        }
        for (const std::string& schema : schemaNames()) {
            try {
                execute(m_handle.get(), "ATTACH DATABASE ?1 AS " + schema,
                        {uriOf(schemaFilePath(folder, schema), "rw")});
                select(m_handle.get(), "SELECT COUNT(*) FROM " + schema + ".sqlite_master");
            } catch (const core::Error& e) {
                rethrowWithin(schema + ".db: ", e);
            }
        }
        // Each file's write lock, waiting its turn as a write does.
        try {
            executeScript(m_handle.get(), "BEGIN IMMEDIATE");
        } catch (const core::Error& e) {
            if (db::isLockRefusal(codeOf(e)))
                refusedForTheLock(folder, codeOf(e));
            throw;
        }
    }
    ~EarlierLayoutLock()
    {
        if (m_handle && !sqlite3_get_autocommit(m_handle.get()))
            sqlite3_exec(m_handle.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    EarlierLayoutLock(const EarlierLayoutLock&) = delete;
    EarlierLayoutLock& operator=(const EarlierLayoutLock&) = delete;

    sqlite3* handle() const { return m_handle.get(); }

private:
    Handle m_handle;
};

struct ObjectOfFile {
    std::string type, name, sql;
};

// The objects of one file of the earlier layout (`schema`: "old" for erp.db), in the order they
// were made; SQLite's own aside.
std::vector<ObjectOfFile> objectsOf(sqlite3* handle, const std::string& schema)
{
    std::vector<ObjectOfFile> objects;
    for (const SqlRow& row : select(handle, "SELECT type, name, sql FROM " + schema
                                                + ".sqlite_master WHERE sql IS NOT NULL"
                                                  " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"))
        objects.push_back({asText(row[0]), asText(row[1]), asText(row[2])});
    return objects;
}

std::string quotedName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Makes the one file at `path` from the earlier layout's files of `folder`, read through a
// connection of its own while the lock keeps their writers out: every object under its dotted
// name, every row as stored, then checked (integrity, and every table's rows against the source
// with their types). Synced to disk before it returns.
void copyIntoOneFile(const QString& folder, const QString& path)
{
    {
        Handle target(db::openNativeHandle(path, db::OpenMode::CreateIfMissing));
        sqlite3* h = target.get();
        registerSessionTables(h);
        executeScript(h, "PRAGMA main.application_id = " + std::to_string(oneFileMark));
        // A file no one else sees yet: written without a journal, synced once whole.
        executeScript(h, "PRAGMA main.journal_mode = OFF");
        executeScript(h, "PRAGMA main.synchronous = OFF");
        execute(h, "ATTACH DATABASE ?1 AS old", {uriOf(earlierMainFile(folder), "ro")});
        std::vector<std::pair<std::string, std::string>> files = {{"old", ""}};
        for (const std::string& schema : schemaNames()) {
            execute(h, "ATTACH DATABASE ?1 AS " + schema, {uriOf(schemaFilePath(folder, schema), "ro")});
            files.emplace_back(schema, schema);
        }
        struct Copied {
            std::string from, to;
        };
        std::vector<Copied> tables;
        std::vector<std::string> later; // indexes, triggers, views: made once the rows are in
        executeScript(h, "BEGIN");
        for (const auto& [attached, schema] : files) {
            for (const ObjectOfFile& o : objectsOf(h, attached)) {
                const std::string sql = schema.empty() ? o.sql : db::withSchemaNames(o.sql, schemaNames(), schema);
                if (o.type != "table") {
                    later.push_back(sql);
                    continue;
                }
                execute(h, sql);
                const std::string to = schema.empty() ? o.name : schema + "." + o.name;
                if (o.sql.rfind("CREATE VIRTUAL TABLE", 0) != 0)
                    tables.push_back({attached + "." + quotedName(o.name), "main." + quotedName(to)});
            }
            if (!select(h, "SELECT 1 FROM " + attached + ".sqlite_master WHERE name = 'sqlite_sequence'").empty())
                execute(h, "INSERT INTO main.sqlite_sequence (name, seq) SELECT "
                               + (schema.empty() ? std::string("name") : "'" + schema + ".' || name") + ", seq FROM "
                               + attached + ".sqlite_sequence");
        }
        for (const Copied& c : tables)
            execute(h, "INSERT INTO " + c.to + " SELECT * FROM " + c.from);
        for (const std::string& sql : later)
            execute(h, sql);
        executeScript(h, "COMMIT");
        const std::string check = asText(select(h, "PRAGMA main.integrity_check(1)").at(0).at(0));
        if (check != "ok")
            upgradeFailed(folder, "o arquivo novo não passou na verificação de integridade (" + check + ")");
        const auto count = [&](const std::string& sql) {
            return std::get<std::int64_t>(select(h, sql).at(0).at(0));
        };
        for (const Copied& c : tables) {
            const auto differing = [&](const std::string& a, const std::string& b) {
                return count("SELECT COUNT(*) FROM (SELECT * FROM " + a + " EXCEPT SELECT * FROM " + b + ")");
            };
            if (count("SELECT COUNT(*) FROM " + c.from) != count("SELECT COUNT(*) FROM " + c.to)
                || differing(c.from, c.to) != 0 || differing(c.to, c.from) != 0)
                upgradeFailed(folder, "as linhas de " + c.from + " não foram copiadas como estavam");
        }
        for (const auto& file : files)
            executeScript(h, "DETACH DATABASE " + file.first);
        executeScript(h, "PRAGMA main.journal_mode = WAL");
    }
    syncPath(path, false);
}

// In the earlier layout, a schema's file of 0 bytes although the schema files up to the folder's
// version gave that schema tables: part of a database, refused before anything is copied.
void refuseEmptySchemaFiles(sqlite3* handle, const QString& folder)
{
    if (!hasVersionTable(handle))
        throw SqlError(incomplete(folder, "erp.db não tem a versão do esquema (tabela SCHEMA_VERSION)"));
    const int version = schemaVersion(handle);
    std::string what;
    for (const std::string& schema : schemaNames()) {
        if (QFileInfo(schemaFilePath(folder, schema)).size() != 0)
            continue;
        const std::string table = "TABLE " + schema + ".";
        for (const SchemaFile& file : schemaFiles())
            if (versionOf(file.name) <= version && file.sql.find(table) != std::string_view::npos) {
                what += (what.empty() ? "" : "; ") + schema + ".db está vazio (0 bytes)";
                break;
            }
    }
    if (!what.empty())
        throw SqlError(incomplete(folder, what));
}

// The earlier layout's files beside the one file: erp.db (but the empty one that stands in its
// place), the schemas' files, their journals and what else that layout kept.
std::vector<QString> earlierFilesBeside(const QString& folder)
{
    const QDir dir(folder);
    std::vector<QString> names;
    if (QFileInfo(earlierMainFile(folder)).size() != 0)
        names.push_back(QStringLiteral("erp.db"));
    // attach.sql: that layout's list of the schemas to attach.
    QStringList patterns = {QStringLiteral("erp.db-journal"), QStringLiteral("erp.db-mj*"), QStringLiteral("attach.sql")};
    for (const std::string& schema : schemaNames())
        patterns << QString::fromStdString(schema) + ".db" << QString::fromStdString(schema) + ".db-journal";
    for (const QFileInfo& found : dir.entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System))
        if (found.fileName() != QLatin1String("erp.db"))
            names.push_back(found.fileName());
    return names;
}

// Whether what the upgrade does once the one file stands is still to do: the earlier files set
// aside and the empty erp.db put in their place.
bool earlierLayoutBeside(const QString& folder)
{
    return !QFileInfo::exists(earlierMainFile(folder)) || !earlierFilesBeside(folder).empty();
}

// Moves what the earlier layout left beside the one file into its subfolder, where nothing reads
// it again, and puts the empty erp.db in its place. A file another session moved meanwhile is
// passed over. Its caller holds the upgrade's turn.
void setEarlierLayoutAside(const QString& folder)
{
    const QDir dir(folder);
    const std::vector<QString> names = earlierFilesBeside(folder);
    if (!names.empty() && !dir.exists(earlierLayoutFolder) && !QDir().mkpath(dir.filePath(earlierLayoutFolder)))
        upgradeFailed(folder, "a pasta " + std::string(earlierLayoutFolder) + " não pode ser criada");
    for (const QString& name : names)
        if (::rename(QFile::encodeName(dir.filePath(name)).constData(),
                     QFile::encodeName(dir.filePath(QString(earlierLayoutFolder) + "/" + name)).constData())
                != 0
            && errno != ENOENT)
            upgradeFailed(folder, name.toStdString() + " não pode ser movido: " + std::strerror(errno));
    const int fd = ::open(QFile::encodeName(earlierMainFile(folder)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          0666);
    if (fd < 0 && errno != EEXIST)
        upgradeFailed(folder, std::string("erp.db não pode ser criado: ") + std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    syncPath(folder, true);
}

// The upgrade itself, once: in the upgrade's turn, under the earlier layout's lock. A kill at any
// moment leaves the earlier files whole (nothing is written to them) or the one file whole; the
// next opening redoes the copy, or finishes what comes after it.
void upgradeEarlierLayout(const QString& folder)
{
    const UpgradeTurn turn(folder);
    if (QFileInfo::exists(mainFilePath(folder))) { // another session made it while this one waited
        if (earlierLayoutBeside(folder))
            setEarlierLayoutAside(folder);
        return;
    }
    const EarlierLayoutLock lock(folder);
    refuseEmptySchemaFiles(lock.handle(), folder);
    QDir dir(folder);
    // What a failed or killed try left is made again; what this one leaves on failure goes.
    struct Building {
        QString path;
        void remove() const
        {
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(path + suffix);
        }
        ~Building() { remove(); }
    } building{dir.filePath(upgradeFile)};
    building.remove();
    copyIntoOneFile(folder, building.path);
    if (::rename(QFile::encodeName(building.path).constData(), QFile::encodeName(mainFilePath(folder)).constData())
        != 0)
        upgradeFailed(folder, std::string("o arquivo novo não pode ser posto em seu lugar: ") + std::strerror(errno));
    syncPath(folder, true);
    setEarlierLayoutAside(folder);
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
    // The one file decides: what the earlier layout left beside it is never read again.
    const QFileInfo file(mainFilePath(folder));
    if (file.exists()) {
        if (file.size() == 0)
            throw SqlError(incomplete(folder, std::string(dataFileName) + " está vazio (0 bytes)"));
        return FolderState::Database;
    }
    const QFileInfo main(earlierMainFile(folder));
    std::vector<std::string> missing;
    if (!main.exists())
        missing.push_back("erp.db");
    for (const std::string& schema : schemaNames())
        if (!QFileInfo::exists(schemaFilePath(folder, schema)))
            missing.push_back(schema + ".db");
    if (missing.size() == schemaNames().size() + 1)
        return FolderState::NoDatabase;
    // The empty erp.db alone is what the one file leaves beside it: that file is what is missing.
    if (missing.size() == schemaNames().size() && main.size() == 0)
        throw SqlError(incomplete(folder, std::string("falta o arquivo ") + dataFileName));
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
    return FolderState::EarlierLayout;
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
            // The folder's own messages name it first ("… em <pasta>: …"); SQLite's name a file
            // after what went wrong, and get the place in front.
            const std::string message = e.what();
            const std::size_t at = message.find(nativePath(folder).toStdString());
            if (at != std::string::npos && message.find(':') > at)
                throw;
            rethrowWithin("Banco de dados em " + nativePath(folder).toStdString() + ": ", e);
        }
    };
    if (state == FolderState::EarlierLayout) {
        refuseUnwritableFolder(folder);
        namingTheFolder([&folder] { upgradeEarlierLayout(folder); });
    }
    Handle handle = openFile(folder, db::OpenMode::ExistingOnly, options.upgradeNotice);
    // An upgrade killed once its one file stood, or a folder copied without the empty erp.db:
    // tidied once the file has opened, so a refused folder is left as it was.
    if (earlierLayoutBeside(folder))
        namingTheFolder([&folder] {
            const UpgradeTurn turn(folder);
            setEarlierLayoutAside(folder);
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
