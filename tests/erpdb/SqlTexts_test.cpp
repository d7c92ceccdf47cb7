// Every SQL text the shell, the templates, the lookup, the error dialog and the filter send, as
// written, through the data-access layer's queries on a fresh ERP database.
#include <gtest/gtest.h>

#include <functional>

#include <QVariant>

#include "ErpFixture.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace {

using namespace erpdb::testing;

// Fixture that puts a `db::Database` over a demo ERP handle before each test. The helpers build a
// `db::Query` from lines, let the caller bind parameters, run it and give back plain text or a
// count, so a test can state its expectation as one comparison. Some tests also write or read
// through `handle` directly, to prepare or check the same data without passing through the query
// layer.
class SqlTexts : public ::testing::Test {
protected:
    void SetUp() override { attach("KAVRO"); }

    // Can be called again within a test to go on as another user; queries made before that hold a
    // pointer to the old `Database` and must be gone by then.
    void attach(const std::string& user)
    {
        // Dropped before `handle` is replaced, because it was given the raw pointer of the old
        // handle.
        database.reset();
        handle = demoHandle(user, clock);
        database = std::make_unique<db::Database>("Data_Base");
        database->attachHandle(handle.get());
    }

    // A transient query holding `lines`, as the routines create them.
    std::unique_ptr<db::Query> query(std::initializer_list<QString> lines)
    {
        auto q = std::make_unique<db::Query>(database.get());
        // Each line is added as its own entry, so the text is joined by the query's line list just
        // as it would be for a text built in several `Add` calls.
        for (const QString& line : lines)
            q->SQL().Add(line);
        return q;
    }

    // The named field of the first row as text. The two markers keep a missing row and a null
    // apart from each other and from an empty string. `bind` runs once the text is in place and
    // before it is opened; left out, it is an empty function and is skipped.
    QString value(std::initializer_list<QString> lines, const QString& field,
                  const std::function<void(db::Query&)>& bind = {})
    {
        auto q = query(lines);
        if (bind)
            bind(*q);
        q->Open();
        // Emptiness is tested first, so the field is read just when there is a row to read it
        // from.
        return q->IsEmpty()                  ? QStringLiteral("<no row>")
            : q->FieldByName(field).IsNull() ? QStringLiteral("<NULL>")
                                             : q->FieldByName(field).AsString();
    }

    // Runs a text that yields no rows and gives the number `ExecSQL` returns, for a delete the
    // rows removed. An error is not caught here and so fails the calling test.
    int exec(std::initializer_list<QString> lines, const std::function<void(db::Query&)>& bind = {})
    {
        auto q = query(lines);
        if (bind)
            bind(*q);
        return q->ExecSQL();
    }

    // The message of the error the text raises, or an empty string when it runs through; comparing
    // with "" therefore asserts success.
    std::string failure(std::initializer_list<QString> lines, const std::function<void(db::Query&)>& bind = {})
    {
        try {
            auto q = query(lines);
            if (bind)
                bind(*q);
            // The first word decides how the text is run: a select is opened, all else, such as
            // BEGIN, SET ROLE or a lone comment, is executed. Leading blanks and letter case do
            // not matter.
            if (q->SQL().Text().trimmed().startsWith("select", Qt::CaseInsensitive))
                q->Open();
            else
                q->ExecSQL();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    // Declared first because `attach` hands it to `demoHandle`. The same clock serves each attach,
    // which is what lets tests expect the exact time 2026-12-15 10:30:45.
    std::shared_ptr<core::FixedClock> clock = fixedClock();
    // Must stay declared before `database`: members are destroyed in reverse order, so the
    // `Database` goes while the handle it points to still exists.
    Handle handle;
    std::unique_ptr<db::Database> database;
};

// One quoted text, the parameter it binds (a number, or a text when `text` is set) and the value
// of `field` in its first row; an empty field means the text is run and yields no rows.
struct QuotedText {
    const char* name;
    std::vector<QString> lines;
    // Null when the text has no parameter; nothing is bound then.
    const char* param;
    // Its type chooses the binding: a `QString` is bound as text, anything else as a
    // floating-point number. So `QString("2")` and `2.0` test different paths.
    QVariant bound;
    // Must not be null, as its first character is read to tell a text to run from one to open.
    const char* field;
    // Compared with the field's text form, `<NULL>` standing for a null; not looked at when
    // `field` is empty.
    const char* expected;
};

// Table-driven: the entries share one session, so an entry that changes state affects those after
// it. Moving "set company" would change what "current company" gives, and a second NEXTVAL on the
// sequence would give 5, not 4.
TEST_F(SqlTexts, EveryQuotedTextGivesItsResult)
{
    // In this order on one fresh database: the company set by the block is the one read back.
    const QuotedText texts[] = {
        {"current company before the block",
         {"select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual"},
         nullptr,
         {},
         "EMPRESA",
         "1"},
        {"set company", {"BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;"}, "empresa", 2.0, "", ""},
        {"current company", {"select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual"}, nullptr, {}, "EMPRESA", "2"},
        {"company name",
         {"select RAZAO_SOCIAL NOME from KAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"},
         "empresa",
         3.0,
         "NOME",
         "Transportadora Pampa Ltda."},
        {"logo of the current company",
         {"SELECT LOGOTIPO FROM KAVRO_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = KAVRO.PKG_KAVRO.GET_EMPRESA"},
         nullptr,
         {},
         "LOGOTIPO",
         "<NULL>"},
        {"database user", {"select user \"USER\" from dual"}, nullptr, {}, "USER", "KAVRO"},
        {"sequence", {"SELECT kavro_fis.sq_empresa.NEXTVAL SEQUENCIAL FROM DUAL"}, nullptr, {}, "SEQUENCIAL", "4"},
        {"server time", {"SELECT SYSDATE \"Data\" FROM DUAL"}, nullptr, {}, "Data", "2026-12-15 10:30:45"},
        {"session time", {"select current_date from dual"}, nullptr, {}, "current_date", "2026-12-15 10:30:45"},
        {"value by key",
         {"SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", "AND (UF = 'GO')"},
         "1",
         QString("2"),
         "RAZAO_SOCIAL",
         "Kavro Alimentos S.A. - Filial Goiânia"},
        {"permission flags",
         {"SELECT NVL(kavro.pkg_kavro.get_NO_INSERT,0) NO_INSERT, NVL(kavro.pkg_kavro.get_NO_UPDATE,0) NO_UPDATE, "
          "NVL(kavro.pkg_kavro.get_NO_DELETE,0) NO_DELETE from DUAL"},
         nullptr,
         {},
         "NO_DELETE",
         "0"},
        {"NLS settings", {"BEGIN KAVRO.SET_NLS_PARAMETERS; END;"}, nullptr, {}, "", ""},
        {"role without password", {"SET ROLE KAVRO_USER IDENTIFIED BY qualquer"}, nullptr, {}, "", ""},
        {"error translation",
         {"select kavro.pkg_erro.mensagem_erro(:1) mensagem from dual"},
         "1",
         QString("NOT NULL constraint failed: EMPRESA.UF"),
         "mensagem",
         "O campo EMPRESA.UF é de preenchimento obrigatório."},
        {"record inconsistencies",
         {"BEGIN  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"},
         nullptr,
         {},
         "",
         ""},
        {"clear inconsistencies",
         {"BEGIN  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
          "KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"},
         nullptr,
         {},
         "",
         ""},
        {"digits of a tax number",
         {"select KAVRO.SO_NUMERO(CGC) N from KAVRO_FIS.EMPRESA where CODIGO_EMPRESA = :c"},
         "c",
         1.0,
         "N",
         "11222333000181"},
        {"delete without from", {"delete kavro.kavro_session where name like '*BDE*%'"}, nullptr, {}, "", ""},
    };
    for (const QuotedText& t : texts) {
        // Names the entry in a failure message, since all of them fail at the same source lines.
        SCOPED_TRACE(t.name);
        // A new query for each entry, so no parameter or open result carries over from the one
        // before.
        auto q = std::make_unique<db::Query>(database.get());
        for (const QString& line : t.lines)
            q->SQL().Add(line);
        if (t.param) {
            if (t.bound.typeId() == QMetaType::QString)
                q->ParamByName(t.param).setAsString(t.bound.toString());
            else
                q->ParamByName(t.param).setAsFloat(t.bound.toDouble());
        }
        // Caught inside the loop, so a text that throws is reported and the remaining ones still
        // run. The `ASSERT_FALSE` below is different: an empty result leaves the whole test.
        try {
            if (!*t.field) {
                q->ExecSQL();
                continue;
            }
            q->Open();
            ASSERT_FALSE(q->IsEmpty());
            db::Field& f = q->FieldByName(t.field);
            EXPECT_EQ((f.IsNull() ? QStringLiteral("<NULL>") : f.AsString()).toStdString(), std::string(t.expected));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Checks that LIKE tells upper from lower case, both when reading and when deleting, and that
// field names are found in either case.
TEST_F(SqlTexts, SessionTableIsReadInOrderAndItsRowsDeleted)
{
    const char* insert = "INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)";
    // Inserted with the higher `N_VALUE` first, so the expected order comes from ORDER BY and not
    // from the order of insertion.
    erpdb::execute(handle.get(), insert, {"*BDE*SERVER NAME", "X", std::int64_t(2)});
    erpdb::execute(handle.get(), insert, {"*BDE*LANGUAGE", "3", std::int64_t(1)});
    // The lower-case prefix must not match '*BDE*%'. With `N_VALUE` 0 it would come first and make
    // the count 3 if case were ignored.
    erpdb::execute(handle.get(), insert, {"*bde*USER NAME", "minúsculo", std::int64_t(0)});
    erpdb::execute(handle.get(), insert, {"OUTRO", "y", std::int64_t(0)});

    auto q = query({"select * from kavro.kavro_session where name like '*BDE*%' order by n_value"});
    q->Open();
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("name").AsString(), "*BDE*LANGUAGE");
    EXPECT_EQ(q->FieldByName("c_value").AsString(), "3");
    q->Next();
    EXPECT_EQ(q->FieldByName("NAME").AsString(), "*BDE*SERVER NAME");
    // The result is closed before the rows it was read from are deleted.
    q->Close();

    EXPECT_EQ(exec({"delete kavro.kavro_session where name like '*BDE*%'"}), 2);
    // Read through the handle itself, to see what the delete left in the table. '*' sorts before
    // 'O', hence this order.
    EXPECT_EQ(scalar(handle.get(),
                     "SELECT group_concat(NAME, ',') FROM (SELECT NAME FROM KAVRO.KAVRO_SESSION ORDER BY NAME)"),
              "*bde*USER NAME,OUTRO");
}

TEST_F(SqlTexts, CompanyIsSetByTheBlockAndReadBack)
{
    EXPECT_EQ(value({"select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual"}, "EMPRESA"), "1");
    exec({"BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;"},
         [](db::Query& q) { q.ParamByName("empresa").setAsFloat(2); });
    EXPECT_EQ(value({"select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual"}, "EMPRESA"), "2");
    // `<NULL>` rather than `<no row>` shows that the function in the WHERE clause found the
    // company's row, whose logo is null.
    EXPECT_EQ(value({"SELECT LOGOTIPO FROM KAVRO_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = KAVRO.PKG_KAVRO.GET_EMPRESA"},
                    "LOGOTIPO"),
              "<NULL>");
    EXPECT_EQ(value({"select RAZAO_SOCIAL NOME from KAVRO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"}, "NOME",
                    [](db::Query& q) { q.ParamByName("empresa").setAsFloat(2); }),
              "Kavro Alimentos S.A. - Filial Goiânia");
    // No company 77 exists; the block must raise an error that carries the number given.
    EXPECT_NE(failure({"BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;"},
                      [](db::Query& q) { q.ParamByName("empresa").setAsFloat(77); })
                  .find("Empresa 77 não cadastrada."),
              std::string::npos);
}

TEST_F(SqlTexts, ConnectingByItselfRunsRoleNlsAndCompany)
{
    // With a password set, SET ROLE has to check it. The test of the quoted texts sets none, and
    // there an arbitrary password is accepted.
    erpdb::setRolePassword(handle.get(), "KAVRO_USER", "segredo");
    // The `Database` was attached before the password existed, so it is refreshed before the first
    // SET ROLE.
    database->refreshDialect();
    EXPECT_EQ(failure({"SET ROLE KAVRO_USER IDENTIFIED BY segredo"}), "");
    const std::string wrong = failure({"SET ROLE KAVRO_USER IDENTIFIED BY errado"});
    EXPECT_NE(wrong.find("ORA-01979"), std::string::npos);
    // The message must not repeat the password that was typed.
    EXPECT_EQ(wrong.find("errado"), std::string::npos);
    exec({"BEGIN KAVRO.SET_NLS_PARAMETERS; END;"});
    exec({"BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;"},
         [](db::Query& q) { q.ParamByName("empresa").setAsFloat(1); });
    EXPECT_EQ(value({"select KAVRO.PKG_KAVRO.Get_Empresa EMPRESA from dual"}, "EMPRESA"), "1");
}

TEST_F(SqlTexts, UserSequenceAndClocks)
{
    EXPECT_EQ(value({"select user \"USER\" from dual"}, "USER"), "KAVRO");
    EXPECT_EQ(value({"SELECT kavro_fis.sq_empresa.NEXTVAL SEQUENCIAL FROM DUAL"}, "SEQUENCIAL"), "4");
    // Each NEXTVAL advances the sequence, so the same text gives the next number. The 4 before it
    // relies on the test having a database of its own.
    EXPECT_EQ(value({"SELECT kavro_fis.sq_empresa.NEXTVAL SEQUENCIAL FROM DUAL"}, "SEQUENCIAL"), "5");
    // Written in lower case in the query, the name is reported in upper case.
    EXPECT_NE(failure({"SELECT kavro_fis.sq_inexistente.NEXTVAL SEQUENCIAL FROM DUAL"})
                  .find("a sequência KAVRO_FIS.SQ_INEXISTENTE não existe"),
              std::string::npos);

    auto q = query({"SELECT SYSDATE \"Data\" FROM DUAL"});
    q->Open();
    // Compared as a date value, where the quoted texts compare the formatted string.
    EXPECT_EQ(q->FieldByName("Data").AsDateTime(), core::EncodeDateTime(2026, 12, 15, 10, 30, 45));
    auto s = query({"select current_date from dual"});
    s->Open();
    EXPECT_EQ(s->Fields(0).AsDateTime(), core::EncodeDateTime(2026, 12, 15, 10, 30, 45));
}

// The key arrives as the text "2" and must still match the company's code. The second line joins
// the user table, so a row comes back just when CONSULTA's default company is that same one.
TEST_F(SqlTexts, BuscaValorBindsTheKeyAsText)
{
    EXPECT_EQ(value({"SELECT e.RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA e, KAVRO.USUARIO u WHERE e.CODIGO_EMPRESA = :1",
                     "AND (u.EMPRESA_PADRAO = e.CODIGO_EMPRESA AND u.USUARIO = 'CONSULTA')"},
                    "RAZAO_SOCIAL", [](db::Query& q) { q.ParamByName("1").setAsString("2"); }),
              "Kavro Alimentos S.A. - Filial Goiânia");
}

TEST_F(SqlTexts, PermissionFlagsWrappedInNvl)
{
    // A named list keeps its strings alive for the whole test, so each pass of the loop can build
    // its query from it.
    const std::initializer_list<QString> text = {
        "SELECT NVL(kavro.pkg_kavro.get_NO_INSERT,0) NO_INSERT, NVL(kavro.pkg_kavro.get_NO_UPDATE,0) NO_UPDATE, "
        "NVL(kavro.pkg_kavro.get_NO_DELETE,0) NO_DELETE from DUAL"};
    struct Row {
        const char* user;
        int insert, update, remove;
    };
    for (const Row& r :
         {Row{"KAVRO", 0, 0, 0}, Row{"FISCAL", 0, 0, 1}, Row{"CONSULTA", 1, 1, 1}, Row{"AUDITOR", 0, 0, 0}}) {
        SCOPED_TRACE(r.user);
        // The user is fixed when the handle is made, so each one needs a new attach. The query
        // below is local to the pass and is destroyed before the next attach drops its `Database`.
        attach(r.user);
        auto q = query(text);
        q->Open();
        EXPECT_EQ(q->FieldByName("NO_INSERT").AsInteger(), r.insert);
        EXPECT_EQ(q->FieldByName("NO_UPDATE").AsInteger(), r.update);
        EXPECT_EQ(q->FieldByName("NO_DELETE").AsInteger(), r.remove);
    }
}

TEST_F(SqlTexts, CriteriaTableAndCommentOnlyUpdates)
{
    // The condition 1 = 0 yields no rows, yet the five columns must still be described, which is
    // what the test counts.
    auto q = query({"select rpad(' ', 2) conector, rpad(' ', 30) campo, rpad(' ', 15) operador, rpad(' ', 40) valor1,",
                    "rpad(' ', 40) valor2 from dual where 1 = 0"});
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_EQ(q->FieldCount(), 5);
    // Not starting with "select", this goes to `ExecSQL`; a text with nothing but a comment must
    // run without an error.
    EXPECT_EQ(failure({"/* inserido para permitir inserir */"}), "");
}

TEST_F(SqlTexts, LookupSearchAndOrdering)
{
    const QString caller = "select CODIGO_EMPRESA, RAZAO_SOCIAL from KAVRO_FIS.EMPRESA";
    // Runs a lookup with the pattern bound to `:v` and joins the codes found with commas, in
    // result order; no rows give an empty string.
    auto rows = [&](std::initializer_list<QString> lines, const QString& pattern) {
        auto q = query(lines);
        q->ParamByName("v").setAsString(pattern);
        q->Open();
        QStringList codes;
        for (q->First(); !q->Eof(); q->Next())
            codes << q->FieldByName("CODIGO_EMPRESA").AsString();
        return codes.join(',').toStdString();
    };
    // Upper has to convert accented letters too: "Goiânia" becomes "GOIÂNIA" and matches, which
    // leaves company 2.
    EXPECT_EQ(rows({"SELECT * FROM (", caller, ")", "/* Clausula WHERE */", "WHERE Upper(\"RAZAO_SOCIAL\") LIKE :v",
                    "/* Clausula ORDER BY */", "ORDER BY \"CODIGO_EMPRESA\""},
                   "%GOIÂNIA%"),
              "2");
    // Without Upper or Lower the comparison keeps case, so "kavro%" does not find "Kavro
    // Alimentos".
    EXPECT_EQ(rows({"SELECT * FROM (", caller, ")", "/* Clausula WHERE */", "WHERE \"RAZAO_SOCIAL\" LIKE :v",
                    "/* Clausula ORDER BY */"},
                   "kavro%"),
              "");
    // Lower makes the same pattern match companies 1 and 2, and DESC turns them into "2,1". The
    // comment after the ORDER BY must not disturb it.
    EXPECT_EQ(rows({"SELECT T.*  FROM (", caller, ") T ", "/* Clausula WHERE */",
                    "WHERE Lower(\"RAZAO_SOCIAL\") LIKE :v", "/* Clausula ORDER BY */",
                    " order by \"CODIGO_EMPRESA\" DESC /* ORDER DESC */"},
                   "kavro%"),
              "2,1");
}

TEST_F(SqlTexts, ErrorTranslationAndInconsistencies)
{
    EXPECT_EQ(value({"select kavro.pkg_erro.mensagem_erro(:1) mensagem from dual"}, "mensagem",
                    [](db::Query& q) {
                        // The translation keeps the message of the first error, without its ORA
                        // code, and drops the line that follows.
                        q.ParamByName("1").setAsString("ORA-20001: Período fechado.\nORA-06512: at line 3");
                    }),
              "Período fechado.");
    // The packaged procedure is reached on the handle as a function whose quoted name includes
    // schema and package.
    const char* registra =
        "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA\"(?1, ?2, ?3, ?4, ?5, ?6)";
    // The later date is registered first, so the ordering by DATA is put to the test. The 300
    // characters are longer than the 250 the query below keeps.
    scalar(handle.get(), registra, {std::int64_t(1), "2026-12-02", "NF 11", "NFE", "11", std::string(300, 'x')});
    scalar(handle.get(), registra, {std::int64_t(1), "2026-12-01", "NF 10", "CTE", "10", "Conta não informada"});

    // Has to run before the select: the two registered entries are expected in the table once this
    // block is done.
    exec({QString("BEGIN") + "  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;"});
    auto q =
        query({"SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO I",
               "ORDER BY DATA, ESPECIE"});
    q->Open();
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("DOCUMENTO").AsString(), "10");
    q->Next();
    EXPECT_EQ(q->FieldByName("DESCRICAO").AsString().size(), 250);
    q->Close();

    // Two statements in one block, the package call and a DELETE without FROM; the count below
    // shows that the table ends up empty.
    exec({QString("BEGIN") + "  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
          + "  DELETE KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;" + "END;"});
    EXPECT_EQ(scalar(handle.get(), "SELECT COUNT(*) FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"), "0");
}

TEST_F(SqlTexts, FilterConditionsAndTaxNumberRoot)
{
    // Both conditions must hold: the range admits companies 2 and 3, and the state list leaves
    // just 2, the one in GO.
    auto q = query({"select CODIGO_EMPRESA from KAVRO_FIS.EMPRESA", "WHERE ", "  \"UF\" IN ('SP', 'GO')",
                    "AND  \"CODIGO_EMPRESA\" BETWEEN :a AND :b", "ORDER BY \"CODIGO_EMPRESA\""});
    q->ParamByName("a").setAsFloat(2);
    q->ParamByName("b").setAsFloat(3);
    q->Open();
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("CODIGO_EMPRESA").AsInteger(), 2);

    // The punctuation is stripped from column and parameter alike before the first eight digits
    // are compared: "11.222.333/0001-81" gives 11222333, which two companies share.
    auto r = query({"select CODIGO_EMPRESA from KAVRO_FIS.EMPRESA",
                    "where substr(KAVRO.SO_NUMERO(CGC), 1, 8) = substr(KAVRO.SO_NUMERO(:cnpj), 1, 8) order by 1"});
    r->ParamByName("cnpj").setAsString("11.222.333/0001-81");
    r->Open();
    EXPECT_EQ(r->RecordCount(), 2);
}

// Where the rules for text matter: LIKE respects case, UPPER converts accented letters, and an
// empty text counts as null.
TEST_F(SqlTexts, OracleComparisons)
{
    EXPECT_EQ(value({"select case when 'abc' LIKE 'ABC' then 1 else 0 end R from dual"}, "R"), "0");
    EXPECT_EQ(value({"select UPPER('ção') R from dual"}, "R"), "ÇÃO");
    EXPECT_EQ(value({"select case when :v is null then 'nulo' else 'texto' end R from dual"}, "R",
                    [](db::Query& q) { q.ParamByName("v").setAsString(""); }),
              "nulo");
    // The empty text is bound as null, and a comparison with null is not true for any row, so the
    // count is 0.
    EXPECT_EQ(value({"select count(*) R from KAVRO_FIS.EMPRESA where NOME_FANTASIA = :v"}, "R",
                    [](db::Query& q) { q.ParamByName("v").setAsString(""); }),
              "0");
}

} // namespace
