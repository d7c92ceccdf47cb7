// What a session is told when another one held the data folder's lock past its wait.
#include "platform/db/LockRefusal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace db {

namespace {

constexpr std::string_view opening = "A pasta de dados está sendo ";
constexpr std::string_view byAnother = " por outra sessão";
constexpr std::string_view closing = ": tente de novo em instantes.";
constexpr std::string_view othersWait = "; outras sessões aguardam a vez";
constexpr std::string_view sqliteLocked = "database is locked";

// SQLite's lock bytes (its unix file layer): a writer holds RESERVED from its first write, PENDING
// while the last readers finish, and the whole SHARED range (EXCLUSIVE) while it writes the file.
constexpr off_t pendingByte = 0x40000000;
constexpr off_t reservedByte = pendingByte + 1;
constexpr off_t sharedFirst = pendingByte + 2;
constexpr off_t sharedSize = 510;

// Who holds a file's write lock: nobody (0), a process, or one that cannot be told (-1).
constexpr pid_t nobody = 0;
constexpr pid_t someProcess = -1;

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// A descriptor this process already holds on the file (SQLite's own), -1 when none. A descriptor
// of our own would not do: closing any descriptor of a file drops every lock the process holds
// on it, SQLite's included.
int heldDescriptorOf(const std::string& file)
{
    struct stat wanted {};
    if (::stat(file.c_str(), &wanted) != 0)
        return -1;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir("/proc/self/fd"));
    if (!dir)
        return -1;
    while (const dirent* entry = ::readdir(dir.get())) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat st {};
        if (end != entry->d_name && *end == '\0' && fd != ::dirfd(dir.get()) && ::fstat(int(fd), &st) == 0
            && S_ISREG(st.st_mode) && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino)
            return int(fd);
    }
    return -1;
}

// The lock that conflicts with one of `type` over the bytes, asked by open file description, so
// that the locks of this process count too (SQLite's belong to the process): its holder, nobody, or
// nullopt when the bytes cannot be asked.
std::optional<pid_t> conflictingHolder(int fd, short type, off_t start, off_t length, int query = F_OFD_GETLK)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (::fcntl(fd, query, &lock) != 0)
        return std::nullopt;
    if (lock.l_type == F_UNLCK)
        return nobody;
    return lock.l_pid > 0 ? lock.l_pid : someProcess;
}

// The holder of the file's write lock by its lock bytes; nullopt when they cannot be asked.
std::optional<pid_t> writerByLockBytes(const std::string& file)
{
    const int fd = heldDescriptorOf(file);
    if (fd < 0)
        return std::nullopt;
    struct Bytes {
        short conflictsWith; // a read lock conflicts with write locks only
        off_t start;
        off_t length;
    };
    for (const Bytes& b : {Bytes{F_WRLCK, reservedByte, 1}, Bytes{F_RDLCK, pendingByte, 1},
                           Bytes{F_RDLCK, sharedFirst, sharedSize}}) {
        const std::optional<pid_t> holder = conflictingHolder(fd, b.conflictsWith, b.start, b.length);
        if (!holder || *holder != nobody)
            return holder;
    }
    return nobody;
}

// A process other than this one that reads the file (its SHARED lock, or a stronger one): asked by
// process, which leaves this process's own locks out. Nobody when it cannot be asked.
pid_t otherReader(const std::string& file)
{
    const int fd = heldDescriptorOf(file);
    if (fd < 0)
        return nobody;
    return conflictingHolder(fd, F_WRLCK, sharedFirst, sharedSize, F_GETLK).value_or(nobody);
}

// Whether this connection's commit waits for the readers of the file: it holds the file's PENDING
// byte (only the holder of its write lock can, which this connection is) and not yet its SHARED
// range. Told by the bytes alone, so a reader of this very process is found by it too.
bool commitWaitsAt(const std::string& file)
{
    const int fd = heldDescriptorOf(file);
    if (fd < 0)
        return false;
    return conflictingHolder(fd, F_RDLCK, pendingByte, 1).value_or(nobody) != nobody
        && conflictingHolder(fd, F_RDLCK, sharedFirst, sharedSize).value_or(nobody) == nobody;
}

// Whether a connection of its own finds the file's write lock taken, without waiting: it sees the
// other connections of this process as well as other processes.
bool lockedForAProbe(const std::string& file)
{
    sqlite3* probe = nullptr;
    bool locked = false;
    if (sqlite3_open_v2(file.c_str(), &probe, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        locked = (sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) & 0xff) == SQLITE_BUSY;
        if (!locked)
            sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(probe);
    return locked;
}

struct FileLock {
    std::string file;
    bool mine = false; // this connection is writing it
    pid_t holder = nobody;
    pid_t reader = nobody; // another process reading it
    bool waitedFor = false; // this connection's commit waits for its readers
};

// The holder of a file this connection is not writing: by its lock bytes, else by a probe.
pid_t holderOf(const std::string& file)
{
    if (const std::optional<pid_t> writer = writerByLockBytes(file))
        return *writer;
    return lockedForAProbe(file) ? someProcess : nobody;
}

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> idOf(const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// A process that holds the first files in order, not all of them, and none after the next one,
// which another holds: it holds them while it waits for that one, as SQLite takes a transaction's
// files one by one.
bool waits(pid_t pid, const std::vector<FileLock>& files)
{
    if (pid <= 0)
        return false;
    std::size_t next = 0;
    while (next < files.size() && !files[next].mine && files[next].holder == pid)
        ++next;
    if (next == 0 || next == files.size() || (!files[next].mine && files[next].holder == nobody))
        return false;
    for (std::size_t i = next + 1; i < files.size(); ++i)
        if (files[i].holder == pid)
            return false;
    return true;
}

std::string joined(const std::vector<std::string>& files)
{
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : ", ") + file;
    return text;
}

} // namespace

LockRefusal::LockRefusal(std::string files, bool read, bool othersWait, std::string sqliteWords)
    : m_files(std::move(files)), m_read(read), m_othersWait(othersWait), m_sqliteWords(std::move(sqliteWords))
{
}

LockRefusal LockRefusal::of(sqlite3* handle, std::string sqliteWords, const std::vector<std::string>& folderFiles)
{
    std::vector<FileLock> files;
    std::vector<FileId> seen;
    for (int i = 0; const char* name = sqlite3_db_name(handle, i); ++i) {
        const char* file = sqlite3_db_filename(handle, name);
        if (!file || !*file)
            continue; // temp, memory
        FileLock lock{file};
        if (sqlite3_txn_state(handle, name) == SQLITE_TXN_WRITE) {
            lock.mine = true;
            lock.waitedFor = commitWaitsAt(file);
        } else {
            lock.holder = holderOf(file);
        }
        lock.reader = otherReader(file);
        if (const std::optional<FileId> id = idOf(file))
            seen.push_back(*id);
        files.push_back(std::move(lock));
    }
    for (const std::string& file : folderFiles) {
        const std::optional<FileId> id = idOf(file);
        if (!id || std::find(seen.begin(), seen.end(), *id) != seen.end())
            continue;
        // Looked at through a connection of SQLite's own, whose descriptor SQLite keeps open past
        // the close while this process holds locks of the file: closing one of ours would drop them.
        sqlite3* probe = nullptr;
        const bool open = sqlite3_open_v2(file.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        if (open) {
            FileLock lock{file};
            lock.holder = holderOf(file);
            lock.reader = otherReader(file);
            files.push_back(std::move(lock));
        }
        sqlite3_close_v2(probe);
        seen.push_back(*id);
    }
    std::vector<std::string> held, waiting, mine;
    for (const FileLock& f : files) {
        if (f.mine)
            mine.push_back(f.file);
        else if (f.holder != nobody)
            (waits(f.holder, files) ? waiting : held).push_back(f.file);
    }
    // None held but by waiters (a moment of their turns): they are named. None held at all:
    // readers keep this connection waiting (its commit, or a begin that keeps them out), and the
    // files they read are named, or those it commits when they cannot be told; else the main file.
    if (held.empty())
        std::swap(held, waiting);
    bool read = false;
    if (held.empty()) {
        for (const FileLock& f : files)
            if (f.reader != nobody || f.waitedFor)
                held.push_back(f.file);
        if (held.empty())
            held = mine;
        read = !held.empty();
    }
    if (held.empty() && !files.empty())
        held.push_back(files.front().file);
    return LockRefusal(joined(held), read, !waiting.empty(), std::move(sqliteWords));
}

std::optional<std::string> LockRefusal::messageIn(const std::string& text)
{
    const std::optional<Found> found = findIn(text);
    if (!found)
        return std::nullopt;
    if (text.compare(found->start, opening.size(), opening) == 0)
        return text.substr(found->start, found->length);
    return found->refusal.message();
}

std::optional<LockRefusal::Found> LockRefusal::findIn(const std::string& text)
{
    if (const auto start = text.find(opening); start != std::string::npos)
        if (const auto end = text.find(closing, start); end != std::string::npos) {
            // "<lida|gravada> por outra sessão", then " (<files>)" when it names them.
            std::string_view rest(text.data() + start + opening.size(), end - start - opening.size());
            const bool read = rest.starts_with("lida");
            const auto who = rest.find(byAnother);
            std::string files;
            bool wait = false;
            if (who != std::string_view::npos) {
                std::string_view named = rest.substr(who + byAnother.size());
                if (named.size() >= 3 && named.starts_with(" (") && named.ends_with(')')) {
                    named = named.substr(2, named.size() - 3);
                    if (named.ends_with(othersWait)) {
                        named.remove_suffix(othersWait.size());
                        wait = true;
                    }
                    files = named;
                }
            }
            return Found{LockRefusal(std::move(files), read, wait, std::string(sqliteLocked)), start,
                         end + closing.size() - start};
        }
    const auto words = text.find(sqliteLocked);
    if (words == std::string::npos)
        return std::nullopt;
    // This layer names the files after a colon, up to the end of the line.
    std::string files;
    std::size_t length = sqliteLocked.size();
    if (text.compare(words + sqliteLocked.size(), 2, ": ") == 0) {
        const auto lineEnd = std::min(text.find_first_of("\r\n", words), text.size());
        files = text.substr(words + sqliteLocked.size() + 2, lineEnd - words - sqliteLocked.size() - 2);
        length = lineEnd - words;
    }
    bool wait = false;
    if (const auto note = files.find(othersWait); note != std::string::npos) {
        files.erase(note, othersWait.size());
        wait = true;
    }
    return Found{LockRefusal(files, false, wait, std::string(sqliteLocked)), words, length};
}

std::string LockRefusal::message() const
{
    std::string text = std::string(opening) + (m_read ? "lida" : "gravada") + std::string(byAnother);
    if (!m_files.empty())
        text += " (" + m_files + (m_othersWait ? std::string(othersWait) : "") + ")";
    return text + std::string(closing);
}

std::string LockRefusal::technical() const
{
    return m_files.empty() ? m_sqliteWords : m_sqliteWords + ": " + m_files + (m_othersWait ? std::string(othersWait) : "");
}

} // namespace db
