// The database component's own connection through an opener.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"

using namespace db;

namespace {

// Marks a handle so the test sees when SQLite really closes it (the function's destructor runs).
void watchClose(sqlite3* handle, bool* closed)
{
    // Registers an SQL function that returns 1 and carries the flag as its user data. SQLite calls
    // the last lambda when the function is destroyed, which happens as the connection closes. The
    // flag must therefore outlive the handle.
    ASSERT_EQ(sqlite3_create_function_v2(
                  handle, "test_watch", 0, SQLITE_UTF8, closed,
                  [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 1); }, nullptr, nullptr,
                  [](void* flag) { *static_cast<bool*>(flag) = true; }),
              SQLITE_OK);
}

// A session with one named database, plus counters that show how often the opener ran, with which
// parameters, and whether its connection has been closed.
struct OpenerFixture : ::testing::Test {
    Session session;
    Database database{QStringLiteral("Data_Base"), &session};
    int opens = 0;
    bool closed = false;
    QStringList seenParams;

    void useMemoryOpener()
    {
        database.setOpener([this](const Database& d) {
            ++opens;
            seenParams = d.Params();
            sqlite3* handle = openNativeHandle(QStringLiteral(":memory:"));
            // Every opening is a new connection, so the flag starts again at false and tells only
            // of the latest one.
            closed = false;
            watchClose(handle, &closed);
            return handle;
        });
    }
    // Reaches the database by name through the session, in other letter case. test_watch exists
    // only on handles marked by watchClose, so a result of 1 also proves which connection ran the
    // query.
    int queryOne()
    {
        Query q(session, QStringLiteral("data_base"));
        q.SQL().Add(QStringLiteral("SELECT test_watch() AS X"));
        q.Open();
        return q.FieldByName(QStringLiteral("X")).AsInteger();
    }
};

// The first query opens the connection on demand, the second reuses it, and Close ends it because
// the database owns a handle that its opener supplied.
TEST_F(OpenerFixture, AQueryConnectsThroughTheOpenerAndCloseClosesIt)
{
    database.setParams({QStringLiteral("SERVER NAME=pasta"), QStringLiteral("PASSWORD=segredo")});
    int afterConnect = 0;
    database.AfterConnect = [&](Database& d) {
        ++afterConnect;
        EXPECT_TRUE(d.Connected());
    };
    useMemoryOpener();
    EXPECT_EQ(queryOne(), 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(afterConnect, 1);
    EXPECT_EQ(seenParams, database.Params());
    EXPECT_TRUE(database.ownsHandle());
    EXPECT_EQ(queryOne(), 1); // stays connected
    EXPECT_EQ(opens, 1);
    database.Close();
    EXPECT_FALSE(database.Connected());
    EXPECT_TRUE(closed);
}

TEST_F(OpenerFixture, DestructionClosesTheOwnConnection)
{
    useMemoryOpener();
    {
        // A database of its own in an inner scope: it has no explicit Close, so the flag can only
        // be set by its destructor.
        Database own(QStringLiteral("Outra"));
        own.setOpener([this](const Database&) {
            sqlite3* handle = openNativeHandle(QStringLiteral(":memory:"));
            watchClose(handle, &closed);
            return handle;
        });
        own.Open();
        EXPECT_FALSE(closed);
    }
    EXPECT_TRUE(closed);
}

TEST_F(OpenerFixture, AttachingNeverCallsTheOpener)
{
    useMemoryOpener();
    sqlite3* host = openNativeHandle(QStringLiteral(":memory:"));
    bool hostClosed = false;
    watchClose(host, &hostClosed);
    database.attachHandle(host);
    EXPECT_EQ(queryOne(), 1);
    // With a handle attached the database is already connected, so the query has no reason to call
    // the opener.
    EXPECT_EQ(opens, 0);
    database.Close();
    // An attached handle is borrowed: Close gives it up, and the host closes it afterwards.
    EXPECT_FALSE(hostClosed);
    closeNativeHandle(host);
    EXPECT_TRUE(hostClosed);
}

// A connection whose AfterConnect throws must not stay half set up. It is closed, the error
// reaches the caller of the query, and the next attempt starts over.
TEST_F(OpenerFixture, AFailingAfterConnectClosesTheNewConnection)
{
    useMemoryOpener();
    int calls = 0;
    database.AfterConnect = [&](Database&) {
        if (++calls == 1)
            throw EDatabaseError("ORA-01979: senha ausente ou inválida para a função 'KAVRO_USER'");
    };
    EXPECT_THROW(queryOne(), EDatabaseError);
    EXPECT_FALSE(database.Connected());
    EXPECT_TRUE(closed);
    EXPECT_EQ(queryOne(), 1); // the next query connects afresh
    // One opening for the failed attempt and one for the retry, which passes because the handler
    // throws only on its first call.
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(calls, 2);
}

TEST_F(OpenerFixture, RefusedHandles)
{
    struct Case {
        const char* name;
        // The flag is for the case that produces a real handle; the other two ignore it.
        std::function<sqlite3*(bool*)> open;
    };
    const Case cases[] = {
        {"null", [](bool*) -> sqlite3* { return nullptr; }},
        {"not ours",
         [](bool* flag) {
             sqlite3* foreign = nullptr;
             // Opened with plain SQLite and not through openNativeHandle, which is what makes the
             // database refuse it.
             sqlite3_open(":memory:", &foreign);
             watchClose(foreign, flag);
             return foreign;
         }},
        {"opener throws", [](bool*) -> sqlite3* { throw EDatabaseError("sem servidor"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool foreignClosed = false;
        database.setOpener([&](const Database&) { return c.open(&foreignClosed); });
        int afterConnect = 0;
        database.AfterConnect = [&](Database&) { ++afterConnect; };
        EXPECT_THROW(database.Open(), EDatabaseError);
        EXPECT_FALSE(database.Connected());
        // AfterConnect must not run for a connection that was never accepted.
        EXPECT_EQ(afterConnect, 0);
        if (std::string(c.name) == "not ours") {
            // What an opener returns belongs to the database even when refused, so it has to close
            // the handle; nobody else would.
            EXPECT_TRUE(foreignClosed);
        }
    }
}

TEST_F(OpenerFixture, ANullOpenerIsTheBareFileAgain)
{
    useMemoryOpener();
    database.setOpener(nullptr);
    EXPECT_FALSE(database.hasOwnOpener());
    // Without an opener the database connects from its PATH parameter. Once that is removed too,
    // the second Open has nothing to connect to and throws.
    database.setParams({QStringLiteral("PATH=:memory:")});
    database.Open();
    EXPECT_TRUE(database.ownsHandle());
    EXPECT_EQ(opens, 0);
    database.setParams({});
    database.Close();
    EXPECT_THROW(database.Open(), EDatabaseError); // no PATH
}

} // namespace
