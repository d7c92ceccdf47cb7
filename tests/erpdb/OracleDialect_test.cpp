// The Oracle-to-SQLite translator: every rule, and what it must leave alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/OracleDialect.h"

namespace {

// One stub stands in for all the routines the tests register. It gives NULL because the tests only
// read which names exist with how many arguments, or prepare a statement, and neither runs the
// function.
void nothing(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }

// sqlite3_close refuses to close a connection that still has unfinalized statements, so a test
// that prepares one must finalize it before its Handle goes out of scope.
struct HandleCloser {
    void operator()(sqlite3* h) const { sqlite3_close(h); }
};
using Handle = std::unique_ptr<sqlite3, HandleCloser>;

// Opens an in-memory database of its own for each call, so functions and tables made in one test
// never reach another. Each pair gives a function's name and its argument count, where -1 is
// SQLite's way of saying any number. An empty list leaves a connection with only SQLite's built-in
// functions, which is how the tests below get a database without the ERP's routines.
Handle openWith(std::initializer_list<std::pair<const char*, int>> functions)
{
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    // The owner takes the connection before anything is registered on it; from here on raw is only
    // a borrowed pointer to the same connection.
    Handle h(raw);
    for (const auto& [name, args] : functions)
        sqlite3_create_function_v2(raw, name, args, SQLITE_UTF8, nullptr, &nothing, nullptr, nullptr, nullptr);
    return h;
}

// The set registered here decides what the expected texts in cases look like, so a change here can
// change them. Argument counts matter as much as names: GET_EMPRESA takes none, so its bare name
// becomes a call, while SO_NUMERO takes one, so "select KAVRO.SO_NUMERO from t" stays as written.
Handle erpLikeHandle()
{
    // One name is registered in lower case on purpose for the table: get_no_insert must still come
    // out as "KAVRO.PKG_KAVRO.GET_NO_INSERT", so names match in any case and are written in upper
    // case. The names without a dot near the end matter too: sysdate, user, .NEXTVAL and SET ROLE
    // are rewritten into calls of SYSDATE, USER, NEXTVAL and SET_ROLE, and are left alone when
    // those are not registered.
    return openWith({{"KAVRO.PKG_KAVRO.GET_EMPRESA", 0},
                     {"KAVRO.PKG_KAVRO.SET_EMPRESA", 1},
                     {"kavro.pkg_kavro.get_no_insert", 0},
                     {"KAVRO.PKG_KAVRO.GET_NO_UPDATE", 0},
                     {"KAVRO.PKG_KAVRO.GET_NO_DELETE", 0},
                     {"KAVRO.PKG_ERRO.MENSAGEM_ERRO", 1},
                     {"KAVRO.SET_NLS_PARAMETERS", 0},
                     {"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", 0},
                     {"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0},
                     {"KAVRO_FIS.PKG_REINF_APURACAO.BUSCACODIGOVERSAOREINF", 1},
                     {"KAVRO.SO_NUMERO", 1},
                     {"DECODE", -1},
                     {"SYSDATE", 0},
                     {"USER", 0},
                     {"NEXTVAL", 1},
                     {"SET_ROLE", 2}});
}

// One text and its exact translation. The comparison is byte for byte, so blanks, line breaks and
// the case of untouched words in the sqlite text count as well.
struct Case {
    const char* name;
    const char* oracle;
    const char* sqlite;
};

// Dotted routine names come out in double quotes because SQLite would read an unquoted dot as
// separating a schema from its object. A PL/SQL block becomes its statements joined by "; ", each
// procedure call turned into a SELECT, with NULL; and the closing slash dropped: "BEGIN X.P;
// DELETE T;END;" would give a SELECT of "X.P"() and then "DELETE FROM T". A BEGIN that holds no
// block, as in BEGIN TRANSACTION, must pass unchanged or SQLite's own transactions would break.
// Rows expecting the input back guard against rewriting too much.
constexpr Case cases[] = {
    // Dotted calls
    {"function without parentheses", "select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual",
     "select \"KAVRO.PKG_KAVRO.GET_EMPRESA\"() EMPRESA from dual"},
    {"function with parameter", "select kavro.pkg_erro.mensagem_erro(:1) mensagem from dual",
     "select \"KAVRO.PKG_ERRO.MENSAGEM_ERRO\"(:1) mensagem from dual"},
    {"blank before the parenthesis", "select KAVRO.SO_NUMERO (cgc) from t", "select \"KAVRO.SO_NUMERO\" (cgc) from t"},
    {"inside a where clause",
     "SELECT LOGOTIPO FROM KAVRO_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = KAVRO.PKG_KAVRO.GET_EMPRESA",
     "SELECT LOGOTIPO FROM KAVRO_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"},
    {"wrapped in NVL",
     "SELECT NVL(kavro.pkg_kavro.get_NO_INSERT,0) NO_INSERT, NVL(kavro.pkg_kavro.get_NO_UPDATE,0) NO_UPDATE, "
     "NVL(kavro.pkg_kavro.get_NO_DELETE,0) NO_DELETE from DUAL",
     "SELECT NVL(\"KAVRO.PKG_KAVRO.GET_NO_INSERT\"(),0) NO_INSERT, NVL(\"KAVRO.PKG_KAVRO.GET_NO_UPDATE\"(),0) "
     "NO_UPDATE, "
     "NVL(\"KAVRO.PKG_KAVRO.GET_NO_DELETE\"(),0) NO_DELETE from DUAL"},
    {"nested calls", "select KAVRO.SO_NUMERO(KAVRO.PKG_ERRO.MENSAGEM_ERRO(KAVRO.PKG_KAVRO.GET_EMPRESA)) from dual",
     "select \"KAVRO.SO_NUMERO\"(\"KAVRO.PKG_ERRO.MENSAGEM_ERRO\"(\"KAVRO.PKG_KAVRO.GET_EMPRESA\"())) from dual"},
    {"call with sysdate argument",
     "select KAVRO_FIS.PKG_REINF_APURACAO.BuscaCodigoVersaoREINF(sysdate) versao from dual",
     "select \"KAVRO_FIS.PKG_REINF_APURACAO.BUSCACODIGOVERSAOREINF\"(\"SYSDATE\"()) versao from dual"},
    {"unregistered name stays",
     "select e.razao_social, KAVRO.PKG_OUTRO.FUNCAO(1), kavro_fis.empresa.cgc from kavro_fis.empresa e",
     "select e.razao_social, KAVRO.PKG_OUTRO.FUNCAO(1), kavro_fis.empresa.cgc from kavro_fis.empresa e"},
    {"needs arguments, used bare", "select KAVRO.SO_NUMERO from t", "select KAVRO.SO_NUMERO from t"},
    {"single word is a column", "select so_numero, get_empresa from t", "select so_numero, get_empresa from t"},
    // Literals, comments, quoted identifiers, parameters
    {"dotted name in a literal", "select 'KAVRO.PKG_KAVRO.GET_EMPRESA', 'it''s sysdate; END;' from dual",
     "select 'KAVRO.PKG_KAVRO.GET_EMPRESA', 'it''s sysdate; END;' from dual"},
    {"names in comments",
     "select 1 /* KAVRO.PKG_KAVRO.GET_EMPRESA sysdate */ from dual -- user KAVRO.SO_NUMERO(x)\nwhere 1 = 1",
     "select 1 /* KAVRO.PKG_KAVRO.GET_EMPRESA sysdate */ from dual -- user KAVRO.SO_NUMERO(x)\nwhere 1 = 1"},
    {"quoted identifiers", "select \"KAVRO.SO_NUMERO\", \"sysdate\", \"USER\" from t",
     "select \"KAVRO.SO_NUMERO\", \"sysdate\", \"USER\" from t"},
    {"parameters", "select :user, :sysdate, :1, ?, ?2, @user, $user from dual where x = :KAVRO",
     "select :user, :sysdate, :1, ?, ?2, @user, $user from dual where x = :KAVRO"},
    {"markers of the lookup dialog",
     "SELECT * FROM (\nselect a from t\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"A\"",
     "SELECT * FROM (\nselect a from t\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"A\""},
    {"accents in names", "select descrição from ação where ç = 1", "select descrição from ação where ç = 1"},
    // sysdate, user
    {"sysdate", "SELECT SYSDATE \"Data\" FROM DUAL", "SELECT \"SYSDATE\"() \"Data\" FROM DUAL"},
    {"user", "select user \"USER\" from dual", "select \"USER\"() \"USER\" from dual"},
    {"qualified columns named like them", "select t.sysdate, t.user, \"T\".user from t",
     "select t.sysdate, t.user, \"T\".user from t"},
    {"current_date is the database's", "select current_date from dual", "select current_date from dual"},
    // Sequences
    {"sequence with schema", "SELECT kavro_fis.sq_reinf_apuracao.NEXTVAL SEQUENCIAL FROM DUAL",
     "SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_APURACAO') SEQUENCIAL FROM DUAL"},
    {"sequence without schema", "insert into t (id) values (SQ_T.nextval)",
     "insert into t (id) values (\"NEXTVAL\"('SQ_T'))"},
    // DELETE without FROM
    {"delete without from", "delete kavro.kavro_session where name like '*BDE*%'",
     "delete FROM kavro.kavro_session where name like '*BDE*%'"},
    {"delete with from", "DELETE FROM t WHERE a = 1", "DELETE FROM t WHERE a = 1"},
    {"delete after a comment", "/* limpa */ DELETE t", "/* limpa */ DELETE FROM t"},
    {"second statement", "select 1; delete t", "select 1; delete FROM t"},
    {"delete as a word elsewhere", "select a.delete from t", "select a.delete from t"},
    {"delete without a table", "DELETE", "DELETE"},
    // Anonymous blocks
    {"procedure with parameter", "BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;",
     "SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(:empresa)"},
    {"procedure without parentheses", "BEGIN KAVRO.SET_NLS_PARAMETERS; END;", "SELECT \"KAVRO.SET_NLS_PARAMETERS\"()"},
    {"no blank before END", "BEGIN  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;",
     "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()"},
    {"call and DML",
     "BEGIN  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
     "KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
     "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA\"(); DELETE FROM "
     "KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"},
    {"block over lines", "BEGIN\n  KAVRO.PKG_KAVRO.SET_EMPRESA(KAVRO.SO_NUMERO(:x));\n  NULL;\nEND;\n/\n",
     "SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(\"KAVRO.SO_NUMERO\"(:x))"},
    {"literal holding END", "BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(length('x; END;')); END;",
     "SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(length('x; END;'))"},
    {"unregistered procedure is still called", "BEGIN PKG_X.PROC(1); END;", "SELECT \"PKG_X.PROC\"(1)"},
    {"SQLite's own BEGIN", "BEGIN TRANSACTION", "BEGIN TRANSACTION"},
    {"SQLite's BEGIN IMMEDIATE", "BEGIN IMMEDIATE;", "BEGIN IMMEDIATE;"},
    {"bare BEGIN", "BEGIN", "BEGIN"},
    // The application role
    {"role with bound password", "SET ROLE KAVRO_USER IDENTIFIED BY :senha",
     "SELECT \"SET_ROLE\"('KAVRO_USER', :senha)"},
    {"role with written password", "SET ROLE KAVRO_USER IDENTIFIED BY segredo",
     "SELECT \"SET_ROLE\"('KAVRO_USER', 'segredo')"},
    {"role without password", "set role kavro_user", "SELECT \"SET_ROLE\"('KAVRO_USER', NULL)"},
};

// A single dialect translates the whole table in turn, so a row would also fail if something were
// carried over from the text before it.
TEST(OracleDialect, TranslatesTheClosedSetOfConstructs)
{
    Handle h = erpLikeHandle();
    // The dialect works on a borrowed connection whose functions are already registered; routines
    // added afterwards call for refresh(), as a later test shows. Declaring h first also makes the
    // connection outlive the dialect.
    db::OracleDialect dialect(h.get());
    for (const Case& c : cases) {
        // The checks in this loop share one source line, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialect.translate(c.oracle), std::string(c.sqlite));
    }
}

// A text that passes through the translator twice must not be changed twice. The risky spots are
// the rewritten ones: "delete FROM t" must not gain a second FROM, and a quoted "SYSDATE"() must
// be seen as a quoted identifier and not wrapped again.
TEST(OracleDialect, TranslationIsStableOnItsOwnOutput)
{
    Handle h = erpLikeHandle();
    db::OracleDialect dialect(h.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second pass is compared with the first pass's own output rather than the table's
        // expected text, so this test speaks only of stability; a wrong first translation is
        // reported by the test above.
        const std::string once = dialect.translate(c.oracle);
        EXPECT_EQ(dialect.translate(once), once);
    }
}

// Equal strings show only that the output is as expected, not that SQLite accepts it. Preparing
// also resolves tables, columns and functions with their argument counts, but runs nothing, so the
// stub's NULL is enough.
TEST(OracleDialect, TranslatedTextsPrepareInSqlite)
{
    Handle h = erpLikeHandle();
    // Preparing fails on an unknown table or column, so what the texts name has to exist first: t
    // with cgc, dual, and a schema called kavro holding kavro_session. The second in-memory
    // database is attached under that name because "kavro.kavro_session" is read by SQLite as
    // schema and table.
    sqlite3_exec(h.get(),
                 "CREATE TABLE t (a, id, cgc); CREATE TABLE dual (dummy); ATTACH ':memory:' AS kavro; "
                 "CREATE TABLE kavro.kavro_session (name, c_value, n_value)",
                 nullptr, nullptr, nullptr);
    db::OracleDialect dialect(h.get());
    // Each text stands for a different rewrite: a bare function, sysdate, DELETE without FROM, a
    // block with a bound parameter, and a call with a blank before its parenthesis.
    const char* texts[] = {"select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual", "SELECT SYSDATE \"Data\" FROM DUAL",
                           "delete kavro.kavro_session where name like '*BDE*%'",
                           "BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;", "select KAVRO.SO_NUMERO (cgc) from t"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string sql = dialect.translate(text);
        sqlite3_stmt* stmt = nullptr;
        // The length -1 has SQLite read up to the terminating NUL. It compiles only the first
        // statement of a text, which is enough since each translation here holds just one.
        EXPECT_EQ(sqlite3_prepare_v2(h.get(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(h.get());
        // When preparing failed, stmt is null and finalizing it does nothing, so one call serves
        // both outcomes. It is needed on success, or the connection could not be closed at the end
        // of the test.
        sqlite3_finalize(stmt);
    }
}

// Splits the rules in two: those that depend on a registered function and those that follow from
// the syntax alone. Only the second kind may act on this bare connection.
TEST(OracleDialect, WithoutRegisteredRoutinesNothingChangesButTheGrammar)
{
    Handle h = openWith({});
    db::OracleDialect dialect(h.get());
    // With none of these functions registered, each of the four words might be a column or an
    // object of the database, so they stay, and SQLite reports whatever it cannot resolve.
    EXPECT_EQ(dialect.translate("SELECT SYSDATE, user, KAVRO.PKG_KAVRO.GET_EMPRESA, SQ_T.NEXTVAL FROM DUAL"),
              "SELECT SYSDATE, user, KAVRO.PKG_KAVRO.GET_EMPRESA, SQ_T.NEXTVAL FROM DUAL");
    EXPECT_EQ(dialect.translate("delete t"), "delete FROM t");
    // Inside a block a statement of this form can only be a procedure call, so it is rewritten
    // without asking whether X.Y is registered. An unknown procedure then fails in SQLite under
    // its own name.
    EXPECT_EQ(dialect.translate("BEGIN X.Y; END;"), "SELECT \"X.Y\"()");
    // SET ROLE looks like grammar, but its translation is a call of SET_ROLE; without that
    // function the text stays whole, password clause included.
    EXPECT_EQ(dialect.translate("SET ROLE R IDENTIFIED BY p"), "SET ROLE R IDENTIFIED BY p");
}

// Routines may be registered on a connection after its dialect was made. The same query is
// translated before and after, so the only differences are the new function and the call of
// refresh().
TEST(OracleDialect, RefreshReadsRoutinesRegisteredLater)
{
    Handle h = openWith({});
    db::OracleDialect dialect(h.get());
    EXPECT_FALSE(dialect.isRegistered("kavro.pkg_kavro.get_empresa"));
    EXPECT_EQ(dialect.translate("select KAVRO.PKG_KAVRO.GET_EMPRESA from dual"),
              "select KAVRO.PKG_KAVRO.GET_EMPRESA from dual");
    // Registered with no arguments, which is what lets the bare name in the query below turn into
    // a call with empty parentheses.
    sqlite3_create_function_v2(h.get(), "KAVRO.PKG_KAVRO.GET_EMPRESA", 0, SQLITE_UTF8, nullptr, &nothing, nullptr,
                               nullptr, nullptr);
    dialect.refresh();
    // Asked in lower case for a name registered in upper case: the lookup ignores case, as SQLite
    // does for function names.
    EXPECT_TRUE(dialect.isRegistered("kavro.pkg_kavro.get_empresa"));
    EXPECT_EQ(dialect.translate("select KAVRO.PKG_KAVRO.GET_EMPRESA from dual"),
              "select \"KAVRO.PKG_KAVRO.GET_EMPRESA\"() from dual");
}

// When a literal, comment or quoted name never closes, the scan has to stop at the end of the text
// and count the rest as part of it. Otherwise the sysdate and user in these texts would be taken
// for code and turned into calls. SQLite is then left to judge the text as it was written.
TEST(OracleDialect, UnterminatedLiteralsAndCommentsPassUnchanged)
{
    Handle h = erpLikeHandle();
    db::OracleDialect dialect(h.get());
    // A line comment that ends with the text, with no line break, is complete for SQLite; the
    // empty text checks that nothing is added where there is nothing to read.
    for (const char* text : {"select 'abc", "select /* sysdate", "select \"x", "select -- user", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(dialect.translate(text), std::string(text));
    }
}

} // namespace

namespace {

// The schemas whose names are folded into table names; others, such as main and temp, stay. KAVRO
// is also the beginning of the other two, so a name has to match whole: KAVRO_FIS.Z belongs to
// KAVRO_FIS, never to KAVRO.
const std::vector<std::string> erpSchemas = {"KAVRO", "KAVRO_FIS", "KAVRO_MAT"};

// A text can get its schema in two ways: it names it itself, as in "CREATE INDEX KAVRO_FIS.B_C ON
// B (C)", or, when it was stored without one, context supplies it. In both cases the bare names of
// tables inside the definition, here B, are read as that schema's. An empty context means a bare
// name outside such a definition stays as it is.
struct SchemaCase {
    const char* name;
    const char* context; // the schema of a text an attached file stored, or none
    const char* sql;
    const char* expected;
};

// The numbers in the catalogue rows follow from the prefix. 'KAVRO_FIS.' has 10 characters, so a
// name proper starts at 11; 'sqlite_autoindex_' adds 17, so an automatic index is matched on 27
// characters and its rest starts at 28. For 'KAVRO.' these are 6, 7, 23 and 24. Thus
// 'KAVRO_FIS.B_C' is listed as 'B_C'. In the trigger row the schema holds only up to the trigger's
// END: the SELECT after it keeps its bare A. The CASE inside has an END too, which must not be
// taken for the trigger's.
constexpr SchemaCase schemaCases[] = {
    {"table", "", "SELECT * FROM KAVRO_FIS.REINF_EVENTO E", "SELECT * FROM \"KAVRO_FIS.REINF_EVENTO\" E"},
    {"any case", "", "select * from kavro_fis.reinf_evento", "select * from \"KAVRO_FIS.reinf_evento\""},
    {"column", "", "SELECT KAVRO_FIS.REINF_EVENTO.ID FROM KAVRO_FIS.REINF_EVENTO",
     "SELECT \"KAVRO_FIS.REINF_EVENTO\".ID FROM \"KAVRO_FIS.REINF_EVENTO\""},
    {"quoted parts", "", "SELECT 1 FROM \"KAVRO_FIS\".\"REINF_EVENTO\"", "SELECT 1 FROM \"KAVRO_FIS.REINF_EVENTO\""},
    {"alias and other schemas stay", "", "SELECT e.ID, main.DUAL.X, temp.T.Y FROM KAVRO_FIS.REINF_EVENTO e, main.DUAL",
     "SELECT e.ID, main.DUAL.X, temp.T.Y FROM \"KAVRO_FIS.REINF_EVENTO\" e, main.DUAL"},
    {"literals and comments stay", "", "SELECT 'KAVRO_FIS.X' -- KAVRO_FIS.Y\n FROM KAVRO_FIS.Z /* KAVRO.W */",
     "SELECT 'KAVRO_FIS.X' -- KAVRO_FIS.Y\n FROM \"KAVRO_FIS.Z\" /* KAVRO.W */"},
    {"a quoted dotted call stays", "", "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()",
     "SELECT \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()"},
    {"pragma of a table", "", "PRAGMA KAVRO_FIS.table_info(REINF_EVENTO)",
     "PRAGMA main.table_info(\"KAVRO_FIS.REINF_EVENTO\")"},
    {"pragma of the file", "", "PRAGMA KAVRO_FIS.integrity_check", "PRAGMA main.integrity_check"},
    {"catalogue", "", "SELECT name FROM KAVRO_FIS.sqlite_master WHERE type = 'table'",
     "SELECT name FROM (SELECT type, CASE WHEN substr(name, 1, 10) = 'KAVRO_FIS.' THEN substr(name, 11) ELSE "
     "'sqlite_autoindex_' || substr(name, 28) END AS name, substr(tbl_name, 11) AS tbl_name, rootpage, sql FROM "
     "main.sqlite_master WHERE substr(name, 1, 10) = 'KAVRO_FIS.' OR substr(name, 1, 27) = "
     "'sqlite_autoindex_KAVRO_FIS.') AS sqlite_master WHERE type = 'table'"},
    {"catalogue with an alias", "", "SELECT m.name FROM KAVRO.sqlite_master m",
     "SELECT m.name FROM (SELECT type, CASE WHEN substr(name, 1, 6) = 'KAVRO.' THEN substr(name, 7) ELSE "
     "'sqlite_autoindex_' || substr(name, 24) END AS name, substr(tbl_name, 7) AS tbl_name, rootpage, sql FROM "
     "main.sqlite_master WHERE substr(name, 1, 6) = 'KAVRO.' OR substr(name, 1, 23) = 'sqlite_autoindex_KAVRO.') m"},
    {"a schema's table refers to its schema", "",
     "CREATE TABLE KAVRO_FIS.B (ID NUMBER PRIMARY KEY REFERENCES A (ID) ON DELETE CASCADE, C NUMBER)",
     "CREATE TABLE \"KAVRO_FIS.B\" (ID NUMBER PRIMARY KEY REFERENCES \"KAVRO_FIS.A\" (ID) ON DELETE CASCADE, C NUMBER)"},
    {"index", "", "CREATE INDEX KAVRO_FIS.B_C ON B (C)", "CREATE INDEX \"KAVRO_FIS.B_C\" ON \"KAVRO_FIS.B\" (C)"},
    {"view", "", "CREATE VIEW KAVRO_FIS.V AS SELECT ID FROM A WHERE ID IN (SELECT ID FROM KAVRO_MAT.M) ORDER BY ID",
     "CREATE VIEW \"KAVRO_FIS.V\" AS SELECT ID FROM \"KAVRO_FIS.A\" WHERE ID IN (SELECT ID FROM \"KAVRO_MAT.M\") "
     "ORDER BY ID"},
    {"trigger", "",
     "CREATE TRIGGER KAVRO_FIS.T AFTER INSERT ON B BEGIN UPDATE A SET ID = CASE WHEN NEW.C > 0 THEN 1 ELSE 2 END; "
     "INSERT INTO A (ID) VALUES (3); END; SELECT 1 FROM A",
     "CREATE TRIGGER \"KAVRO_FIS.T\" AFTER INSERT ON \"KAVRO_FIS.B\" BEGIN UPDATE \"KAVRO_FIS.A\" SET ID = CASE WHEN "
     "NEW.C > 0 THEN 1 ELSE 2 END; INSERT INTO \"KAVRO_FIS.A\" (ID) VALUES (3); END; SELECT 1 FROM A"},
    {"column added", "", "ALTER TABLE KAVRO_FIS.B ADD COLUMN D NUMBER REFERENCES A (ID)",
     "ALTER TABLE \"KAVRO_FIS.B\" ADD COLUMN D NUMBER REFERENCES \"KAVRO_FIS.A\" (ID)"},
    {"stored text of an attached file", "KAVRO_FIS", "CREATE INDEX B_C ON B (C)",
     "CREATE INDEX \"KAVRO_FIS.B_C\" ON \"KAVRO_FIS.B\" (C)"},
    {"stored virtual table", "KAVRO", "CREATE VIRTUAL TABLE KAVRO_SESSION USING M(NAME)",
     "CREATE VIRTUAL TABLE \"KAVRO.KAVRO_SESSION\" USING M(NAME)"},
    {"a temp object stays", "", "CREATE TEMP TRIGGER X AFTER INSERT ON KAVRO_FIS.B BEGIN UPDATE B SET C = 1; END",
     "CREATE TEMP TRIGGER X AFTER INSERT ON \"KAVRO_FIS.B\" BEGIN UPDATE B SET C = 1; END"},
    {"main's own stay", "", "CREATE TRIGGER main.D BEFORE INSERT ON DUAL BEGIN SELECT 1; END",
     "CREATE TRIGGER main.D BEFORE INSERT ON DUAL BEGIN SELECT 1; END"},
    {"a table's own name as qualifier", "", "SELECT EMPRESA.NOME, KAVRO_FIS.EMPRESA.CGC FROM KAVRO_FIS.EMPRESA",
     "SELECT EMPRESA.NOME, EMPRESA.CGC FROM \"KAVRO_FIS.EMPRESA\" AS EMPRESA"},
    {"no alias where none is needed", "", "SELECT KAVRO_FIS.EMPRESA.CGC FROM KAVRO_FIS.EMPRESA WHERE 1 = 1",
     "SELECT \"KAVRO_FIS.EMPRESA\".CGC FROM \"KAVRO_FIS.EMPRESA\" WHERE 1 = 1"},
    {"an alias named like a schema", "", "SELECT KAVRO.CGC FROM KAVRO_FIS.EMPRESA KAVRO",
     "SELECT KAVRO.CGC FROM \"KAVRO_FIS.EMPRESA\" KAVRO"},
    {"blanks around the dot", "", "SELECT 1 FROM KAVRO_FIS . EMPRESA", "SELECT 1 FROM \"KAVRO_FIS.EMPRESA\""},
    {"pragma function of a schema", "", "SELECT name FROM pragma_table_info('EMPRESA', 'KAVRO_FIS')",
     "SELECT name FROM pragma_table_info('KAVRO_FIS.EMPRESA', 'main')"},
    {"pragma function of a named table", "", "SELECT p.name FROM KAVRO_FIS.pragma_index_list(?1) p",
     "SELECT p.name FROM pragma_index_list('KAVRO_FIS.' || (?1), 'main') p"},
    {"a view's comma list", "", "CREATE VIEW KAVRO_FIS.V AS SELECT 1 FROM A, B X, (SELECT 2) Y, C",
     "CREATE VIEW \"KAVRO_FIS.V\" AS SELECT 1 FROM \"KAVRO_FIS.A\", \"KAVRO_FIS.B\" X, (SELECT 2) Y, "
     "\"KAVRO_FIS.C\""},
    {"a view's common table and distinct from", "",
     "CREATE VIEW KAVRO_FIS.V AS WITH C AS (SELECT D FROM A) SELECT 1 FROM C WHERE D IS NOT DISTINCT FROM D",
     "CREATE VIEW \"KAVRO_FIS.V\" AS WITH C AS (SELECT D FROM \"KAVRO_FIS.A\") SELECT 1 FROM C WHERE D IS NOT "
     "DISTINCT FROM D"},
    {"a trigger's update or ignore", "",
     "CREATE TRIGGER KAVRO_FIS.T AFTER UPDATE OF C ON B BEGIN UPDATE OR IGNORE A SET C = A.C WHERE A.ID = 1; END",
     "CREATE TRIGGER \"KAVRO_FIS.T\" AFTER UPDATE OF C ON \"KAVRO_FIS.B\" BEGIN UPDATE OR IGNORE \"KAVRO_FIS.A\" "
     "SET C = \"KAVRO_FIS.A\".C WHERE \"KAVRO_FIS.A\".ID = 1; END"},
    {"a table renamed", "", "ALTER TABLE KAVRO_FIS.B RENAME TO C", "ALTER TABLE \"KAVRO_FIS.B\" RENAME TO \"KAVRO_FIS.C\""},
};

// Needs no state of its own; it exists so that each row of schemaCases runs, and can be filtered,
// as a separate test.
class SchemaNamesCase : public ::testing::TestWithParam<SchemaCase> {};

} // namespace

// withSchemaNames is a free function that takes the schema list and needs no connection, so the
// rows are checked as plain text, without SQLite.
TEST_P(SchemaNamesCase, ReadsTheSchemasAsTheOneFileNamesThem)
{
    const SchemaCase& c = GetParam();
    // The context is passed only here. The second reading goes without it, because the expected
    // text already carries the schema inside its quoted names.
    EXPECT_EQ(db::withSchemaNames(c.sql, erpSchemas, c.context), c.expected);
    // Read again, the text is the same: what was translated names no schema any more.
    EXPECT_EQ(db::withSchemaNames(c.expected, erpSchemas), c.expected);
}

// Each row's name becomes part of its test's name, where GoogleTest allows only letters, digits
// and underscores: "a view's comma list" turns into a_view_s_comma_list. Two rows must therefore
// not differ only in blanks or punctuation, as their tests would get the same name and GoogleTest
// rejects duplicates.
INSTANTIATE_TEST_SUITE_P(OracleDialect, SchemaNamesCase, ::testing::ValuesIn(schemaCases),
                         [](const auto& info) {
                             std::string name;
                             // The cast matters because std::isalnum is undefined for negative
                             // values, which a plain char can hold for bytes above 127.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// What the translated texts make behaves as the schema's own file did: its foreign keys, index,
// view and trigger reach the schema's tables.
TEST(OracleDialect, TranslatedDefinitionsWorkInOneFile)
{
    // No routines are registered, since these statements use only schema names and SQLite's own
    // functions.
    Handle h = openWith({});
    // Translates and runs a text, giving an empty string on success and SQLite's message on
    // failure. Comparing with "" therefore makes a failed assertion print the reason.
    const auto run = [&](const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(h.get(), db::withSchemaNames(sql, erpSchemas).c_str(), nullptr, nullptr, &error);
        // The message is copied before it is released: SQLite allocated it, so it has to go back
        // through sqlite3_free, which accepts the null left by a successful run.
        const std::string text = error ? error : "";
        sqlite3_free(error);
        return rc == SQLITE_OK ? std::string() : text;
    };
    // SQLite normally leaves foreign keys unenforced until a connection asks for them. Without
    // this line the insert of a missing parent would succeed and the cascade at the end would not
    // happen.
    ASSERT_EQ(run("PRAGMA foreign_keys = ON"), "");
    ASSERT_EQ(run("CREATE TABLE KAVRO_FIS.A (ID NUMBER PRIMARY KEY)"), "");
    // REFERENCES A names no schema. It has to become "KAVRO_FIS.A", as no table called just A
    // exists in the file and the key would point at nothing.
    ASSERT_EQ(run("CREATE TABLE KAVRO_FIS.B (ID NUMBER PRIMARY KEY, A_ID NUMBER REFERENCES A (ID) ON DELETE CASCADE)"),
              "");
    ASSERT_EQ(run("CREATE INDEX KAVRO_FIS.B_A ON B (A_ID)"), "");
    // The view, and the trigger below, name B and LOG without a schema, so the counts read later
    // are right only if the bare names in their bodies were translated as well.
    ASSERT_EQ(run("CREATE VIEW KAVRO_FIS.V AS SELECT COUNT(*) N FROM B"), "");
    ASSERT_EQ(run("CREATE TABLE KAVRO_FIS.LOG (N NUMBER)"), "");
    ASSERT_EQ(run("CREATE TRIGGER KAVRO_FIS.B_LOG AFTER INSERT ON B BEGIN INSERT INTO LOG (N) VALUES (NEW.ID); END"), "");
    // Two statements in one text, both translated. B's row 10 points at A's row 1, and the trigger
    // writes 10 to LOG.
    ASSERT_EQ(run("INSERT INTO KAVRO_FIS.A VALUES (1); INSERT INTO KAVRO_FIS.B VALUES (10, 1)"), "");
    // A failed insert is undone whole, with the row its trigger wrote, so B and LOG still hold one
    // row each when they are counted below.
    EXPECT_NE(run("INSERT INTO KAVRO_FIS.B VALUES (11, 2)"), ""); // no such A
    sqlite3_stmt* st = nullptr;
    // Three counts in one row: B through the view, LOG as filled by the trigger, and the index in
    // the schema's catalogue. The index is stored as 'KAVRO_FIS.B_A'; it is found as 'B_A' because
    // the translated catalogue takes the prefix off.
    const std::string count = db::withSchemaNames(
        "SELECT (SELECT N FROM KAVRO_FIS.V), (SELECT COUNT(*) FROM KAVRO_FIS.LOG), "
        "(SELECT COUNT(*) FROM KAVRO_FIS.sqlite_master WHERE name = 'B_A')",
        erpSchemas);
    ASSERT_EQ(sqlite3_prepare_v2(h.get(), count.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h.get());
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    EXPECT_EQ(sqlite3_column_int(st, 1), 1);
    EXPECT_EQ(sqlite3_column_int(st, 2), 1);
    // Released before st is used for the next statement, which would otherwise lose the only
    // pointer to this one and keep the connection from closing.
    sqlite3_finalize(st);
    ASSERT_EQ(run("DELETE FROM KAVRO_FIS.A"), "");
    // Not passed through withSchemaNames: the stored name is written out, so this reads the real
    // table directly and shows that the schema's B lives in the file under exactly this name.
    sqlite3_prepare_v2(h.get(), "SELECT COUNT(*) FROM \"KAVRO_FIS.B\"", -1, &st, nullptr);
    sqlite3_step(st);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0); // the cascade reached B
    sqlite3_finalize(st);
}
