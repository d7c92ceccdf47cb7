#pragma once
// The failure the data-access layer raises for anything SQLite reports.
#include <string>

#include "platform/core/Errors.h"

struct sqlite3;

namespace db {

/// A database failure: the user message, SQLite's (extended) result code and SQLite's raw
/// message as the technical text. code() is 0 for failures of the layer itself (unknown field,
/// wrong state, an apply that touched the wrong number of rows).
class EDatabaseError : public core::Error {
public:
    EDatabaseError(const std::string& message, int code = 0, std::string technical = {})
        : core::Error(message, std::move(technical)), m_code(code)
    {
    }
    /// SQLite's extended result code (0 when the layer raised it).
    int code() const noexcept { return m_code; }
    /// SQLite's primary result code (code() & 0xff).
    int primaryCode() const noexcept { return m_code & 0xff; }

private:
    int m_code;
};

/// What the user is told of SQLite's last failure on a handle, and SQLite's own words for the
/// technical text.
struct SqliteFailure {
    std::string message;
    std::string technical;
};

/// The failure of SQLite's (extended) result `code` on `handle`, `sqliteWords` being its message.
/// A lock another session held past the wait is the folder's lock refusal (db::LockRefusal),
/// whatever met it, and a disk full or failing is db::DiskFailure; a lock within the connection, a
/// file that cannot be written and a damaged one name their files, which SQLite does not say;
/// anything else is SQLite's words.
SqliteFailure failureOf(sqlite3* handle, int code, std::string sqliteWords);

/// True for a failure whose message is the folder's lock refusal (SQLITE_BUSY, and SQLITE_PROTOCOL,
/// SQLite's answer when another session keeps the WAL's shared index past its retries): it names
/// its files itself and is passed on as it stands, without a context in front.
bool isLockRefusal(int code) noexcept;

/// Throws EDatabaseError for a SQLite result code other than OK/ROW/DONE, the message (of
/// failureOf when a handle is given) prefixed with `context` unless it is a lock refusal or a disk
/// failure, and SQLite's own words as the technical text.
void checkSqlite(int rc, sqlite3* handle, const char* context);

} // namespace db
