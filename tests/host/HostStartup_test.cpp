// The host program's start-up faults, one table: each row a database folder, a run of the host and
// what must follow. A probe library takes the place of the real one and writes down the session
// rows it was handed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QDir>
#include <QFile>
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
};

// Runs the host on `folder` with the probe library (unless the arguments name another).
HostRun runHost(const QString& folder, const QStringList& arguments, const QString& failIn = {})
{
    QTemporaryDir temp;
    const QString out = temp.filePath("entregue.txt");
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KAVRO_PROBE_OUT"), out);
    if (!failIn.isEmpty())
        env.insert(QStringLiteral("KAVRO_PROBE_FAIL"), failIn);
    host.setProcessEnvironment(env);
    QStringList all{"--data-dir", folder, "--close-at-once"};
    if (!arguments.contains("--library"))
        all << "--library" << probePath;
    host.start(hostPath, all + arguments);
    EXPECT_TRUE(host.waitForFinished(120000));
    HostRun run;
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.errors = QString::fromUtf8(host.readAllStandardError());
    QFile file(out);
    if (file.open(QIODevice::ReadOnly))
        run.handedOver = QString::fromUtf8(file.readAll());
    return run;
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
        bool folderUnchanged; // no file created, none removed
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
             // ...and the rows of a run killed before the library took them do not win.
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
        }
        // Nothing half-made beside the folder, and no session row once the host is gone.
        EXPECT_EQ(entriesOf(temp.path()), QFileInfo::exists(folder) ? QStringList{"pasta"} : QStringList{});
        if (c.exitCode == 0) {
            EXPECT_EQ(sessionRows(folder), "");
        }
    }
}

} // namespace
