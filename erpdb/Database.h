#pragma once
// The stand-in ERP database: a folder holding the main SQLite file and one file per ERP schema.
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
};

/// The ERP schemas, each an attached file "<SCHEMA>.db" of the folder, attached under its name.
const std::vector<std::string>& schemaNames();
/// The main file of a database folder ("erp.db"); it holds dual, sequences and roles.
QString mainFilePath(const QString& folder);

/// What a folder holds, seen from its files alone.
enum class FolderState {
    NoDatabase, ///< no database file: a missing or empty folder, or one holding other files only
    Database, ///< erp.db and the file of every schema
};
/// Looks at the files of `folder` without opening any. Throws SqlError, naming the folder and what
/// is wrong, for part of a database: erp.db of 0 bytes, or erp.db or a schema's file missing
/// beside the others; for an empty folder name; and, before any file is looked for, for a path that
/// cannot be a database folder (refuseUnusableFolder: no folder, unreadable, on a network file
/// system). (A schema's file of 0 bytes is wrong only when the schema version gave the schema
/// tables: openDatabase tells.)
FolderState inspectFolder(const QString& folder);

/// Creates the folder (when missing) with its files and applies every schema file not yet applied;
/// also writes "attach.sql" for the sqlite3 shell. Refuses part of a database (inspectFolder).
/// Returns the schema version. Throws SqlError.
int createDatabase(const QString& folder);

/// Opens an existing database folder through db::openNativeHandle: attaches the schemas, applies
/// pending schema files and registers the routines on the handle. Never creates a file: a missing
/// folder, a missing file, a schema's file of 0 bytes that should hold tables or an erp.db without
/// its schema version is an error naming the folder and what is wrong; a file SQLite cannot read
/// is named in the error, and a database of a schema version above lastSchemaVersion() is refused
/// unchanged; so is a folder or a file that cannot be written, named with why. The version is read and the pending files applied under one write lock of the
/// database, so connections opening an older folder together upgrade it once: the others wait
/// and find it upgraded. The caller owns the handle and closes it with db::closeNativeHandle.
/// Throws SqlError.
sqlite3* openDatabase(const QString& folder, const SessionOptions& options = {});

/// The same database held in memory (tests): every schema an in-memory attachment.
sqlite3* openMemoryDatabase(const SessionOptions& options = {});

/// Registers the stored routines and the Oracle functions on a handle whose schemas are attached,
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
