// What the loaders share: the columns of a query's row by name.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "reinf/apportionment/EventoApuracao.h"

using reinf::apuracao::Colunas;

namespace {

// Holds two rows in an in-memory SQLite database, with the query already open, so each test starts
// on the row (1, 'um').
class ColunasDaConsulta : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = db::openNativeHandle(QStringLiteral(":memory:"));
        ASSERT_EQ(sqlite3_exec(handle,
                               "CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'um'), (2, 'dois')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        database.attachHandle(handle);
        query.SQL().Add(QStringLiteral("SELECT a, b FROM t ORDER BY a"));
        query.Open();
    }
    void TearDown() override
    {
        // The query goes first, while its handle is still open. The fixture opened the handle
        // itself, so it detaches it from the database and closes it here.
        query.Close();
        database.detachHandle();
        db::closeNativeHandle(handle);
    }

    sqlite3* handle = nullptr;
    db::Database database{QStringLiteral("data_base")};
    db::Query query{&database};
};

} // namespace

TEST_F(ColunasDaConsulta, EachNameReadsItsColumnOnEveryRow)
{
    const Colunas c(query);
    std::string lido;
    // Asking for "A" finds column a: names match whatever their case.
    for (; !query.Eof(); query.Next())
        lido += c("b").AsString().toStdString() + "=" + std::to_string(c("A").AsInteger()) + ";";
    EXPECT_EQ(lido, "um=1;dois=2;");
    EXPECT_THROW(c("c"), db::EDatabaseError);
}

TEST_F(ColunasDaConsulta, AQueryOpenedAgainWithOtherColumnsIsReadByName)
{
    const Colunas c(query);
    EXPECT_EQ(c("a").AsInteger(), 1);
    EXPECT_EQ(c("b").AsString().toStdString(), "um");
    query.SQL().Clear();
    // The columns change places and a becomes 10 * a. ORDER BY takes the alias, so 20 with 'dois'
    // comes first, and a position remembered from the first opening would read the wrong column.
    query.SQL().Add(QStringLiteral("SELECT b, 10 * a a FROM t ORDER BY a DESC"));
    query.Open();
    EXPECT_EQ(c("a").AsInteger(), 20);
    EXPECT_EQ(c("b").AsString().toStdString(), "dois");
    query.SQL().Clear();
    query.SQL().Add(QStringLiteral("SELECT b FROM t"));
    query.Open();
    // A name the earlier queries had is refused once the open one lacks it.
    EXPECT_THROW(c("a"), db::EDatabaseError);
}
