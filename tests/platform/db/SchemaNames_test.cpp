// SQL written for the ERP schemas, read on the one file as the earlier layout read it: every case
// runs on SQLite with one database per schema attached under the schema's name (the earlier
// layout) and on one file through the layer's own prepare path, and both give the same rows and
// make the same objects.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Statement.h"

namespace {

// Both layouts are built from this list: one database is attached per name on the earlier one, and
// the names are handed to setSchemas on the one file. KAVRO is also the beginning of the other two
// and of the table KAVRO_LOG, so names have to be matched whole.
const std::vector<std::string> schemas = {"KAVRO", "KAVRO_FIS", "KAVRO_MAT"};

// Run in this order on both layouts before each case, tables first and rows after. Company 3 has a
// NULL name and no row in REINF_VERSAO or NOTA, so it gives the IS NULL and IS DISTINCT FROM cases
// something to find, and it drops out of the joins.
const std::vector<std::string> tables = {
    "CREATE TABLE KAVRO_FIS.EMPRESA (CODIGO_EMPRESA INTEGER PRIMARY KEY, NOME TEXT)",
    "CREATE TABLE KAVRO_FIS.REINF_VERSAO (CODIGO_EMPRESA INTEGER, VERSAO TEXT)",
    "CREATE TABLE KAVRO_MAT.NOTA (CODIGO_EMPRESA INTEGER, VALOR INTEGER)",
    "CREATE TABLE KAVRO.KAVRO_LOG (N INTEGER, TEXTO TEXT)",
    "INSERT INTO KAVRO_FIS.EMPRESA VALUES (1, 'Alfa'), (2, 'Beta'), (3, NULL)",
    "INSERT INTO KAVRO_FIS.REINF_VERSAO VALUES (1, '2.1'), (2, '2.1.2')",
    "INSERT INTO KAVRO_MAT.NOTA VALUES (1, 10), (1, 20), (2, 5)",
};

// One comparison between the layouts. It holds no expected rows, as those are taken from the
// earlier layout when the test runs.
struct Case {
    std::string name;
    std::vector<std::string> run; // statements run first, one by one
    std::string read; // the query whose rows both layouts must give alike
};

// Each case starts from freshly made tables, so several can create a view V or a trigger T. A new
// case must run on the earlier layout and its query must return at least one row. It needs an
// ORDER BY where several rows can come back, since rows are compared in order. As an example,
// "join across schemas" adds 10 and 20 for company 1 and finds 5 for company 2, giving "Alfa|30"
// and "Beta|5" on both sides.
const std::vector<Case> cases = {
    // Reading
    {"own name as qualifier", {}, "SELECT EMPRESA.CODIGO_EMPRESA, EMPRESA.NOME FROM KAVRO_FIS.EMPRESA ORDER BY 1"},
    {"schema table and column", {},
     "SELECT KAVRO_FIS.EMPRESA.NOME FROM KAVRO_FIS.EMPRESA WHERE KAVRO_FIS.EMPRESA.CODIGO_EMPRESA = 2"},
    {"both qualifiers at once", {},
     "SELECT EMPRESA.NOME, KAVRO_FIS.EMPRESA.CODIGO_EMPRESA FROM KAVRO_FIS.EMPRESA ORDER BY 2"},
    {"alias named like a schema", {},
     "SELECT KAVRO.CODIGO_EMPRESA, KAVRO.NOME FROM KAVRO_FIS.EMPRESA KAVRO ORDER BY KAVRO.CODIGO_EMPRESA"},
    {"alias named like a schema after AS", {},
     "SELECT KAVRO_MAT.VALOR FROM KAVRO_MAT.NOTA AS KAVRO_MAT ORDER BY KAVRO_MAT.VALOR"},
    {"blanks around the dots", {}, "SELECT KAVRO_FIS . EMPRESA . NOME FROM KAVRO_FIS . EMPRESA ORDER BY 1"},
    {"lines and comments around the dot", {}, "SELECT E.NOME FROM KAVRO_FIS\n.\n/* a tabela */ EMPRESA E ORDER BY 1"},
    {"quoted parts", {}, "SELECT \"EMPRESA\".NOME FROM \"KAVRO_FIS\".\"EMPRESA\" ORDER BY 1"},
    {"pragma function with a schema argument", {},
     "SELECT cid, name, type, pk FROM pragma_table_info('EMPRESA', 'KAVRO_FIS') ORDER BY cid"},
    {"pragma function in lower case", {}, "SELECT name FROM pragma_table_info('empresa', 'kavro_fis') ORDER BY cid"},
    {"schema-qualified pragma function", {}, "SELECT name FROM KAVRO_FIS.pragma_table_info('REINF_VERSAO') ORDER BY cid"},
    {"pragma function over the catalogue", {},
     "SELECT m.name, p.name FROM KAVRO_FIS.sqlite_master m, pragma_table_info(m.name, 'KAVRO_FIS') p "
     "WHERE m.type = 'table' ORDER BY 1, 2"},
    {"pragma function beside a schema's table", {},
     "SELECT EMPRESA.NOME, p.name FROM KAVRO_FIS.EMPRESA, pragma_table_xinfo('REINF_VERSAO', 'KAVRO_FIS') p "
     "WHERE EMPRESA.CODIGO_EMPRESA = 1 ORDER BY 2"},
    {"pragma statement with blanks", {}, "PRAGMA KAVRO_FIS . table_info(REINF_VERSAO)"},
    {"comma list with own names", {},
     "SELECT EMPRESA.NOME, REINF_VERSAO.VERSAO FROM KAVRO_FIS.EMPRESA, KAVRO_FIS.REINF_VERSAO "
     "WHERE REINF_VERSAO.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA ORDER BY 1"},
    {"join across schemas", {},
     "SELECT EMPRESA.NOME, SUM(NOTA.VALOR) FROM KAVRO_FIS.EMPRESA JOIN KAVRO_MAT.NOTA "
     "ON NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA GROUP BY EMPRESA.NOME ORDER BY 1"},
    {"correlated subquery", {},
     "SELECT EMPRESA.NOME FROM KAVRO_FIS.EMPRESA WHERE EXISTS (SELECT 1 FROM KAVRO_MAT.NOTA "
     "WHERE NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA) ORDER BY 1"},
    {"the same table inside and out", {},
     "SELECT EMPRESA.NOME FROM KAVRO_FIS.EMPRESA WHERE EMPRESA.CODIGO_EMPRESA = "
     "(SELECT MAX(EMPRESA.CODIGO_EMPRESA) FROM KAVRO_FIS.EMPRESA WHERE EMPRESA.NOME IS NOT NULL)"},
    {"subquery in the FROM list", {},
     "SELECT EMPRESA.NOME, N.TOTAL FROM KAVRO_FIS.EMPRESA, (SELECT CODIGO_EMPRESA, SUM(VALOR) TOTAL FROM "
     "KAVRO_MAT.NOTA GROUP BY CODIGO_EMPRESA) N WHERE N.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA ORDER BY 1"},
    {"is distinct from", {},
     "SELECT NOME FROM KAVRO_FIS.EMPRESA WHERE NOME IS DISTINCT FROM 'Alfa' AND NOME IS NOT DISTINCT FROM NOME "
     "ORDER BY 1"},
    {"common table expression", {},
     "WITH E AS (SELECT * FROM KAVRO_FIS.EMPRESA), V (C) AS (SELECT CODIGO_EMPRESA FROM KAVRO_FIS.REINF_VERSAO) "
     "SELECT E.NOME FROM E, V WHERE V.C = E.CODIGO_EMPRESA ORDER BY 1"},
    {"catalogue", {}, "SELECT type, name, tbl_name FROM KAVRO_FIS.sqlite_master ORDER BY name"},
    // Writing
    {"update by its own name",
     {"UPDATE KAVRO_FIS.EMPRESA SET NOME = EMPRESA.NOME || '!' WHERE EMPRESA.CODIGO_EMPRESA = 1"},
     "SELECT * FROM KAVRO_FIS.EMPRESA ORDER BY 1"},
    {"update or ignore",
     {"UPDATE OR IGNORE KAVRO_FIS.EMPRESA SET CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA + 1"},
     "SELECT * FROM KAVRO_FIS.EMPRESA ORDER BY 1"},
    {"update from another schema",
     {"UPDATE KAVRO_FIS.EMPRESA SET NOME = NOTA.VALOR FROM KAVRO_MAT.NOTA "
      "WHERE NOTA.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA AND NOTA.VALOR < 20"},
     "SELECT * FROM KAVRO_FIS.EMPRESA ORDER BY 1"},
    {"delete by its own name", {"DELETE FROM KAVRO_FIS.EMPRESA WHERE EMPRESA.NOME IS NULL"},
     "SELECT * FROM KAVRO_FIS.EMPRESA ORDER BY 1"},
    {"insert from a select", {"INSERT INTO KAVRO_MAT.NOTA SELECT EMPRESA.CODIGO_EMPRESA, 1 FROM KAVRO_FIS.EMPRESA"},
     "SELECT * FROM KAVRO_MAT.NOTA ORDER BY 1, 2"},
    {"alter table rename", {"ALTER TABLE KAVRO_FIS.REINF_VERSAO RENAME TO VERSAO"},
     "SELECT VERSAO.VERSAO FROM KAVRO_FIS.VERSAO ORDER BY 1"},
    // Views
    {"view over a comma list",
     {"CREATE VIEW KAVRO_FIS.V AS SELECT E.NOME, V.VERSAO FROM EMPRESA E, REINF_VERSAO V "
      "WHERE V.CODIGO_EMPRESA = E.CODIGO_EMPRESA"},
     "SELECT * FROM KAVRO_FIS.V ORDER BY 1"},
    {"view with own names as qualifiers",
     {"CREATE VIEW KAVRO_FIS.V AS SELECT EMPRESA.NOME, REINF_VERSAO.VERSAO FROM EMPRESA JOIN REINF_VERSAO "
      "ON REINF_VERSAO.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA"},
     "SELECT V.NOME, V.VERSAO FROM KAVRO_FIS.V ORDER BY 1"},
    {"view with a subquery",
     {"CREATE VIEW KAVRO_FIS.V AS SELECT NOME FROM EMPRESA WHERE CODIGO_EMPRESA IN "
      "(SELECT REINF_VERSAO.CODIGO_EMPRESA FROM REINF_VERSAO, EMPRESA X WHERE X.CODIGO_EMPRESA = 2)"},
     "SELECT * FROM KAVRO_FIS.V ORDER BY 1"},
    {"view with is distinct from",
     {"CREATE VIEW KAVRO_FIS.V AS SELECT NOME FROM EMPRESA, (SELECT 'Alfa' AS D) WHERE NOME IS DISTINCT FROM D"},
     "SELECT * FROM KAVRO_FIS.V ORDER BY 1"},
    {"view with a common table expression",
     {"CREATE VIEW KAVRO_FIS.V AS WITH C AS (SELECT CODIGO_EMPRESA FROM REINF_VERSAO) "
      "SELECT EMPRESA.NOME FROM EMPRESA, C WHERE C.CODIGO_EMPRESA = EMPRESA.CODIGO_EMPRESA"},
     "SELECT * FROM KAVRO_FIS.V ORDER BY 1"},
    {"view with a parenthesized join",
     {"CREATE VIEW KAVRO_FIS.V AS SELECT EMPRESA.NOME, REINF_VERSAO.VERSAO FROM (EMPRESA JOIN REINF_VERSAO "
      "USING (CODIGO_EMPRESA))"},
     "SELECT * FROM KAVRO_FIS.V ORDER BY 1"},
    {"view of the catalogue", {"CREATE VIEW KAVRO_FIS.V AS SELECT name FROM sqlite_master WHERE type = 'table'"},
     "SELECT * FROM KAVRO_FIS.V ORDER BY 1"},
    // Indexes
    {"index read by name",
     {"CREATE INDEX KAVRO_FIS.EMPRESA_NOME ON EMPRESA (NOME)"},
     "SELECT EMPRESA.NOME FROM KAVRO_FIS.EMPRESA INDEXED BY EMPRESA_NOME WHERE NOME > 'A' ORDER BY 1"},
    // Triggers
    {"trigger with update or ignore",
     {"CREATE TRIGGER KAVRO_FIS.T AFTER INSERT ON REINF_VERSAO BEGIN UPDATE OR IGNORE EMPRESA "
      "SET NOME = 'v' || NEW.VERSAO WHERE EMPRESA.CODIGO_EMPRESA = NEW.CODIGO_EMPRESA; END",
      "INSERT INTO KAVRO_FIS.REINF_VERSAO VALUES (3, '9')"},
     "SELECT * FROM KAVRO_FIS.EMPRESA ORDER BY 1"},
    {"trigger deleting by its own name",
     {"CREATE TRIGGER KAVRO_FIS.T AFTER DELETE ON EMPRESA BEGIN DELETE FROM REINF_VERSAO "
      "WHERE REINF_VERSAO.CODIGO_EMPRESA = OLD.CODIGO_EMPRESA; END",
      "DELETE FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"},
     "SELECT * FROM KAVRO_FIS.REINF_VERSAO ORDER BY 1"},
    {"trigger inserting from a comma list",
     {"CREATE TRIGGER KAVRO_FIS.T AFTER INSERT ON EMPRESA BEGIN INSERT INTO REINF_VERSAO SELECT E.CODIGO_EMPRESA, "
      "V.VERSAO FROM EMPRESA E, REINF_VERSAO V WHERE E.CODIGO_EMPRESA = NEW.CODIGO_EMPRESA AND V.CODIGO_EMPRESA = 1; "
      "END",
      "INSERT INTO KAVRO_FIS.EMPRESA VALUES (4, 'Delta')"},
     "SELECT * FROM KAVRO_FIS.REINF_VERSAO ORDER BY 1, 2"},
    {"trigger whose head reads a table",
     {"CREATE TRIGGER KAVRO_FIS.T AFTER UPDATE OF NOME ON EMPRESA WHEN EXISTS (SELECT 1 FROM REINF_VERSAO "
      "WHERE REINF_VERSAO.CODIGO_EMPRESA = NEW.CODIGO_EMPRESA) BEGIN INSERT INTO REINF_VERSAO (CODIGO_EMPRESA, VERSAO) "
      "VALUES (NEW.CODIGO_EMPRESA, NEW.NOME); END",
      "UPDATE KAVRO_FIS.EMPRESA SET NOME = 'novo'"},
     "SELECT * FROM KAVRO_FIS.REINF_VERSAO ORDER BY 1, 2"},
    {"trigger updating by its own name",
     {"CREATE TRIGGER KAVRO_FIS.T AFTER INSERT ON REINF_VERSAO BEGIN UPDATE EMPRESA SET NOME = "
      "(SELECT MAX(EMPRESA.NOME) FROM EMPRESA) || CASE WHEN EMPRESA.CODIGO_EMPRESA > 1 THEN '+' ELSE '-' END "
      "WHERE EMPRESA.CODIGO_EMPRESA <= NEW.CODIGO_EMPRESA; END",
      "INSERT INTO KAVRO_FIS.REINF_VERSAO VALUES (2, '3')"},
     "SELECT * FROM KAVRO_FIS.EMPRESA ORDER BY 1"},
};

using Rows = std::vector<std::string>;

// One file per schema attached under its name.
class EarlierLayout {
public:
    // Each ATTACH of ':memory:' makes a separate empty database, so SQLite itself resolves a name
    // such as KAVRO_FIS.EMPRESA here, with no help from the layer. The main database stays empty.
    EarlierLayout()
    {
        sqlite3_open(":memory:", &m_handle);
        for (const std::string& schema : schemas)
            run("ATTACH ':memory:' AS " + schema);
    }
    // Closing the connection also discards the attached databases.
    ~EarlierLayout() { sqlite3_close(m_handle); }
    // The object owns its connection; a copy would close the same handle a second time.
    EarlierLayout(const EarlierLayout&) = delete;
    EarlierLayout& operator=(const EarlierLayout&) = delete;

    // Raw sqlite3_exec, with a failure turned into an exception so that the test can tell that a
    // case does not hold on this layout.
    void run(const std::string& sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_handle, sql.c_str(), nullptr, nullptr, &error);
        // Copied before the message is freed, because the exception below still needs the text.
        // There is no message on success, and freeing a null pointer does nothing.
        const std::string text = error ? error : "";
        sqlite3_free(error);
        if (rc != SQLITE_OK)
            throw std::runtime_error(text);
    }
    // One string per row, cells joined by "|" and NULL written as "~": company 3 reads as "3|~".
    // OneFile::rows writes the same form, which is what allows the two results to be compared
    // directly.
    Rows rows(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_handle));
        Rows out;
        // Kept outside the loop so that, once it ends, a finished read (SQLITE_DONE) can be told
        // from one that failed midway.
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* text = sqlite3_column_text(st, c);
                row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "~");
            }
            out.push_back(row);
        }
        // Finalized before the possible throw, since an open statement would keep sqlite3_close
        // from closing the connection. The error text is still the one from the failed step.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_handle));
        return out;
    }

private:
    sqlite3* m_handle = nullptr;
};

// The one file, every text going through the layer's prepare path.
class OneFile {
public:
    // The connection is told the schema names before any statement is prepared on it. No database
    // is attached under those names, so a qualified name such as KAVRO_MAT.NOTA works only through
    // the layer's reading of it.
    OneFile() : m_handle(db::openNativeHandle(QStringLiteral(":memory:")))
    {
        db::setSchemas(m_handle, schemas);
        m_database.attachHandle(m_handle);
    }
    ~OneFile()
    {
        // Detached first, so that the database does not keep a pointer to a closed connection.
        m_database.detachHandle();
        db::closeNativeHandle(m_handle);
    }
    OneFile(const OneFile&) = delete;
    OneFile& operator=(const OneFile&) = delete;

    // Goes through db::Statement rather than sqlite3_exec, as the layer's handling of schema names
    // is the thing under test. A refusal arrives as EDatabaseError, which the tests catch to show
    // its message.
    void run(const std::string& sql)
    {
        db::Statement st(m_database, QString::fromStdString(sql));
        st.execute();
    }
    // The counterpart of EarlierLayout::rows, reading through the layer. Any change to the text
    // form of a row has to be made in both.
    Rows rows(const std::string& sql)
    {
        db::Statement st(m_database, QString::fromStdString(sql));
        st.open();
        Rows out;
        while (st.next()) {
            std::string row;
            for (int c = 0; c < st.columnCount(); ++c) {
                const core::Variant cell = st.cell(c);
                // NULL is recognized by the cell's type, not by its text, so an empty string stays
                // distinct from "~".
                row += (c ? "|" : "") + (cell.type() == core::VariantType::Null ? std::string("~")
                                                                                 : cell.toString().toStdString());
            }
            out.push_back(row);
        }
        return out;
    }
    sqlite3* handle() const { return m_handle; }

private:
    sqlite3* m_handle;
    // Declared before the database, which is given its address; members are destroyed in reverse
    // order, so the session outlives it.
    db::Session m_session;
    db::Database m_database{QStringLiteral("Data_Base"), &m_session};
};

// The objects of every schema, read as each layout names them.
Rows catalogue(const std::function<Rows(const std::string&)>& rows)
{
    // Takes the reader as a function so that the same queries serve both layouts. Each line starts
    // with the schema it was asked of, as in "KAVRO_FIS: table|EMPRESA|EMPRESA", so an object that
    // turns up under another schema makes the lists differ. The SQL text of the objects is left
    // out of the comparison.
    Rows out;
    for (const std::string& schema : schemas)
        for (const std::string& row :
             rows("SELECT type, name, tbl_name FROM " + schema + ".sqlite_master ORDER BY type, name"))
            out.push_back(schema + ": " + row);
    return out;
}

// GoogleTest takes only letters, digits and underscores in a parameterized test's name, so "is
// distinct from" becomes "is_distinct_from". Two cases whose names differ only in punctuation
// would collide.
std::string testName(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of Case. It
// shows the query in reports instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.read; }

// Needs no members of its own: each test builds both layouts itself, so nothing carries over from
// one case to the next.
class SchemaNamesAsEarlier : public ::testing::TestWithParam<Case> {};

} // namespace

// Runs the same texts on both layouts, then compares the rows of the case's query and the objects
// each layout ends up with. The earlier layout goes first at each step, so a mistake in the case
// is reported as such and not as a fault of the layer.
TEST_P(SchemaNamesAsEarlier, ReadsAsTheEarlierLayout)
{
    const Case& c = GetParam();
    EarlierLayout earlier;
    OneFile one;
    for (const std::string& sql : tables) {
        earlier.run(sql);
        one.run(sql);
    }
    for (const std::string& sql : c.run) {
        SCOPED_TRACE(sql);
        ASSERT_NO_THROW(earlier.run(sql)) << "the case itself must hold on the earlier layout";
        // Caught here so that the failure carries the layer's own message. FAIL also leaves the
        // test, as the rows would mean nothing after a statement that did not run.
        try {
            one.run(sql);
        } catch (const db::EDatabaseError& e) {
            FAIL() << e.what();
        }
    }
    const Rows expected = earlier.rows(c.read);
    // Two empty results are equal, so without this a query that matches nothing would pass without
    // comparing anything.
    ASSERT_FALSE(expected.empty()) << "a case that reads nothing shows nothing";
    try {
        // A difference in the rows does not end the test, so the catalogues below are compared as
        // well and both differences show in one run.
        EXPECT_EQ(one.rows(c.read), expected);
    } catch (const db::EDatabaseError& e) {
        FAIL() << e.what();
    }
    // Catches what the rows may not show, such as a renamed table, an index or a trigger recorded
    // under another name, table or schema.
    EXPECT_EQ(catalogue([&](const std::string& sql) { return one.rows(sql); }),
              catalogue([&](const std::string& sql) { return earlier.rows(sql); }));
}

// Makes one test per entry of the list, named after the case, so that a single one can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(SchemaNames, SchemaNamesAsEarlier, ::testing::ValuesIn(cases),
                         [](const auto& info) { return testName(info.param.name); });

// What the reader cannot tell apart is refused when the statement is prepared, naming it: nothing
// is stored that would fail when read.
TEST(SchemaNames, WhatCannotBeReadIsRefusedWhenPrepared)
{
    // A statement the layer must turn down, and the qualified name its message must quote so that
    // the reader knows which part to change.
    struct Refused {
        const char* sql;
        const char* named;
    };
    // In both texts EMPRESA stands for KAVRO_FIS.EMPRESA and is also the alias given to
    // KAVRO_MAT.NOTA. With separate databases the schema's name keeps them apart; on one file the
    // bare name would fit either table.
    const Refused refused[] = {
        // EMPRESA is the trigger's target (no alias may stand there) and the alias of another table.
        {"CREATE TRIGGER KAVRO_FIS.T AFTER INSERT ON REINF_VERSAO BEGIN UPDATE EMPRESA SET NOME = "
         "(SELECT MAX(EMPRESA.VALOR) FROM KAVRO_MAT.NOTA EMPRESA) WHERE EMPRESA.CODIGO_EMPRESA = 1; END",
         "EMPRESA.VALOR"},
        // Two tables called NOTA: the schema's name was what told them apart.
        {"CREATE VIEW KAVRO_FIS.V AS SELECT KAVRO_FIS.EMPRESA.NOME, EMPRESA.VALOR FROM KAVRO_FIS.EMPRESA, "
         "KAVRO_MAT.NOTA EMPRESA",
         "KAVRO_FIS.EMPRESA.NOME"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.sql);
        // A new file for each statement, so that the first one cannot affect the catalogue the
        // second is checked against.
        OneFile one;
        for (const std::string& sql : tables)
            one.run(sql);
        // Taken after the tables are made and before the refused statement, to be compared with
        // the catalogue at the end.
        const Rows before = catalogue([&](const std::string& sql) { return one.rows(sql); });
        try {
            one.run(r.sql);
            // Records the failure without leaving the test, so the catalogue check still runs and
            // shows what was stored.
            ADD_FAILURE() << "stored";
        } catch (const db::EDatabaseError& e) {
            // The message for the user names the ambiguous part, while the technical text holds
            // the whole statement as it was written.
            EXPECT_NE(std::string(e.what()).find(r.named), std::string::npos) << e.what();
            EXPECT_NE(e.technical().find(r.sql), std::string::npos) << e.technical();
        }
        // The view or trigger must have left no trace: the same objects as before, in each of the
        // schemas.
        EXPECT_EQ(catalogue([&](const std::string& sql) { return one.rows(sql); }), before);
    }
}
