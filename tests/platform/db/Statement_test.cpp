// The statement engine under the layer: its one error check, savepoints, the quoted-name fallback
// turned off on every connection, the dialect's registry that must be readable, atomic procedures.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string_view>

#include <QFile>
#include <QTemporaryDir>

#include "platform/db/DatabaseError.h"
#include "platform/db/DbFixture.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Query.h"
#include "platform/db/Savepoint.h"
#include "platform/db/Statement.h"
#include "platform/db/StoredProc.h"

using namespace db;

namespace {

class StatementTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        exec("CREATE TABLE DUAL(DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X');"
             "CREATE TABLE t(ID INTEGER PRIMARY KEY, NOME VARCHAR2(20))");
    }
    // The error a query text raises on the layer ("" when it runs).
    std::string errorOf(const QString& sql, EDatabaseError* caught = nullptr)
    {
        Query q(&database);
        q.SQL().Add(sql);
        try {
            q.Open();
        } catch (const EDatabaseError& e) {
            if (caught)
                *caught = e;
            return e.what();
        }
        return {};
    }
};

TEST_F(StatementTest, AnUnknownQuotedNameIsAnErrorNotAText)
{
    exec("ATTACH DATABASE ':memory:' AS KAVRO; CREATE TABLE KAVRO.KAVRO_SESSION(NAME VARCHAR2(60));"
         "INSERT INTO KAVRO.KAVRO_SESSION VALUES ('a')");
    // Handed over by a host that turned the fallback back on: the hand-over turns it off again.
    for (const int option : {SQLITE_DBCONFIG_DQS_DML, SQLITE_DBCONFIG_DQS_DDL})
        sqlite3_db_config(handle, option, 1, nullptr);
    database.detachHandle();
    database.attachHandle(handle);
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"SELECT 1 FROM DUAL WHERE \"NO_SUCH_COLUMN\" = 'NO_SUCH_COLUMN'", "no such column: NO_SUCH_COLUMN"},
        {"SELECT 1 FROM KAVRO.KAVRO_SESSION WHERE \"NO_SUCH_COLUMN\" = 'NO_SUCH_COLUMN'", // an attached schema
         "no such column: NO_SUCH_COLUMN"},
        {"SELECT \"ZZ\" FROM DUAL", "no such column: ZZ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.sql)), c.message) << c.sql;
    // A quoted name that exists still reads the column.
    EXPECT_EQ(errorOf(QStringLiteral("SELECT 1 FROM DUAL WHERE \"DUMMY\" = 'X'")), "");
    // In DDL as well: an index on a column that is not there.
    EXPECT_THROW(database.executeDirect(QStringLiteral("CREATE INDEX I_T ON t(\"NO_SUCH_COLUMN\")")), EDatabaseError);
}

TEST_F(StatementTest, FailuresCarrySqlitesCodeMessageAndTheText)
{
    EDatabaseError error("");
    EXPECT_EQ(errorOf(QStringLiteral("SELECT NOPE FROM t"), &error), "no such column: NOPE");
    EXPECT_EQ(error.code(), SQLITE_ERROR);
    EXPECT_NE(error.technical().find("SELECT NOPE FROM t"), std::string::npos) << error.technical();

    Query insert(&database);
    insert.SQL().Add(QStringLiteral("INSERT INTO t (ID, NOME) VALUES (:ID, 'a')"));
    insert.ParamByName(QStringLiteral("ID")).setAsInteger(1);
    insert.ExecSQL();
    try {
        insert.ExecSQL();
        FAIL() << "a second row with the same key";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_NE(e.technical().find("INSERT INTO t"), std::string::npos) << e.technical();
    }
}

// A write that finds the database locked by another connection (another host sending, say) names
// the database file and says another session is at work, not only "database is locked": a change
// of its own, a change to another table and the start of a transaction alike. A connection that
// only reads does not keep this connection's commit waiting: the file is in WAL mode.
TEST(StatementLocks, ALockedDatabaseNamesItsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string main = dir.filePath("kavro-erp.db").toStdString();
    sqlite3* mine = openNativeHandle(QString::fromStdString(main));
    sqlite3* other = openNativeHandle(QString::fromStdString(main));
    sqlite3_busy_timeout(mine, 50);
    for (const char* sql : {"PRAGMA journal_mode = WAL", "CREATE TABLE \"FISCAL.EVENTO\" (ID INTEGER, S TEXT)",
                            "CREATE TABLE SEQ (N INTEGER)", "INSERT INTO \"FISCAL.EVENTO\" VALUES (1, 'NE')"})
        ASSERT_EQ(sqlite3_exec(mine, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    setSchemas(mine, {"FISCAL"});
    Session session;
    Database database(QStringLiteral("Data_Base"), &session);
    database.attachHandle(mine);
    const std::string refusal =
        "A pasta de dados está sendo gravada por outra sessão (" + main + "): tente de novo em instantes.";
    auto errorOf = [&](const std::function<void()>& write) -> std::string {
        try {
            write();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
            EXPECT_EQ(e.technical().find("database is locked: " + main + "\n"), 0u) << e.technical();
            return e.what();
        }
        return {};
    };
    auto exec = [&](const char* sql) {
        return [&database, sql] {
            Query q(&database);
            q.SQL().Add(QString::fromUtf8(sql));
            q.ExecSQL();
        };
    };

    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE \"FISCAL.EVENTO\" SET S = 'P'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(errorOf(exec("UPDATE FISCAL.EVENTO SET S = 'A' WHERE ID = 1")), refusal);
    // A table the other connection has not changed waits for the same lock: there is one.
    EXPECT_EQ(errorOf(exec("INSERT INTO SEQ VALUES (1)")), refusal);
    EXPECT_EQ(errorOf([&] { database.StartTransaction(); }), refusal);
    EXPECT_FALSE(database.InTransaction());
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(errorOf(exec("UPDATE FISCAL.EVENTO SET S = 'A' WHERE ID = 1")), "");

    // A reader in the middle of its rows: this connection's commit goes through, and the reader
    // goes on reading the rows as they were when it began.
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT S FROM \"FISCAL.EVENTO\" UNION ALL SELECT S FROM \"FISCAL.EVENTO\"", -1,
                                 &reading, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    EXPECT_EQ(errorOf([&] {
                  database.StartTransaction();
                  exec("UPDATE FISCAL.EVENTO SET S = 'P' WHERE ID = 1")();
                  database.Commit();
              }),
              "");
    EXPECT_FALSE(database.InTransaction());
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(reading, 0)), "A");
    sqlite3_finalize(reading);
    {
        Statement after(other, "SELECT S FROM \"FISCAL.EVENTO\"");
        after.open();
        ASSERT_TRUE(after.next());
        EXPECT_EQ(after.cell(0).toString(), QStringLiteral("P"));
    }
    database.detachHandle();
    closeNativeHandle(mine);
    closeNativeHandle(other);
}

// A write to a file that cannot be written and a read of a damaged file name the file: SQLite's own
// message does not say which of the attached files it was. The sound main file is not named.
TEST(StatementFiles, AReadOnlyOrDamagedFileNamesItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string main = dir.filePath("erp.db").toStdString(), fiscal = dir.filePath("FISCAL.db").toStdString();
    {
        OwnedHandle h(openNativeHandle(QString::fromStdString(fiscal)));
        ASSERT_EQ(sqlite3_exec(h.get(),
                               "CREATE TABLE EVENTO (ID INTEGER, S TEXT);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                               " INSERT INTO EVENTO SELECT i, printf('%0100d', i) FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* attachAs; // URI parameters of the attachment
        const char* sql;
        int code;
        std::string error;
    };
    const Case cases[] = {
        {"a file opened read only", [] {}, "?mode=ro", "UPDATE FISCAL.EVENTO SET S = 'A' WHERE ID = 1", SQLITE_READONLY,
         "attempt to write a readonly database: " + fiscal + " (aberto somente para leitura)"},
        {"a damaged file",
         [&] {
             // The table's pages overwritten, the file's header left as it was.
             QFile file(QString::fromStdString(fiscal));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(4096));
             file.write(QByteArray(3 * 4096, '\x5A'));
         },
         "", "SELECT COUNT(S) FROM FISCAL.EVENTO", SQLITE_CORRUPT,
         "database disk image is malformed: " + fiscal + " ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        OwnedHandle mine(openNativeHandle(QString::fromStdString(main)));
        const std::string attach = "ATTACH DATABASE 'file:" + fiscal + c.attachAs + "' AS FISCAL";
        ASSERT_EQ(sqlite3_exec(mine.get(), attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        Session session;
        Database database(QStringLiteral("Data_Base"), &session);
        database.attachHandle(mine.get());
        Query q(&database);
        q.SQL().Add(QString::fromUtf8(c.sql));
        try {
            q.ExecSQL();
            ADD_FAILURE() << "ran";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.primaryCode(), c.code);
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()).find(main), std::string::npos) << e.what();
        }
        database.detachHandle();
    }
}

TEST_F(StatementTest, SavepointKeepsOnlyWhatWasReleased)
{
    database.StartTransaction();
    exec("INSERT INTO t VALUES (1, 'antes')");
    {
        Savepoint kept(handle);
        exec("INSERT INTO t VALUES (2, 'mantido')");
        {
            Savepoint undone(handle); // left without release: only its own work goes
            exec("INSERT INTO t VALUES (3, 'desfeito')");
        }
        kept.release();
    }
    try {
        Savepoint failed(handle);
        exec("INSERT INTO t VALUES (4, 'desfeito')");
        throw EDatabaseError("falhou");
    } catch (const EDatabaseError&) {
    }
    EXPECT_TRUE(database.InTransaction()); // the transaction around goes on
    database.Commit();
    EXPECT_EQ(rows("SELECT ID FROM t ORDER BY ID"), "1;2");
}

TEST_F(StatementTest, ScriptsRunStatementByStatementAllOrNothing)
{
    // Each statement may need what the one before made.
    database.executeDirect(QStringLiteral("CREATE TABLE u(x); INSERT INTO u VALUES (1); INSERT INTO u VALUES (2)"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM u"), "2");
    EXPECT_THROW(database.executeDirect(QStringLiteral("INSERT INTO u VALUES (3); INSERT INTO nada VALUES (4)")),
                 EDatabaseError);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM u"), "2");
    EXPECT_FALSE(database.InTransaction());
}

int deniesPragmas(void*, int action, const char*, const char*, const char*, const char*)
{
    return action == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
}

TEST_F(StatementTest, AnUnreadableRegistryRaisesInsteadOfTranslatingNothing)
{
    auto marker = [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int(ctx, 7); };
    ASSERT_EQ(sqlite3_create_function_v2(handle, "KAVRO.PKG.SETE", 0, SQLITE_UTF8, nullptr, marker, nullptr, nullptr,
                                         nullptr),
              SQLITE_OK);
    database.refreshDialect();
    sqlite3_set_authorizer(handle, &deniesPragmas, nullptr);
    try {
        database.refreshDialect();
        FAIL() << "the registry could not be read";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("rotinas registradas"), std::string::npos) << e.what();
        EXPECT_EQ(e.primaryCode(), SQLITE_AUTH);
    }
    EXPECT_TRUE(database.dialect().isRegistered("KAVRO.PKG.SETE")); // the names read before stay
    EXPECT_THROW(OracleDialect{handle}, EDatabaseError);
    // A new hand-over of such a handle fails and leaves the database without one.
    database.detachHandle();
    EXPECT_THROW(database.attachHandle(handle), EDatabaseError);
    EXPECT_FALSE(database.Connected());
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    database.attachHandle(handle);
}

// A routine that writes, then fails: its write is a statement of its own, which only the call's
// savepoint undoes.
void writesThenFails(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_exec(sqlite3_context_db_handle(ctx), "INSERT INTO t VALUES (9, 'metade')", nullptr, nullptr, nullptr);
    sqlite3_result_error(ctx, "ORA-20001: falhou no meio", -1);
}

TEST_F(StatementTest, AProcedureThatFailsLeavesNothingBehind)
{
    ASSERT_EQ(sqlite3_create_function_v2(handle, "KAVRO.PKG.METADE", 0, SQLITE_UTF8, nullptr, &writesThenFails, nullptr,
                                         nullptr, nullptr),
              SQLITE_OK);
    database.refreshDialect();
    StoredProc proc(&database);
    proc.setStoredProcName(QStringLiteral("KAVRO.PKG.METADE"));
    try {
        proc.ExecProc();
        FAIL() << "the routine failed";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "ORA-20001: falhou no meio");
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM t"), "0");
    EXPECT_FALSE(database.InTransaction());
}

// A text stored with a NUL inside (written with its length, as another program may write it)
// would be used cut at it or without it: a certificate path "client.pfx\0x.pfx" opens client.pfx,
// a contact "Jo\0ao" goes out as "Joao". Every read refuses it, naming the table, the row by its
// key and the column, wherever the NUL stands and however the column is reached; an expression of
// it names the result's column. The read ends with the refusal, and the rows beside it and a blob
// holding NULs read as they are.
TEST_F(StatementTest, AStoredTextWithANulInsideIsRefusedNamingTableRowAndColumn)
{
    exec("CREATE TABLE \"KAVRO_NFE.PARAMETROS\" (CODIGO_EMPRESA NUMBER(4) PRIMARY KEY, CAMINHO_CERTIFICADO "
         "VARCHAR2(500), CHAVE BLOB);"
         "CREATE TABLE \"KAVRO_FIS.CONTATO\" (CODIGO_EMPRESA NUMBER(4), SEQUENCIA NUMBER(2), NOME VARCHAR2(60),"
         " PRIMARY KEY (CODIGO_EMPRESA, SEQUENCIA));"
         "CREATE TABLE \"KAVRO_FIS.UF\" (SIGLA VARCHAR2(2) PRIMARY KEY, NOME VARCHAR2(60)) WITHOUT ROWID;"
         "CREATE TABLE NOTAS (TEXTO VARCHAR2(60), DATA DATE);"
         "CREATE VIEW \"KAVRO_FIS.V_CONTATO\" AS SELECT NOME AS NOME_CONTATO FROM \"KAVRO_FIS.CONTATO\"");
    setSchemas(handle, {"KAVRO_NFE", "KAVRO_FIS"});
    database.detachHandle();
    database.attachHandle(handle);
    const auto store = [this](const char* sql, std::initializer_list<std::string_view> texts) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(handle, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        int slot = 0;
        for (const std::string_view t : texts)
            sqlite3_bind_text(st, ++slot, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
        sqlite3_finalize(st);
    };
    using namespace std::string_view_literals;
    store("INSERT INTO \"KAVRO_NFE.PARAMETROS\" VALUES (1, ?1, CAST(?2 AS BLOB))", {"client.pfx", "k\0y"sv});
    store("INSERT INTO \"KAVRO_NFE.PARAMETROS\" VALUES (2, ?1, NULL)", {"client.pfx\0x.pfx"sv});
    store("INSERT INTO \"KAVRO_FIS.CONTATO\" VALUES (1, 1, ?1)", {"Maria"});
    store("INSERT INTO \"KAVRO_FIS.CONTATO\" VALUES (1, 2, ?1)", {"Jo\0ao"sv});
    store("INSERT INTO \"KAVRO_FIS.UF\" VALUES ('PR', ?1)", {"\0Paraná"sv});
    store("INSERT INTO NOTAS VALUES (?1, NULL)", {"limpa"});
    store("INSERT INTO NOTAS VALUES (?1, NULL)", {"outra"});
    store("INSERT INTO NOTAS VALUES (?1, ?2)", {"no fim\0"sv, "2026-12-15\0 10:30:00"sv});

    const std::string parametros =
        "Texto gravado com caractere nulo (registro 2 de KAVRO_NFE.PARAMETROS, coluna CAMINHO_CERTIFICADO)";
    const std::string contato = "Texto gravado com caractere nulo (registro CODIGO_EMPRESA = 1 e SEQUENCIA = 2 de "
                                "KAVRO_FIS.CONTATO, coluna NOME)";
    const struct {
        const char* name;
        const char* sql;
        std::string refusal;
    } cases[] = {
        {"the company's certificate path",
         "SELECT CAMINHO_CERTIFICADO FROM KAVRO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 2", parametros},
        {"every column, after a clean row", "SELECT * FROM KAVRO_NFE.PARAMETROS ORDER BY CODIGO_EMPRESA", parametros},
        {"under an alias, in a join",
         "SELECT c.NOME, p.CAMINHO_CERTIFICADO AS CAMINHO FROM KAVRO_FIS.CONTATO c JOIN KAVRO_NFE.PARAMETROS p"
         " ON p.CODIGO_EMPRESA >= c.CODIGO_EMPRESA WHERE c.SEQUENCIA = 1 ORDER BY p.CODIGO_EMPRESA",
         parametros},
        {"a contact's name, a key of two columns", "SELECT NOME FROM KAVRO_FIS.CONTATO ORDER BY SEQUENCIA", contato},
        {"through a view", "SELECT NOME_CONTATO FROM KAVRO_FIS.V_CONTATO", contato},
        {"a NUL in front, a text key", "SELECT NOME FROM KAVRO_FIS.UF",
         "Texto gravado com caractere nulo (registro 'PR' de KAVRO_FIS.UF, coluna NOME)"},
        {"a NUL at the end, a table without a key", "SELECT TEXTO FROM NOTAS",
         "Texto gravado com caractere nulo (registro 3 de NOTAS, coluna TEXTO)"},
        {"a date column", "SELECT DATA FROM NOTAS WHERE DATA IS NOT NULL",
         "Texto gravado com caractere nulo (registro 3 de NOTAS, coluna DATA)"},
        {"an expression", "SELECT NOME || '!' AS SAUDACAO FROM KAVRO_FIS.CONTATO WHERE SEQUENCIA = 2",
         "Texto com caractere nulo (coluna SAUDACAO do resultado)"},
    };
    const auto anyStatementReading = [this] {
        for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
            if (sqlite3_stmt_busy(st))
                return true;
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EDatabaseError error("");
        EXPECT_EQ(errorOf(QString::fromUtf8(c.sql), &error), c.refusal);
        EXPECT_FALSE(anyStatementReading());
    }
    // The engine's own reads refuse it alike, cell by cell.
    Statement direct(handle, "SELECT CODIGO_EMPRESA, CAMINHO_CERTIFICADO FROM \"KAVRO_NFE.PARAMETROS\" ORDER BY 1");
    direct.open();
    ASSERT_TRUE(direct.next());
    EXPECT_EQ(direct.cell(1).toString(), QStringLiteral("client.pfx"));
    ASSERT_TRUE(direct.next());
    EXPECT_EQ(direct.cell(0).toInt64(), 2);
    try {
        direct.cell(1);
        ADD_FAILURE() << "the path with a NUL was read";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.what(), parametros);
    }
    EXPECT_FALSE(anyStatementReading());

    // The clean rows read as stored; a blob keeps its NUL.
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT CAMINHO_CERTIFICADO, CHAVE FROM KAVRO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("CAMINHO_CERTIFICADO")).AsString(), QStringLiteral("client.pfx"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CHAVE")).Value().toBytes(), QByteArray("k\0y", 3));
    q.Close();
    EXPECT_EQ(errorOf(QStringLiteral("SELECT TEXTO FROM NOTAS WHERE DATA IS NULL")), "");
}

} // namespace

// Declared column types, Oracle's and SQLite's, with the sizes read from them.
TEST(FieldTypeFromDeclared, ReadsKindAndSize)
{
    struct Case {
        const char* declared;
        FieldType type;
        int size;
    };
    const Case cases[] = {
        {"VARCHAR2(60)", FieldType::String, 60},
        {"varchar2 ( 5 )", FieldType::String, 5},
        {"CHAR", FieldType::String, 0},
        {"CLOB", FieldType::Memo, 0},
        {"NUMBER(18)", FieldType::LargeInt, 0},
        {"NUMBER(9)", FieldType::Integer, 0},
        {"NUMBER(15,2)", FieldType::Float, 0},
        {"NUMBER( 10 , 0 )", FieldType::LargeInt, 0},
        {"NUMBER", FieldType::Float, 0},
        {"NUMBER(x)", FieldType::Float, 0},
        {"NUMBER(x) (12)", FieldType::LargeInt, 0},
        {"NUMBER(8,", FieldType::Float, 0},
        {"DATE", FieldType::DateTime, 0},
        {"INTEGER", FieldType::Integer, 0},
        {"", FieldType::Unknown, 0},
    };
    for (const Case& c : cases) {
        int size = -1;
        EXPECT_EQ(fieldTypeFromDeclared(QString::fromLatin1(c.declared), size), c.type) << c.declared;
        EXPECT_EQ(size, c.size) << c.declared;
    }
}

TEST(FieldTypeFromDeclared, NumberColumnsGiveTheirDigitsAndDecimals)
{
    struct Case {
        const char* declared;
        int precision, scale;
    };
    const Case cases[] = {
        {"NUMBER(10)", 10, 0}, {"NUMBER(15,2)", 15, 2}, {"NUMBER( 5 , 3 )", 5, 3},
        {"NUMBER", 0, 0},      {"VARCHAR2(40)", 0, 0},  {"INTEGER", 0, 0},
    };
    for (const Case& c : cases) {
        int size = 0, precision = -1, scale = -1;
        fieldTypeFromDeclared(QString::fromLatin1(c.declared), size, &precision, &scale);
        EXPECT_EQ(precision, c.precision) << c.declared;
        EXPECT_EQ(scale, c.scale) << c.declared;
    }
}
