#pragma once
// Opening and closing SQLite connections that the data-access layer recognises as its own.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

/// Whether opening may create the file.
enum class OpenMode { CreateIfMissing, ExistingOnly };

/// The environment variable that sets how long a connection waits for a lock another session
/// holds (whole seconds, 1 to 3600).
inline constexpr const char* busyWaitVariable = "KAVRO_BANCO_ESPERA_SEGUNDOS";
/// The wait when that variable is unset or empty: several times the longest write of a session
/// (a large month's recompute).
inline constexpr std::chrono::milliseconds defaultBusyWait{60000};
/// The wait for a lock, from busyWaitVariable. Throws db::EDatabaseError naming a value that is
/// not a whole number of seconds from 1 to 3600.
std::chrono::milliseconds busyWait();

/// Opens a SQLite database at `path` (":memory:" for an in-memory one) set up as the layer
/// expects: UTF-8, foreign keys on, extended result codes, a wait of busyWait() for a lock
/// another session holds (in short naps; a handle that just gave the write lock up leaves it free
/// a moment before it takes it again, so that sessions take turns), SQLite's fallback that
/// reads an unknown "quoted name" as a text turned off (for DML and DDL, so an unknown column is
/// an error), and a marker function by which Database::attachHandle recognises the handle as ours.
/// A handle that holds the read lock of a file it does not write never waits for another lock:
/// it is refused at once (SQLITE_BUSY), since a commit may be waiting for the file it holds while
/// holding the one it meets; stepStatement lets its locks go and reads again. A transaction's
/// changes stay in memory until its commit (see holdWritesUntilCommit), so that a writer takes no
/// file from its readers before then.
/// ExistingOnly refuses a missing file instead of creating it. The caller owns the handle and
/// closes it with closeNativeHandle. Throws db::EDatabaseError.
sqlite3* openNativeHandle(const QString& path, OpenMode mode = OpenMode::CreateIfMissing);

/// How much of a transaction's changes a handle keeps in memory, per file, before it writes them
/// to the file ahead of the commit (SQLite's cache spill), in pages of 4 KiB: 256 MiB.
inline constexpr int writesHeldPages = 65536;

/// Keeps a transaction's changes to the file of `schema` ("main" or an attached one) in memory
/// until the commit, up to writesHeldPages: SQLite otherwise writes them to the file once its cache
/// of 2 MiB is full, and from then on holds the file's exclusive lock, which keeps every reader out
/// of it, until the commit. openNativeHandle does so for "main"; call it for each file attached.
/// Throws db::EDatabaseError.
void holdWritesUntilCommit(sqlite3* handle, const std::string& schema);

/// sqlite3_step of a statement of any handle, and on a handle of openNativeHandle the read again of
/// a statement the lock refused while it held the read lock of other files: when `first` (the
/// statement has given no row since its reset) and its reset lets every lock of the handle go (no
/// transaction open, no other statement running), it is reset and stepped again after a nap, as
/// long as other sessions' locks refuse it so and the handle's wait has not run out since the step
/// began. A read refused in a transaction, or after it gave rows, fails at once: its caller lets
/// the locks go. Returns SQLite's code of the last step (the handle's error is that step's).
int stepStatement(sqlite3_stmt* stmt, bool first);

/// The function (no arguments) by which a layer that keeps statements of its own on a handle
/// releases them: closeNativeHandle calls it, when the handle has it, before closing.
inline constexpr const char* beforeCloseFunction = "kavro_db_before_close";

/// Closes a handle opened by openNativeHandle (null is ignored), after calling its
/// beforeCloseFunction. Never throws.
void closeNativeHandle(sqlite3* handle);

/// Closes a handle of openNativeHandle when its owner goes.
struct NativeHandleCloser {
    void operator()(sqlite3* handle) const noexcept { closeNativeHandle(handle); }
};
/// A handle of openNativeHandle owned by a scope.
using OwnedHandle = std::unique_ptr<sqlite3, NativeHandleCloser>;

/// Turns off SQLite's fallback that reads an unknown "quoted name" as a text, for DML and DDL, on
/// the connection and so on every database attached to it. Throws db::EDatabaseError.
void disableQuotedTextFallback(sqlite3* handle);

/// True when the handle was opened by openNativeHandle.
bool isNativeHandle(sqlite3* handle);

/// A database file of a connection and what is wrong with it.
struct FileFault {
    std::string file; ///< the file's path as SQLite holds it
    std::string why;
};

/// The files of the connection (main and attached; memory databases aside) that cannot be
/// written: one SQLite opened read only (mode, owner or a read-only file system; why from the
/// system), and every file of a folder where SQLite cannot make the journal of a change.
std::vector<FileFault> unwritableFiles(sqlite3* handle);

/// Removes the super-journals ("erp.db-mj…") beside the handle's main file that no commit needs any
/// more: a process killed while it committed a transaction of several files leaves its one for
/// good when none of those files was changed. A super-journal is removed when every journal it
/// lists is one of the handle's files' and none of them is left; one listing any other file stays.
/// Removes as well a journal of a file of the handle that SQLite found not hot (its commit was
/// killed before the journal was synced) and left. Only when there is something to remove, told
/// first without a lock (a journal whose file no session writes, a super-journal no commit needs),
/// does it take the write lock of every file of the handle (waiting its turn, as a write does) and
/// look again: no commit of them is under way then, and SQLite has rolled back the hot journals,
/// removing the super-journals they named. Throws db::EDatabaseError.
void removeOrphanSuperJournals(sqlite3* handle);

/// The files of the connection SQLite finds damaged: each checked on a read-only connection of
/// its own (PRAGMA quick_check), for a "database disk image is malformed" that does not say which.
/// A file busy elsewhere is not counted.
std::vector<FileFault> damagedFiles(sqlite3* handle);

/// `message` followed by the files `faults` names, with why ("message: file (why), file (why)");
/// `message` itself when there are none.
std::string withFiles(const std::string& message, const std::vector<FileFault>& faults);

} // namespace db
