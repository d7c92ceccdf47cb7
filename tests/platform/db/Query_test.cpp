// Queries: parameters, typed binding, fields, navigation, Locate, bookmarks and errors.
#include "platform/core/Format.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DbFixture.h"
#include "platform/db/Query.h"

using namespace db;
using core::Variant;

namespace {
// Plain UTF-8 text, so that results compare with the literals in the tests and print readably when
// they differ.
std::string str(const QString& s) { return s.toStdString(); }
} // namespace

// Names come back in order of first appearance, once each whatever their case, in the spelling met
// first: :A, :b, :a give "A,b". The folding covers accented letters too, so :SITUAÇÃO adds nothing
// after :situação. Text in quotes or comments, the := of an assignment, the :: of a cast and the
// colon in 10:30 yield no name, while :1 alone does.
TEST(ParamNames, ScanSkipsLiteralsCommentsAndAssignments)
{
    const struct {
        const char* sql;
        const char* names;
    } cases[] = {
        {"SELECT * FROM t WHERE a = :A AND b = :b AND c = :a", "A,b"},
        {"SELECT ':x', \":y\" FROM t -- :z\n WHERE d = :1 /* :w */", "1"},
        {"BEGIN v := :valor; END;", "valor"},
        {"SELECT CAST(x AS TEXT)::text, a FROM t WHERE id=:ID_REINF", "ID_REINF"},
        {"SELECT 'it''s :not' FROM t WHERE x=:p_1", "p_1"},
        {"SELECT 10:30 FROM t", ""},
        {"SELECT :situação, :SITUAÇÃO, :situação2 FROM t WHERE x = :b#1$", "situação,situação2,b#1$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(str(parseParamNames(QString::fromUtf8(c.sql)).join(u',')), c.names);
    }
}

// A parameter is found by name in any case, and its one value goes to every place the name stands
// in.
TEST_F(DbFixture, OneValueForEveryOccurrenceOfAName)
{
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT :a + :A + :b AS TOTAL, :1 AS UM"));
    // Four markers but three parameters, as :a and :A are the same one.
    ASSERT_EQ(q.ParamCount(), 3);
    q.ParamByName(QStringLiteral("a")).setAsInteger(10);
    q.ParamByName(QStringLiteral("B")).setAsInteger(1);
    q.ParamByName(QStringLiteral("1")).setAsString(QStringLiteral("um"));
    q.Open();
    // 10 for :a, 10 again for :A and 1 for :b make 21.
    EXPECT_EQ(q.FieldByName(QStringLiteral("total")).AsInteger(), 21);
    EXPECT_EQ(str(q.FieldByName(QStringLiteral("UM")).AsString()), "um");
    EXPECT_THROW(q.ParamByName(QStringLiteral("c")), EDatabaseError);
}

// What each setter stores, seen from SQLite's side through typeof, and how the same value reads
// back as text.
TEST_F(DbFixture, TypedBinding)
{
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT typeof(:v) AS T, :v AS V"));
    // The time of day is there to show the difference between the two date setters: setAsDate
    // stores midnight, setAsDateTime keeps 14:07:09.
    const core::TDateTime when = core::EncodeDateTime(2024, 3, 5, 14, 7, 9);
    const struct {
        const char* name;
        std::function<void(Param&)> set;
        const char* type;
        const char* value;
    } cases[] = {
        {"text", [](Param& p) { p.setAsString(QStringLiteral("Olá")); }, "text", "Olá"},
        {"empty text is Null", [](Param& p) { p.setAsString(QString()); }, "null", ""},
        {"integer", [](Param& p) { p.setAsInteger(42); }, "integer", "42"},
        {"float", [](Param& p) { p.setAsFloat(12.5); }, "real", "12,5"},
        {"date", [&](Param& p) { p.setAsDate(when); }, "text", "2024-03-05 00:00:00"},
        {"date-time", [&](Param& p) { p.setAsDateTime(when); }, "text", "2024-03-05 14:07:09"},
        {"blob", [](Param& p) { p.setAsBlob(QByteArray("\x01\x02", 2)); }, "blob", "\x01\x02"},
        {"null", [](Param& p) { p.Clear(); }, "null", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closed before the value changes, so that the Open below runs the statement again with
        // the new one.
        q.Close();
        c.set(q.ParamByName(QStringLiteral("v")));
        q.Open();
        EXPECT_EQ(str(q.FieldByName(QStringLiteral("T")).AsString()), c.type);
        EXPECT_EQ(str(q.FieldByName(QStringLiteral("V")).AsString()), c.value);
    }
}

// A field's kind and size follow the type the column was declared with, and its text follows the
// kind: the DATE column reads as 05/03/2024 although the stored text is 2024-03-05 00:00:00.
TEST_F(DbFixture, FieldsByNameWithKinds)
{
    exec("CREATE TABLE t(NOME VARCHAR2(20), CODIGO NUMBER(10), VALOR NUMBER(15,2), DATA DATE, FOTO BLOB, OBS CLOB)");
    exec("INSERT INTO t VALUES ('Ana', 7, 1234.5, '2024-03-05 00:00:00', x'00', 'longo')");
    exec("INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL)");
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT t.*, VALOR * 2 AS DOBRO FROM t"));
    q.Open();
    ASSERT_EQ(str(q.fieldNames().join(u',')), "NOME,CODIGO,VALOR,DATA,FOTO,OBS,DOBRO");
    // The size is the declared length for text, 20 for VARCHAR2(20), and 0 for the others here.
    // DOBRO is an expression with no declared type, yet it is a Float: 1234.5 * 2 reads as "2469".
    const struct {
        const char* name;
        FieldType type;
        int size;
        const char* text;
    } cases[] = {
        {"nome", FieldType::String, 20, "Ana"},   {"Codigo", FieldType::LargeInt, 0, "7"},
        {"VALOR", FieldType::Float, 0, "1234,5"}, {"data", FieldType::DateTime, 0, "05/03/2024"},
        {"FOTO", FieldType::Blob, 0, ""},         {"OBS", FieldType::Memo, 0, "longo"},
        {"DOBRO", FieldType::Float, 0, "2469"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Field& f = q.FieldByName(QString::fromUtf8(c.name));
        EXPECT_EQ(f.DataType(), c.type);
        EXPECT_EQ(f.Size(), c.size);
        if (c.type != FieldType::Blob) {
            EXPECT_EQ(str(f.AsString()), c.text);
        }
        EXPECT_FALSE(f.IsNull());
    }
    // The reference is kept past the Close and Open below, where the field's address is compared
    // with it.
    Field& valor = q.FieldByName(QStringLiteral("VALOR"));
    valor.setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(str(valor.DisplayText()), "1.234,50");
    // The format changes DisplayText alone; the number underneath is still 1234.5.
    EXPECT_DOUBLE_EQ(valor.AsFloat(), 1234.5);
    Field& data = q.FieldByName(QStringLiteral("DATA"));
    data.setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    EXPECT_EQ(str(data.DisplayText()), "05/03/2024 00:00");
    EXPECT_EQ(data.AsDateTime(), core::EncodeDate(2024, 3, 5));
    // FindField answers null for an unknown name where FieldByName throws.
    EXPECT_EQ(q.FindField(QStringLiteral("nada")), nullptr);
    EXPECT_THROW(q.FieldByName(QStringLiteral("nada")), EDatabaseError);
    EXPECT_THROW(q.Edit(), EDatabaseError); // no cache, no update object: read-only

    // The second row is NULL throughout, DOBRO included since NULL * 2 is NULL; each field then
    // reads as empty text.
    q.Next();
    for (int i = 0; i < q.FieldCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(q.Fields(i).IsNull());
        EXPECT_EQ(str(q.Fields(i).AsString()), "");
    }
    // The column set is kept on reopen, so display settings survive.
    q.Close();
    q.Open();
    EXPECT_EQ(&q.FieldByName(QStringLiteral("VALOR")), &valor);
}

TEST_F(DbFixture, NavigationLocateAndBookmarks)
{
    exec("CREATE TABLE t(ID INTEGER, NOME TEXT, UF TEXT)");
    exec("INSERT INTO t VALUES (1,'Ana','SP'),(2,'Bruno','RJ'),(3,'ana maria','SP'),(4,'Carla','RJ')");
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT * FROM t ORDER BY ID"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    int seen = 0;
    // Visits each row once: the IDs 1 + 2 + 3 + 4 make 10. Running off the end leaves the query on
    // the last row, hence RecNo 4 afterwards and 3 after one Prior.
    for (q.First(); !q.Eof(); q.Next())
        seen += q.FieldByName(QStringLiteral("ID")).AsInteger();
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(q.RecNo(), 4);
    q.Prior();
    EXPECT_EQ(q.RecNo(), 3);
    q.Last();
    // Last sets Eof at once, without a Next past the final row.
    EXPECT_TRUE(q.Eof());

    // Field names separated by semicolons are matched with the values in the same order. Bruno is
    // also in RJ, so both keys are needed to land on row 4.
    EXPECT_TRUE(q.Locate(QStringLiteral("UF;NOME"), {Variant("RJ"), Variant("Carla")}));
    EXPECT_EQ(q.RecNo(), 4);
    EXPECT_TRUE(q.Locate(QStringLiteral("id"), Variant(QStringLiteral("2")))); // text key on a number
    EXPECT_EQ(q.RecNo(), 2);
    // Without options the comparison is exact, so "ANA" does not find "Ana".
    EXPECT_FALSE(q.Locate(QStringLiteral("NOME"), Variant("ANA")));
    EXPECT_EQ(q.RecNo(), 2); // not found: stays
    // "ANA M" is the start of "ana maria" when case is ignored, which picks row 3 and passes over
    // the plain "Ana" of row 1.
    EXPECT_TRUE(
        q.Locate(QStringLiteral("NOME"), Variant("ANA M"), LocateOption::CaseInsensitive | LocateOption::PartialKey));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    // Lookup reads NOME from the row with ID 4 without moving there: the query is still on row 3
    // below.
    EXPECT_EQ(str(q.Lookup(QStringLiteral("ID"), {Variant(4)}, QStringLiteral("NOME")).toString()), "Carla");
    EXPECT_EQ(q.RecNo(), 3);

    const Bookmark mark = q.GetBookmark();
    q.First();
    EXPECT_TRUE(q.BookmarkValid(mark));
    q.GotoBookmark(mark);
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    // A bookmark holds for one opening of the query. After the reopen it is no longer valid, even
    // though the rows are the same, and going to it throws.
    q.Close();
    q.Open();
    EXPECT_FALSE(q.BookmarkValid(mark));
    EXPECT_THROW(q.GotoBookmark(mark), EDatabaseError);
}

TEST_F(DbFixture, SqlLinesEditCloseAndKeepParamValues)
{
    exec("CREATE TABLE t(ID INTEGER, UF TEXT)");
    exec("INSERT INTO t VALUES (1,'SP'),(2,'RJ'),(3,'SP')");
    Query q(&database);
    q.SQL().Add(QStringLiteral("SELECT * FROM t"));
    q.SQL().Add(QStringLiteral("WHERE UF = :UF"));
    q.SQL().Add(QStringLiteral("/* Clausula WHERE */"));
    q.SQL().Add(QStringLiteral("/* Clausula ORDER BY */"));
    q.ParamByName(QStringLiteral("UF")).setAsString(QStringLiteral("SP"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // The search ignores case and gives a line index counted from 0: the WHERE marker is the third
    // line, so 2.
    const int where = q.SQL().lastIndexContaining(QStringLiteral("/* clausula where */"));
    ASSERT_EQ(where, 2);
    q.SQL().Insert(where + 1, QStringLiteral("AND ID > :ID"));
    EXPECT_FALSE(q.Active()); // changing the text closes the query
    EXPECT_EQ(q.ParamCount(), 2);
    EXPECT_EQ(str(q.ParamByName(QStringLiteral("UF")).AsString()), "SP"); // kept by name
    q.ParamByName(QStringLiteral("ID")).setAsInteger(1);
    q.Open();
    // Of the two SP rows, IDs 1 and 3, only 3 passes ID > 1.
    EXPECT_EQ(q.RecordCount(), 1);
    q.SQL().Delete(3);
    EXPECT_EQ(q.SQL().Count(), 4);
    EXPECT_EQ(q.ParamCount(), 1);
}

// Statements separated by semicolons run in order and share the parameters by name; if one fails,
// the effects of those before it are undone.
TEST_F(DbFixture, ExecSqlRunsEveryStatement)
{
    exec("CREATE TABLE t(ID INTEGER PRIMARY KEY, N TEXT)");
    Query q(&database);
    q.SQL().Add(QStringLiteral("INSERT INTO t VALUES (:ID, :N);"));
    q.SQL().Add(QStringLiteral("UPDATE t SET N = N || '!' WHERE ID = :ID;"));
    q.ParamByName(QStringLiteral("ID")).setAsInteger(1);
    q.ParamByName(QStringLiteral("N")).setAsString(QStringLiteral("a"));
    // The insert and the update touch one row each, and the result is 1, not their sum.
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(rows("SELECT * FROM t"), "1|a!");
    try {
        q.ParamByName(QStringLiteral("N")).setAsString(QStringLiteral("b"));
        // Placed ahead of the insert so that there is a completed change to undo when the insert
        // hits the existing key 1.
        q.SQL().Insert(0, QStringLiteral("UPDATE t SET N = 'mudou';"));
        q.ParamByName(QStringLiteral("ID")).setAsInteger(1);
        q.ParamByName(QStringLiteral("N")).setAsString(QStringLiteral("b"));
        q.ExecSQL(); // duplicate key in the second statement
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // code() carries SQLite's extended code, which tells a primary key clash from other
        // constraints; primaryCode(), used below, carries the general one.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_NE(e.technical().find("UNIQUE constraint failed"), std::string::npos);
    }
    EXPECT_EQ(rows("SELECT * FROM t"), "1|a!"); // the first statement was undone too

    Query bad(&database);
    bad.SQL().Add(QStringLiteral("SELEC 1"));
    try {
        bad.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_ERROR);
        EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos);
    }
    // A statement that does not compile leaves the query closed.
    EXPECT_FALSE(bad.Active());
}
