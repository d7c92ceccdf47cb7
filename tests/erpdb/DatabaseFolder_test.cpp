// A database folder as start-up finds it: whole, missing, or part of one. Opening never creates a
// file, creating leaves nothing half-made, and every connection refuses an unknown quoted name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ErpFixture.h"
#include "erpdb/FolderChecks.h"
#include "erpdb/SchemaFiles.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "support/ScopedEnv.h"
#include "support/StoppedHolder.h"
#include "support/SystemText.h"

namespace {

using namespace erpdb::testing;

void writeFile(const QString& path, const QByteArray& bytes = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A folder of the earlier layout: erp.db and one file per schema, as a build of schema version 8
// left it.
QString earlierLayout(const QString& folder) { return olderDatabase(folder, 8); }

// The main file of the earlier layout; in a folder of the one file, the empty file that makes
// the earlier release refuse it.
QString earlierMain(const QString& folder) { return QDir(folder).filePath("erp.db"); }

// A connection to the one database file of a folder as it is, without the database's routines:
// its tables are named as the file holds them ("KAVRO_FIS.EMPRESA", quoted).
db::OwnedHandle oneFileHandle(const QString& folder)
{
    return db::OwnedHandle(db::openNativeHandle(erpdb::mainFilePath(folder), db::OpenMode::ExistingOnly));
}

// Every way into a folder that checks it first.
const std::pair<const char*, std::function<void(const QString&)>> waysIn[] = {
    {"inspectFolder", [](const QString& f) { erpdb::inspectFolder(f); }},
    {"openDatabase", [](const QString& f) { db::closeNativeHandle(erpdb::openDatabase(f)); }},
    {"createDatabase", [](const QString& f) { erpdb::createDatabase(f); }},
    {"createDemoDatabase", [](const QString& f) { erpdb::createDemoDatabase(f); }},
};

TEST(DatabaseFolder, EachStateGetsItsAnswerAndNothingIsCreated)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> make; // fills the folder
        bool opens; // openDatabase succeeds
        std::vector<std::string> message; // parts of the error, the folder besides
    };
    const Case cases[] = {
        {"whole", [](const QString& f) { copyDemoDatabase(f); }, true, {}},
        {"missing folder", [](const QString&) {}, false, {"Banco de dados não encontrado em"}},
        {"empty folder", [](const QString& f) { QDir().mkpath(f); }, false, {"Banco de dados não encontrado em"}},
        {"zero-byte one file",
         [](const QString& f) {
             QDir().mkpath(f);
             writeFile(erpdb::mainFilePath(f));
         },
         false,
         {"Banco de dados incompleto em", "kavro-erp.db está vazio (0 bytes)"}},
        {"the empty erp.db without the one file",
         [](const QString& f) {
             copyDemoDatabase(f);
             QFile::remove(erpdb::mainFilePath(f));
         },
         false,
         {"Banco de dados incompleto em", ": falta o arquivo kavro-erp.db"}},
        {"only an erp.db of the earlier layout beside nothing",
         [](const QString& f) {
             QDir().mkpath(f);
             db::OwnedHandle h(db::openNativeHandle(earlierMain(f)));
             erpdb::executeScript(h.get(), "CREATE TABLE SCHEMA_VERSION (VERSAO NUMBER(6))");
         },
         false,
         {"Banco de dados incompleto em", "faltam os arquivos KAVRO.db", "KAVRO_PCP.db"}},
        {"the one file without its schema version",
         [](const QString& f) {
             QDir().mkpath(f);
             db::OwnedHandle h(db::openNativeHandle(erpdb::mainFilePath(f)));
             erpdb::executeScript(h.get(),
                                  "PRAGMA application_id = " + std::to_string(0x4B565231)
                                      + "; PRAGMA journal_mode = WAL; CREATE TABLE DUAL (DUMMY VARCHAR2(1))");
         },
         false,
         {"Banco de dados incompleto em", ": kavro-erp.db não tem a versão do esquema"}},
        {"the one file whose pages are no database",
         [](const QString& f) {
             copyDemoDatabase(f);
             QFile file(erpdb::mainFilePath(f));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const QByteArray header = file.read(100); // the mark stays
             ASSERT_TRUE(file.resize(0));
             file.write(header + QByteArray(8192 - header.size(), 'x'));
         },
         false,
         {"Banco de dados em", "/kavro-erp.db (database disk image is malformed)"}},
        {"the earlier layout with a schema's file missing",
         [](const QString& f) {
             earlierLayout(f);
             QFile::remove(QDir(f).filePath("KAVRO_FIS.db"));
         },
         false,
         {"Banco de dados incompleto em", "falta o arquivo KAVRO_FIS.db"}},
        {"the earlier layout without erp.db",
         [](const QString& f) {
             earlierLayout(f);
             QFile::remove(earlierMain(f));
         },
         false,
         {"Banco de dados incompleto em", "falta o arquivo erp.db"}},
        {"the earlier layout whose erp.db is no database",
         [](const QString& f) {
             earlierLayout(f);
             QFile::remove(earlierMain(f));
             writeFile(earlierMain(f), QByteArray(4096, 'x'));
         },
         false,
         {"Banco de dados em", ": erp.db: file is not a database: ", "/erp.db (file is not a database)"}},
        {"the earlier layout whose schema's file is no database",
         [](const QString& f) {
             earlierLayout(f);
             QFile::remove(QDir(f).filePath("KAVRO_FIS.db"));
             writeFile(QDir(f).filePath("KAVRO_FIS.db"), QByteArray(4096, 'x'));
         },
         false,
         {"Banco de dados em", "KAVRO_FIS.db: file is not a database"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = temp.filePath("pasta");
        c.make(folder);
        const QStringList before = entriesOf(folder);
        try {
            Handle h(erpdb::openDatabase(folder));
            EXPECT_TRUE(c.opens);
            EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
        } catch (const erpdb::SqlError& e) {
            EXPECT_FALSE(c.opens) << e.what();
            const std::string message = e.what();
            EXPECT_NE(message.find(QDir::toNativeSeparators(folder).toStdString()), std::string::npos) << message;
            for (const std::string& part : c.message)
                EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        EXPECT_EQ(entriesOf(folder), before); // nothing created, nothing removed
        EXPECT_EQ(entriesOf(temp.path()).size(), QFileInfo::exists(folder) ? 1 : 0);
    }
}

// The bytes of every file of a folder, by name.
std::map<QString, QByteArray> contentsOf(const QString& folder)
{
    std::map<QString, QByteArray> contents;
    for (const QString& name : entriesOf(folder)) {
        QFile file(QDir(folder).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        contents[name] = file.readAll();
    }
    return contents;
}

// A database a later build upgraded is refused, naming both versions, and left byte for byte as
// it was; once its version is one this build knows it opens again.
TEST(DatabaseFolder, ADatabaseNewerThanTheProgramIsRefusedUnchanged)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    {
        Handle h(erpdb::openDatabase(folder));
        erpdb::execute(h.get(), "INSERT INTO main.SCHEMA_VERSION VALUES (99, '099_futuro.sql', '2030-01-01 00:00:00')");
    }
    const auto before = contentsOf(folder);
    const std::string expected = "Banco de dados em " + QDir::toNativeSeparators(folder).toStdString()
        + ": kavro-erp.db tem a versão 99 do esquema; este programa conhece até a "
        + std::to_string(erpdb::lastSchemaVersion());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Handle h(erpdb::openDatabase(folder));
            ADD_FAILURE() << "opened a database of version 99";
        } catch (const erpdb::SqlError& e) {
            EXPECT_EQ(e.what(), expected);
        }
        EXPECT_THROW(erpdb::createDatabase(folder), erpdb::SqlError);
        EXPECT_EQ(contentsOf(folder), before);
    }
    EXPECT_EQ(erpdb::lastSchemaVersion(), std::stoi(std::string(erpdb::schemaFiles().back().name.substr(0, 3))));

    {
        db::OwnedHandle raw(db::openNativeHandle(erpdb::mainFilePath(folder)));
        erpdb::execute(raw.get(), "DELETE FROM SCHEMA_VERSION WHERE VERSAO = 99");
    }
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(erpdb::schemaVersion(h.get()), erpdb::lastSchemaVersion());
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
}

// An empty folder name is no folder: nothing is opened or made in the current folder.
TEST(DatabaseFolder, AnEmptyFolderNameIsRefused)
{
    QTemporaryDir temp;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.path()));
    const std::function<void()> calls[] = {
        [] { erpdb::inspectFolder(QString()); },
        [] { db::closeNativeHandle(erpdb::openDatabase(QString())); },
        [] { erpdb::createDatabase(QString()); },
        [] { erpdb::createDemoDatabase(QString()); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "an empty folder name was taken";
        } catch (const erpdb::SqlError& e) {
            EXPECT_STREQ(e.what(), "Pasta do banco de dados não informada");
        }
    }
    EXPECT_EQ(entriesOf(temp.path()), QStringList{});
    QDir::setCurrent(previous);
}

TEST(DatabaseFolder, DemoCreationIsWholeOrNothing)
{
    QTemporaryDir temp;
    // An empty folder and one holding other files both receive a whole database.
    const QString empty = temp.filePath("vazia"), other = temp.filePath("outros");
    QDir().mkpath(empty);
    QDir().mkpath(other);
    writeFile(QDir(other).filePath("leia-me.txt"), "meu");
    for (const QString& folder : {empty, other}) {
        erpdb::createDemoDatabase(folder);
        EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::Database);
        Handle h(erpdb::openDatabase(folder));
        EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.USUARIO"), "4");
    }
    EXPECT_TRUE(QFile::exists(QDir(other).filePath("leia-me.txt")));
    // Nothing of the building is left beside them.
    EXPECT_EQ(entriesOf(temp.path()), (QStringList{"outros", "vazia"}));

    // Part of a database is refused, and stays as it was.
    const QString part = temp.filePath("parte");
    QDir().mkpath(part);
    writeFile(erpdb::mainFilePath(part));
    EXPECT_THROW(erpdb::createDemoDatabase(part), erpdb::SqlError);
    EXPECT_EQ(entriesOf(part), QStringList{"kavro-erp.db"});
    EXPECT_EQ(entriesOf(temp.path()), (QStringList{"outros", "parte", "vazia"}));
}

TEST(DatabaseFolder, EveryConnectionRefusesAnUnknownQuotedName)
{
    const char* texts[] = {
        "SELECT 1 FROM DUAL WHERE \"NO_SUCH_COLUMN\" = 'NO_SUCH_COLUMN'",
        "SELECT 1 FROM KAVRO.KAVRO_SESSION WHERE \"NO_SUCH_COLUMN\" = 'NO_SUCH_COLUMN'", // an attached schema
    };
    Handle memory(erpdb::openMemoryDatabase());
    QTemporaryDir temp;
    Handle folder(erpdb::openDatabase(copyDemoDatabase(temp.filePath("demo"))));
    for (sqlite3* h : {memory.get(), folder.get()}) {
        for (const char* text : texts) {
            // The ERP's own helpers and the library's layer alike.
            EXPECT_EQ(errorOf(h, text), "no such column: NO_SUCH_COLUMN") << text;
            db::Database database(QStringLiteral("Data_Base"));
            database.attachHandle(h);
            db::Query q(&database);
            q.SQL().Add(QString::fromUtf8(text));
            EXPECT_THROW(q.Open(), db::EDatabaseError) << text;
            database.detachHandle();
        }
    }
}

// A database file of 0 bytes is named with what is wrong with it, by every way in, whatever lies
// beside it, and nothing is changed or made. In the earlier layout, a schema's file SQLite made empty
// because that schema had no table yet is sound: the upgrade fills the schema.
TEST(DatabaseFolder, AZeroByteDatabaseFileIsNamed)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> make; // fills the folder
    };
    const Case cases[] = {
        {"alone", [](const QString& f) { QDir().mkpath(f); }},
        {"the one file's leftovers beside it",
         [](const QString& f) {
             copyDemoDatabase(f);
             writeFile(erpdb::mainFilePath(f) + "-wal");
         }},
        {"the earlier layout's files beside it", [](const QString& f) { earlierLayout(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = temp.filePath("pasta");
        c.make(folder);
        QFile::remove(erpdb::mainFilePath(folder));
        writeFile(erpdb::mainFilePath(folder));
        const auto before = contentsOf(folder);
        for (const auto& [way, call] : waysIn) {
            SCOPED_TRACE(way);
            try {
                call(folder);
                ADD_FAILURE() << "taken";
            } catch (const erpdb::SqlError& e) {
                EXPECT_EQ(e.what(),
                          "Banco de dados incompleto em " + QDir::toNativeSeparators(folder).toStdString()
                              + ": kavro-erp.db está vazio (0 bytes)");
            }
            EXPECT_EQ(contentsOf(folder), before); // nothing changed, nothing created
        }
    }
}

// In a folder of the earlier layout, a schema's file of 0 bytes where the folder's schema version
// gave that schema tables is named with what is wrong with it, for every schema, alone or with
// others, and the folder is left as it was: upgraded, the schema's tables would be gone. Where the
// version gave the schema no table yet, an empty file is sound and the upgrade fills it.
TEST(DatabaseFolder, EveryZeroByteSchemaFileOfTheEarlierLayoutIsNamed)
{
    std::vector<std::vector<std::string>> emptied;
    for (const std::string& schema : erpdb::schemaNames())
        emptied.push_back({schema});
    emptied.push_back({"KAVRO", "KAVRO_PCP"});
    for (const std::vector<std::string>& schemas : emptied) {
        SCOPED_TRACE(schemas.front() + (schemas.size() > 1 ? " and " + schemas.back() : ""));
        QTemporaryDir temp;
        const QString folder = earlierLayout(temp.filePath("pasta")); // every schema has tables
        for (const std::string& schema : schemas) {
            QFile::remove(QDir(folder).filePath(QString::fromStdString(schema) + ".db"));
            writeFile(QDir(folder).filePath(QString::fromStdString(schema) + ".db"));
        }
        const auto before = contentsOf(folder);
        std::string what;
        for (const std::string& schema : schemas)
            what += (what.empty() ? "" : "; ") + schema + ".db está vazio (0 bytes)";
        try {
            Handle h(erpdb::openDatabase(folder));
            ADD_FAILURE() << "opened";
        } catch (const erpdb::SqlError& e) {
            EXPECT_EQ(e.what(),
                      "Banco de dados incompleto em " + QDir::toNativeSeparators(folder).toStdString() + ": " + what);
        }
        EXPECT_EQ(contentsOf(folder), before); // nothing changed, nothing created
    }

    // Schema version 1 gave KAVRO_MAT to KAVRO_PCP no table: their files are empty, and sound.
    QTemporaryDir temp;
    const QString folder = olderDatabase(temp.filePath("v1"), 1);
    EXPECT_EQ(QFileInfo(QDir(folder).filePath("KAVRO_PCP.db")).size(), 0);
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::Database);
    EXPECT_EQ(erpdb::schemaVersion(h.get()), erpdb::lastSchemaVersion());
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
    EXPECT_NE(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_PCP.sqlite_master WHERE type = 'table'"), "0");
}

// Connections opening a folder of an older schema version at the same moment (hosts started
// together) upgrade it once: each one opens, the later ones after waiting for the first, and every
// schema file is recorded once, with the data kept.
TEST(DatabaseFolder, ConnectionsOpeningAnOlderFolderTogetherUpgradeItOnce)
{
    QTemporaryDir temp;
    const QString older = olderDatabase(temp.filePath("v8"), 8);
    for (const int connections : {2, 3}) {
        for (int round = 1; round <= 10; ++round) {
            SCOPED_TRACE(std::to_string(connections) + " connections, round " + std::to_string(round));
            const QString folder = temp.filePath(QString("pasta-%1-%2").arg(connections).arg(round));
            QDir().mkpath(folder);
            for (const QString& name : entriesOf(older))
                ASSERT_TRUE(QFile::copy(QDir(older).filePath(name), QDir(folder).filePath(name)));
            std::latch start(connections);
            std::vector<std::string> errors(static_cast<std::size_t>(connections));
            std::vector<std::thread> threads;
            for (int i = 0; i < connections; ++i)
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    try {
                        Handle h(erpdb::openDatabase(folder));
                        if (scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.USUARIO") != "4")
                            errors[std::size_t(i)] = "the users are not all there";
                    } catch (const std::exception& e) {
                        errors[std::size_t(i)] = e.what();
                    }
                });
            for (std::thread& t : threads)
                t.join();
            EXPECT_EQ(errors, std::vector<std::string>(std::size_t(connections)));
            Handle h(erpdb::openDatabase(folder));
            EXPECT_EQ(scalar(h.get(),
                             "SELECT COUNT(*) || '/' || COUNT(DISTINCT VERSAO) || '/' || MAX(VERSAO)"
                             " FROM main.SCHEMA_VERSION"),
                      std::to_string(erpdb::lastSchemaVersion()) + "/" + std::to_string(erpdb::lastSchemaVersion())
                          + "/" + std::to_string(erpdb::lastSchemaVersion()));
        }
    }
}

// A process that dies while it holds the upgrade's write lock, its changes half on disk, leaves
// the folder at the version it had: the next opening rolls the half back and upgrades it whole.
TEST(DatabaseFolder, AnUpgradeKilledMidwayLeavesTheFolderAsItWas)
{
    QTemporaryDir temp;
    const QString folder = olderDatabase(temp.filePath("v8"), 8);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As the upgrade would: one write transaction over every file, its pages spilt to the
        // files while it runs, then the process ends without committing.
        db::OwnedHandle h = rawHandle(folder);
        const char* sql = "PRAGMA cache_size = 1; BEGIN IMMEDIATE;"
                          " UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = 'meio feito';"
                          " CREATE TABLE KAVRO.MEIO (A NUMBER); INSERT INTO KAVRO.MEIO SELECT 1 FROM KAVRO_FIS.EMPRESA;"
                          " INSERT INTO main.SCHEMA_VERSION VALUES (9, '009_numeros_com_escala.sql', '2026-01-05');"
                          " UPDATE KAVRO.USUARIO SET NOME = 'meio feito'";
        _exit(sqlite3_exec(h.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 9 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
    ASSERT_TRUE(QFileInfo::exists(earlierMain(folder) + "-journal")); // died with its journal

    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) || '/' || MAX(VERSAO) FROM main.SCHEMA_VERSION"),
              std::to_string(erpdb::lastSchemaVersion()) + "/" + std::to_string(erpdb::lastSchemaVersion()));
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA WHERE RAZAO_SOCIAL = 'meio feito'"), "0");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.USUARIO WHERE NOME = 'meio feito'"), "0");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.sqlite_master WHERE name = 'MEIO'"), "0");
}

// Only an upgrade takes the write lock: an upgraded folder opens while another connection writes,
// without waiting for it, and reads the rows as they were before that write.
TEST(DatabaseFolder, AnUpgradedFolderOpensWhileAnotherConnectionWrites)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    const testsupport::ScopedEnv wait(db::busyWaitVariable, "5");
    db::OwnedHandle writer = oneFileHandle(folder);
    erpdb::executeScript(writer.get(), "BEGIN IMMEDIATE; UPDATE \"KAVRO_FIS.EMPRESA\" SET RAZAO_SOCIAL = 'gravando'");
    const auto started = std::chrono::steady_clock::now();
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA WHERE RAZAO_SOCIAL = 'gravando'"), "0");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    erpdb::executeScript(writer.get(), "ROLLBACK");
}

// The path of a file of the folder as SQLite names it.
std::string fileOf(const QString& folder, const QString& name) { return QDir(folder).absoluteFilePath(name).toStdString(); }

// Whether process `pid` holds the write lock of the WAL database `file`, as /proc/locks shows it:
// SQLite's lock of one writer at a time is a write lock on byte 120 of the file's "-shm".
bool holdsWalWriteLock(pid_t pid, const std::string& file)
{
    struct stat st {};
    if (::stat((file + "-shm").c_str(), &st) != 0)
        return false;
    constexpr long long writeLockByte = 120;
    // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 120 120"; a waiter's line has "->".
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream in(line);
        std::vector<std::string> f;
        for (std::string word; in >> word;)
            f.push_back(word);
        if (f.size() < 8 || f[1] == "->" || f[3] != "WRITE" || std::stol(f[4]) != pid
            || f[5].substr(f[5].rfind(':') + 1) != std::to_string(st.st_ino))
            continue;
        if (std::stoll(f[6]) <= writeLockByte && (f[7] == "EOF" || writeLockByte <= std::stoll(f[7])))
            return true;
    }
    return false;
}

// A session of another process stopped inside its commit holds the write lock of the database (as
// /proc/locks shows it). Opening the folder beside it reads and writes nothing that waits: it
// opens at once and reads. A write of that session waits, then ends with the folder's lock
// message naming its file; once the holder is gone the same write goes through.
TEST(DatabaseFolder, OpeningBesideAStoppedCommitterSucceedsAndAWriteEndsWithTheLockMessage)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    const std::string file = fileOf(folder, erpdb::dataFileName);
    const testsupport::ScopedEnv wait(db::busyWaitVariable, "2");
    auto holder = std::make_unique<testsupport::StoppedHolder>(std::vector<std::string>{file},
                                                               testsupport::StoppedHolder::Lock::Exclusive);
    ASSERT_TRUE(holder->holds());
    ASSERT_TRUE(holdsWalWriteLock(holder->pid(), file));

    auto started = std::chrono::steady_clock::now();
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500)); // no wait

    started = std::chrono::steady_clock::now();
    try {
        erpdb::execute(h.get(), "UPDATE KAVRO.USUARIO SET NOME = NOME");
        ADD_FAILURE() << "wrote beside the holder";
    } catch (const erpdb::SqlError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "A pasta de dados está sendo gravada por outra sessão (" + file + "): tente de novo em instantes.");
        EXPECT_EQ(e.technical(), "database is locked: " + file);
        EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
    }
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(1900)); // the whole wait
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3"); // still reads

    holder.reset();
    EXPECT_EQ(erpdb::execute(h.get(), "UPDATE KAVRO.USUARIO SET NOME = NOME"), 4);
}

// A sqlite3 shell holds the write lock of the database while another session waits for it. A
// write refused beside them names the database's file alone, the same through either layer, whoever else waits.
TEST(DatabaseFolder, ARefusalBesideAHolderAndAWaiterNamesTheDatabaseFile)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    const std::string file = fileOf(folder, erpdb::dataFileName);
    testsupport::StoppedHolder sqliteShell({file}, testsupport::StoppedHolder::Lock::Reserved);
    ASSERT_TRUE(sqliteShell.holds());
    ASSERT_TRUE(holdsWalWriteLock(sqliteShell.pid(), file));
    int opened[2];
    ASSERT_EQ(::pipe(opened), 0);
    const pid_t waiter = fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0) {
        ::setenv(db::busyWaitVariable, "60", 1);
        try {
            Handle h(erpdb::openDatabase(folder));
            (void)!::write(opened[1], "1", 1);
            erpdb::executeScript(h.get(), "BEGIN IMMEDIATE");
        } catch (const std::exception&) {
        }
        _exit(0);
    }
    ::close(opened[1]);
    char byte = 0;
    EXPECT_EQ(::read(opened[0], &byte, 1), 1); // opened beside the holder; now waiting its turn
    ::close(opened[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const testsupport::ScopedEnv wait(db::busyWaitVariable, "1");
    Handle h(erpdb::openDatabase(folder));
    const std::string expected =
        "A pasta de dados está sendo gravada por outra sessão (" + file + "): tente de novo em instantes.";
    EXPECT_EQ(errorOf(h.get(), "UPDATE KAVRO.USUARIO SET NOME = NOME"), expected);
    db::Session session;
    db::Database database(QStringLiteral("Data_Base"), &session);
    database.attachHandle(h.get());
    try {
        database.StartTransaction();
        ADD_FAILURE() << "began beside the holder";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    database.detachHandle();
    ::kill(waiter, SIGKILL);
    ::waitpid(waiter, nullptr, 0);
}

// A database folder on a network file system is refused by the file system's type (statfs's
// f_type), naming it and why; a local file system is not. The folders of these tests lie on a
// local one, and pass as they are.
TEST(DatabaseFolder, AFolderOnANetworkFileSystemIsRefusedByItsType)
{
    struct Case {
        std::uint32_t type;
        const char* name; // as the message names it; nullptr for a local file system
    };
    const Case cases[] = {
        {0x6969, "NFS"},       {0x517B, "SMB"},       {0xFE534D42, "SMB2"},  {0xFF534D42, "CIFS"},
        {0x01021997, "9p"},    {0x5346414F, "AFS"},   {0x6B414653, "AFS"},   {0x00C36400, "Ceph"},
        {0x73757245, "Coda"},  {0x564C, "NCP"},       {0xEF53, nullptr},     {0x01021994, nullptr}, // ext4, tmpfs
        {0x9123683E, nullptr}, {0x58465342, nullptr}, {0x794C7630, nullptr}, // btrfs, xfs, overlay
        {0x65735546, nullptr}, {0, nullptr}, // FUSE (local disks too), a type statfs could not tell
    };
    QTemporaryDir temp;
    const QString folder = temp.filePath("pasta");
    for (const Case& c : cases) {
        char type[16];
        std::snprintf(type, sizeof type, "0x%X", static_cast<unsigned>(c.type));
        SCOPED_TRACE(type);
        if (!c.name) {
            EXPECT_NO_THROW(erpdb::refuseNetworkFolder(folder, c.type));
            continue;
        }
        try {
            erpdb::refuseNetworkFolder(folder, c.type);
            ADD_FAILURE() << "not refused";
        } catch (const erpdb::SqlError& e) {
            EXPECT_EQ(e.what(),
                      "Banco de dados em " + QDir::toNativeSeparators(folder).toStdString()
                          + ": a pasta está num sistema de arquivos de rede (" + c.name + ", tipo " + type
                          + "), que não garante os bloqueios de arquivo de que o SQLite depende: duas gravações ao "
                            "mesmo tempo poderiam danificar o banco de dados; use uma pasta num disco local");
        }
    }

    // The test's own folder, missing, empty and holding a database, on the file system it lies on.
    struct statfs fs = {};
    ASSERT_EQ(statfs(QFile::encodeName(temp.path()).constData(), &fs), 0);
    EXPECT_NO_THROW(erpdb::refuseNetworkFolder(temp.path(), static_cast<std::uint32_t>(fs.f_type)));
    EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::NoDatabase);
    QDir().mkpath(folder);
    EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::NoDatabase);
    copyDemoDatabase(folder);
    EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::Database);
}

// A path that cannot be a database folder is refused by every way in, naming what is wrong, and
// nothing is made in it or beside it.
TEST(DatabaseFolder, APathThatCannotBeADatabaseFolderIsRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char* name;
        const char* path;
        std::function<void(const QString& temp)> make;
        std::string error; // after "Banco de dados em <folder>: "
    };
    const Case cases[] = {
        {"a file", "pasta", [](const QString& t) { writeFile(QDir(t).filePath("pasta"), "dados"); },
         "é um arquivo, não uma pasta"},
        {"a symbolic-link loop", "pasta",
         [](const QString& t) {
             ASSERT_EQ(symlink("pasta", QFile::encodeName(QDir(t).filePath("pasta")).constData()), 0);
         },
         "o caminho tem um laço de links simbólicos (" + testsupport::systemText(ELOOP) + ")"},
        {"a link that leads nowhere", "pasta",
         [](const QString& t) {
             ASSERT_EQ(symlink("sumiu", QFile::encodeName(QDir(t).filePath("pasta")).constData()), 0);
         },
         "o link simbólico leva a {temp}/sumiu, que não existe"},
        {"a path through a file", "arquivo/pasta", [](const QString& t) { writeFile(QDir(t).filePath("arquivo")); },
         "parte do caminho é um arquivo, não uma pasta (" + testsupport::systemText(ENOTDIR) + ")"},
        {"a folder that cannot be entered", "pasta",
         [](const QString& t) {
             copyDemoDatabase(QDir(t).filePath("pasta"));
             ASSERT_EQ(chmod(QFile::encodeName(QDir(t).filePath("pasta")).constData(), 0600), 0);
         },
         "a pasta não pode ser lida (" + testsupport::systemText(EACCES) + "): não se pode saber o que ela guarda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode bits stop no root: the test runs as the host's test does it, as nobody.
        if (geteuid() == 0 && std::string(c.name) == "a folder that cannot be entered")
            continue;
        QTemporaryDir temp;
        c.make(temp.path());
        const QString folder = temp.filePath(c.path);
        const QStringList beside = entriesOf(temp.path());
        std::string error = c.error;
        if (const auto at = error.find("{temp}"); at != std::string::npos)
            error.replace(at, 6, QDir::toNativeSeparators(temp.path()).toStdString());
        for (const auto& [way, call] : waysIn) {
            SCOPED_TRACE(way);
            try {
                call(folder);
                ADD_FAILURE() << "taken";
            } catch (const erpdb::SqlError& e) {
                EXPECT_EQ(e.what(),
                          "Banco de dados em " + QDir::toNativeSeparators(folder).toStdString() + ": " + error);
            }
            EXPECT_EQ(entriesOf(temp.path()), beside);
        }
        chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

} // namespace
