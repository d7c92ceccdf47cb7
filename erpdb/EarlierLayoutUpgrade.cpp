// The upgrade of a folder of the earlier layout (erp.db and one file per schema) into the one file.
#include "erpdb/EarlierLayoutUpgrade.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "erpdb/Database.h"
#include "erpdb/DatabaseFiles.h"
#include "erpdb/SchemaFiles.h"
#include "erpdb/SessionTable.h"
#include "erpdb/Sql.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/LockRefusal.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"

namespace erpdb {

namespace {

using Handle = db::OwnedHandle;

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

} // namespace

UpgradeTurn::UpgradeTurn(const QString& folder)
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

UpgradeTurn::~UpgradeTurn() { ::close(m_fd); } // the lock goes with the descriptor

namespace {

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

} // namespace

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

} // namespace erpdb
