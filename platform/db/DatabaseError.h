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

/// Throws EDatabaseError for a SQLite result code other than OK/ROW/DONE, the message prefixed
/// with `context` and carrying sqlite3_errmsg of the handle (when given) as the technical text.
void checkSqlite(int rc, sqlite3* handle, const char* context);

} // namespace db
