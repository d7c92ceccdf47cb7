// The host program's start-up faults, one table: each row a database folder, a run of the host and
// what must follow. A probe library takes the place of the real one and writes down the session
// rows it was handed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "erpdb/ErpFixture.h"
#include "support/StoppedHolder.h"
#include "support/SystemText.h"

// Last: Xlib's macros (None, Bool, Status, True...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

// Texts and lists of names as they read, in a failure's message.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const QStringList& names, std::ostream* os) { *os << '{' << names.join(", ").toStdString() << '}'; }

namespace {

using namespace erpdb::testing;

const QString hostPath = QStringLiteral(KAVRO_BINARY_DIR "/host/kavro-host");
const QString probePath = QStringLiteral(KAVRO_PROBE_LIBRARY);
const QString libraryPath = QStringLiteral(KAVRO_REAL_LIBRARY);
const QString networkShimPath = QStringLiteral(KAVRO_NETWORK_FS_SHIM);

struct HostRun {
    int exitCode = -1;
    QString errors;
    QString handedOver; // what the probe's DBSync found, "NAME=value" lines
    QString session; // the session's user and company as the probe read them ("USER=...", "EMPRESA=...")
};

// What a run of the host as another user loads, copied into a folder of the test that user can
// enter: the build tree may lie where no one else can (a clone in root's home folder, mode 700).
// The host, the probe library and the shared objects of the build tree the host links.
class ReachableCopy {
public:
    ReachableCopy()
    {
        EXPECT_EQ(chmod(QFile::encodeName(m_temp.path()).constData(), 0755), 0);
        host = copy(hostPath);
        probe = copy(probePath);
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {hostPath});
        EXPECT_TRUE(ldd.waitForFinished(60000));
        const QString tree = QDir(QStringLiteral(KAVRO_BINARY_DIR)).absolutePath() + '/';
        for (const QString& line : QString::fromUtf8(ldd.readAllStandardOutput()).split('\n')) {
            const QString library = line.section(QStringLiteral("=> "), 1).section(' ', 0, 0);
            if (library.startsWith(tree))
                copy(library);
        }
    }
    QString folder() const { return m_temp.path(); }
    QString host, probe;

private:
    QString copy(const QString& file)
    {
        const QString to = m_temp.filePath(QFileInfo(file).fileName());
        EXPECT_TRUE(QFile::copy(file, to)) << file.toStdString();
        EXPECT_EQ(chmod(QFile::encodeName(to).constData(), 0755), 0);
        return to;
    }
    QTemporaryDir m_temp;
};

// Run as the user nobody: in the child, before the host starts.
void becomeNobody()
{
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        _exit(120);
}

// A run of the host with the probe library (unless the arguments name another), started and not
// yet waited for.
class HostProcess {
public:
    // `dataDir` null: none given; `wait`: how long the probe waits in DBSync (milliseconds).
    // `copy`: the host and probe run from there, in that folder (a run as another user).
    // `environment`: set besides (a display instead of offscreen); `closeAtOnce`: --close-at-once.
    HostProcess(const std::optional<QString>& dataDir, const QStringList& arguments, const QString& failIn = {},
                int wait = 0, const QString& workingDir = {}, std::function<void()> inChild = {},
                const ReachableCopy* copy = nullptr, const std::map<QString, QString>& environment = {},
                bool closeAtOnce = true)
    {
        if (inChild)
            m_host.setChildProcessModifier(inChild);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (copy) {
            env.insert(QStringLiteral("LD_LIBRARY_PATH"), copy->folder());
            m_host.setWorkingDirectory(copy->folder());
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KAVRO_PROBE_OUT"), m_out);
        if (!failIn.isEmpty())
            env.insert(QStringLiteral("KAVRO_PROBE_FAIL"), failIn);
        if (wait > 0)
            env.insert(QStringLiteral("KAVRO_PROBE_WAIT_MS"), QString::number(wait));
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        m_host.setProcessEnvironment(env);
        if (!workingDir.isEmpty())
            m_host.setWorkingDirectory(workingDir);
        QStringList all;
        if (closeAtOnce)
            all << "--close-at-once";
        if (dataDir)
            all << "--data-dir" << *dataDir;
        if (!arguments.contains("--library"))
            all << "--library" << (copy ? copy->probe : probePath);
        m_host.start(copy ? copy->host : hostPath, all + arguments);
    }
    // True once the host ended, within `ms` milliseconds.
    bool endsWithin(int ms) { return m_host.waitForFinished(ms); }
    HostRun finish()
    {
        EXPECT_TRUE(m_host.state() == QProcess::NotRunning || m_host.waitForFinished(120000));
        HostRun run;
        run.exitCode = m_host.exitStatus() == QProcess::NormalExit ? m_host.exitCode() : -1;
        run.errors = QString::fromUtf8(m_host.readAllStandardError());
        QFile file(m_out);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            const qsizetype split = text.indexOf("--\n");
            run.handedOver = split < 0 ? text : text.left(split);
            run.session = split < 0 ? QString() : text.mid(split + 3);
        }
        return run;
    }

private:
    QTemporaryDir m_temp;
    QString m_out = m_temp.filePath("entregue.txt");
    QProcess m_host;
};

// Runs the host on `folder` with the probe library (unless the arguments name another).
HostRun runHost(const QString& folder, const QStringList& arguments, const QString& failIn = {})
{
    return HostProcess(folder, arguments, failIn).finish();
}

// The bytes of every file of a folder, by name.
std::map<QString, QByteArray> contentsOf(const QString& folder)
{
    std::map<QString, QByteArray> contents;
    for (const QString& name : entriesOf(folder)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            contents[name] = file.readAll();
    }
    return contents;
}

// The main file of the earlier layout, beside one file per schema; in a folder of the one file,
// the empty file that makes the last release refuse the folder.
QString earlierMainFile(const QString& folder) { return QDir(folder).filePath("erp.db"); }

// Makes `to` a data folder of the earlier layout (erp.db and one file per schema), as the last
// release left it; returns `to`.
QString earlierLayoutFolder(const QString& to)
{
    QTemporaryDir temp;
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {"-C", temp.path(), "-xJf",
               QStringLiteral(KAVRO_SOURCE_DIR "/tests/erpdb/fixtures/pasta-ultima-versao.tar.xz")});
    EXPECT_TRUE(tar.waitForFinished(60000) && tar.exitCode() == 0) << tar.readAllStandardError().toStdString();
    QDir().mkpath(QFileInfo(to).path());
    EXPECT_TRUE(QDir().rename(temp.filePath("pasta-ultima-versao"), to)) << to.toStdString();
    return to;
}

// Puts the sound database file back into `folder`: the demo database's one file, or, in a folder
// of the earlier layout, the last release's erp.db.
void restoreMainFile(const QString& folder)
{
    QTemporaryDir temp;
    const bool earlier = QFileInfo::exists(QDir(folder).filePath("KAVRO.db"));
    const QString sound =
        earlier ? earlierLayoutFolder(temp.filePath("anterior")) : copyDemoDatabase(temp.filePath("demo"));
    const QString file = earlier ? earlierMainFile(folder) : erpdb::mainFilePath(folder);
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(QDir(sound).filePath(QFileInfo(file).fileName()), file));
}

// Makes `folder` the one database file as a build of schema version `version` left it: the
// schema files up to that one applied and recorded, the demo companies and users. Returns `folder`.
QString olderOneFile(const QString& folder, int version)
{
    QDir().mkpath(folder);
    db::OwnedHandle h(db::openNativeHandle(erpdb::mainFilePath(folder)));
    db::setSchemas(h.get(), erpdb::schemaNames());
    erpdb::executeScript(h.get(), "PRAGMA main.application_id = 1263948337"); // "KVR1", the one file's mark
    erpdb::executeScript(h.get(), "PRAGMA main.journal_mode = WAL");
    erpdb::executeScript(h.get(),
                         "BEGIN; CREATE TABLE main.SCHEMA_VERSION (VERSAO NUMBER(6) PRIMARY KEY,"
                         " ARQUIVO VARCHAR2(100) NOT NULL, APLICADO_EM DATE NOT NULL)");
    for (const erpdb::SchemaFile& file : erpdb::schemaFiles()) {
        const int fileVersion = std::stoi(std::string(file.name.substr(0, 3)));
        if (fileVersion > version)
            break;
        erpdb::executeScript(h.get(), file.sql);
        erpdb::execute(h.get(), "INSERT INTO main.SCHEMA_VERSION VALUES (?1, ?2, '2026-01-05 10:00:00')",
                       {std::int64_t(fileVersion), std::string(file.name)});
    }
    erpdb::fillDemoData(h.get());
    erpdb::executeScript(h.get(), "COMMIT");
    return folder;
}

// Every row of every table of a folder's database files, by the one file's name of the table
// ("KAVRO_FIS.REINF_EVENTO"; main's own by theirs), in rowid order, values with their types:
// of the earlier layout's files (erp.db and the schemas') when `earlier`, else of the one file.
// Read with SQLite alone.
std::map<std::string, std::vector<erpdb::SqlRow>> rowsOf(const QString& folder, bool earlier)
{
    const QString file = earlier ? earlierMainFile(folder) : erpdb::mainFilePath(folder);
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK)
        << file.toStdString();
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> h(raw, &sqlite3_close_v2);
    std::vector<std::pair<std::string, std::string>> files = {{"main", ""}};
    for (const std::string& schema : erpdb::schemaNames()) {
        if (!earlier)
            break;
        erpdb::execute(h.get(), "ATTACH DATABASE ?1 AS " + schema,
                       {QDir(folder).filePath(QString::fromStdString(schema) + ".db").toStdString()});
        files.emplace_back(schema, schema + ".");
    }
    std::map<std::string, std::vector<erpdb::SqlRow>> rows;
    for (const auto& [attached, prefix] : files)
        for (const erpdb::SqlRow& t : erpdb::select(h.get(),
                                                    "SELECT name FROM " + attached
                                                        + ".sqlite_master WHERE type = 'table' AND sql NOT LIKE"
                                                          " 'CREATE VIRTUAL%' AND name NOT LIKE 'sqlite%'"))
            rows[prefix + erpdb::asText(t[0])] =
                erpdb::select(h.get(), "SELECT * FROM " + attached + ".\"" + erpdb::asText(t[0]) + "\" ORDER BY rowid");
    return rows;
}

// Overwrites the pages of a table (and its indexes) in a database file with filler bytes.
void damagePagesOf(const QString& file, const std::string& table)
{
    std::vector<std::int64_t> pages;
    std::int64_t size = 0;
    {
        db::OwnedHandle h(db::openNativeHandle(file));
        size = std::get<std::int64_t>(erpdb::select(h.get(), "PRAGMA page_size").at(0).at(0));
        for (const auto& row : erpdb::select(h.get(),
                                             "SELECT rootpage FROM main.sqlite_master"
                                             " WHERE tbl_name = ?1 AND rootpage > 0",
                                             {table}))
            pages.push_back(std::get<std::int64_t>(row[0]));
        ASSERT_FALSE(pages.empty()) << table;
    }
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    for (const std::int64_t page : pages) {
        ASSERT_TRUE(damaged.seek((page - 1) * size));
        damaged.write(QByteArray(qsizetype(size), '\x5A'));
    }
}

// The "*BDE*" rows of the folder's session table, "NAME=value" in their order.
QString sessionRows(const QString& folder)
{
    db::OwnedHandle h(erpdb::openDatabase(folder));
    QString rows;
    for (const auto& row :
         erpdb::select(h.get(),
                       "SELECT NAME, C_VALUE FROM KAVRO.KAVRO_SESSION WHERE NAME LIKE '*BDE*%' ORDER BY N_VALUE"))
        rows += QString::fromStdString(erpdb::asText(row[0]) + "=" + erpdb::asText(row[1]) + "\n");
    return rows;
}

TEST(HostStartup, FaultsOfTheDatabaseFolderAndTheCommandLine)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        QStringList arguments;
        int exitCode;
        QStringList errors; // parts of the standard error
        std::optional<QString> handedOver; // the session rows DBSync found
        bool folderUnchanged; // no file created, changed or removed
        std::function<void(const QString& folder)> then = {}; // what follows the run
    };
    // The next run, once the sound database file is back, opens the list as always.
    const auto soundAgain = [](const QString& folder) {
        restoreMainFile(folder);
        const HostRun run = runHost(folder, {"--language", "2"});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.handedOver.startsWith("LANGUAGE=2\n")) << run.handedOver.toStdString();
    };
    const Case cases[] = {
        {"stale rows from failed runs, then --language 3",
         [](const QString& folder) {
             copyDemoDatabase(folder);
             // Runs that fail after writing their rows leave none behind...
             EXPECT_EQ(runHost(folder, {"--language", "2", "--library", "libm.so.6"}).exitCode, 1);
             EXPECT_EQ(sessionRows(folder), "");
             EXPECT_EQ(runHost(folder, {"--language", "2", "--company", "2"}, "DBSync").exitCode, 1);
             EXPECT_EQ(sessionRows(folder), "");
             // ...and rows another connection holds, as a run killed before the library took
             // them, are never seen.
             db::OwnedHandle h(erpdb::openDatabase(folder));
             erpdb::execute(h.get(),
                            "INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES "
                            "('*BDE*LANGUAGE', '1', 1), ('*BDE*DEFAULT COMPANY', '2', 4), "
                            "('*BDE*SERVER NAME', '/outra/pasta', 2)");
         },
         {"--language", "3"},
         0,
         {},
         QStringLiteral("LANGUAGE=3\nSERVER NAME=%1\nUSER NAME=KAVRO\nDEFAULT COMPANY=1\n"),
         false},
        {"zero-byte one file",
         [](const QString& folder) {
             QDir().mkpath(folder);
             QFile(erpdb::mainFilePath(folder)).open(QIODevice::WriteOnly);
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em", ": kavro-erp.db está vazio (0 bytes)\n"},
         std::nullopt,
         true},
        // The empty erp.db is what stands beside the one file: without it, the one file is missing.
        {"a folder holding only the empty erp.db of the one file",
         [](const QString& folder) {
             copyDemoDatabase(folder);
             QFile::remove(erpdb::mainFilePath(folder));
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em", ": falta o arquivo kavro-erp.db\n"},
         std::nullopt,
         true},
        // An erp.db with tables is the earlier layout's: its schemas' files are missing.
        {"a folder holding only an empty erp.db of the earlier layout",
         [](const QString& folder) {
             QDir().mkpath(folder);
             db::OwnedHandle h(db::openNativeHandle(earlierMainFile(folder)));
             erpdb::executeScript(h.get(), "CREATE TABLE SCHEMA_VERSION (VERSAO NUMBER(6))");
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em", "faltam os arquivos KAVRO.db, KAVRO_FIS.db"},
         std::nullopt,
         true},
        {"the one file without its schema version",
         [](const QString& folder) {
             QDir().mkpath(folder);
             db::OwnedHandle h(db::openNativeHandle(erpdb::mainFilePath(folder)));
             erpdb::executeScript(h.get(), "PRAGMA main.application_id = 1263948337"); // "KVR1"
             erpdb::executeScript(h.get(), "PRAGMA main.journal_mode = WAL");
             erpdb::executeScript(h.get(), "CREATE TABLE SCHEMA_VERSION (VERSAO NUMBER(6))");
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em",
          ": kavro-erp.db não tem a versão do esquema (tabela SCHEMA_VERSION)\n"},
         std::nullopt,
         true},
        {"a schema file of the earlier layout missing",
         [](const QString& folder) {
             earlierLayoutFolder(folder);
             QFile::remove(QDir(folder).filePath("KAVRO_FIS.db"));
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em", "falta o arquivo KAVRO_FIS.db\n"},
         std::nullopt,
         true},
        {"an erp.db of random bytes beside sound schema files of the earlier layout",
         [](const QString& folder) {
             earlierLayoutFolder(folder);
             QFile file(earlierMainFile(folder));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             std::mt19937 random(58);
             QByteArray bytes(8192, '\0');
             for (char& b : bytes)
                 b = char(random());
             file.write(bytes);
         },
         {},
         1,
         {"kavro-host: Banco de dados em", ": erp.db: file is not a database: ", "/pasta/erp.db (file is not a database)\n"},
         std::nullopt,
         true,
         soundAgain},
        {"the one file whose users' pages are damaged",
         [](const QString& folder) {
             copyDemoDatabase(folder);
             damagePagesOf(erpdb::mainFilePath(folder), "KAVRO.USUARIO");
         },
         {},
         1,
         {"kavro-host: database disk image is malformed: ", "/pasta/kavro-erp.db (Page "},
         std::nullopt,
         true},
        {"a KAVRO.db of the earlier layout whose users' pages are damaged",
         [](const QString& folder) {
             earlierLayoutFolder(folder);
             damagePagesOf(QDir(folder).filePath("KAVRO.db"), "USUARIO");
         },
         {},
         1,
         {"kavro-host: Banco de dados em", ": database disk image is malformed: ", "/pasta/KAVRO.db (Page "},
         std::nullopt,
         true},
        {"a database of a schema version above this program's",
         [](const QString& folder) {
             copyDemoDatabase(folder);
             db::OwnedHandle h(erpdb::openDatabase(folder));
             erpdb::execute(h.get(), "INSERT INTO main.SCHEMA_VERSION VALUES (99, '099_futuro.sql', '2030-01-01')");
         },
         {},
         1,
         {QStringLiteral("kavro-host: Banco de dados em"),
          QStringLiteral(": kavro-erp.db tem a versão 99 do esquema; este programa conhece até a %1\n")
              .arg(erpdb::lastSchemaVersion())},
         std::nullopt,
         true,
         soundAgain},
        {"an unknown user",
         [](const QString& folder) { copyDemoDatabase(folder); },
         {"--user", "NINGUEM"},
         1,
         {"kavro-host: unknown user NINGUEM: the database in", " has no such user (KAVRO.USUARIO)\n"},
         std::nullopt,
         true},
        {"a user in lower case is the same user",
         [](const QString& folder) { copyDemoDatabase(folder); },
         {"--user", "fiscal"},
         0,
         {},
         QStringLiteral("LANGUAGE=1\nSERVER NAME=%1\nUSER NAME=FISCAL\nDEFAULT COMPANY=1\n"),
         false},
        {"a folder of an older schema version with a value out of range",
         [](const QString& folder) {
             olderDatabase(folder, 8);
             writeRaw(folder,
                      "INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL)"
                      " VALUES (90, 1, '2024-03-01 00:00:00');"
                      "INSERT INTO KAVRO_FIS.REINF_4040 (ID_REINF_4040, ID_REINF_APURACAO, CODIGO_EMPRESA, VALOR_IR)"
                      " VALUES (7, 90, 1, 1e15)");
         },
         {},
         0,
         {"kavro-host: Arquivo de esquema 009_numeros_com_escala.sql: KAVRO_FIS.REINF_4040.VALOR_IR = 1000000000000000"
          " (ID_REINF_4040 = 7) não cabe em NUMBER(15,2): não pode ser arredondado e ficou como estava\n"},
         QStringLiteral("LANGUAGE=1\nSERVER NAME=%1\nUSER NAME=KAVRO\nDEFAULT COMPANY=1\n"),
         false},
        {"an unknown option",
         [](const QString& folder) { copyDemoDatabase(folder); },
         {"--bogus"},
         2,
         {"kavro-host: Unknown option 'bogus'.", "Try 'kavro-host --help'"},
         std::nullopt,
         true},
        {"--company beyond what an int holds",
         [](const QString& folder) { copyDemoDatabase(folder); },
         {"--company", "99999999999"},
         2,
         {"kavro-host: --company needs a company code from 1 to 9999, not 99999999999\nTry 'kavro-host --help'"},
         std::nullopt,
         true},
        {"--company beyond the company code's NUMBER(4)",
         [](const QString& folder) { copyDemoDatabase(folder); },
         {"--company", "10000"},
         2,
         {"kavro-host: --company needs a company code from 1 to 9999, not 10000\n"},
         std::nullopt,
         true},
        {"--language outside 1 to 3",
         [](const QString& folder) { copyDemoDatabase(folder); },
         {"--language", "7"},
         0,
         {"kavro-host: --language 7 is none of 1, 2 and 3: 1 (Portuguese) is used"},
         QStringLiteral("LANGUAGE=1\nSERVER NAME=%1\nUSER NAME=KAVRO\nDEFAULT COMPANY=1\n"),
         false},
        {"no folder yet: the demo database",
         [](const QString&) {},
         {"--company", "3"},
         0,
         {"kavro-host: creating the demo database in"},
         QStringLiteral("LANGUAGE=1\nSERVER NAME=%1\nUSER NAME=KAVRO\nDEFAULT COMPANY=3\n"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = temp.filePath("pasta");
        c.prepare(folder);
        const QStringList before = entriesOf(folder);
        const auto contents = contentsOf(folder);
        const HostRun run = runHost(folder, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        for (const QString& part : c.errors)
            EXPECT_TRUE(run.errors.contains(part)) << run.errors.toStdString();
        if (c.exitCode == 1) {
            EXPECT_TRUE(run.errors.contains(QDir::toNativeSeparators(folder))) << run.errors.toStdString();
        }
        if (c.handedOver) {
            EXPECT_EQ(run.handedOver.toStdString(), c.handedOver->arg(QDir(folder).absolutePath()).toStdString());
        }
        if (c.folderUnchanged) {
            EXPECT_EQ(entriesOf(folder), before);
            EXPECT_TRUE(contentsOf(folder) == contents);
        }
        // Nothing half-made beside the folder, and no session row once the host is gone.
        EXPECT_EQ(entriesOf(temp.path()), QFileInfo::exists(folder) ? QStringList{"pasta"} : QStringList{});
        if (c.exitCode == 0) {
            EXPECT_EQ(sessionRows(folder), "");
        }
        if (c.then)
            c.then(folder);
    }
}

// An empty --data-dir is refused before anything is written: the current folder, where the
// database would otherwise go, stays as it was.
TEST(HostStartup, AnEmptyDataDirIsRefused)
{
    QTemporaryDir temp;
    for (const QStringList& files : {QStringList{}, QStringList{"leia-me.txt"}}) {
        SCOPED_TRACE(files.isEmpty() ? "an empty current folder" : "a current folder holding a file");
        const QString current = temp.filePath(files.isEmpty() ? "vazia" : "com-arquivo");
        QDir().mkpath(current);
        for (const QString& name : files) {
            QFile file(QDir(current).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("meu");
        }
        const QFileDevice::Permissions mode = QFileInfo(current).permissions();
        const HostRun run = HostProcess(QString(), {}, {}, 0, current).finish();
        EXPECT_EQ(run.exitCode, 2) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("kavro-host: --data-dir needs a folder\nTry 'kavro-host --help'"))
            << run.errors.toStdString();
        EXPECT_EQ(run.handedOver, "");
        EXPECT_EQ(entriesOf(current), files);
        EXPECT_EQ(QFileInfo(current).permissions(), mode);
    }
    EXPECT_EQ(entriesOf(temp.path()), (QStringList{"com-arquivo", "vazia"}));
}

// Hosts started together on one database each hand their own session over: the language, the user
// and the company each library saw are its host's, and no session row outlives its run.
TEST(HostStartup, HostsStartedTogetherEachHandOverTheirOwnSession)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    struct Session {
        int language;
        const char* user;
        int company;
    };
    // Neither user's own default company.
    const Session sessions[] = {{1, "CONSULTA", 3}, {2, "AUDITOR", 1}, {3, "FISCAL", 2}};
    const QString server = QDir(folder).absolutePath();
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<HostProcess>> hosts;
        for (const Session& s : sessions)
            hosts.push_back(
                std::make_unique<HostProcess>(folder,
                                              QStringList{"--language", QString::number(s.language), "--user", s.user,
                                                          "--company", QString::number(s.company)},
                                              QString(), 300));
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            const Session& s = sessions[i];
            SCOPED_TRACE(s.user);
            const HostRun run = hosts[i]->finish();
            EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
            EXPECT_EQ(run.handedOver.toStdString(),
                      QStringLiteral("LANGUAGE=%1\nSERVER NAME=%2\nUSER NAME=%3\n"
                                     "DEFAULT COMPANY=%4\n")
                          .arg(s.language)
                          .arg(server, s.user)
                          .arg(s.company)
                          .toStdString());
            EXPECT_EQ(run.session.toStdString(),
                      QStringLiteral("USER=%1\nEMPRESA=%2\n").arg(s.user).arg(s.company).toStdString());
        }
        EXPECT_EQ(sessionRows(folder), "");
    }
}

// Empties `file` of `folder`; the host then refuses to start, naming it, and leaves the folder as
// it was.
void expectEmptiedFileNamed(const QString& folder, const QString& file)
{
    QFile emptied(QDir(folder).filePath(file));
    ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    emptied.close();
    const QStringList entries = entriesOf(folder);
    const auto contents = contentsOf(folder);
    const HostRun run = runHost(folder, {});
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("kavro-host: Banco de dados incompleto em %1: %2 está vazio (0 bytes)\n")
                                        .arg(QDir::toNativeSeparators(folder), file)))
        << run.errors.toStdString();
    EXPECT_EQ(run.handedOver, "");
    EXPECT_EQ(entriesOf(folder), entries);
    EXPECT_TRUE(contentsOf(folder) == contents);
}

// A database file of 0 bytes is named with what is wrong with it, and the folder stays as it was:
// the one file, and erp.db of the earlier layout beside its schemas' files.
TEST(HostStartup, EveryZeroByteDatabaseFileIsNamed)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        QString file; // the one made empty
    };
    const Case cases[] = {
        {"the one file", [](const QString& folder) { copyDemoDatabase(folder); }, erpdb::dataFileName},
        {"erp.db of the earlier layout", [](const QString& folder) { earlierLayoutFolder(folder); }, "erp.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = temp.filePath("pasta");
        c.prepare(folder);
        expectEmptiedFileNamed(folder, c.file);
    }
}

// A schema's file of 0 bytes in a folder of the earlier layout (its data lost) is named, and the
// folder stays as it was: no one file is made of what is left, which would open without that
// schema's tables and keep the earlier files from ever being read again.
TEST(HostStartup, EveryZeroByteSchemaFileOfTheEarlierLayoutIsNamed)
{
    for (const std::string& schema : erpdb::schemaNames()) {
        const QString name = QString::fromStdString(schema) + ".db";
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir temp;
        expectEmptiedFileNamed(earlierLayoutFolder(temp.filePath("pasta")), name);
    }
}

struct FolderMode {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const FolderMode&) const = default;
};
FolderMode modeOf(const QString& path)
{
    struct stat st = {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}
void PrintTo(const FolderMode& m, std::ostream* os)
{
    *os << "owner " << m.owner << ", group " << m.group << ", mode " << std::oct << m.mode << std::dec;
}

// The folder given with --data-dir: an existing one is used as it is, whoever made it and whatever
// rights it has (a shared drwxrwsr-x folder keeps owner, group, mode and setgid bit, and the files
// made in it take its group); one the host makes is private to the user; one that cannot be written
// is refused with a message, and nothing is made in it.
TEST(HostStartup, TheDataFolderGivenIsUsedAsItIs)
{
    const bool root = geteuid() == 0;
    QTemporaryDir temp;
    ASSERT_EQ(chmod(QFile::encodeName(temp.path()).constData(), 0755), 0); // others may pass
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        bool asNobody; // run the host as the user nobody (when the test runs as root)
        int exitCode;
        std::optional<FolderMode> mode; // the folder's after the run; nullopt: as before it
        QString error;
    };
    const gid_t shared = root ? 100 : getegid();
    const Case cases[] = {
        {"an existing shared folder, another user's",
         [&](const QString& f) {
             ASSERT_TRUE(QDir().mkpath(f));
             if (root) {
                 ASSERT_EQ(chown(QFile::encodeName(f).constData(), 65534, shared), 0);
             }
             ASSERT_EQ(chmod(QFile::encodeName(f).constData(), 02775), 0);
         },
         false,
         0,
         std::nullopt,
         {}},
        {"an existing empty folder of the user's, mode 750",
         [](const QString& f) {
             ASSERT_TRUE(QDir().mkpath(f));
             ASSERT_EQ(chmod(QFile::encodeName(f).constData(), 0750), 0);
         },
         false,
         0,
         std::nullopt,
         {}},
        {"a folder the host makes", [](const QString&) {}, false, 0, FolderMode{geteuid(), getegid(), 0700}, {}},
        {"a folder that cannot be written",
         [&](const QString& f) {
             ASSERT_TRUE(QDir().mkpath(f));
             ASSERT_EQ(chmod(QFile::encodeName(f).constData(), root ? 0755 : 0555), 0);
         },
         root, 1, std::nullopt, QStringLiteral("não pode ser gravada")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = temp.filePath(QString::fromUtf8(c.name).replace(' ', '-').remove(','));
        c.prepare(folder);
        const std::optional<FolderMode> before =
            QFileInfo::exists(folder) ? std::optional(modeOf(folder)) : std::nullopt;
        const QStringList entries = entriesOf(folder);
        std::optional<ReachableCopy> copy;
        if (c.asNobody)
            copy.emplace();
        const HostRun run = HostProcess(folder, {}, {}, 0, {}, c.asNobody ? becomeNobody : std::function<void()>(),
                                        copy ? &*copy : nullptr)
                                .finish();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_EQ(modeOf(folder), c.mode ? *c.mode : *before);
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.errors.contains(c.error)) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.contains(QDir::toNativeSeparators(folder))) << run.errors.toStdString();
            EXPECT_EQ(entriesOf(folder), entries); // nothing made in it
            continue;
        }
        EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::Database);
        EXPECT_EQ(modeOf(erpdb::mainFilePath(folder)).group, modeOf(folder).group);
        // Nothing of the building left in it or beside it.
        for (const QString& name : entriesOf(folder))
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    }
    for (const QString& name : entriesOf(temp.path()))
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

// A database the host could read but not change is refused at the start, naming the file or the
// folder and what is wrong, and left as it was: no WAL or shared-memory file made beside it, which
// would be the refused user's and could keep the owner's sessions from writing. As root, mode bits
// stop no write: the host then runs as the user nobody, on files another user owns.
TEST(HostStartup, ADatabaseThatCannotBeWrittenIsRefusedAtTheStart)
{
    const bool root = geteuid() == 0;
    const auto change = [](const QString& path, mode_t mode, uid_t owner = uid_t(-1)) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
        if (owner != uid_t(-1)) {
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0) << path.toStdString();
        }
    };
    // Everything nobody's when the test runs as root, so that only what a case changes is wrong.
    const auto giveAway = [&](const QString& folder) {
        if (!root)
            return;
        change(folder, 0755, 65534);
        for (const QString& name : entriesOf(folder))
            change(QDir(folder).filePath(name), 0644, 65534);
    };
    const QString eacces = testsupport::systemQText(EACCES);
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> prepare;
        bool onlyAsRoot;
        QString error; // after "Banco de dados em <folder>: "
    };
    const Case cases[] = {
        {"a folder of mode 555",
         [&](const QString& f) {
             giveAway(f);
             change(f, 0555);
         },
         false,
         "a pasta não pode ser gravada (" + eacces + "): nenhuma alteração poderia ser gravada no banco de dados\n"},
        {"a folder of another user",
         [&](const QString& f) {
             giveAway(f);
             change(f, 0755, 0);
         },
         true, "a pasta não pode ser gravada (" + eacces + ")"},
        {"a kavro-erp.db of mode 444",
         [&](const QString& f) {
             giveAway(f);
             change(erpdb::mainFilePath(f), 0444);
         },
         false, "o arquivo kavro-erp.db (" + eacces + ") não pode ser gravado\n"},
        {"a kavro-erp.db of another user",
         [&](const QString& f) {
             giveAway(f);
             change(erpdb::mainFilePath(f), 0644, 0);
         },
         true, "o arquivo kavro-erp.db (" + eacces + ") não pode ser gravado\n"},
    };
    QTemporaryDir temp;
    ASSERT_EQ(chmod(QFile::encodeName(temp.path()).constData(), 0755), 0); // others may pass
    std::optional<ReachableCopy> copy;
    if (root)
        copy.emplace();
    for (const Case& c : cases) {
        if (c.onlyAsRoot && !root)
            continue;
        SCOPED_TRACE(c.name);
        const QString folder = copyDemoDatabase(temp.filePath(QString::fromUtf8(c.name).replace(' ', '-')));
        c.prepare(folder);
        const FolderMode mode = modeOf(folder);
        const QStringList entries = entriesOf(folder);
        const auto contents = contentsOf(folder);
        const HostRun run =
            HostProcess(folder, {}, {}, 0, {}, root ? becomeNobody : std::function<void()>(), copy ? &*copy : nullptr)
                .finish();
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(
            QStringLiteral("kavro-host: Banco de dados em %1: %2").arg(QDir::toNativeSeparators(folder), c.error)))
            << run.errors.toStdString();
        EXPECT_EQ(run.handedOver, "");
        EXPECT_EQ(modeOf(folder), mode);
        EXPECT_EQ(entriesOf(folder), entries);
        EXPECT_TRUE(contentsOf(folder) == contents);
        change(folder, 0755); // for the temporary folder's removal
    }
}

// Under --close-at-once no one reads the windows: a start whose list failed in the library's
// window (its error dialog shown, and closed by the run) is written to the log and exits non-zero;
// a sound one still ends with 0.
TEST(HostStartup, AnErrorShownUnderCloseAtOnceFailsTheRun)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    const HostRun sound = runHost(folder, {"--library", libraryPath});
    EXPECT_EQ(sound.exitCode, 0) << sound.errors.toStdString();
    EXPECT_FALSE(sound.errors.contains("error shown")) << sound.errors.toStdString();

    {
        db::OwnedHandle h(erpdb::openDatabase(folder));
        erpdb::executeScript(h.get(), "PRAGMA foreign_keys = OFF; DROP TABLE KAVRO_FIS.REINF_APURACAO");
    }
    const HostRun failed = runHost(folder, {"--library", libraryPath});
    EXPECT_EQ(failed.exitCode, 1) << failed.errors.toStdString();
    EXPECT_TRUE(failed.errors.contains("kavro-host: error shown: no such table: KAVRO_FIS.REINF_APURACAO\n"))
        << failed.errors.toStdString();
}

// A session of another program stopped inside its commit (the write lock of kavro-erp.db held, pages of
// its own already in the WAL, as /proc/locks shows it): a host started beside it opens at once,
// well within the wait for a lock, for a start reads and never writes; it sees none of that
// session's pages, and neither does a start once that session is gone.
TEST(HostStartup, AStartBesideAStoppedCommitterOpensAtOnce)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    const std::string file = QDir(folder).absoluteFilePath(erpdb::dataFileName).toStdString();
    constexpr int waitSeconds = 30;
    const auto started = [&] {
        const auto began = std::chrono::steady_clock::now();
        const HostRun run = HostProcess(folder, {}, {}, 0, {}, {}, nullptr,
                                        {{"KAVRO_BANCO_ESPERA_SEGUNDOS", QString::number(waitSeconds)}})
                                .finish();
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("gravada por outra sessão")) << run.errors.toStdString();
        EXPECT_TRUE(run.handedOver.startsWith("LANGUAGE=1\n")) << run.handedOver.toStdString();
        return std::chrono::steady_clock::now() - began;
    };
    const auto alone = started();
    {
        testsupport::StoppedHolder holder(file, testsupport::StoppedHolder::Lock::Exclusive);
        ASSERT_TRUE(holder.holds()) << holder.why();
        EXPECT_EQ(testsupport::sqliteLockOf(holder.pid(), file), "WRITE");
        EXPECT_GT(QFileInfo(erpdb::mainFilePath(folder) + "-wal").size(), 100000) << "its pages are not in the WAL";
        const auto beside = started();
        EXPECT_LT(beside, std::chrono::seconds(waitSeconds) / 3)
            << "alone " << std::chrono::duration_cast<std::chrono::milliseconds>(alone).count() << " ms, beside "
            << std::chrono::duration_cast<std::chrono::milliseconds>(beside).count() << " ms";
        EXPECT_EQ(testsupport::sqliteLockOf(holder.pid(), file), "WRITE"); // still held: the start took none
        db::OwnedHandle h(erpdb::openDatabase(folder));
        EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM main.sqlite_master WHERE name = 'TESTE_SESSAO_PARADA'"), "0");
    }
    started();
    db::OwnedHandle h(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM main.sqlite_master WHERE name = 'TESTE_SESSAO_PARADA'"), "0");
    EXPECT_EQ(scalar(h.get(), "PRAGMA main.integrity_check"), "ok");
}

// Hosts started together on an older folder all start, in every round: on a folder of the earlier
// layout (the last release's), one makes it the one file while the others wait, every row kept and
// the earlier files set aside once, as they were; on the one file of an older schema version, one
// applies the schema files while the others wait, each recorded once.
TEST(HostStartup, HostsStartedTogetherOnAnOlderFolderAllStart)
{
    QTemporaryDir temp;
    struct Older {
        const char* name;
        QString folder;
        bool earlierLayout;
    };
    const Older olders[] = {
        {"the earlier layout", earlierLayoutFolder(temp.filePath("ultima-versao")), true},
        {"the one file at schema version 8", olderOneFile(temp.filePath("v8"), 8), false},
    };
    for (const Older& older : olders) {
        const auto before = rowsOf(older.folder, older.earlierLayout);
        ASSERT_GT(before.size(), 20u);
        for (const int hosts : {2, 3}) {
            for (int round = 1; round <= 10; ++round) {
                SCOPED_TRACE(std::string(older.name) + ", " + std::to_string(hosts) + " hosts, round "
                             + std::to_string(round));
                const QString folder =
                    temp.filePath(QString("pasta-%1-%2-%3").arg(older.earlierLayout).arg(hosts).arg(round));
                QDir().mkpath(folder);
                for (const QString& name : entriesOf(older.folder))
                    ASSERT_TRUE(QFile::copy(QDir(older.folder).filePath(name), QDir(folder).filePath(name)));
                std::vector<std::unique_ptr<HostProcess>> running;
                for (int i = 0; i < hosts; ++i)
                    running.push_back(std::make_unique<HostProcess>(folder, QStringList{}));
                qsizetype converted = 0; // the hosts' logs say it once, naming where the earlier files went
                for (auto& host : running) {
                    const HostRun run = host->finish();
                    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
                    EXPECT_TRUE(run.handedOver.startsWith("LANGUAGE=1\n")) << run.handedOver.toStdString();
                    converted += run.errors.count("kavro-host: Banco de dados em " + folder
                                                  + " convertido para o arquivo único kavro-erp.db; os arquivos "
                                                    "anteriores (KAVRO.db, ");
                    if (older.earlierLayout && run.errors.contains("convertido")) {
                        EXPECT_TRUE(run.errors.contains(" foram guardados em " + folder + "/arquivos-anteriores, "))
                            << run.errors.toStdString();
                    }
                }
                EXPECT_EQ(converted, older.earlierLayout ? 1 : 0);
                EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::Database);
                {
                    db::OwnedHandle h(erpdb::openDatabase(folder));
                    const std::string last = std::to_string(erpdb::lastSchemaVersion());
                    EXPECT_EQ(scalar(h.get(),
                                     "SELECT COUNT(*) || '/' || COUNT(DISTINCT VERSAO) || '/' || MAX(VERSAO)"
                                     " FROM main.SCHEMA_VERSION"),
                              last + "/" + last + "/" + last);
                    EXPECT_EQ(scalar(h.get(), "PRAGMA main.integrity_check"), "ok");
                }
                // Beside the one file, the empty erp.db that the last release refuses.
                EXPECT_EQ(QFileInfo(earlierMainFile(folder)).size(), 0);
                if (!older.earlierLayout) {
                    EXPECT_EQ(entriesOf(folder), (QStringList{"erp.db", "kavro-erp.db"}));
                    continue;
                }
                EXPECT_EQ(entriesOf(folder), (QStringList{"arquivos-anteriores", "erp.db", "kavro-erp.db"}));
                const auto after = rowsOf(folder, false);
                for (const auto& [table, rows] : before) {
                    ASSERT_TRUE(after.count(table)) << table;
                    EXPECT_EQ(after.at(table), rows) << table;
                }
                // Set aside once: the earlier erp.db, not a one file made meanwhile, with its files.
                const QString aside = QDir(folder).filePath("arquivos-anteriores");
                EXPECT_EQ(entriesOf(aside), entriesOf(older.folder));
                EXPECT_TRUE(contentsOf(aside) == contentsOf(older.folder));
            }
        }
    }
}

// A data folder that cannot hold the database is refused before the demo database is begun, naming
// what is wrong, and nothing is made in it or beside it: a file, a symbolic-link loop, a link that
// leads nowhere, a folder that cannot be read, and a folder on a network file system (the shim
// makes statfs say so), missing, empty or holding a database. A folder that cannot be read is no
// empty folder.
TEST(HostStartup, APathThatCannotHoldTheDatabaseIsRefusedBeforeAnythingIsMade)
{
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        const char* path; // the data folder's, in the test's folder
        std::function<void(const QString& folder)> prepare;
        QStringList error; // after "kavro-host: Banco de dados em <folder>: "; the rest are parts of the same line
        bool asNobody = false;
        QString fileSystemType = {}; // what statfs says below the test's folder
    };
    const Case cases[] = {
        {"a file",
         "pasta",
         [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("dados");
         },
         {"é um arquivo, não uma pasta\n"}},
        {"a symbolic-link loop",
         "pasta",
         [](const QString& f) { ASSERT_EQ(symlink("pasta", QFile::encodeName(f).constData()), 0); },
         {"o caminho tem um laço de links simbólicos (" + testsupport::systemQText(ELOOP) + ")\n"}},
        {"a symbolic link that leads nowhere",
         "pasta",
         [](const QString& f) { ASSERT_EQ(symlink("sumiu", QFile::encodeName(f).constData()), 0); },
         {"o link simbólico leva a ", "/sumiu, que não existe\n"}},
        {"a path through a file",
         "arquivo/pasta",
         [](const QString& f) {
             QFile file(QFileInfo(f).path()); // "arquivo"
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         {"parte do caminho é um arquivo, não uma pasta (" + testsupport::systemQText(ENOTDIR) + ")\n"}},
        // As root, mode bits stop no one: the host then runs as nobody, on a folder of root's.
        {"a folder that cannot be read",
         "pasta",
         [&](const QString& f) {
             copyDemoDatabase(f);
             ASSERT_EQ(chmod(QFile::encodeName(f).constData(), root ? 0700 : 0600), 0);
         },
         {(root ? QStringLiteral("a pasta, de root, não pode ser lida (") : QStringLiteral("a pasta não pode ser lida ("))
              + testsupport::systemQText(EACCES) + ")",
          ": não se pode saber o que ela guarda\n"},
         root},
        {"a missing folder on NFS",
         "pasta",
         [](const QString&) {},
         {"a pasta está num sistema de arquivos de rede (NFS, tipo 0x6969)", "use uma pasta num disco local\n"},
         false,
         "0x6969"},
        {"an empty folder on CIFS",
         "pasta",
         [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); },
         {"a pasta está num sistema de arquivos de rede (CIFS, tipo 0xFF534D42)"},
         false,
         "0xFF534D42"},
        {"a database on 9p",
         "pasta",
         [](const QString& f) { copyDemoDatabase(f); },
         {"a pasta está num sistema de arquivos de rede (9p, tipo 0x1021997)"},
         false,
         "0x01021997"},
    };
    std::optional<ReachableCopy> copy;
    if (root)
        copy.emplace();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_EQ(chmod(QFile::encodeName(temp.path()).constData(), 0755), 0); // others may pass
        const QString folder = temp.filePath(c.path);
        c.prepare(folder);
        const QStringList beside = entriesOf(temp.path());
        const auto contents = contentsOf(folder);
        std::map<QString, QString> environment;
        if (!c.fileSystemType.isEmpty())
            environment = {{"LD_PRELOAD", networkShimPath},
                           {"KAVRO_SHIM_FS_UNDER", temp.path()},
                           {"KAVRO_SHIM_FS_TYPE", c.fileSystemType}};
        const HostRun run = HostProcess(folder, {}, {}, 0, {}, c.asNobody ? becomeNobody : std::function<void()>(),
                                        c.asNobody ? &*copy : nullptr, environment)
                                .finish();
        EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
        const QString line = QStringLiteral("kavro-host: Banco de dados em %1: ").arg(QDir::toNativeSeparators(folder));
        EXPECT_TRUE(run.errors.contains(line + c.error.first())) << run.errors.toStdString();
        for (const QString& part : c.error.mid(1))
            EXPECT_TRUE(run.errors.contains(part)) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("creating the demo database")) << run.errors.toStdString();
        EXPECT_EQ(run.handedOver, "");
        EXPECT_EQ(entriesOf(temp.path()), beside);
        EXPECT_TRUE(contentsOf(folder) == contents);
        chmod(QFile::encodeName(folder).constData(), 0755); // for the temporary folder's removal
    }

    // A file system the shim calls local (ext4) is one: the demo database is made there.
    QTemporaryDir temp;
    const QString folder = temp.filePath("pasta");
    const HostRun run = HostProcess(folder, {}, {}, 0, {}, {}, nullptr,
                                    {{"LD_PRELOAD", networkShimPath},
                                     {"KAVRO_SHIM_FS_UNDER", temp.path()},
                                     {"KAVRO_SHIM_FS_TYPE", "0xEF53"}})
                            .finish();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("kavro-host: creating the demo database in")) << run.errors.toStdString();
    EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::Database);
}

// An X server of the test's own (Xvfb on a free display), and what it shows.
class VirtualScreen {
public:
    VirtualScreen()
    {
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(30000))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        m_name = ':' + QString::fromLatin1(number.trimmed());
        m_display = XOpenDisplay(m_name.toLatin1().constData());
        // A host's window may go between the listing of the windows and the look at one: Xlib's
        // own handler would end the test program for that.
        XSetErrorHandler(&windowGone);
    }
    ~VirtualScreen()
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool ready() const { return m_display != nullptr; }
    QString name() const { return m_name; }

    /// The top-level window shown with this title, 0 when none is.
    Window shownWindow(const QString& title) const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes = {};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            char* name = nullptr;
            if (XFetchName(m_display, children[i], &name) && name) {
                if (QString::fromUtf8(name) == title)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    /// Waits up to `ms` milliseconds for a window of this title to show; 0 when none did.
    Window waitForWindow(const QString& title, int ms) const
    {
        for (int waited = 0; waited < ms; waited += 50) {
            if (const Window window = shownWindow(title))
                return window;
            usleep(50000);
        }
        return 0;
    }

    /// The window's width and height and the share of its pixels that are dark (text drawn on it).
    std::tuple<int, int, double> picture(Window window) const
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(m_display, window, &attributes);
        XImage* image = XGetImage(m_display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return {attributes.width, attributes.height, 0.0};
        long dark = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                if (((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) < 3 * 100)
                    ++dark;
            }
        const double share = double(dark) / (double(image->width) * image->height);
        XDestroyImage(image);
        return {attributes.width, attributes.height, share};
    }

    /// Presses and lets go of Return in the window, as someone at its keyboard would.
    void pressReturn(Window window) const
    {
        XKeyEvent key = {};
        key.display = m_display;
        key.window = window;
        key.root = DefaultRootWindow(m_display);
        key.time = CurrentTime;
        key.same_screen = 1;
        key.keycode = XKeysymToKeycode(m_display, XK_Return);
        key.type = KeyPress;
        XSendEvent(m_display, window, 1, KeyPressMask, reinterpret_cast<XEvent*>(&key));
        key.type = KeyRelease;
        XSendEvent(m_display, window, 1, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
        XFlush(m_display);
    }

private:
    // A window gone meanwhile is one not shown (the call that met it returns nothing); any other
    // error is said.
    static int windowGone(Display*, XErrorEvent* error)
    {
        if (error->error_code != BadWindow && error->error_code != BadDrawable && error->error_code != BadMatch)
            std::fprintf(stderr, "X error %d (request %d)\n", int(error->error_code), int(error->request_code));
        return 0;
    }

    QProcess m_server;
    QString m_name;
    Display* m_display = nullptr;
};

// Started from a desktop, a start the host refuses (a read-only data folder, a library it cannot
// load) shows its reason in a message box as well as in the log, waits for it to be read and exits
// with 1. A run with --close-at-once, and one without a screen (offscreen), show nothing and end
// at once, the reason in the log only, as before.
TEST(HostStartup, ARefusalAtTheStartIsShownToThePersonAtTheScreen)
{
    VirtualScreen screen;
    ASSERT_TRUE(screen.ready()) << "Xvfb did not start";
    const bool root = geteuid() == 0;
    QTemporaryDir temp;
    ASSERT_EQ(chmod(QFile::encodeName(temp.path()).constData(), 0755), 0); // others may pass
    // Read-only: as root, mode bits stop no write, so the host runs as nobody on a folder of its own.
    const QString readOnly = copyDemoDatabase(temp.filePath("somente-leitura"));
    if (root) {
        ASSERT_EQ(chown(QFile::encodeName(readOnly).constData(), 65534, 65534), 0);
        for (const QString& name : entriesOf(readOnly))
            ASSERT_EQ(chown(QFile::encodeName(QDir(readOnly).filePath(name)).constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    const QString sound = copyDemoDatabase(temp.filePath("pasta"));
    std::optional<ReachableCopy> copy;
    if (root)
        copy.emplace();
    struct Case {
        const char* name;
        QString folder;
        QStringList arguments;
        QString error; // in the log after "kavro-host: "
        bool asNobody;
    };
    const Case cases[] = {
        {"a read-only data folder",
         readOnly,
         {},
         QStringLiteral("Banco de dados em %1: a pasta não pode ser gravada (%2)").arg(readOnly, testsupport::systemQText(EACCES)),
         root},
        {"a library that cannot be loaded",
         sound,
         {"--library", temp.filePath("nenhuma.so")},
         QStringLiteral("cannot load %1: ").arg(temp.filePath("nenhuma.so")),
         false},
    };
    const std::map<QString, QString> onTheScreen = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", screen.name()}};
    const auto start = [&](const Case& c, const std::map<QString, QString>& environment, bool closeAtOnce) {
        return std::make_unique<HostProcess>(c.folder, c.arguments, QString(), 0, QString(),
                                             c.asNobody ? becomeNobody : std::function<void()>(),
                                             c.asNobody ? &*copy : nullptr, environment, closeAtOnce);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = contentsOf(c.folder);
        {
            const auto host = start(c, onTheScreen, false);
            const Window box = screen.waitForWindow("Kavro", 60000);
            ASSERT_NE(box, 0u) << "no message box showed";
            EXPECT_FALSE(host->endsWithin(300)) << "the host did not wait for the box to be read";
            const auto [width, height, dark] = screen.picture(box);
            EXPECT_GT(width, 200);
            EXPECT_GT(height, 80);
            EXPECT_GT(dark, 0.002) << "no text drawn on the box";
            screen.pressReturn(box);
            EXPECT_TRUE(host->endsWithin(30000)) << "the box did not close on Return";
            const HostRun run = host->finish();
            EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.contains("kavro-host: " + c.error)) << run.errors.toStdString();
            EXPECT_EQ(run.handedOver, "");
            EXPECT_EQ(screen.shownWindow("Kavro"), 0u);
        }
        for (const bool closeAtOnce : {true, false}) {
            SCOPED_TRACE(closeAtOnce ? "--close-at-once on the screen" : "offscreen");
            const auto host = start(c, closeAtOnce ? onTheScreen : std::map<QString, QString>{}, closeAtOnce);
            bool shown = false;
            bool ended = false;
            for (int waited = 0; waited < 60000 && !ended; waited += 50) {
                ended = host->endsWithin(50);
                shown = shown || screen.shownWindow("Kavro") != 0;
            }
            EXPECT_TRUE(ended) << "the run did not end by itself";
            EXPECT_FALSE(shown);
            const HostRun run = host->finish();
            EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.contains("kavro-host: " + c.error)) << run.errors.toStdString();
        }
        EXPECT_TRUE(contentsOf(c.folder) == contents);
    }
    ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0755), 0); // for the temporary folder's removal
}

} // namespace
