#pragma once
// A session of another process stopped while it holds the write lock of a data folder's files, as
// a debugger or SIGSTOP leaves one in the middle of its commit; and SQLite's lock of a file as
// /proc/locks shows a process holding it.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

namespace testsupport {

/// The strongest of SQLite's locks that /proc/locks shows process `pid` holding on `file`:
/// "EXCLUSIVE" (a write lock over the SHARED range), "PENDING", "RESERVED", "SHARED"; "" for none.
inline std::string sqliteLockOf(pid_t pid, const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    constexpr long long pending = 0x40000000, reserved = pending + 1, shared = pending + 2;
    // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 1073741826 1073742335"; a waiter's line has "->".
    // The kernel joins neighbouring ranges of one owner: a range covering a byte holds its lock.
    std::ifstream locks("/proc/locks");
    int strongest = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::vector<std::string> f;
        for (std::string word; in >> word;)
            f.push_back(word);
        if (f.size() < 8 || f[1] == "->" || std::stol(f[4]) != pid
            || f[5].substr(f[5].rfind(':') + 1) != std::to_string(st.st_ino))
            continue;
        const long long start = std::stoll(f[6]);
        const long long end = f[7] == "EOF" ? -1 : std::stoll(f[7]);
        const auto covers = [&](long long byte) { return start <= byte && (end < 0 || byte <= end); };
        const bool write = f[3] == "WRITE";
        if (write && covers(shared))
            strongest = std::max(strongest, 4);
        else if (write && covers(pending))
            strongest = std::max(strongest, 3);
        else if (write && covers(reserved))
            strongest = std::max(strongest, 2);
        else if (!write && covers(shared))
            strongest = std::max(strongest, 1);
    }
    const char* names[] = {"", "SHARED", "RESERVED", "PENDING", "EXCLUSIVE"};
    return names[strongest];
}

/// A process that holds the given database files (the first opened, the others attached in
/// their order) under BEGIN EXCLUSIVE (the EXCLUSIVE lock of every one, as a commit writing
/// them holds it), BEGIN IMMEDIATE (RESERVED, as a sqlite3 shell in a transaction) or a read of
/// every one in a transaction (SHARED, as a long report or export holds it), then stops itself
/// with SIGSTOP. Killed when it goes.
class StoppedHolder {
public:
    enum class Lock { Exclusive, Reserved, Shared };
    StoppedHolder(const std::vector<std::string>& files, Lock lock)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("fork");
        if (m_pid == 0) {
            sqlite3* h = nullptr;
            bool held = sqlite3_open_v2(files.at(0).c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
            for (std::size_t i = 1; held && i < files.size(); ++i) {
                char* sql = sqlite3_mprintf("ATTACH DATABASE %Q AS f%d", files[i].c_str(), int(i));
                held = sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
                sqlite3_free(sql);
            }
            std::string begin = lock == Lock::Exclusive ? "BEGIN EXCLUSIVE" : lock == Lock::Reserved ? "BEGIN IMMEDIATE"
                                                                                                   : "BEGIN";
            for (std::size_t i = 0; lock == Lock::Shared && i < files.size(); ++i)
                begin += "; SELECT COUNT(*) FROM " + (i ? "f" + std::to_string(i) : std::string("main")) + ".sqlite_master";
            held = held && sqlite3_exec(h, begin.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
            (void)!::write(ready[1], held ? "1" : "0", 1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 0;
        m_holds = ::read(ready[0], &held, 1) == 1 && held == '1';
        ::close(ready[0]);
        int status = 0;
        m_holds = m_holds && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;
    ~StoppedHolder()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }
    /// Whether it took its locks and stopped.
    bool holds() const { return m_holds; }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

} // namespace testsupport
