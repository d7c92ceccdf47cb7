// Stored procedures called as registered routines with typed input parameters.
#include "platform/db/DatabaseError.h"
#include "platform/db/DbFixture.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using namespace db;

namespace {
// SQLite functions registered under dotted names play the database routines, and the tests call
// them through the layer. Each test registers its functions on the fixture's raw handle, then runs
// refreshDialect, then makes its calls. One function returns the sum of its arguments; the other
// returns null and leaves its effect in a file-wide total.
void soma(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    double total = 0;
    for (int i = 0; i < argc; ++i)
        total += sqlite3_value_double(argv[i]);
    sqlite3_result_double(ctx, total);
}
} // namespace

TEST_F(DbFixture, StoredProcCallsTheRegisteredRoutine)
{
    // The -1 lets SQLite accept any number of arguments; the dots are simply part of one function
    // name.
    ASSERT_EQ(sqlite3_create_function_v2(handle, "KAVRO_FIS.PKG_TESTE.SOMA", -1, SQLITE_UTF8, nullptr, &soma, nullptr,
                                         nullptr, nullptr),
              SQLITE_OK);
    database.refreshDialect();
    StoredProc proc(&database);
    proc.setStoredProcName(QStringLiteral("KAVRO_FIS.PKG_TESTE.SOMA"));
    proc.params().CreateParam(FieldType::Float, QStringLiteral("pA"));
    proc.params().CreateParam(FieldType::Float, QStringLiteral("pB"));
    // Created as pA but fetched as PA, so the lookup has to ignore case.
    proc.ParamByName(QStringLiteral("PA")).setAsFloat(1.5);
    proc.ParamByName(QStringLiteral("pB")).setAsFloat(2);
    proc.ExecProc();
    EXPECT_DOUBLE_EQ(proc.result().toDouble(), 3.5);
    // Only pB is set again; pA must keep its 1.5 between runs for 1.5 + 10 to give 11.5.
    proc.ParamByName(QStringLiteral("pB")).setAsFloat(10);
    proc.ExecProc();
    EXPECT_DOUBLE_EQ(proc.result().toDouble(), 11.5);

    proc.setStoredProcName(QStringLiteral("KAVRO_FIS.PKG_TESTE.NAO_EXISTE"));
    EXPECT_THROW(proc.ExecProc(), EDatabaseError);
}

namespace {
// Sum of the arguments received, not the number of calls.
int calls = 0;
void registra(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    calls += sqlite3_value_int(argv[0]);
    sqlite3_result_null(ctx);
}
} // namespace

TEST_F(DbFixture, QueriesPassTheOracleDialect)
{
    // With one argument soma returns it unchanged, hence 4 in and 4 out below.
    ASSERT_EQ(sqlite3_create_function_v2(handle, "KAVRO.PKG_TESTE.DOBRO", 1, SQLITE_UTF8, nullptr, &soma, nullptr,
                                         nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_create_function_v2(handle, "KAVRO.PKG_TESTE.REGISTRA", 1, SQLITE_UTF8, nullptr, &registra,
                                         nullptr, nullptr, nullptr),
              SQLITE_OK);
    database.refreshDialect(); // routines registered after the hand-over
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT kavro.pkg_teste.dobro(:v) AS D"));
    q.ParamByName(QStringLiteral("v")).setAsFloat(4);
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("D")).AsFloat(), 4);

    Query block(&database); // an anonymous block calling a procedure twice
    block.SQL().Add(QStringLiteral("BEGIN"));
    block.SQL().Add(QStringLiteral("  KAVRO.PKG_TESTE.REGISTRA(:n);"));
    block.SQL().Add(QStringLiteral("  KAVRO.PKG_TESTE.REGISTRA(:n);"));
    block.SQL().Add(QStringLiteral("END;"));
    // One value serves both :n markers: 3 + 3 = 6, while a single call would leave 3.
    block.ParamByName(QStringLiteral("n")).setAsInteger(3);
    calls = 0;
    block.ExecSQL();
    EXPECT_EQ(calls, 6);
}
