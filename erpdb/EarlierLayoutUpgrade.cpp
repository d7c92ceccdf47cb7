// The upgrade of a folder of the earlier layout (erp.db and one file per schema) into the one file.
#include "erpdb/EarlierLayoutUpgrade.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
#include "platform/db/SideFileGroup.h"

namespace erpdb {

namespace {

using Handle = db::OwnedHandle;

// Where the earlier layout's files go once the one file stands; never read again. The first
// set-aside is this folder itself, each later one a subfolder of it named by its moment.
constexpr const char* earlierLayoutFolder = "arquivos-anteriores";
// A set-aside while it is filled, beside the one file.
constexpr const char* setAsideFolder = ".arquivos-anteriores-guardando";
// The one file while it is being made, beside the earlier files; and once made, checked and
// synced, until it is put in its place.
constexpr const char* upgradeFile = ".kavro-erp.db-atualizando";
constexpr const char* readyFile = ".kavro-erp.db-pronto";
// The empty erp.db until it takes its place.
constexpr const char* emptyEarlierMain = ".erp.db-vazio";

[[noreturn]] void upgradeFailed(const QString& folder, const std::string& why)
{
    throw SqlError("Não foi possível atualizar o banco de dados em " + nativePath(folder).toStdString()
                   + " para o arquivo único: " + why);
}

[[noreturn]] void refusedForTheLock(const QString& folder, int code)
{
    const db::LockRefusal refusal = db::LockRefusal::naming(nativePath(folder).toStdString());
    throw SqlError(refusal.message(), code, refusal.technical());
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
    // `main`: erp.db, or, once it was kept and emptied, the kept one (the same file a session of
    // the earlier release may still hold).
    EarlierLayoutLock(const QString& folder, const QString& main)
    {
        try {
            m_handle.reset(db::openNativeHandle(QString::fromStdString(uriOf(main, "rw")), db::OpenMode::ExistingOnly));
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

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The mode, owner and group the files a session makes in the folder take: those of `reference`
// (the earlier main file, or the one file, which took them from it).
struct Rights {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

Rights rightsOf(const QString& folder, const QString& reference)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(reference).constData(), &st) != 0)
        upgradeFailed(folder, QFileInfo(reference).fileName().toStdString() + " não pode ser examinado: "
                                  + std::strerror(errno));
    return {mode_t(st.st_mode & 0777), st.st_uid, st.st_gid};
}

// Gives the open `fd` (of what is `named` so once in its place, a folder when `isFolder`) the rights
// of the folder's files: their group (root also gives their owner, as SQLite does for its own
// files), their mode, and to a folder a search bit beside each read bit and the set-group bit of
// the folder it is in.
void giveRights(const QString& folder, int fd, const std::string& named, const Rights& rights, bool isFolder)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        upgradeFailed(folder, named + " não pode ser examinado: " + std::strerror(errno));
    const bool root = ::geteuid() == 0;
    if ((st.st_gid != rights.group || (root && st.st_uid != rights.owner))
        && ::fchown(fd, root ? rights.owner : uid_t(-1), rights.group) != 0)
        upgradeFailed(folder, named + " não pode ser do grupo "
                                  + db::groupName(rights.group) + ", o dos arquivos da pasta (" + std::strerror(errno)
                                  + "): os outros usuários desse grupo não poderiam gravá-lo");
    mode_t mode = rights.mode;
    if (isFolder) {
        mode |= (mode & 0444) >> 2;
        struct stat parent = {};
        if (::stat(QFile::encodeName(folder).constData(), &parent) == 0)
            mode |= parent.st_mode & S_ISGID;
    }
    if (::fchmod(fd, mode) != 0)
        upgradeFailed(folder, named + " não pode receber os direitos dos arquivos da pasta: "
                                  + std::strerror(errno));
}

void giveRights(const QString& folder, const QString& path, const std::string& named, const Rights& rights,
                bool isFolder)
{
    const Descriptor file{::open(QFile::encodeName(path).constData(), (isFolder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        upgradeFailed(folder, named + " não pode ser aberto: " + std::strerror(errno));
    giveRights(folder, file.fd, named, rights, isFolder);
}

// A step that changes the folder: told first to whoever watches.
void before(const UpgradeWatch& watch, UpgradeStep step)
{
    if (watch)
        watch(step);
}

void tell(const UpgradeNotice& notice, const std::string& text)
{
    if (notice)
        notice(text);
    else
        qWarning("%s", text.c_str());
}

QString inFolder(const QString& folder, const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); }

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa = {}, sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void renameNoReplace(const QString& from, const QString& to, const char* what, const QString& folder)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE)
        != 0)
        upgradeFailed(folder, std::string(what) + " não pode ser movido: " + std::strerror(errno));
}

// The set-aside under way: a folder of its own beside the one file, filled by one session at a
// time (in the upgrade's turn), then moved, whole, to where it replaces nothing.
class SetAside {
public:
    SetAside(const QString& folder, const Rights& rights, const UpgradeWatch& watch)
        : m_folder(folder), m_path(inFolder(folder, setAsideFolder)), m_rights(rights), m_watch(watch)
    {
    }

    // Keeps `name` of the folder in the set-aside: by a second name when `linked` (the file stays
    // where it is, the same file), else moved. A set-aside that already holds another file of
    // that name is closed first: this one goes into the next.
    void keep(const QString& name, bool linked, const UpgradeNotice& notice)
    {
        const QString from = QDir(m_folder).filePath(name), to = QDir(m_path).filePath(name);
        if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) {
            if (linked && sameFile(from, to))
                return; // kept by a try a kill stopped
            close(notice);
        }
        open();
        before(m_watch, linked ? UpgradeStep::KeepEarlierMain : UpgradeStep::MoveEarlierFile);
        const int rc = linked ? ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
                              : ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                                            QFile::encodeName(to).constData(), RENAME_NOREPLACE);
        if (rc != 0 && !(errno == ENOENT && !linked)) // a file another session moved meanwhile is passed over
            upgradeFailed(m_folder, name.toStdString() + " não pode ser guardado em " + nativePath(m_path).toStdString()
                                        + ": " + std::strerror(errno));
        m_dirty = true;
    }

    // Moves the set-aside, once synced, to arquivos-anteriores (the first) or a subfolder of it
    // named by the moment (any later one), and tells what it holds and where.
    void close(const UpgradeNotice& notice)
    {
        if (!QFileInfo(m_path).isDir())
            return;
        const QDir set(m_path);
        const bool conversion = set.exists(conversionMark);
        QStringList names = set.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        names.removeAll(QString::fromLatin1(conversionMark));
        if (names.isEmpty()) {
            // Nothing was kept in it (a kill before the first file): nothing to move.
            before(m_watch, UpgradeStep::CloseSetAside);
            QFile::remove(set.filePath(conversionMark));
            QDir().rmdir(m_path);
            syncPath(m_folder, true);
            return;
        }
        syncPath(m_path, true);
        const QString kept = inFolder(m_folder, earlierLayoutFolder);
        QString to = kept;
        if (QFileInfo(kept).exists() || QFileInfo(kept).isSymLink()) {
            const QString moment = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
            to = QDir(kept).filePath(moment);
            for (int n = 2; QFileInfo(to).exists() || QFileInfo(to).isSymLink(); ++n)
                to = QDir(kept).filePath(moment + "-" + QString::number(n));
        }
        before(m_watch, UpgradeStep::CloseSetAside);
        if (conversion && !QFile::remove(set.filePath(conversionMark)))
            upgradeFailed(m_folder, std::string(conversionMark) + " não pode ser removido");
        renameNoReplace(m_path, to, setAsideFolder, m_folder);
        syncPath(QFileInfo(to).path(), true);
        if (to != kept)
            syncPath(m_folder, true);
        const std::string files = names.join(QStringLiteral(", ")).toStdString();
        if (conversion)
            tell(notice, "Banco de dados em " + nativePath(m_folder).toStdString() + " convertido para o arquivo único "
                             + dataFileName + "; os arquivos anteriores (" + files + ") foram guardados em "
                             + nativePath(to).toStdString() + ", onde não são mais lidos");
        else
            tell(notice, "Banco de dados em " + nativePath(m_folder).toStdString() + ": arquivos da organização anterior "
                             "encontrados ao lado de " + dataFileName + " foram guardados em " + nativePath(to).toStdString()
                             + ", onde não são lidos: " + files);
        m_dirty = false;
    }

    // Marks the set-aside as the upgrade's own: its close tells that the folder was converted.
    void markConversion()
    {
        open();
        const QString mark = QDir(m_path).filePath(conversionMark);
        if (QFileInfo::exists(mark))
            return;
        before(m_watch, UpgradeStep::MakeSetAside);
        const Descriptor file{::open(QFile::encodeName(mark).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)};
        if (file.fd < 0)
            upgradeFailed(m_folder, std::string(conversionMark) + " não pode ser criado: " + std::strerror(errno));
    }

    // Written to disk: the set-aside's names before the folder's change that relies on them.
    void sync()
    {
        if (m_dirty) {
            syncPath(m_path, true);
            m_dirty = false;
        }
    }

private:
    static constexpr const char* conversionMark = ".conversao";

    void open()
    {
        if (QFileInfo(m_path).isDir())
            return;
        before(m_watch, UpgradeStep::MakeSetAside);
        if (::mkdir(QFile::encodeName(m_path).constData(), 0700) != 0 && errno != EEXIST)
            upgradeFailed(m_folder, std::string("a pasta ") + setAsideFolder + " não pode ser criada: " + std::strerror(errno));
        giveRights(m_folder, m_path, earlierLayoutFolder, m_rights, true);
        syncPath(m_folder, true);
    }

    QString m_folder, m_path;
    Rights m_rights;
    const UpgradeWatch& m_watch;
    bool m_dirty = false;
};

// Puts an empty erp.db, with the rights of the folder's files, in place of the earlier main file
// (kept beforehand) or where there is none, in one rename: the folder never shows a moment
// without erp.db, which a release of that layout would take for an empty folder.
void putEmptyEarlierMain(const QString& folder, const Rights& rights, const UpgradeWatch& watch)
{
    const QString empty = inFolder(folder, emptyEarlierMain);
    QFile::remove(empty);
    before(watch, UpgradeStep::MakeEmptyEarlierMain);
    {
        const Descriptor file{::open(QFile::encodeName(empty).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
        if (file.fd < 0)
            upgradeFailed(folder, std::string("erp.db não pode ser criado: ") + std::strerror(errno));
        giveRights(folder, file.fd, "erp.db", rights, false);
        if (::fsync(file.fd) != 0)
            upgradeFailed(folder, std::string("erp.db não pode ser gravado em disco: ") + std::strerror(errno));
    }
    before(watch, UpgradeStep::PutEmptyEarlierMain);
    if (::rename(QFile::encodeName(empty).constData(), QFile::encodeName(earlierMainFile(folder)).constData()) != 0)
        upgradeFailed(folder, std::string("erp.db não pode ser posto em seu lugar: ") + std::strerror(errno));
    syncPath(folder, true);
}

// Sets aside what the earlier layout left beside the one file and puts the empty erp.db in its
// place: erp.db kept before its place is taken, the rest moved; then the set-aside closed.
void setAside(const QString& folder, const Rights& rights, const UpgradeNotice& notice, const UpgradeWatch& watch,
              SetAside& set)
{
    const std::vector<QString> names = earlierFilesBeside(folder);
    const bool earlierMain = !names.empty() && names.front() == QLatin1String("erp.db");
    if (earlierMain) {
        set.keep(QStringLiteral("erp.db"), true, notice);
        set.sync();
    }
    if (earlierMain || !QFileInfo::exists(earlierMainFile(folder)))
        putEmptyEarlierMain(folder, rights, watch);
    for (const QString& name : names)
        if (name != QLatin1String("erp.db"))
            set.keep(name, false, notice);
    set.sync();
    syncPath(folder, true);
    set.close(notice);
}

// In the earlier layout, an upgrade a kill stopped once erp.db was kept and emptied: the one file
// is made, checked and synced under its name while ready, and the kept erp.db is in the set-aside.
bool readyToFinish(const QString& folder)
{
    return QFileInfo(earlierMainFile(folder)).size() == 0 && QFileInfo(inFolder(folder, readyFile)).isFile()
        && QFileInfo(QDir(inFolder(folder, setAsideFolder)).filePath(QStringLiteral("erp.db"))).size() > 0;
}

} // namespace

bool earlierLayoutBeside(const QString& folder)
{
    return !QFileInfo::exists(earlierMainFile(folder)) || !earlierFilesBeside(folder).empty()
        || QFileInfo(inFolder(folder, setAsideFolder)).isDir();
}

bool upgradeUnderway(const QString& folder)
{
    return !QFileInfo::exists(mainFilePath(folder)) && readyToFinish(folder);
}

void setEarlierLayoutAside(const QString& folder, const UpgradeNotice& notice, const UpgradeWatch& watch)
{
    const Rights rights = rightsOf(folder, mainFilePath(folder));
    SetAside set(folder, rights, watch);
    setAside(folder, rights, notice, watch, set);
}

void upgradeEarlierLayout(const QString& folder, const UpgradeNotice& notice, const UpgradeWatch& watch)
{
    const UpgradeTurn turn(folder);
    if (QFileInfo::exists(mainFilePath(folder))) { // another session made it while this one waited
        if (earlierLayoutBeside(folder))
            setEarlierLayoutAside(folder, notice, watch);
        return;
    }
    // Kept out from here to the end: every writer of the earlier files.
    const bool underway = readyToFinish(folder);
    const EarlierLayoutLock lock(folder, underway ? QDir(inFolder(folder, setAsideFolder)).filePath(QStringLiteral("erp.db"))
                                                 : earlierMainFile(folder));
    const QString ready = inFolder(folder, readyFile);
    if (!underway) {
        refuseEmptySchemaFiles(lock.handle(), folder);
        const Rights rights = rightsOf(folder, earlierMainFile(folder));
        // What a failed or killed try left is made again; what this one leaves on failure goes.
        struct Building {
            QString path;
            void remove() const
            {
                for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                    QFile::remove(path + suffix);
            }
            ~Building() { remove(); }
        } building{inFolder(folder, upgradeFile)};
        building.remove();
        QFile::remove(ready);
        before(watch, UpgradeStep::MakeOneFile);
        copyIntoOneFile(folder, building.path);
        giveRights(folder, building.path, dataFileName, rights, false);
        before(watch, UpgradeStep::MarkOneFileReady);
        if (::rename(QFile::encodeName(building.path).constData(), QFile::encodeName(ready).constData()) != 0)
            upgradeFailed(folder, std::string("o arquivo novo não pode ser gravado: ") + std::strerror(errno));
        syncPath(folder, true);
        // erp.db kept and emptied before the one file can be seen: from then on a release of the
        // earlier layout refuses the folder, so nothing it writes can be left behind.
        SetAside set(folder, rights, watch);
        set.keep(QStringLiteral("erp.db"), true, notice);
        set.markConversion();
        set.sync();
        putEmptyEarlierMain(folder, rights, watch);
    }
    before(watch, UpgradeStep::PutOneFileInPlace);
    if (::rename(QFile::encodeName(ready).constData(), QFile::encodeName(mainFilePath(folder)).constData()) != 0)
        upgradeFailed(folder, std::string("o arquivo novo não pode ser posto em seu lugar: ") + std::strerror(errno));
    syncPath(folder, true);
    setEarlierLayoutAside(folder, notice, watch);
}

} // namespace erpdb
