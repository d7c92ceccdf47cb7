// The shared object as a host sees it: its exported names, loading, the three entry points, and
// the host program run offscreen against the demo database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "library/KavroReinf.h"
#include "platform/db/NativeHandle.h"
#include "support/QtApp.h"

namespace {

// KAVRO_BINARY_DIR is a string literal set by the build and joined at compile time, so the library
// and the host program must have been built before these tests run.
const QString libraryPath = QStringLiteral(KAVRO_BINARY_DIR "/library/libkavroreinf.so");
const QString hostPath = QStringLiteral(KAVRO_BINARY_DIR "/host/kavro-host");

// The whole sorted list is compared, so an extra symbol that leaks out fails the test just as a
// missing entry point does.
TEST(Library, ExportsOnlyTheThreeEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), libraryPath});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList names;
    // Each nm line ends with the symbol name, after the address and type, so the last field is the
    // one to keep.
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << line.split(' ', Qt::SkipEmptyParts).last();
    names.sort();
    EXPECT_EQ(names, (QStringList{"DBSync", "Ex_F_ApuracaoReinf", "LibExit"}));
}

// The library is loaded at run time and reached through its three C functions alone, the way a
// host uses it, so nothing of its inner classes is available here.
class LoadedLibrary : public testing_support::QtFixture {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the functions at load time, so a missing one fails here and not in the
        // middle of a test. RTLD_LOCAL keeps the library's symbols out of the lookup for others.
        library = dlopen(libraryPath.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        dbSync = reinterpret_cast<KavroDBSyncFn>(dlsym(library, "DBSync"));
        openList = reinterpret_cast<KavroExFApuracaoReinfFn>(dlsym(library, "Ex_F_ApuracaoReinf"));
        libExit = reinterpret_cast<KavroLibExitFn>(dlsym(library, "LibExit"));
        ASSERT_TRUE(dbSync && openList && libExit);
        handle = erpdb::openMemoryDatabase();
    }
    void TearDown() override
    {
        // A test that has already unloaded the library sets the pointer to null. The library goes
        // before the database handle, which it may still be holding.
        if (library)
            dlclose(library);
        db::closeNativeHandle(handle);
    }
    // The list is found by its object name, since the test knows it only as a QWidget.
    QList<QWidget*> listWindows() const
    {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("F_ApuracaoReinf"))
                found << w;
        return found;
    }
    void* library = nullptr;
    KavroDBSyncFn dbSync = nullptr;
    KavroExFApuracaoReinfFn openList = nullptr;
    KavroLibExitFn libExit = nullptr;
    sqlite3* handle = nullptr;
};

TEST_F(LoadedLibrary, HandOverOpenAndLeave)
{
    erpdb::execute(handle, "INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '2', 1)");
    // A null result means success; on failure the entry points return the text of the error.
    EXPECT_EQ(dbSync(nullptr, handle, nullptr), nullptr);
    EXPECT_TRUE(erpdb::select(handle, "SELECT 1 FROM KAVRO.KAVRO_SESSION").empty());
    // With false the call returns while the list stays open, so its window can be examined
    // afterwards.
    EXPECT_EQ(openList(nullptr, false), nullptr);
    const QList<QWidget*> lists = listWindows();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(lists[0]->isVisible());
    EXPECT_EQ(lists[0]->windowTitle(), QStringLiteral("Apuração REINF")); // the apportionment list
    EXPECT_EQ(libExit(), nullptr);
    // Leaving twice is reported as an error message and does not crash the host.
    const char* again = libExit();
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again, "A biblioteca já foi encerrada (LibExit).");
    dlclose(library);
    // Clearing the pointer stops TearDown from closing the same library a second time.
    library = nullptr;
    EXPECT_TRUE(listWindows().isEmpty());
}

TEST_F(LoadedLibrary, ErrorsComeBackAsMessages)
{
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &foreign), SQLITE_OK);
    const char* message = dbSync(nullptr, foreign, nullptr); // not opened by the ERP database layer
    EXPECT_NE(message, nullptr);
    // The refused handle still belongs to the test, which closes it itself.
    sqlite3_close(foreign);
    erpdb::execute(handle, "DROP TABLE KAVRO.KAVRO_SESSION");
    message = dbSync(nullptr, handle, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(QString::fromUtf8(message).contains("kavro_session", Qt::CaseInsensitive)) << message;
    // Two failed hand-overs must not prevent an orderly exit.
    EXPECT_EQ(libExit(), nullptr);
}

class HostProgram : public ::testing::Test {
protected:
    // Runs the host as a separate process and returns its exit code, or -1 when it crashed, so
    // that a crash cannot be mistaken for a refusal. The offscreen platform lets it run without a
    // display.
    int run(const QStringList& arguments, QString* errors = nullptr)
    {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(env);
        // The data folder belongs to the fixture, so several runs within one test share a
        // database: the first creates it and the later ones find it there.
        host.start(hostPath, QStringList{"--data-dir", folder.filePath("demo"), "--close-at-once"} + arguments);
        EXPECT_TRUE(host.waitForFinished(120000));
        if (errors)
            *errors = QString::fromUtf8(host.readAllStandardError());
        return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    }
    QTemporaryDir folder;
};

TEST_F(HostProgram, RunsOffscreenAgainstTheDemoDatabase)
{
    QString errors;
    EXPECT_EQ(run({}, &errors), 0) << errors.toStdString(); // creates the demo database
    EXPECT_TRUE(QDir(folder.filePath("demo")).exists("erp.db"));
    EXPECT_EQ(run({"--modeless", "--language", "3"}, &errors), 0) << errors.toStdString();
    EXPECT_EQ(run({"--company", "2"}, &errors), 0) << errors.toStdString();
}

TEST_F(HostProgram, RefusesWrongArguments)
{
    // An invalid value and an unknown option both end with exit code 2, which keeps them apart
    // from success and from the -1 of a crash.
    EXPECT_EQ(run({"--language", "x"}), 2);
    EXPECT_EQ(run({"--bogus"}), 2);
}

} // namespace
