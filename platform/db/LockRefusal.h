#pragma once
// What a session is told when another one held the data folder's lock past its wait.
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace db {

/// A lock of the data folder another session held longer than this connection waits (SQLite's
/// SQLITE_BUSY, wherever it is met: opening, attaching, reading, writing, committing), said the
/// same way everywhere: "A pasta de dados está sendo gravada por outra sessão (<files>): tente de
/// novo em instantes.", "lida" where readers keep this connection waiting, and
/// "<files>; outras sessões aguardam a vez" where other sessions hold files of the folder only
/// while they wait for those of the holder.
class LockRefusal {
public:
    /// The refusal just met on `handle`, `sqliteWords` being SQLite's own message of it. The files
    /// named are those the holding session holds: each file's lock bytes name the process that
    /// holds its write lock, and a process that holds the first files in order only while it waits
    /// for the next one, held by another process, is a waiter (SQLite takes the files one by one).
    /// A file held by another connection of this process is found by a probe of its own. Where no
    /// session writes, readers keep this connection waiting (its commit, or a begin that keeps
    /// them out): the files other processes read are named, with the one the commit waits for
    /// (the only one told of a reader of this process). `folderFiles`, when given, are every file of the data folder, attached yet or not
    /// (a refusal met while the folder is being opened): those the handle lacks are looked at too,
    /// after the handle's own, in their order.
    static LockRefusal of(sqlite3* handle, std::string sqliteWords, const std::vector<std::string>& folderFiles = {});

    /// The refusal's message a text holds: the message itself (found in a longer text, such as
    /// the message and its technical text on one), or the one for SQLite's own "database is
    /// locked" (followed by ": <files>" when this layer wrote it); nullopt for any other text.
    static std::optional<std::string> messageIn(const std::string& text);

    /// Where a text holds a refusal, as messageIn finds it: `start` and `length` (bytes) of the
    /// message, or of SQLite's words with the files after them.
    struct Found;
    /// The refusal a text holds, its parts read back from it; nullopt for any other text.
    static std::optional<Found> findIn(const std::string& text);

    /// What the user reads.
    std::string message() const;
    /// SQLite's words followed by ": <files>" as the message names them.
    std::string technical() const;

    /// The files named, ", " between them (empty when none could be told).
    const std::string& files() const { return m_files; }
    /// Readers, not a writer, keep this connection waiting ("lida").
    bool read() const { return m_read; }
    /// Other sessions hold files only while they wait for the holder's.
    bool othersWaiting() const { return m_othersWait; }

private:
    LockRefusal(std::string files, bool read, bool othersWait, std::string sqliteWords);

    std::string m_files; // the files named, ", " between them
    bool m_read;
    bool m_othersWait;
    std::string m_sqliteWords;
};

struct LockRefusal::Found {
    LockRefusal refusal;
    std::size_t start;
    std::size_t length;
};

} // namespace db
