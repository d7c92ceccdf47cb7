// The database's cache of prepared statements: inside a StatementReuse, transient queries of one
// text share a statement, and nothing of one use (values, rows, handle, translation) reaches the
// next; outside one, no statement stays on the handle.
#include <memory>

#include "platform/db/DbFixture.h"
#include "platform/db/Query.h"

using namespace db;

namespace {

class StatementCache : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        exec("CREATE TABLE t (id INTEGER PRIMARY KEY, nome TEXT);"
             "INSERT INTO t VALUES (1, 'um'), (2, 'dois'), (3, 'tres');");
        reuse = std::make_unique<StatementReuse>(database);
    }
    void TearDown() override
    {
        reuse.reset();
        DbFixture::TearDown();
    }

    /// Statements prepared on the handle and not finalized.
    int preparedOnHandle() const
    {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
            ++n;
        return n;
    }

    /// A transient query of `sql` with :ID bound (when given), opened and read, then freed.
    std::string nomes(const QString& sql, std::optional<int> id = std::nullopt)
    {
        auto q = std::make_unique<Query>(&database);
        q->SQL().Add(sql);
        if (id)
            q->ParamByName(QStringLiteral("ID")).setAsInteger(*id);
        q->Open();
        std::string out;
        for (; !q->Eof(); q->Next())
            out += (out.empty() ? "" : ",") + (q->Fields(0).IsNull() ? std::string("~") : q->Fields(0).AsString().toStdString());
        return out;
    }

    std::unique_ptr<StatementReuse> reuse;
};

const QString porId = QStringLiteral("SELECT nome FROM t WHERE id = :ID OR (:ID IS NULL AND id = 3)");

} // namespace

TEST_F(StatementCache, TransientQueriesOfOneTextShareTheirStatementWithTheirOwnValues)
{
    EXPECT_EQ(nomes(porId, 1), "um");
    EXPECT_EQ(preparedOnHandle(), 1); // kept after its query was freed
    EXPECT_EQ(nomes(porId, 2), "dois");
    EXPECT_EQ(preparedOnHandle(), 1);
    // A value bound by an earlier use does not stay behind: unbound is Null.
    EXPECT_EQ(nomes(porId), "tres");
    EXPECT_EQ(preparedOnHandle(), 1);
}

TEST_F(StatementCache, TwoOpenQueriesOfOneTextEachHaveTheirOwn)
{
    Query a(&database);
    Query b(&database);
    for (Query* q : {&a, &b})
        q->SQL().Add(QStringLiteral("SELECT nome FROM t WHERE id >= :ID ORDER BY id"));
    a.ParamByName(QStringLiteral("ID")).setAsInteger(1);
    b.ParamByName(QStringLiteral("ID")).setAsInteger(3);
    a.Open();
    b.Open();
    EXPECT_EQ(a.RecordCount(), 3);
    EXPECT_EQ(b.RecordCount(), 1);
    EXPECT_EQ(b.Fields(0).AsString().toStdString(), "tres");
    EXPECT_EQ(preparedOnHandle(), 2);
}

TEST_F(StatementCache, ADmlStatementRunsAgainWithTheNextValues)
{
    const QString atualizar = QStringLiteral("UPDATE t SET nome = :NOME WHERE id = :ID");
    for (const auto& [id, nome] : {std::pair{1, "primeiro"}, std::pair{2, "segundo"}}) {
        Query q(&database);
        q.SQL().Add(atualizar);
        q.ParamByName(QStringLiteral("ID")).setAsInteger(id);
        q.ParamByName(QStringLiteral("NOME")).setAsString(QString::fromUtf8(nome));
        EXPECT_EQ(q.ExecSQL(), 1);
    }
    EXPECT_EQ(rows("SELECT nome FROM t ORDER BY id"), "primeiro;segundo;tres");
}

TEST_F(StatementCache, ANewHandleOrTranslationPreparesAfresh)
{
    EXPECT_EQ(nomes(QStringLiteral("SELECT nome FROM t WHERE id = 1")), "um");
    EXPECT_EQ(preparedOnHandle(), 1);

    // Another handle: the statement of the old one is finalized and never runs on the new one.
    database.detachHandle();
    EXPECT_EQ(preparedOnHandle(), 0);
    sqlite3* outro = db::openNativeHandle(QStringLiteral(":memory:"));
    database.attachHandle(outro);
    ASSERT_EQ(sqlite3_exec(outro, "CREATE TABLE t (id INTEGER, nome TEXT); INSERT INTO t VALUES (1, 'outro')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(nomes(QStringLiteral("SELECT nome FROM t WHERE id = 1")), "outro");
    database.detachHandle();
    db::closeNativeHandle(outro);
    database.attachHandle(handle);

    // A routine registered later: the same text now translates into its call.
    const QString chamada = QStringLiteral("SELECT kavro.pkg.nome FROM dual");
    exec("CREATE TABLE dual (x TEXT); INSERT INTO dual VALUES ('X');");
    auto nome = [](sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_text(ctx, "rotina", -1, nullptr); };
    EXPECT_THROW(nomes(chamada), std::exception); // no such column yet
    ASSERT_EQ(
        sqlite3_create_function_v2(handle, "KAVRO.PKG.NOME", 0, SQLITE_UTF8, nullptr, nome, nullptr, nullptr, nullptr),
        SQLITE_OK);
    database.refreshDialect();
    EXPECT_EQ(nomes(chamada), "rotina");
}

TEST_F(StatementCache, AChangedTextLeavesTheOldStatementForItsOwnText)
{
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT nome FROM t WHERE id = 2"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString().toStdString(), "dois");
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("SELECT nome FROM t WHERE id = 3"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString().toStdString(), "tres");
    EXPECT_EQ(nomes(QStringLiteral("SELECT nome FROM t WHERE id = 2")), "dois");
    EXPECT_EQ(preparedOnHandle(), 2);
}

TEST_F(StatementCache, WhenTheLastReuseEndsNoStatementStays)
{
    {
        const StatementReuse inner(database);
        EXPECT_EQ(nomes(porId, 1), "um");
    }
    EXPECT_EQ(preparedOnHandle(), 1); // the outer one still lives
    reuse.reset();
    EXPECT_EQ(preparedOnHandle(), 0);
    EXPECT_EQ(nomes(porId, 2), "dois");
    EXPECT_EQ(preparedOnHandle(), 0);
}

TEST_F(StatementCache, AKeptStatementReadsTheColumnsOfATableThatChangedShape)
{
    const QString todos = QStringLiteral("SELECT * FROM t WHERE id = 1");
    const auto campos = [&] {
        auto q = std::make_unique<Query>(&database);
        q->SQL().Add(todos);
        q->Open();
        std::string out;
        for (int i = 0; i < q->FieldCount(); ++i)
            out +=
                (i ? "," : "") + q->Fields(i).FieldName().toStdString() + "=" + q->Fields(i).AsString().toStdString();
        return out;
    };
    EXPECT_EQ(campos(), "id=1,nome=um");
    exec("ALTER TABLE t ADD COLUMN data DATE DEFAULT '2024-03-01 00:00:00'");
    campos(); // SQLite prepares the kept statement again on its first step
    EXPECT_EQ(campos(), "id=1,nome=um,data=01/03/2024");
    EXPECT_EQ(preparedOnHandle(), 1);
}
