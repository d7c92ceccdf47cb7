#pragma once
// The files SQLite makes beside a database file (its WAL, shared memory and journal) are given the
// database file's group the moment they are made, so that every member of that group can open the
// database beside another member's session and after it ended, also when it was killed.
#include <string>
#include <vector>

namespace db {

/// Makes every later opening of a SQLite file in this process give a file SQLite makes beside a
/// database ("<database>-wal", "-shm", "-journal") the database file's group when it is made of
/// another (the maker's own), as SQLite itself does only for root. SQLite already gives such a
/// file the database file's mode. Where the maker is not a member of that group the file keeps
/// its group: sideFilesOfAnotherGroup then names it. Done once; the calls after the first do
/// nothing.
void giveSideFilesTheDatabaseGroup();

/// A file beside `databaseFile` (its "-wal" or "-shm") that this process's user owns and that is
/// not of the database file's group, with the group it should have.
struct SideFileGroupFault {
    std::string file;
    std::string group; ///< the database file's group, by name (its number when it has none)
    std::string why; ///< why the group could not be given
};
/// Gives the "-wal" and "-shm" files of `databaseFile` that this process's user owns the database
/// file's group where they have another, and returns those it could not give it.
std::vector<SideFileGroupFault> sideFilesOfAnotherGroup(const std::string& databaseFile);

/// The name of a group (its number when it has none).
std::string groupName(unsigned group);

} // namespace db
