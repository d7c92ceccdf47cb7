// The session table KAVRO.KAVRO_SESSION: its rows belong to the connection that wrote them, take
// part in its transactions and go with it; the columns keep what an ordinary table would; writing
// them takes no lock of the folder's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QTemporaryDir>

#include <sqlite3.h>

#include "erpdb/SessionTable.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Savepoint.h"

#include "ErpFixture.h"

namespace {

using namespace erpdb::testing;

const char* const insert = "INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)";
const char* const names = "SELECT COALESCE(group_concat(NAME, ','), '') FROM "
                          "(SELECT NAME FROM KAVRO.KAVRO_SESSION ORDER BY N_VALUE, NAME)";

TEST(SessionTable, EachConnectionOnAFolderSeesOnlyItsOwnRowsAndTheyGoWithIt)
{
    QTemporaryDir temp;
    const QString folder = copyDemoDatabase(temp.filePath("pasta"));
    Handle first(erpdb::openDatabase(folder));
    Handle second(erpdb::openDatabase(folder));
    erpdb::execute(first.get(), insert, {"*BDE*LANGUAGE", "2", std::int64_t(1)});
    erpdb::execute(first.get(), insert, {"*BDE*USER NAME", "FISCAL", std::int64_t(2)});
    erpdb::execute(second.get(), insert, {"*BDE*LANGUAGE", "3", std::int64_t(1)});
    EXPECT_EQ(scalar(first.get(), names), "*BDE*LANGUAGE,*BDE*USER NAME");
    EXPECT_EQ(scalar(first.get(), "SELECT C_VALUE FROM KAVRO.KAVRO_SESSION WHERE NAME = '*BDE*LANGUAGE'"), "2");
    EXPECT_EQ(scalar(second.get(), "SELECT C_VALUE FROM KAVRO.KAVRO_SESSION WHERE NAME = '*BDE*LANGUAGE'"), "3");
    // The library's own statement deletes only the rows of its connection.
    EXPECT_EQ(erpdb::execute(second.get(), "DELETE FROM KAVRO.KAVRO_SESSION WHERE NAME LIKE '*BDE*%'"), 1);
    EXPECT_EQ(scalar(first.get(), "SELECT COUNT(*) FROM KAVRO.KAVRO_SESSION"), "2");
    EXPECT_EQ(erpdb::execute(first.get(), "UPDATE KAVRO.KAVRO_SESSION SET C_VALUE = 'CONSULTA' WHERE N_VALUE = 2"), 1);
    EXPECT_EQ(scalar(first.get(), "SELECT C_VALUE FROM KAVRO.KAVRO_SESSION WHERE N_VALUE = 2"), "CONSULTA");

    // Another connection changing the schema makes this one read it again: its rows stay.
    erpdb::executeScript(second.get(), "CREATE TABLE KAVRO.OUTRA (X NUMBER)");
    EXPECT_EQ(scalar(first.get(), names), "*BDE*LANGUAGE,*BDE*USER NAME");

    first.reset();
    Handle third(erpdb::openDatabase(folder));
    EXPECT_EQ(scalar(third.get(), "SELECT COUNT(*) FROM KAVRO.KAVRO_SESSION"), "0");
    // Nothing of them is kept in the schema's file.
    EXPECT_EQ(scalar(third.get(),
                     "SELECT sql LIKE 'CREATE VIRTUAL TABLE%' FROM KAVRO.sqlite_master "
                     "WHERE name = 'KAVRO_SESSION'"),
              "1");
}

// Each way of writing the rows, while another program holds the write lock of every file of the
// folder: done at once (the wait for a lock is one second), no file of the connection in a write
// transaction, and the rows the same under the name a statement SQLite prepares as it stands reads.
TEST(SessionTable, WritingTheRowsTakesNoLockOfTheFolder)
{
    struct Case {
        const char* name;
        std::function<void(sqlite3*)> write;
    };
    const auto inside = [](sqlite3* h) {
        for (int i = 0; sqlite3_db_name(h, i); ++i) {
            if (sqlite3_db_filename(h, sqlite3_db_name(h, i)) && *sqlite3_db_filename(h, sqlite3_db_name(h, i))) {
                EXPECT_NE(sqlite3_txn_state(h, sqlite3_db_name(h, i)), SQLITE_TXN_WRITE) << sqlite3_db_name(h, i);
            }
        }
    };
    const Case cases[] = {
        {"in autocommit", [](sqlite3* h) { erpdb::execute(h, insert, {"*BDE*LANGUAGE", "2", std::int64_t(1)}); }},
        {"in a savepoint of the session's memory",
         [&](sqlite3* h) {
             db::Savepoint writing(h, db::Savepoint::Writes::TempOnly);
             erpdb::execute(h, "DELETE FROM KAVRO.KAVRO_SESSION WHERE NAME LIKE '*BDE*%'");
             erpdb::execute(h, insert, {"*BDE*LANGUAGE", "2", std::int64_t(1)});
             inside(h);
             writing.release();
         }},
        {"in a deferred transaction, lower case",
         [&](sqlite3* h) {
             erpdb::executeScript(h, "BEGIN; insert into kavro.kavro_session (name, n_value) values ('*BDE*LANGUAGE', 1);"
                                     " update kavro.kavro_session set c_value = '2'");
             inside(h);
             erpdb::executeScript(h, "COMMIT");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString folder = copyDemoDatabase(temp.filePath("pasta"));
        ::setenv(db::busyWaitVariable, "1", 1);
        Handle mine(erpdb::openDatabase(folder));
        ::unsetenv(db::busyWaitVariable);
        db::OwnedHandle other = rawHandle(folder);
        erpdb::executeScript(other.get(), "BEGIN IMMEDIATE");
        ASSERT_NO_THROW(c.write(mine.get()));
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(mine.get(), "SELECT C_VALUE FROM KAVRO.KAVRO_SESSION", -1, &stmt, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "2");
        sqlite3_finalize(stmt);
        erpdb::executeScript(other.get(), "ROLLBACK");
    }
}

// Texts name the table as its schema declares it; what is prepared names its twin in the temp
// schema, the statements of the table's definition and everything else left as written.
TEST(SessionTable, TextsNamingTheTableReachItsTwin)
{
    Handle h = demoHandle();
    struct Case {
        const char* text;
        const char* prepared;
    };
    const Case cases[] = {
        {"select * from kavro.kavro_session where name like '*BDE*%'",
         "select * from temp.kavro_session where name like '*BDE*%'"},
        {"DELETE FROM KAVRO.KAVRO_SESSION; SELECT KAVRO.KAVRO_SESSION.NAME FROM KAVRO.KAVRO_SESSION",
         "DELETE FROM temp.KAVRO_SESSION; SELECT temp.KAVRO_SESSION.NAME FROM temp.KAVRO_SESSION"},
        {"SELECT 'KAVRO.KAVRO_SESSION', \"KAVRO\".KAVRO_SESSION.NAME FROM \"KAVRO\".KAVRO_SESSION -- KAVRO.KAVRO_SESSION",
         "SELECT 'KAVRO.KAVRO_SESSION', \"KAVRO\".KAVRO_SESSION.NAME FROM \"KAVRO\".KAVRO_SESSION -- KAVRO.KAVRO_SESSION"},
        {"SELECT * FROM KAVRO.USUARIO, KAVRO_FIS.KAVRO_SESSION", "SELECT * FROM KAVRO.USUARIO, KAVRO_FIS.KAVRO_SESSION"},
        {"DROP TABLE KAVRO.KAVRO_SESSION; SELECT 1 FROM KAVRO.KAVRO_SESSION",
         "DROP TABLE KAVRO.KAVRO_SESSION; SELECT 1 FROM temp.KAVRO_SESSION"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::withTempTwins(h.get(), c.text, erpdb::sessionTableNames()), c.prepared) << c.text;
    // The library's Oracle text, through the dialect.
    EXPECT_EQ(db::OracleDialect(h.get()).translate("delete kavro.kavro_session where name like '*BDE*%'"),
              "delete FROM temp.kavro_session where name like '*BDE*%'");
    // Without the schema's table there is no twin to read: the text fails as written.
    erpdb::executeScript(h.get(), "DROP TABLE KAVRO.KAVRO_SESSION");
    EXPECT_EQ(db::withTempTwins(h.get(), "SELECT 1 FROM KAVRO.KAVRO_SESSION", erpdb::sessionTableNames()),
              "SELECT 1 FROM KAVRO.KAVRO_SESSION");
    EXPECT_NE(errorOf(h.get(), "SELECT 1 FROM KAVRO.KAVRO_SESSION"), "");
}

TEST(SessionTable, WritesFollowTheTransactionsAndSavepointsOfTheConnection)
{
    struct Case {
        const char* name;
        const char* script; // run after the row "a" was written in autocommit
        const char* expected; // the names left, in order
    };
    const Case cases[] = {
        {"a transaction committed", "BEGIN; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2); COMMIT",
         "a,b"},
        {"a transaction rolled back",
         "BEGIN; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2);"
         " DELETE FROM KAVRO.KAVRO_SESSION WHERE NAME = 'a'; ROLLBACK",
         "a"},
        {"a savepoint rolled back inside a committed transaction",
         "BEGIN; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2); SAVEPOINT s1;"
         " INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3); SAVEPOINT s2;"
         " DELETE FROM KAVRO.KAVRO_SESSION; ROLLBACK TO s1; RELEASE s1;"
         " INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('d', 4); COMMIT",
         "a,b,d"},
        {"a savepoint that opened the transaction, released",
         "SAVEPOINT s1; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2); RELEASE s1", "a,b"},
        {"a savepoint that opened the transaction, rolled back to and released",
         "SAVEPOINT s1; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2); ROLLBACK TO s1;"
         " INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3); RELEASE s1",
         "a,c"},
        {"joining after savepoints were opened, then rolled back to the first",
         "BEGIN; SAVEPOINT s1; SAVEPOINT s2; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2);"
         " ROLLBACK TO s1; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3); COMMIT",
         "a,c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle h(erpdb::openMemoryDatabase());
        erpdb::execute(h.get(), "INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('a', 1)");
        erpdb::executeScript(h.get(), c.script);
        EXPECT_EQ(scalar(h.get(), names), c.expected);
    }

    // A statement that fails half-way leaves none of its rows, in autocommit and in a transaction.
    Handle h(erpdb::openMemoryDatabase());
    const char* failing = "INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('x', 1), (NULL, 2)";
    EXPECT_EQ(errorOf(h.get(), failing), "NOT NULL constraint failed: KAVRO_SESSION.NAME");
    EXPECT_EQ(scalar(h.get(), names), "");
    erpdb::executeScript(h.get(), "BEGIN; INSERT INTO KAVRO.KAVRO_SESSION (NAME, N_VALUE) VALUES ('a', 1)");
    EXPECT_NE(errorOf(h.get(), failing), "");
    erpdb::executeScript(h.get(), "COMMIT");
    EXPECT_EQ(scalar(h.get(), names), "a");
}

// The table its schema file declares ("KAVRO".KAVRO_SESSION, a name the twin's rewriting leaves as
// written) and its twin in the temp schema (temp.KAVRO_SESSION) are one table in every transaction
// and savepoint, whichever of the two names writes first and wherever the other joins: what was
// committed stays, what a rollback undoes goes under both names.
TEST(SessionTable, TheTableAndItsTwinAreOneInTransactionsAndSavepoints)
{
    struct Case {
        const char* name;
        const char* script; // run after the row "a" was committed through the schema's name
        const char* expected; // the names left, in order
    };
    const Case cases[] = {
        {"a transaction through both names, rolled back",
         "BEGIN; INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2);"
         " INSERT INTO temp.KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3); ROLLBACK",
         "a"},
        {"a transaction through both names, the twin first, rolled back",
         "BEGIN; DELETE FROM temp.KAVRO_SESSION; INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2);"
         " ROLLBACK",
         "a"},
        {"a transaction through both names, committed",
         "BEGIN; INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2);"
         " INSERT INTO temp.KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3); COMMIT",
         "a,b,c"},
        {"the twin first writes inside a savepoint, which is rolled back to",
         "BEGIN; INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2); SAVEPOINT s;"
         " INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3);"
         " INSERT INTO temp.KAVRO_SESSION (NAME, N_VALUE) VALUES ('d', 4); ROLLBACK TO s;"
         " INSERT INTO temp.KAVRO_SESSION (NAME, N_VALUE) VALUES ('e', 5); COMMIT",
         "a,b,e"},
        {"the schema's name first writes inside a nested savepoint, which is rolled back to",
         "SAVEPOINT s1; DELETE FROM temp.KAVRO_SESSION WHERE NAME = 'a'; SAVEPOINT s2;"
         " INSERT INTO temp.KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2);"
         " INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3); ROLLBACK TO s2;"
         " INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('d', 4); RELEASE s1",
         "d"},
        {"the twin first writes inside a savepoint, which is released, then the transaction rolled back",
         "BEGIN; INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('b', 2); SAVEPOINT s;"
         " INSERT INTO temp.KAVRO_SESSION (NAME, N_VALUE) VALUES ('c', 3); RELEASE s; ROLLBACK",
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle h(erpdb::openMemoryDatabase());
        erpdb::executeScript(h.get(), "INSERT INTO \"KAVRO\".KAVRO_SESSION (NAME, N_VALUE) VALUES ('a', 1)");
        erpdb::executeScript(h.get(), c.script);
        EXPECT_EQ(scalar(h.get(), names), c.expected);
        EXPECT_EQ(scalar(h.get(), "SELECT COALESCE(group_concat(NAME, ','), '') FROM"
                                  " (SELECT NAME FROM \"KAVRO\".KAVRO_SESSION ORDER BY N_VALUE, NAME)"),
                  c.expected);
    }
}

TEST(SessionTable, ColumnsKeepWhatAnOrdinaryTableKeeps)
{
    Handle h(erpdb::openMemoryDatabase());
    erpdb::execute(h.get(), insert, {"texto", "7", std::string("3")});
    erpdb::execute(h.get(), insert, {"real", std::int64_t(5), 2.0});
    erpdb::execute(h.get(), insert, {"fração", 1.5, 2.5});
    erpdb::execute(h.get(), insert, {"nada", erpdb::SqlValue(), std::string("abc")});
    EXPECT_EQ(scalar(h.get(),
                     "SELECT group_concat(NAME || ':' || typeof(C_VALUE) || ':' || typeof(N_VALUE), ' ') "
                     "FROM (SELECT * FROM KAVRO.KAVRO_SESSION ORDER BY rowid)"),
              "texto:text:integer real:text:integer fração:text:real nada:null:text");
    EXPECT_EQ(scalar(h.get(), "SELECT C_VALUE || '/' || N_VALUE FROM KAVRO.KAVRO_SESSION WHERE NAME = 'real'"), "5/2");
    // The declared types, which the data-access layer reads the field kinds from.
    EXPECT_EQ(scalar(h.get(),
                     "SELECT group_concat(name || ' ' || type || ' ' || \"notnull\", ', ') "
                     "FROM pragma_table_info('KAVRO_SESSION', 'KAVRO')"),
              "NAME VARCHAR2(200) 1, C_VALUE VARCHAR2(4000) 0, N_VALUE NUMBER 0");
    EXPECT_EQ(errorOf(h.get(), "UPDATE KAVRO.KAVRO_SESSION SET NAME = NULL"),
              "NOT NULL constraint failed: KAVRO_SESSION.NAME");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.KAVRO_SESSION WHERE NAME IS NOT NULL"), "4");
}

} // namespace
