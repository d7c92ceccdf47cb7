#pragma once
// Opening and closing SQLite connections that the data-access layer recognises as its own.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

/// Whether opening may create the file.
enum class OpenMode { CreateIfMissing, ExistingOnly };

/// The environment variable that sets how long a connection waits for the write lock another
/// session holds (whole seconds, 1 to 3600).
inline constexpr const char* busyWaitVariable = "KAVRO_BANCO_ESPERA_SEGUNDOS";
/// The wait when that variable is unset or empty: several times the longest write of a session
/// (a large month's recompute).
inline constexpr std::chrono::milliseconds defaultBusyWait{60000};
/// The wait for a lock, from busyWaitVariable. Throws db::EDatabaseError naming a value that is
/// not a whole number of seconds from 1 to 3600.
std::chrono::milliseconds busyWait();

/// Opens a SQLite database at `path` (":memory:" for an in-memory one) set up as the layer
/// expects: UTF-8, foreign keys on, extended result codes, a wait of busyWait() for the write lock
/// another session holds, SQLite's fallback that reads an unknown "quoted name" as a text turned
/// off (for DML and DDL, so an unknown column is an error), and a marker function by which
/// Database::attachHandle recognises the handle as ours. A file in WAL mode is written with
/// synchronous=FULL, so that a commit survives a power cut; its readers never wait for a writer.
/// The file is read once before it returns, within one wait of busyWait() for a session that keeps
/// it out meanwhile: one stopped while it opens the file first (SQLite's "locking protocol", tried
/// again until the wait runs out; then the folder's lock refusal), or the last one closing it
/// (then "Outra sessão está fechando o banco de dados (<file>): tente de novo em instantes.").
/// ExistingOnly refuses a missing file instead of creating it. The caller owns the handle and
/// closes it with closeNativeHandle. Throws db::EDatabaseError.
sqlite3* openNativeHandle(const QString& path, OpenMode mode = OpenMode::CreateIfMissing);

/// Puts the main file of a handle of openNativeHandle into WAL mode when another program set another
/// journal mode, without waiting: the journal mode the file is in then ("wal" but for a file that
/// cannot have one), or nullopt when another connection keeps it from changing at that moment (it
/// stays as it was). Throws db::EDatabaseError for any other failure.
std::optional<std::string> putIntoWalMode(sqlite3* handle);

/// The size in bytes the WAL file is cut back to after a checkpoint (SQLite's journal_size_limit).
inline constexpr long long walSizeLimit = 64LL * 1024 * 1024;

/// The pages of 1 KiB a handle's page cache may hold: a large month's recompute reads far more
/// than SQLite's default of 2 MiB, and the cache grows only as pages are read.
inline constexpr int pageCacheKiB = 262144;

/// Names the ERP schemas whose tables the handle's one database file holds under dotted names
/// ("KAVRO_FIS.REINF_EVENTO"): the dialect reads `schema.table` of these as that one name.
void setSchemas(sqlite3* handle, std::vector<std::string> schemas);
/// The schemas set on a handle of openNativeHandle (none for any other handle).
std::vector<std::string> schemasOf(sqlite3* handle);

/// While it lives, the writes of `handle` wait for the write lock another session holds their
/// whole wait only until one of them runs out its wait: the ones after it wait only what is left of
/// a tenth of the wait from then (a holder that lets go a moment later lets them through), and are
/// refused at once after that. An action whose write was refused so ends about one wait after that
/// write began, whatever it still writes on its way out (the release of a claim, a note on a row).
/// Nested ones end with the outermost. Nothing on a handle not opened by openNativeHandle; it may
/// outlive the handle.
class OneWaitForWriteLock {
public:
    explicit OneWaitForWriteLock(sqlite3* handle);
    ~OneWaitForWriteLock();
    OneWaitForWriteLock(const OneWaitForWriteLock&) = delete;
    OneWaitForWriteLock& operator=(const OneWaitForWriteLock&) = delete;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

/// The function (no arguments) by which a layer that keeps statements of its own on a handle
/// releases them: closeNativeHandle calls it, when the handle has it, before closing.
inline constexpr const char* beforeCloseFunction = "kavro_db_before_close";

/// Closes a handle opened by openNativeHandle (null is ignored), after calling its
/// beforeCloseFunction and, beside a WAL larger than a commit's automatic checkpoint leaves, folding
/// what it can of it into the file without waiting (so the last session's close, which keeps
/// others out while it folds, has little left). Never throws.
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
/// system), and every file of a folder where SQLite cannot make its journal, WAL or shared-memory
/// file.
std::vector<FileFault> unwritableFiles(sqlite3* handle);

/// The files of the connection SQLite finds damaged: each checked on a read-only connection of
/// its own (PRAGMA quick_check), for a "database disk image is malformed" that does not say which.
/// A file busy elsewhere is not counted.
std::vector<FileFault> damagedFiles(sqlite3* handle);

/// `message` followed by the files `faults` names, with why ("message: file (why), file (why)");
/// `message` itself when there are none.
std::string withFiles(const std::string& message, const std::vector<FileFault>& faults);

} // namespace db
