#pragma once
// The stand-in ERP database: a folder holding one SQLite file, in WAL mode, with every ERP schema.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/core/TDateTime.h"

struct sqlite3;

namespace erpdb {

/// The session a connection opens with.
struct SessionOptions {
    /// The database user of the session (Oracle reports it in upper case).
    std::string user = "KAVRO";
    /// The database server's clock; the machine's clock when null.
    std::shared_ptr<const core::Clock> clock;
    /// Told, one text each, what an upgrade of the folder's schema found and left as it was (a
    /// stored value too large for its column); unset: written to the log.
    std::function<void(const std::string&)> upgradeNotice;
    /// Told, one text each, that this session converted a folder of the earlier layout into the one
    /// file and where the earlier files went, and what it found of that layout beside the one file
    /// later and set aside where; unset: written to the log.
    std::function<void(const std::string&)> folderNotice;
};

/// The ERP schemas, whose objects the database file holds under dotted names ("KAVRO_FIS.EMPRESA").
const std::vector<std::string>& schemaNames();
/// The name of a folder's database file; besides the schemas it holds dual, sequences and roles.
inline constexpr const char* dataFileName = "kavro-erp.db";
/// The database file of a folder (dataFileName in it).
QString mainFilePath(const QString& folder);

/// What a folder holds, seen from its files alone.
enum class FolderState {
    NoDatabase, ///< no database file: a missing or empty folder, or one holding other files only
    Database, ///< the one database file, dataFileName (what the earlier layout left beside it aside)
    EarlierLayout, ///< the earlier layout: erp.db and one file per schema, "<SCHEMA>.db"
};
/// Looks at the files of `folder` without opening any: the one file decides. Throws SqlError,
/// naming the folder and what is wrong, for part of a database: the one file of 0 bytes, or, in
/// the earlier layout, erp.db of 0 bytes or erp.db or a schema's file missing beside the others;
/// for an empty folder name; and, before any file is looked for, for a path that cannot be a
/// database folder (refuseUnusableFolder: no folder, unreadable, on a network file system).
FolderState inspectFolder(const QString& folder);

/// Creates the folder (when missing) with its database file and applies every schema file not
/// yet applied. Refuses part of a database (inspectFolder); upgrades the earlier layout as
/// openDatabase does. Returns the schema version. Throws SqlError.
int createDatabase(const QString& folder);

/// Opens an existing database folder through db::openNativeHandle: applies pending schema files
/// and registers the routines on the handle. Never creates a database: a missing folder or file,
/// or a database file without its schema version is an error naming the folder and what is wrong;
/// a file SQLite cannot read is named in the error, and a file without this layout's mark (its
/// application id, "KVR1") or a database of a schema version above lastSchemaVersion() is refused
/// unchanged; so is a folder or a file that cannot be written, named with why (before anything is
/// made beside it). The file is put back into WAL mode when another program set another journal
/// mode. The version is read and the pending files
/// applied under the write lock, so connections opening an older database together upgrade it
/// once: the others wait and find it upgraded.
/// A folder of the earlier layout is first made into the one file, once: while its files are
/// held so that no writer of them goes on (one that writes makes it wait, then refuses naming the
/// folder), every table, row, value type, index and sequence is copied into a new file beside
/// them, checked (integrity, rows) and synced; erp.db is then kept and an empty erp.db, which a
/// release of that layout refuses, put in its place before the new file is renamed to
/// dataFileName; the earlier files go to "arquivos-anteriores", never read again, replacing
/// nothing (upgradeEarlierLayout, erpdb/EarlierLayoutUpgrade.h). A kill before any step leaves the
/// earlier files whole or an upgrade the next opening finishes. The WAL and shared-memory files
/// this session makes are of the database file's group; where they cannot be, the folder is
/// refused naming that group.
/// The caller owns the handle and closes it with db::closeNativeHandle. Throws SqlError.
sqlite3* openDatabase(const QString& folder, const SessionOptions& options = {});

/// The same database held in memory (tests).
sqlite3* openMemoryDatabase(const SessionOptions& options = {});

/// Registers the stored routines and the Oracle functions on a handle of the database,
/// with a fresh session (current company, NLS settings, roles) of its own; turns LIKE case-sensitive.
void registerRoutines(sqlite3* handle, const SessionOptions& options = {});

/// The highest schema file applied to the database of the handle (0 when none).
int schemaVersion(sqlite3* handle);
/// The highest schema version this build knows (its last schema file). A database of a higher
/// version is refused when opened, and left unchanged.
int lastSchemaVersion();

/// Sets the password of an application role (stored salted and hashed, never in clear); an empty
/// password lets the role be enabled without one. Throws SqlError for an unknown role.
void setRolePassword(sqlite3* handle, const std::string& role, const std::string& password);

} // namespace erpdb
