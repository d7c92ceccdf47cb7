// The host program's start-up faults, one table: each row a database folder, a run of the host and
// what must follow. A probe library takes the place of the real one and writes down the session
// rows it was handed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "erpdb/ErpFixture.h"

namespace {

using namespace erpdb::testing;

const QString hostPath = QStringLiteral(KAVRO_BINARY_DIR "/host/kavro-host");
const QString probePath = QStringLiteral(KAVRO_PROBE_LIBRARY);

struct HostRun {
    int exitCode = -1;
    QString errors;
    QString handedOver; // what the probe's DBSync found, "NAME=value" lines
    QString session; // the session's user and company as the probe read them ("USER=...", "EMPRESA=...")
};

// A run of the host with the probe library (unless the arguments name another), started and not
// yet waited for.
class HostProcess {
public:
    // `dataDir` null: none given; `wait`: how long the probe waits in DBSync (milliseconds).
    HostProcess(const std::optional<QString>& dataDir, const QStringList& arguments, const QString& failIn = {},
                int wait = 0, const QString& workingDir = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KAVRO_PROBE_OUT"), m_out);
        if (!failIn.isEmpty())
            env.insert(QStringLiteral("KAVRO_PROBE_FAIL"), failIn);
        if (wait > 0)
            env.insert(QStringLiteral("KAVRO_PROBE_WAIT_MS"), QString::number(wait));
        m_host.setProcessEnvironment(env);
        if (!workingDir.isEmpty())
            m_host.setWorkingDirectory(workingDir);
        QStringList all{"--close-at-once"};
        if (dataDir)
            all << "--data-dir" << *dataDir;
        if (!arguments.contains("--library"))
            all << "--library" << probePath;
        m_host.start(hostPath, all + arguments);
    }
    HostRun finish()
    {
        EXPECT_TRUE(m_host.waitForFinished(120000));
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

// Puts a sound erp.db of the demo database back into `folder`.
void restoreMainFile(const QString& folder)
{
    QTemporaryDir temp;
    const QString sound = copyDemoDatabase(temp.filePath("demo"));
    QFile::remove(erpdb::mainFilePath(folder));
    ASSERT_TRUE(QFile::copy(erpdb::mainFilePath(sound), erpdb::mainFilePath(folder)));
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
    // The next run, once the sound erp.db is back, opens the list as always.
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
        {"zero-byte erp.db",
         [](const QString& folder) {
             QDir().mkpath(folder);
             QFile(erpdb::mainFilePath(folder)).open(QIODevice::WriteOnly);
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em", "erp.db está vazio (0 bytes)"},
         std::nullopt,
         true},
        {"a folder holding only an empty erp.db",
         [](const QString& folder) {
             QDir().mkpath(folder);
             db::OwnedHandle h(db::openNativeHandle(erpdb::mainFilePath(folder)));
             erpdb::executeScript(h.get(), "CREATE TABLE SCHEMA_VERSION (VERSAO NUMBER(6))");
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em", "faltam os arquivos KAVRO.db, KAVRO_FIS.db"},
         std::nullopt,
         true},
        {"a schema file missing",
         [](const QString& folder) {
             copyDemoDatabase(folder);
             QFile::remove(QDir(folder).filePath("KAVRO_FIS.db"));
         },
         {},
         1,
         {"kavro-host: Banco de dados incompleto em", "falta o arquivo KAVRO_FIS.db"},
         std::nullopt,
         true},
        {"an erp.db of random bytes beside sound schema files",
         [](const QString& folder) {
             copyDemoDatabase(folder);
             QFile file(erpdb::mainFilePath(folder));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             std::mt19937 random(58);
             QByteArray bytes(8192, '\0');
             for (char& b : bytes)
                 b = char(random());
             file.write(bytes);
         },
         {},
         1,
         {"kavro-host: Banco de dados em", "erp.db: file is not a database"},
         std::nullopt,
         true,
         soundAgain},
        {"a database of a schema version above this program's",
         [](const QString& folder) {
             copyDemoDatabase(folder);
             db::OwnedHandle h(erpdb::openDatabase(folder));
             erpdb::execute(h.get(), "INSERT INTO main.SCHEMA_VERSION VALUES (99, '099_futuro.sql', '2030-01-01')");
         },
         {},
         1,
         {QStringLiteral("kavro-host: Banco de dados em"),
          QStringLiteral(": erp.db tem a versão 99 do esquema; este programa conhece até a %1\n")
              .arg(erpdb::lastSchemaVersion())},
         std::nullopt,
         true,
         soundAgain},
        {"an unknown option",
         [](const QString& folder) { copyDemoDatabase(folder); },
         {"--bogus"},
         2,
         {"kavro-host: Unknown option 'bogus'.", "Try 'kavro-host --help'"},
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

} // namespace
