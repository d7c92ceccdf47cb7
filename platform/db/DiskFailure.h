#pragma once
// What a session is told when the data folder's disk refuses a write: full, or failing.
#include <optional>
#include <string>

struct sqlite3;

namespace db {

/// A disk that is full (SQLite's SQLITE_FULL) or that failed to read or write (SQLITE_IOERR),
/// wherever it is met (writing, committing), said with the connection's database file named:
/// "O disco da pasta de dados está cheio (<file>): libere espaço e tente de novo." and "O disco da
/// pasta de dados falhou ao ler ou gravar (<file>): verifique o disco e tente de novo." SQLite's
/// own words ("database or disk is full", "disk I/O error") are its technical text.
class DiskFailure {
public:
    enum class Kind { Full, InputOutput };

    /// True for SQLite's (extended) result codes of a disk failure.
    static bool isDiskFailure(int code) noexcept;

    /// The failure of SQLite's (extended) result `code` just met on `handle`, `sqliteWords` being
    /// SQLite's message of it; nullopt for a code of neither kind.
    static std::optional<DiskFailure> of(sqlite3* handle, int code, std::string sqliteWords);

    /// Where a text holds a failure's message: its `start` and `length` (bytes).
    struct Found;
    /// The first failure's message a text holds, its parts read back from it; nullopt for none.
    static std::optional<Found> findIn(const std::string& text);

    /// What the user reads.
    std::string message() const;
    /// SQLite's words followed by ": <file>".
    std::string technical() const;

    Kind kind() const { return m_kind; }
    /// The file named (empty when none could be told).
    const std::string& file() const { return m_file; }

private:
    DiskFailure(Kind kind, std::string file, std::string sqliteWords);

    Kind m_kind;
    std::string m_file;
    std::string m_sqliteWords;
};

struct DiskFailure::Found {
    DiskFailure failure;
    std::size_t start;
    std::size_t length;
};

} // namespace db
