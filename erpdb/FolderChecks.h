#pragma once
// Whether a path can hold the database folder at all, decided before anything is read or written
// there: what the path is, whether it can be entered, and the file system it lies on.
#include <cstdint>

#include <QString>

namespace erpdb {

/// Refuses a path that cannot be a database folder: a file or anything else that is no folder, a
/// symbolic link that loops or leads nowhere, a path through a file, a folder that cannot be
/// entered (read), and a folder on a network file system (refuseNetworkFolder, with the type of
/// the file system of the folder or, when it is missing, of the nearest folder above it that
/// exists). A missing folder is no fault. Throws SqlError naming the folder and what is wrong.
void refuseUnusableFolder(const QString& folder);

/// Refuses `folder` when `fileSystemType` (statfs's f_type for it) is that of a network file
/// system: NFS, SMB, SMB2, CIFS, 9p, AFS, Ceph, Coda or NCP. The SQLite files of the database rely
/// on file locks, which such file systems do not keep faithfully: two writers at once, or a
/// damaged database. Throws SqlError naming the folder, the file system and why.
void refuseNetworkFolder(const QString& folder, std::uint32_t fileSystemType);

} // namespace erpdb
