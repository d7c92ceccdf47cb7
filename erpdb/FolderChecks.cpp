// Whether a path can hold the database folder at all.
#include "erpdb/FolderChecks.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "erpdb/Sql.h"

namespace erpdb {

namespace {

// The network file systems by statfs's f_type (linux/magic.h). FUSE is left out: its type is the
// same for sshfs and for file systems on a local disk.
const char* networkFileSystemName(std::uint32_t type)
{
    switch (type) {
    case 0x6969: return "NFS";
    case 0x517B: return "SMB";
    case 0xFE534D42: return "SMB2";
    case 0xFF534D42: return "CIFS";
    case 0x01021997: return "9p";
    case 0x5346414F: return "AFS";
    case 0x6B414653: return "AFS";
    case 0x00C36400: return "Ceph";
    case 0x73757245: return "Coda";
    case 0x564C: return "NCP";
    default: return nullptr;
    }
}

std::string where(const QString& folder)
{
    return "Banco de dados em " + QDir::toNativeSeparators(folder).toStdString() + ": ";
}

// The file system type of a path that exists; 0 when statfs cannot tell.
std::uint32_t fileSystemTypeOf(const QString& path)
{
    struct statfs fs = {};
    if (statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return 0;
    return static_cast<std::uint32_t>(fs.f_type);
}

// The folder itself when it exists, else the nearest folder above it that does: where it would
// be made.
QString nearestExisting(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat st = {};
    while (stat(QFile::encodeName(path).constData(), &st) != 0 && path != QStringLiteral("/"))
        path = QFileInfo(path).path();
    return path;
}

} // namespace

void refuseNetworkFolder(const QString& folder, std::uint32_t fileSystemType)
{
    const char* name = networkFileSystemName(fileSystemType);
    if (!name)
        return;
    char type[16];
    std::snprintf(type, sizeof type, "0x%X", static_cast<unsigned>(fileSystemType));
    throw SqlError(where(folder) + "a pasta está num sistema de arquivos de rede (" + name + ", tipo " + type
                   + "), que não garante os bloqueios de arquivo de que o SQLite depende: duas gravações ao mesmo "
                     "tempo poderiam danificar o banco de dados; use uma pasta num disco local");
}

void refuseUnusableFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st = {};
    if (stat(path.constData(), &st) != 0) {
        const int error = errno;
        const std::string why = std::strerror(error);
        struct stat link = {};
        if (error == ENOENT && lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            throw SqlError(where(folder) + "o link simbólico leva a "
                           + QDir::toNativeSeparators(QFileInfo(folder).symLinkTarget()).toStdString()
                           + ", que não existe");
        switch (error) {
        case ENOENT: break; // a folder to be made
        case ELOOP: throw SqlError(where(folder) + "o caminho tem um laço de links simbólicos (" + why + ")");
        case ENOTDIR: throw SqlError(where(folder) + "parte do caminho é um arquivo, não uma pasta (" + why + ")");
        case EACCES: throw SqlError(where(folder) + "a pasta não pode ser alcançada (" + why + ")");
        default: throw SqlError(where(folder) + "a pasta não pode ser examinada (" + why + ")");
        }
    } else if (!S_ISDIR(st.st_mode)) {
        throw SqlError(where(folder) + (S_ISREG(st.st_mode) ? "é um arquivo, não uma pasta" : "não é uma pasta"));
    } else if (access(path.constData(), X_OK) != 0) {
        // Unreadable is not empty: every file in it would look missing.
        const std::string why = std::strerror(errno);
        QString owner;
        if (st.st_uid != geteuid()) {
            owner = QFileInfo(folder).owner();
            owner = QStringLiteral(", de %1,").arg(owner.isEmpty() ? QStringLiteral("uid %1").arg(st.st_uid) : owner);
        }
        throw SqlError(where(folder) + "a pasta" + owner.toStdString() + " não pode ser lida (" + why
                       + "): não se pode saber o que ela guarda");
    }
    refuseNetworkFolder(folder, fileSystemTypeOf(nearestExisting(folder)));
}

} // namespace erpdb
