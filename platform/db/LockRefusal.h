#pragma once
// What a session is told when another one held the data folder's write lock past its wait.
#include <optional>
#include <string>

struct sqlite3;

namespace db {

/// The write lock of the data folder's database file that another session held longer than this
/// connection waits (SQLite's SQLITE_BUSY, wherever it is met: beginning a write, writing,
/// committing), said the same way everywhere: "A pasta de dados está sendo gravada por outra
/// sessão (<file>): tente de novo em instantes." Readers never cause it: a read never waits.
class LockRefusal {
public:
    /// The refusal just met on `handle`, `sqliteWords` being SQLite's own message of it: it names
    /// the handle's database file.
    static LockRefusal of(sqlite3* handle, std::string sqliteWords);
    /// The refusal of the write lock of `file` (a database file, or the folder whose files a turn
    /// of this layer's own holds), met outside any handle.
    static LockRefusal naming(std::string file);

    /// The refusal's message a text holds: the message itself (found in a longer text, such as
    /// the message and its technical text on one), or the one for SQLite's own "database is
    /// locked" (followed by ": <file>" when this layer wrote it); nullopt for any other text.
    static std::optional<std::string> messageIn(const std::string& text);

    /// Where a text holds a refusal, as messageIn finds it: `start` and `length` (bytes) of the
    /// message, or of SQLite's words with the file after them.
    struct Found;
    /// The refusal a text holds, its parts read back from it; nullopt for any other text.
    static std::optional<Found> findIn(const std::string& text);

    /// What the user reads.
    std::string message() const;
    /// SQLite's words followed by ": <file>" as the message names it.
    std::string technical() const;

    /// The file named (empty when none could be told).
    const std::string& file() const { return m_file; }

private:
    LockRefusal(std::string file, std::string sqliteWords);

    std::string m_file;
    std::string m_sqliteWords;
};

/// What a session opening the file is told while another, the last to close it, holds it alone to
/// fold the WAL back into it: "Outra sessão está fechando o banco de dados (<file>): tente de novo
/// em instantes." Nobody writes meanwhile, so it is no lock refusal.
std::string closingSessionMessage(const std::string& file);
/// Where a text holds that message: `start` and `length` (bytes), and the file it names.
struct ClosingSessionFound {
    std::string file;
    std::size_t start;
    std::size_t length;
};
/// The first closing session's message a text holds; nullopt for none.
std::optional<ClosingSessionFound> findClosingSessionIn(const std::string& text);

struct LockRefusal::Found {
    LockRefusal refusal;
    std::size_t start;
    std::size_t length;
};

} // namespace db
