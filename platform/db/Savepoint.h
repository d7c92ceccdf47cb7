#pragma once
// A savepoint held by a scope: all of the work inside it stays, or none of it.
struct sqlite3;

namespace db {

/// Opens a savepoint on the handle. release() keeps the work done since; leaving the scope
/// without it (an exception on the way) rolls that work back, and only that: the transaction
/// around it, if any, goes on. Savepoints nest. An outermost one (no transaction open, no
/// statement running on the handle) is a write transaction of its own that takes the write lock
/// when it begins, waiting its turn, so that it is never refused half-way for a lock.
/// Throws db::EDatabaseError when the savepoint cannot be opened or released.
class Savepoint {
public:
    /// What the work inside writes: the database, or only the connection's temp schema and memory
    /// (its session tables and settings), which need no write lock (and so take none, even as the
    /// outermost). A TempOnly one reads one snapshot of the database until it ends.
    enum class Writes { Files, TempOnly };
    explicit Savepoint(sqlite3* handle, Writes writes = Writes::Files);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    /// Rolls back unless released. Never throws.
    ~Savepoint();

    /// Keeps the work (commits it when this is the outermost savepoint).
    void release();

private:
    sqlite3* m_handle;
    bool m_open = false;
    bool m_transaction = false; // the outermost: BEGIN IMMEDIATE ... COMMIT
};

/// True when no transaction is open on the handle and none of its statements is running: a write
/// begun now is the start of a transaction, and can wait for the write lock.
bool atTransactionStart(sqlite3* handle);

} // namespace db
