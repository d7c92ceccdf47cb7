#pragma once
// Opening and closing SQLite connections that the data-access layer recognises as its own.
#include <QString>

struct sqlite3;

namespace db {

/// Opens (creating when missing) a SQLite database at `path` (":memory:" for an in-memory one)
/// set up as the layer expects: UTF-8, foreign keys on, extended result codes, a busy timeout,
/// and a marker function by which Database::attachHandle recognises the handle as ours.
/// The caller owns the handle and closes it with closeNativeHandle. Throws db::EDatabaseError.
sqlite3* openNativeHandle(const QString& path);

/// Closes a handle opened by openNativeHandle (null is ignored). Never throws.
void closeNativeHandle(sqlite3* handle);

/// True when the handle was opened by openNativeHandle.
bool isNativeHandle(sqlite3* handle);

} // namespace db
