// The files SQLite makes beside a database file take the database file's group.
#include "platform/db/SideFileGroup.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

namespace db {

namespace {

using OpenCall = int (*)(const char*, int, int);

// SQLite's own open, kept when ours takes its place in the unix VFS; set once, before any file is
// opened through ours.
OpenCall sqliteOpen = nullptr;

constexpr std::string_view sideSuffixes[] = {"-wal", "-shm", "-journal"};

// The database file `path` is made beside; empty when it is no such file.
std::string databaseOf(std::string_view path)
{
    for (std::string_view suffix : sideSuffixes)
        if (path.size() > suffix.size() && path.ends_with(suffix))
            return std::string(path.substr(0, path.size() - suffix.size()));
    return {};
}

// Gives the open file `fd`, beside `database`, that file's group when this process owns it and it
// has another. Returns 0, or the errno of the refusal.
int giveGroup(int fd, const std::string& database)
{
    struct stat file = {}, main = {};
    if (::fstat(fd, &file) != 0 || ::stat(database.c_str(), &main) != 0)
        return 0;
    if (file.st_gid == main.st_gid || file.st_uid != ::geteuid())
        return 0;
    return ::fchown(fd, uid_t(-1), main.st_gid) == 0 ? 0 : errno;
}

int openGivingGroup(const char* path, int flags, int mode)
{
    const int fd = sqliteOpen(path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT)) {
        const int saved = errno;
        // A refusal leaves the file as SQLite made it: the opening names it (sideFilesOfAnotherGroup).
        if (const std::string database = databaseOf(path); !database.empty())
            giveGroup(fd, database);
        errno = saved;
    }
    return fd;
}

} // namespace

void giveSideFilesTheDatabaseGroup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        if (!unix || unix->iVersion < 3 || !unix->xGetSystemCall || !unix->xSetSystemCall)
            return;
        sqliteOpen = reinterpret_cast<OpenCall>(unix->xGetSystemCall(unix, "open"));
        if (sqliteOpen)
            unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openGivingGroup));
    });
}

std::vector<SideFileGroupFault> sideFilesOfAnotherGroup(const std::string& databaseFile)
{
    std::vector<SideFileGroupFault> faults;
    struct stat main = {};
    if (::stat(databaseFile.c_str(), &main) != 0)
        return faults;
    for (const char* suffix : {"-wal", "-shm"}) {
        // By name, never by a descriptor of its own: closing one would drop the locks SQLite holds
        // on the file in this process.
        const std::string file = databaseFile + suffix;
        struct stat side = {};
        if (::lstat(file.c_str(), &side) != 0 || !S_ISREG(side.st_mode))
            continue; // none, or gone meanwhile: nothing of another group
        if (side.st_gid == main.st_gid || side.st_uid != ::geteuid())
            continue;
        if (::fchownat(AT_FDCWD, file.c_str(), uid_t(-1), main.st_gid, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT)
            faults.push_back({file, groupName(main.st_gid), std::strerror(errno)});
    }
    return faults;
}

std::string groupName(unsigned group)
{
    struct group entry = {};
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid_t(group), &entry, buffer, sizeof buffer, &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return std::to_string(group);
}

} // namespace db
