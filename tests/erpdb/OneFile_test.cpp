// The folder's one file stays what the layout makes it: put back into WAL mode when another program
// set another journal mode, refused untouched when it is not this program's (its mark); and a copy
// made by SQLite's online backup while sessions are open holds what they committed, and put back
// with no session open (the WAL and shared index removed first) is the folder as copied.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ErpFixture.h"
#include "platform/db/NativeHandle.h"
#include "support/ProcessosTeste.h"
#include "support/ScopedEnv.h"
#include "support/StoppedHolder.h"

namespace {

using namespace erpdb::testing;
using namespace std::chrono_literals;

std::string fileOf(const QString& folder) { return QDir(folder).absoluteFilePath(erpdb::dataFileName).toStdString(); }

QByteArray bytesOf(const std::string& file)
{
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The journal mode the file's header gives (its write version): "wal" or "rollback".
std::string headerMode(const std::string& file)
{
    const QByteArray header = bytesOf(file).left(20);
    return header.size() < 20 ? "none" : header[18] == 2 ? "wal" : "rollback";
}

// The sqlite3 shell, another program, run on a file; its exit status.
int sqliteShell(const QTemporaryDir& temp, const std::string& file, const std::string& command)
{
    testsupport::Processo shell({"sqlite3", file, command}, {},
                                temp.filePath(QStringLiteral("sqlite3.out")).toStdString());
    const int status = shell.esperar(20s);
    EXPECT_EQ(status, 0) << command << ": " << shell.saida();
    return status;
}

// Another program set the file to a rollback journal: the next opening puts it back into WAL mode,
// so a start beside a session of that program stopped in its commit reads at once.
TEST(OneFile, AFileSetToAnotherJournalModeIsPutBackIntoWalModeWhenOpened)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath(QStringLiteral("pasta")));
    const std::string file = fileOf(folder);
    ASSERT_EQ(sqliteShell(temp, file, "PRAGMA journal_mode = DELETE"), 0);
    ASSERT_EQ(headerMode(file), "rollback");
    {
        Handle h(erpdb::openDatabase(folder));
        EXPECT_EQ(scalar(h.get(), "PRAGMA main.journal_mode"), "wal");
    }
    EXPECT_EQ(headerMode(file), "wal");
    const testsupport::ScopedEnv wait(db::busyWaitVariable, "1");
    const testsupport::StoppedHolder holder(file, testsupport::StoppedHolder::Lock::Exclusive);
    ASSERT_TRUE(holder.holds()) << holder.why();
    const auto start = std::chrono::steady_clock::now();
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
}

// While that program holds the file in its journal mode (a read of its own open), a start does not
// wait to put it back: it opens at once, and the first opening once that program lets go does it.
TEST(OneFile, AFileAnotherProgramHoldsInAnotherJournalModeOpensAtOnceAndIsPutBackLater)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath(QStringLiteral("pasta")));
    const std::string file = fileOf(folder);
    ASSERT_EQ(sqliteShell(temp, file, "PRAGMA journal_mode = DELETE"), 0);
    const testsupport::ScopedEnv wait(db::busyWaitVariable, "1");
    {
        const testsupport::StoppedHolder reading(file, testsupport::StoppedHolder::Lock::Shared);
        ASSERT_TRUE(reading.holds()) << reading.why();
        const auto start = std::chrono::steady_clock::now();
        Handle h(erpdb::openDatabase(folder));
        EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
        EXPECT_EQ(scalar(h.get(), "PRAGMA main.journal_mode"), "delete");
    }
    EXPECT_EQ(headerMode(file), "rollback");
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(), "PRAGMA main.journal_mode"), "wal");
}

// A kavro-erp.db without this program's mark is refused, naming the folder, the file and the mark
// it bears, before anything is written in it: neither the schema files nor WAL mode touch it, and
// nothing is made beside it.
TEST(OneFile, ADatabaseWithoutTheMarkIsRefusedAndLeftAsItIs)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> make;
        std::string markSaid;
    };
    const Case cases[] = {
        {"the earlier layout's erp.db in its place",
         [](const std::string& file) {
             QTemporaryDir earlier;
             olderDatabase(earlier.path(), 8);
             ASSERT_TRUE(
                 QFile::copy(QDir(earlier.path()).filePath(QStringLiteral("erp.db")), QString::fromStdString(file)));
         },
         "0"},
        {"another program's database with a version table of its own",
         [](const std::string& file) {
             db::OwnedHandle h(db::openNativeHandle(QString::fromStdString(file)));
             erpdb::executeScript(h.get(),
                                  "PRAGMA application_id = 1481659471;" // "XPTO"
                                  " CREATE TABLE SCHEMA_VERSION (VERSAO INTEGER);"
                                  " INSERT INTO SCHEMA_VERSION VALUES (1)");
         },
         "\"XPTO\""},
        {"a mark of no letters",
         [](const std::string& file) {
             db::OwnedHandle h(db::openNativeHandle(QString::fromStdString(file)));
             erpdb::executeScript(h.get(), "PRAGMA application_id = 7; CREATE TABLE DUAL (DUMMY VARCHAR2(1))");
         },
         "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = temp.filePath(QStringLiteral("pasta"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const std::string file = fileOf(folder);
        c.make(file);
        const QByteArray before = bytesOf(file);
        ASSERT_EQ(headerMode(file), "rollback");
        for (const auto& open : {std::function<void()>([&] { db::closeNativeHandle(erpdb::openDatabase(folder)); }),
                                 std::function<void()>([&] { erpdb::createDatabase(folder); })}) {
            try {
                open();
                ADD_FAILURE() << "opened";
            } catch (const erpdb::SqlError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Banco de dados em " + folder.toStdString()
                              + ": kavro-erp.db não é o arquivo de dados deste programa (sua"
                                " identificação é "
                              + c.markSaid + ", e não \"KVR1\")");
            }
        }
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("kavro-erp.db")});
    }
}

// While a session is open, what it committed lies in the WAL: a copy of kavro-erp.db alone lacks
// it, SQLite's online backup holds it. Put back with no session open, after the WAL and shared
// index a killed session left are removed, the copy is what the folder holds again, in WAL mode;
// so is one made by VACUUM INTO.
TEST(OneFile, AnOnlineBackupMadeBesideASessionIsTheFolderWhenPutBack)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath(QStringLiteral("pasta")));
    const std::string file = fileOf(folder);
    const std::string backup = temp.filePath(QStringLiteral("copia.db")).toStdString();
    const std::string plainCopy = temp.filePath(QStringLiteral("so-o-arquivo.db")).toStdString();
    const std::string vacuumed = temp.filePath(QStringLiteral("copia-vacuum.db")).toStdString();
    const std::string name = "SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1";
    std::string before;
    {
        Handle h(erpdb::openDatabase(folder));
        before = scalar(h.get(), name);
        erpdb::execute(h.get(), "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = 'NOME DA COPIA' WHERE CODIGO_EMPRESA = 1");
        ASSERT_TRUE(QFile::exists(QString::fromStdString(file + "-wal")));
        // Copied by other programs: a file this process opens and closes would lose the session's locks.
        testsupport::Processo cp({"cp", file, plainCopy}, {}, temp.filePath(QStringLiteral("cp.out")).toStdString());
        ASSERT_EQ(cp.esperar(20s), 0);
        ASSERT_EQ(sqliteShell(temp, file, ".backup " + backup), 0);
        ASSERT_EQ(sqliteShell(temp, file, "VACUUM INTO '" + vacuumed + "'"), 0);
    }
    const auto nameIn = [&](const std::string& copy) {
        db::OwnedHandle h(db::openNativeHandle(QString::fromStdString(copy), db::OpenMode::ExistingOnly));
        return scalar(h.get(), "SELECT RAZAO_SOCIAL FROM \"KAVRO_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = 1");
    };
    EXPECT_EQ(nameIn(plainCopy), before);
    EXPECT_EQ(nameIn(backup), "NOME DA COPIA");

    // A session killed after a change of its own leaves the WAL and the shared index beside the file.
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        sqlite3* h = erpdb::openDatabase(folder);
        erpdb::execute(h, "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = 'DEPOIS DA COPIA' WHERE CODIGO_EMPRESA = 1");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(file + "-wal")));

    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(QString::fromStdString(file + suffix));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(backup), QString::fromStdString(file)));
    {
        Handle h(erpdb::openDatabase(folder));
        EXPECT_EQ(scalar(h.get(), name), "NOME DA COPIA");
        EXPECT_EQ(scalar(h.get(), "PRAGMA main.journal_mode"), "wal");
        EXPECT_EQ(scalar(h.get(), "PRAGMA main.integrity_check"), "ok");
    }
    // VACUUM INTO's copy, in a rollback journal, is put back into WAL mode at its first opening.
    ASSERT_EQ(headerMode(vacuumed), "rollback");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(vacuumed), QString::fromStdString(file)));
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(), name), "NOME DA COPIA");
    EXPECT_EQ(scalar(h.get(), "PRAGMA main.journal_mode"), "wal");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.KAVRO_SESSION"), "0"); // its virtual table stands
}

} // namespace
