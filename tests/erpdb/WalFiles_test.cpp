// The files SQLite makes beside the database while sessions are open (its WAL and shared memory)
// are the folder's as much as the database file is: the folder's group, and its owner and mode, so that
// every user the folder lets in can open it after another; the last session to close removes them.
// The WAL grows beside a read held open by all that is written meanwhile, and is cut once it ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"

namespace {

struct Rights {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const Rights&) const = default;
};

Rights rightsOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}

void PrintTo(const Rights& r, std::ostream* os)
{
    *os << "owner " << r.owner << ", group " << r.group << ", mode " << std::oct << r.mode << std::dec;
}

TEST(WalFiles, TakeTheFoldersGroupAndTheRightsOfTheDatabaseFile)
{
    const bool root = geteuid() == 0;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.filePath(QStringLiteral("compartilhada"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A shared folder: another user's (when the test can make it so), its group for every file.
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 100 : getegid();
    if (root) {
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), owner, group), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 02775), 0);
    erpdb::createDatabase(folder);
    const QString file = erpdb::mainFilePath(folder);
    if (root) {
        ASSERT_EQ(chown(QFile::encodeName(file).constData(), owner, group), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0664), 0);
    const Rights expected{owner, group, 0664};
    ASSERT_EQ(rightsOf(file), expected);
    {
        db::OwnedHandle h(erpdb::openDatabase(folder));
        erpdb::execute(h.get(), "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = RAZAO_SOCIAL");
        for (const char* suffix : {"-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            ASSERT_TRUE(QFile::exists(file + suffix));
            EXPECT_EQ(rightsOf(file + suffix), expected);
        }
    }
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    EXPECT_FALSE(QFile::exists(file + "-shm"));
    EXPECT_EQ(rightsOf(file), expected);
}

// A read held open keeps the WAL from being folded: it grows by every commit made meanwhile. Once
// the read ends, a session that closes folds it and cuts it to nothing, the others still open.
TEST(WalFiles, GrowBesideAReadHeldOpenAndAreCutOnceItEnds)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.filePath(QStringLiteral("pasta"));
    erpdb::createDatabase(folder);
    const std::string wal = erpdb::mainFilePath(folder).toStdString() + "-wal";
    db::OwnedHandle writer(erpdb::openDatabase(folder));
    db::OwnedHandle reading(erpdb::openDatabase(folder));
    db::OwnedHandle other(erpdb::openDatabase(folder));
    erpdb::executeScript(writer.get(),
                         "CREATE TABLE main.TESTE_CARGA (N INTEGER, CARGA BLOB);"
                         " INSERT INTO main.TESTE_CARGA VALUES (0, NULL)");
    // A read stopped at its first row: its snapshot is held until it is finalized.
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reading.get(), "SELECT N FROM main.TESTE_CARGA", -1, &read, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    const auto mib = [&] { return double(std::filesystem::file_size(wal)) / (1024 * 1024); };
    constexpr int commits = 80; // of 1 MiB each: beyond the WAL's limit of 64 MiB
    for (int i = 1; i <= commits; ++i)
        erpdb::execute(writer.get(), "INSERT INTO main.TESTE_CARGA VALUES (?1, randomblob(1048576))",
                       {std::int64_t(i)});
    EXPECT_GE(mib(), commits);
    RecordProperty("WAL beside the read held open, MiB", int(mib()));
    sqlite3_finalize(read);
    reading.reset(); // the read ended: its session's close folds the WAL and cuts it
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
    EXPECT_EQ(erpdb::asText(erpdb::select(other.get(), "SELECT COUNT(*) FROM main.TESTE_CARGA").at(0).at(0)),
              std::to_string(commits + 1));
    writer.reset();
    other.reset();
    EXPECT_FALSE(std::filesystem::exists(wal));
}

} // namespace
