#pragma once
// A session of another program (the sqlite3 shell) stopped while it holds a data folder's kavro-erp.db,
// as a debugger or SIGSTOP leaves one in the middle of its commit; and SQLite's lock of a file as
// /proc/locks shows a process holding it.
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace stoppedholder {

// The lines of /proc/locks held (not waited for) by `pid` on the file of inode `inode`, as
// {write, first byte, last byte (-1: to the end)}.
struct Range {
    bool write;
    long long start, end;
    bool covers(long long byte) const { return start <= byte && (end < 0 || byte <= end); }
};
inline std::vector<Range> rangesOf(pid_t pid, const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 1073741826 1073742335"; a waiter's line has "->".
    // The kernel joins neighbouring ranges of one owner: a range covering a byte holds its lock.
    std::ifstream locks("/proc/locks");
    std::vector<Range> ranges;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::vector<std::string> f;
        for (std::string word; in >> word;)
            f.push_back(word);
        if (f.size() < 8 || f[1] == "->" || std::stol(f[4]) != pid
            || f[5].substr(f[5].rfind(':') + 1) != std::to_string(st.st_ino))
            continue;
        ranges.push_back({f[3] == "WRITE", std::stoll(f[6]), f[7] == "EOF" ? -1 : std::stoll(f[7])});
    }
    return ranges;
}

// The URI of a file that SQLite opens only when it exists ("mode=rw").
inline std::string existingOnly(const std::string& file)
{
    std::string uri = "file:";
    for (char c : file)
        uri += c == '%' ? std::string("%25")
            : c == '?'  ? std::string("%3f")
            : c == '#'  ? std::string("%23")
                        : std::string(1, c);
    return uri + "?mode=rw";
}

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

} // namespace stoppedholder

/// The lock that /proc/locks shows process `pid` holding on the database `file`. Of a file in WAL
/// mode (its "-shm" beside it), the locks of its WAL index: "WRITE" (the write lock, one writer at
/// a time), "READ" (a read transaction's snapshot), "" for none. Of a file in rollback mode (the
/// earlier layout's files), the strongest of "EXCLUSIVE", "PENDING", "RESERVED", "SHARED"; "" for
/// none.
inline std::string sqliteLockOf(pid_t pid, const std::string& file)
{
    using stoppedholder::Range;
    struct stat shm {};
    if (::stat((file + "-shm").c_str(), &shm) == 0) {
        // SQLite's unix locks of the WAL index: the write lock at byte 120, the read marks at 123-127.
        const std::vector<Range> ranges = stoppedholder::rangesOf(pid, file + "-shm");
        if (std::any_of(ranges.begin(), ranges.end(), [](const Range& r) { return r.write && r.covers(120); }))
            return "WRITE";
        for (long long mark = 123; mark <= 127; ++mark)
            if (std::any_of(ranges.begin(), ranges.end(), [&](const Range& r) { return r.covers(mark); }))
                return "READ";
        return "";
    }
    constexpr long long pending = 0x40000000, reserved = pending + 1, shared = pending + 2;
    int strongest = 0;
    for (const Range& r : stoppedholder::rangesOf(pid, file)) {
        if (r.write && r.covers(shared))
            strongest = std::max(strongest, 4);
        else if (r.write && r.covers(pending))
            strongest = std::max(strongest, 3);
        else if (r.write && r.covers(reserved))
            strongest = std::max(strongest, 2);
        else if (!r.write && r.covers(shared))
            strongest = std::max(strongest, 1);
    }
    const char* names[] = {"", "SHARED", "RESERVED", "PENDING", "EXCLUSIVE"};
    return names[strongest];
}

/// A sqlite3 shell on a database file that takes a lock and then stops itself with SIGSTOP, until
/// it is killed when the object goes (nothing it did is ever committed):
/// - Exclusive: a commit under way: the write lock, and pages of a table of its own
///   ("TESTE_SESSAO_PARADA") already written into the file's WAL, not committed;
/// - Reserved: the write lock with nothing written yet (a sqlite3 shell after BEGIN IMMEDIATE);
/// - Shared: a read transaction holding its snapshot (a long report or export).
/// A process of its own, started without fork's copy of this process's SQLite state, so the file
/// may be open here too.
class StoppedHolder {
public:
    enum class Lock { Exclusive, Reserved, Shared };
    /// Holds the data folder's kavro-erp.db (its path).
    StoppedHolder(const std::string& file, Lock lock) : StoppedHolder(std::vector<std::string>{file}, lock) {}
    /// Holds the given database files, the first opened and the others attached (each must exist:
    /// none is made), in one transaction: the earlier layout's files, say.
    StoppedHolder(const std::vector<std::string>& files, Lock lock)
    {
        std::string script = "PRAGMA cache_size = 8;\n"; // its pages go into the file as they are written
        for (std::size_t i = 1; i < files.size(); ++i)
            script += "ATTACH DATABASE " + stoppedholder::quoted(stoppedholder::existingOnly(files[i])) + " AS f"
                + std::to_string(i) + ";\n";
        if (lock == Lock::Shared) {
            script += "BEGIN;\n";
            for (std::size_t i = 0; i < files.size(); ++i)
                script +=
                    "SELECT COUNT(*) FROM " + (i ? "f" + std::to_string(i) : std::string("main")) + ".sqlite_master;\n";
        } else {
            script += lock == Lock::Exclusive ? "BEGIN EXCLUSIVE;\n" : "BEGIN IMMEDIATE;\n";
        }
        if (lock == Lock::Exclusive)
            script += "CREATE TABLE main.TESTE_SESSAO_PARADA (N INTEGER, CARGA BLOB);\n"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
                      " INSERT INTO main.TESTE_SESSAO_PARADA SELECT i, randomblob(1000) FROM n;\n";
        script += ".shell kill -STOP $PPID\n";

        int input[2], errors[2];
        if (::pipe(input) != 0 || ::pipe(errors) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, errors[0]);
        std::string program = "sqlite3", bail = "-bail", main = stoppedholder::existingOnly(files.at(0));
        char* argv[] = {program.data(), bail.data(), main.data(), nullptr};
        const int rc = posix_spawnp(&m_pid, "sqlite3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(errors[1]);
        if (rc != 0) {
            ::close(input[1]);
            ::close(errors[0]);
            m_pid = -1;
            m_why = "sqlite3 could not be started (" + std::to_string(rc) + ")";
            return;
        }
        (void)!::write(input[1], script.data(), script.size());
        ::close(input[1]); // a shell that did not stop ends at the end of its script
        int status = 0;
        m_holds = ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
        if (!m_holds) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
                m_why.append(buffer, std::size_t(n));
            m_pid = -1; // it ended, and was waited for
        }
        ::close(errors[0]);
    }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;
    ~StoppedHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    /// The shell's process (-1 once it ended without holding).
    pid_t pid() const { return m_pid; }
    /// Whether it took its lock and stopped.
    bool holds() const { return m_holds; }
    /// What the shell said when it did not.
    const std::string& why() const { return m_why; }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
    std::string m_why;
};

} // namespace testsupport
