#pragma once
// A savepoint held by a scope: all of the work inside it stays, or none of it.
struct sqlite3;

namespace db {

/// Opens a savepoint on the handle. release() keeps the work done since; leaving the scope
/// without it (an exception on the way) rolls that work back, and only that: the transaction
/// around it, if any, goes on. Savepoints nest; an outermost one is a transaction of its own.
/// Throws db::EDatabaseError when the savepoint cannot be opened or released.
class Savepoint {
public:
    explicit Savepoint(sqlite3* handle);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    /// Rolls back unless released. Never throws.
    ~Savepoint();

    /// Keeps the work (commits it when this is the outermost savepoint).
    void release();

private:
    sqlite3* m_handle;
    bool m_open = false;
};

} // namespace db
