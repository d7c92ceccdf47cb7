// The database component: names, parameters, handles and transactions.
#include <QTemporaryDir>

#include "platform/db/DatabaseError.h"
#include "platform/db/DbFixture.h"
#include "platform/db/Query.h"

using namespace db;

// Lookup ignores letter case. For an unknown name there are two behaviours: FindDatabase returns
// null, while database() throws.
TEST_F(DbFixture, FoundByNameWithoutCase)
{
    for (const char* name : {"Data_Base", "data_base", "DATA_BASE", "Data_base"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(session.FindDatabase(QString::fromUtf8(name)), &database);
    }
    EXPECT_EQ(session.FindDatabase(QStringLiteral("Outra")), nullptr);
    EXPECT_THROW(session.database(QStringLiteral("Outra")), EDatabaseError);

    Query q(session, QStringLiteral("data_BASE"));
    q.SQL().Add(QStringLiteral("SELECT 1 AS UM"));
    q.Open();
    // Field names ignore case as well: the column is declared UM and read as "um".
    EXPECT_EQ(q.FieldByName(QStringLiteral("um")).AsInteger(), 1);
}

TEST(Database, ParamsAreNameValueLines)
{
    Database d(QStringLiteral("Data_Base"));
    d.setParams({QStringLiteral("LANGUAGE=Portuguese"), QStringLiteral("DEFAULT COMPANY=12"),
                 QStringLiteral("USER NAME=ana=b")});
    EXPECT_EQ(d.paramValue(QStringLiteral("language")).toStdString(), "Portuguese");
    EXPECT_EQ(d.paramValue(QStringLiteral("Default Company")).toStdString(), "12");
    // Only the first "=" separates name from value, so "USER NAME=ana=b" gives "ana=b".
    EXPECT_EQ(d.paramValue(QStringLiteral("USER NAME")).toStdString(), "ana=b");
    // A parameter that is absent reads as empty text and is no error.
    EXPECT_EQ(d.paramValue(QStringLiteral("PASSWORD")).toStdString(), "");
}

TEST(Database, RefusesAHandleItDidNotOpen)
{
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &foreign), SQLITE_OK);
    Database d(QStringLiteral("Data_Base"));
    try {
        d.attachHandle(foreign);
        ADD_FAILURE() << "foreign handle accepted";
    } catch (const EDatabaseError& e) {
        // The message has to name the function that makes an acceptable handle, so that a host can
        // correct its call.
        EXPECT_NE(std::string(e.what()).find("openNativeHandle"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(d.Connected());
    // A refused attach takes no ownership, so the caller still closes the handle. This differs
    // from a handle returned by an opener.
    sqlite3_close(foreign);
}

// Gives a host's handle back in three ways: by detachHandle, by Close and by destruction. The
// insert at the end works only if the connection survived them all.
TEST(Database, BorrowedHandleIsNeverClosed)
{
    sqlite3* host = openNativeHandle(QStringLiteral(":memory:"));
    ASSERT_EQ(sqlite3_exec(host, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Database d(QStringLiteral("Data_Base"));
        d.attachHandle(host);
        Query q(&d);
        q.SQL().setText(QStringLiteral("SELECT * FROM t"));
        q.Open();
        d.detachHandle();
        EXPECT_FALSE(q.Active()); // datasets close with the handle given back
        EXPECT_FALSE(d.Connected());
        d.attachHandle(host);
        // The closed query is not lost: after a new attach it opens again with the same SQL.
        q.Open();
        d.Close(); // closing a borrowed handle only gives it up
        EXPECT_FALSE(q.Active());
        // Attached once more, so that the destructor at the end of the scope meets a database that
        // still holds the borrowed handle.
        d.attachHandle(host);
    } // nor does destruction close it
    EXPECT_EQ(sqlite3_exec(host, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
    closeNativeHandle(host);
}

TEST(Database, ConnectsByItselfFromItsParams)
{
    QTemporaryDir dir;
    Session session;
    Database d(QStringLiteral("Data_Base"), &session);
    d.setParams({QStringLiteral("PATH=") + dir.filePath(QStringLiteral("own.db"))});
    int connects = 0;
    d.AfterConnect = [&](Database& self) {
        ++connects;
        // AfterConnect runs before the query that caused the connection, so a table made here is
        // already there for its SELECT.
        self.executeDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS t(x)"));
    };
    Query q(session, QStringLiteral("DATA_BASE"));
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) AS N FROM t"));
    q.Open(); // a query before any hand-over connects the database
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(d.ownsHandle());
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).AsInteger(), 0);
    d.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(d.Connected());

    Database none(QStringLiteral("Sem"));
    // With neither parameters nor an opener nor an attached handle there is nothing to connect to.
    EXPECT_THROW(none.Open(), EDatabaseError);
}

// The transaction state is that of the handle and not a flag of the component, so a BEGIN issued
// directly by the host is seen and can be ended through the component.
TEST_F(DbFixture, InTransactionFollowsTheHost)
{
    exec("CREATE TABLE t(x)");
    EXPECT_FALSE(database.InTransaction());
    exec("BEGIN"); // the host begins it on the shared handle
    EXPECT_TRUE(database.InTransaction());
    // Transactions do not nest: starting one while the host's is active is an error.
    EXPECT_THROW(database.StartTransaction(), EDatabaseError);
    exec("INSERT INTO t VALUES (1)");
    database.Rollback(); // acts on whatever is active
    EXPECT_FALSE(database.InTransaction());
    // The row inserted in the host's transaction is gone, so Rollback really ended that
    // transaction.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM t"), "0");

    database.Commit(); // none active: nothing happens
    database.Rollback();
    database.StartTransaction();
    exec("INSERT INTO t VALUES (2)");
    database.Commit();
    EXPECT_FALSE(database.InTransaction());
    EXPECT_EQ(rows("SELECT x FROM t"), "2");
}

TEST(Database, OutsideATransactionEveryStatementCommits)
{
    // A file is needed here: a second connection to a ":memory:" database would get an empty one
    // of its own.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.db"));
    Database d(QStringLiteral("Data_Base"));
    d.setParams({QStringLiteral("PATH=") + path});
    d.Open();
    d.executeDirect(QStringLiteral("CREATE TABLE t(x)"));
    Query q(&d);
    q.SQL().Add(QStringLiteral("INSERT INTO t VALUES (:x)"));
    q.ParamByName(QStringLiteral("x")).setAsInteger(7);
    // No transaction was started, so the insert is committed as soon as it has run. The count read
    // through the other connection depends on that.
    q.ExecSQL();

    sqlite3* other = openNativeHandle(path); // another connection sees it at once
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    closeNativeHandle(other);
}

// One query finds its database by name through the session, the other holds it by pointer. Both
// outlive it, and neither may keep a reference to the destroyed object.
TEST(Database, QueriesForgetADatabaseThatIsGone)
{
    Session session;
    auto d = std::make_unique<Database>(QStringLiteral("Data_Base"), &session);
    d->setParams({QStringLiteral("PATH=:memory:")});
    Query byName(session, QStringLiteral("Data_Base"));
    Query direct(d.get());
    byName.SQL().Add(QStringLiteral("SELECT 1 AS UM"));
    direct.SQL().Add(QStringLiteral("SELECT 2 AS DOIS"));
    byName.Open();
    direct.Open();
    // Both queries are registered with the database, which is how it can reach and close them when
    // it is destroyed.
    EXPECT_EQ(d->DataSets().size(), 2u);
    d.reset();
    EXPECT_FALSE(byName.Active());
    EXPECT_FALSE(direct.Active());
    EXPECT_EQ(direct.database(), nullptr);
    // This query still has the name, but the session no longer knows it, so the lookup fails on
    // opening.
    EXPECT_THROW(byName.Open(), EDatabaseError); // no database of that name any more
}
