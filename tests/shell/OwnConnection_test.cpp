// Database1 connecting by itself (a query before DBSync) through the library's ERP opener.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include "erpdb/DemoDatabase.h"
#include "library/ErpConnection.h"
#include "library/Startup.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "shell/EntryPoints.h"
#include "support/LibraryFixture.h"

namespace {

// The tests look for both texts in the traced statements and the error messages, where neither may
// appear.
const char* const rolePassword = "r0le-S3gredo";
const char* const userPassword = "usuario-S3nha";

class OwnConnection : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        folder = erpDir.filePath("erp");
        erpdb::DemoOptions demo;
        // The demo database is created with the same role password that start() uses by default,
        // so a test provokes a failure simply by passing another one.
        demo.rolePassword = rolePassword;
        erpdb::createDemoDatabase(folder, demo);
    }
    // The opener's trace and close hook write into this fixture's members, and the base class
    // would close the connection only after they are gone.
    ~OwnConnection() override { context.reset(); }
    // Starts the library with the settings; wraps its opener to watch the connections it makes.
    shell::TDataModule_Library& start(const QString& role = QString::fromLatin1(rolePassword))
    {
        shell::Settings settings;
        settings.rolePassword = role;
        // For this opener the SERVER NAME is the folder that holds the database.
        settings.serverName = folder;
        settings.userName = "kavro";
        settings.password = QString::fromLatin1(userPassword);
        makeContext(settings);
        kavro::startUp(*context);
        // startUp has to run first, since it installs the opener that is fetched and wrapped here.
        db::Database::Opener erp = context->databaseOpener();
        EXPECT_TRUE(erp);
        context->setDatabaseOpener([this, erp](const db::Database& database) {
            // If the real opener throws, the lines below are not reached, so opens counts
            // successful connections only.
            sqlite3* handle = erp(database);
            ++opens;
            closed = false;
            // The function is registered for the sake of its last argument: SQLite calls that
            // destructor when the connection closes, which sets the flag. This reveals a real
            // close, where Connected() would only tell what Database1 believes.
            sqlite3_create_function_v2(
                handle, "test_watch", 0, SQLITE_UTF8, &closed,
                [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }, nullptr, nullptr,
                [](void* flag) { *static_cast<bool*>(flag) = true; });
            // Tracing starts after the opener has returned, so it records what is run on the
            // finished connection. SQLite passes the statement text with bound parameters
            // unexpanded, and the text is copied because it belongs to SQLite.
            sqlite3_trace_v2(
                handle, SQLITE_TRACE_STMT,
                [](unsigned, void* statements, void*, void* text) {
                    static_cast<std::vector<std::string>*>(statements)->emplace_back(static_cast<const char*>(text));
                    return 0;
                },
                &statements);
            return handle;
        });
        return context->dataModule();
    }
    // A query on "Data_Base" as the library's code runs one.
    QString value(const QString& sql)
    {
        db::Query query(context->session(), "Data_Base");
        query.SQL().Add(sql);
        query.Open();
        return query.Fields(0).AsString();
    }
    QString company() { return value("select KAVRO.PKG_KAVRO.GET_EMPRESA from dual"); }
    // Drops the entry with that name and, unless text is null, appends a new one. An empty text is
    // therefore different from null: it leaves "NAME=" in the list. Matching includes the equals
    // sign, so a longer name with the same beginning is not touched.
    void setParam(const QString& name, const QString* text)
    {
        db::Database& database = context->dataModule().Database1;
        QStringList lines;
        for (const QString& line : database.Params())
            if (!line.startsWith(name + "="))
                lines << line;
        if (text)
            lines << name + "=" + *text;
        database.setParams(lines);
    }
    // Joining the statements in the order they ran lets one search position be compared with
    // another to prove which came first.
    std::string allStatements() const
    {
        std::string all;
        for (const std::string& s : statements)
            all += s + "\n";
        return all;
    }

    QTemporaryDir erpDir;
    QString folder;
    int opens = 0;
    bool closed = false;
    std::vector<std::string> statements;
};

TEST_F(OwnConnection, AQueryBeforeDBSyncConnectsAndPreparesTheSession)
{
    shell::TDataModule_Library& dm = start();
    EXPECT_EQ(company(), "1"); // the design-time "DEFAULT COMPANY=1"
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(dm.Database1.ownsHandle());
    EXPECT_EQ(value("select user from dual"), "KAVRO");

    // Role, NLS and company, in that order, before the query itself.
    const std::string all = allStatements();
    // Each find returns the first position in the joined text, so a smaller number means an
    // earlier statement. The asserts on npos come first, because a missing statement would
    // otherwise distort the comparison.
    const auto role = all.find("\"SET_ROLE\"('KAVRO_USER'");
    const auto nls = all.find("\"KAVRO.SET_NLS_PARAMETERS\"()");
    const auto empresa = all.find("\"KAVRO.PKG_KAVRO.SET_EMPRESA\"(");
    ASSERT_NE(role, std::string::npos) << all;
    ASSERT_NE(nls, std::string::npos) << all;
    ASSERT_NE(empresa, std::string::npos) << all;
    EXPECT_LT(role, nls);
    EXPECT_LT(nls, empresa);
    EXPECT_EQ(all.find(rolePassword), std::string::npos) << all;
    EXPECT_EQ(all.find(userPassword), std::string::npos) << all;

    // The library opened this connection itself, so closing it must also close the SQLite handle
    // beneath.
    dm.Database1.Close();
    EXPECT_FALSE(dm.Database1.Connected());
    EXPECT_TRUE(closed);
}

TEST_F(OwnConnection, DefaultCompanyFromTheParameter)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Surrounding blanks are ignored, so " 2 " gives 2. Empty text, letters and a missing
    // parameter give company 1.
    const Case cases[] = {{"2", "2"}, {"3", "3"}, {" 2 ", "2"}, {"", "1"}, {"abc", "1"}, {nullptr, "1"}};
    shell::TDataModule_Library& dm = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        // The parameter is read when a connection is made, so the old one must be closed before
        // the next query; on the first pass nothing is open yet.
        dm.Database1.Close();
        const QString text = QString::fromUtf8(c.text ? c.text : "");
        setParam("DEFAULT COMPANY", c.text ? &text : nullptr);
        EXPECT_EQ(company(), c.expected);
        EXPECT_TRUE(dm.Database1.ownsHandle());
    }
}

// The own connection is really closed, not merely dropped, and the host's handle takes its place
// without belonging to the library. The opener is not called again.
TEST_F(OwnConnection, DBSyncClosesTheOwnConnectionAndAttachesTheHost)
{
    shell::TDataModule_Library& dm = start();
    company();
    ASSERT_TRUE(dm.Database1.ownsHandle());
    shell::DBSync(*context, handle);
    EXPECT_TRUE(closed);
    EXPECT_EQ(dm.Database1.Handle(), handle);
    EXPECT_FALSE(dm.Database1.ownsHandle());
    EXPECT_EQ(opens, 1);
}

TEST_F(OwnConnection, TheParametersOfAnEarlierDBSyncServeTheNextOwnConnection)
{
    shell::TDataModule_Library& dm = start();
    // The hand-over replaces the whole parameter list, so SERVER NAME has to be among the session
    // rows for the later own connection to find the demo folder.
    const std::string where = QDir(folder).absolutePath().toStdString();
    sql("INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*SERVER NAME', ?1, 1)", {where});
    sql("INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*DEFAULT COMPANY', '3', 2)");
    shell::DBSync(*context, handle);
    dm.Database1.Close(); // gives the host's handle up, never closes it
    // Closing let go of the host's handle but left it working, so the host can still query it.
    EXPECT_EQ(rows("SELECT 1 FROM DUAL").size(), 1u);
    EXPECT_EQ(company(), "3");
    // One opening in total: it happened for the company query above, after the host's handle had
    // been given up.
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(dm.Database1.ownsHandle());
    // The context is destroyed early so that the closing can be seen while the flag is still there
    // to be read.
    context.reset(); // the library's end closes its own connection
    EXPECT_TRUE(closed);
}

// The database opens and only then is the role refused, so a live connection has to be closed
// again on the way out. The error must name the cause without showing either password.
TEST_F(OwnConnection, AWrongRolePasswordFailsTheQueryAndClosesTheConnection)
{
    const QString wrong = "errada-Xyz";
    shell::TDataModule_Library& dm = start(wrong);
    try {
        company();
        ADD_FAILURE() << "connected with a wrong role password";
    } catch (const std::exception& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("ORA-01979"), std::string::npos) << message;
        EXPECT_EQ(message.find(wrong.toStdString()), std::string::npos) << message;
        EXPECT_EQ(message.find(userPassword), std::string::npos) << message;
        // An error of this type carries a second, technical text, which must not contain the
        // password either.
        if (const auto* error = dynamic_cast<const core::Error*>(&e)) {
            EXPECT_EQ(error->technical().find(wrong.toStdString()), std::string::npos);
        }
    }
    EXPECT_FALSE(dm.Database1.Connected());
    EXPECT_TRUE(closed);
    EXPECT_EQ(allStatements().find(wrong.toStdString()), std::string::npos);
}

TEST_F(OwnConnection, FoldersThatCannotBeOpened)
{
    struct Case {
        const char* name;
        QString folder;
        const char* expected;
    };
    // The first case leaves an empty SERVER NAME entry, the second names a folder that does not
    // exist. Each expected text is a fragment that tells the two errors apart.
    const Case cases[] = {
        {"no SERVER NAME", QString(), "SERVER NAME"},
        {"no database there", erpDir.filePath("nada"), "não encontrado"},
    };
    shell::TDataModule_Library& dm = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParam("SERVER NAME", &c.folder);
        try {
            company();
            ADD_FAILURE() << "connected";
        } catch (const db::EDatabaseError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_EQ(message.find(userPassword), std::string::npos) << message;
            EXPECT_EQ(message.find(rolePassword), std::string::npos) << message;
        }
        EXPECT_FALSE(dm.Database1.Connected());
        // The real opener throws before the wrapper counts, so no connection was ever made.
        EXPECT_EQ(opens, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(erpDir.filePath("nada"))); // never created by the library
}

TEST_F(OwnConnection, AnOpenerGivenToTheContextIsKept)
{
    makeContext();
    bool called = false;
    // The opener is set before startUp, which must then leave it in place of its own; called
    // proves which one was used.
    context->setDatabaseOpener([&](const db::Database&) {
        called = true;
        return db::openNativeHandle(":memory:");
    });
    kavro::startUp(*context);
    context->dataModule().Database1.AfterConnect = nullptr; // a bare file has no ERP routines
    context->dataModule().Database1.Open();
    EXPECT_TRUE(called);
}

} // namespace
