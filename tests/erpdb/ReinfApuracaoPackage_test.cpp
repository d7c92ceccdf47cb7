// The apportionment package's functions, exclusions and releases, called as the library calls
// them: Oracle texts through the data-access layer's queries on the demo database.
#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>

#include "ErpFixture.h"
#include "erpdb/Routines.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Query.h"

namespace {

using namespace erpdb::testing;

// Google Test builds a new fixture for each TEST_F, so rows one test inserts or deletes come from
// a separate demoHandle() call and its own SetUp. The same connection is reached two ways: sql(),
// evento() and text() talk SQLite to the raw handle to arrange and inspect rows, while value() and
// call() send Oracle texts through db::Query. Because both share the connection, a row written by
// one way is seen by the other at once.
class ReinfApuracaoPackage : public ::testing::Test {
protected:
    // Adds apportionments 3 to 9, one month each: July, August, September, November and December
    // 2026 for company 1, October for company 2, December for company 3. The October gap in
    // company 1 is deliberate data: tests that walk back over months must cross it through company
    // 2.
    void SetUp() override
    {
        handle = demoHandle();
        database = std::make_unique<db::Database>("Data_Base");
        // The layer gets the raw pointer while the fixture keeps its Handle, so the helpers that
        // use handle.get() and the queries work on one and the same connection.
        database->attachHandle(handle.get());
        // Companies 1 and 2 share a tax-number root, 3 has its own.
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL) VALUES "
            "(3, 1, '2026-07-01 00:00:00'), (4, 1, '2026-08-01 00:00:00'), (5, 1, '2026-09-01 00:00:00'), "
            "(6, 2, '2026-10-01 00:00:00'), (7, 1, '2026-11-01 00:00:00'), (8, 1, '2026-12-01 00:00:00'), "
            "(9, 3, '2026-12-01 00:00:00')");
    }
    // Runs a SQLite statement directly on the handle, past the Oracle dialect; binds fill ?1, ?2
    // and so on by position.
    void sql(const std::string& text, const std::vector<erpdb::SqlValue>& binds = {})
    {
        erpdb::execute(handle.get(), text, binds);
    }
    // Inserts one event row with an id chosen by the test. The situacao argument goes to
    // SITUACAO_RFB (here "A", "NE" or "P"), while SITUACAO_EVENTO is fixed at 'N'. For an R9000
    // row, referencia is the id of the event it excludes; data is the transmission time, given
    // only where a test compares dates.
    void evento(std::int64_t id, std::int64_t apuracao, const char* tipo, const char* situacao,
                erpdb::SqlValue referencia = {}, erpdb::SqlValue data = {})
    {
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO, "
            "SITUACAO_RFB, ID_REINF_EVENTO_REFERENCIA, DATA_TRANSMISSAO) VALUES (?1, ?2, ?3, 'N', ?4, ?5, ?6)",
            {id, apuracao, tipo, situacao, referencia, data});
    }
    // One value of an Oracle query run by the layer ("<NULL>" for NULL).
    QString value(const QString& text, const std::function<void(db::Query&)>& bind = {})
    {
        db::Query query(database.get());
        query.SQL().Add(text);
        // The binding callback must run after the SQL text is added, since ParamByName looks up
        // the parameters named in that text, and before Open, which runs the query with their
        // values.
        if (bind)
            bind(query);
        query.Open();
        // Only the first column of the row Open lands on is read. The marker keeps a NULL answer
        // distinct from an empty text.
        return query.Fields(0).IsNull() ? QStringLiteral("<NULL>") : query.Fields(0).AsString();
    }
    // Runs a procedure in an anonymous block; "" or the error's message.
    std::string call(const QString& block)
    {
        // Errors become return values so that a table of steps can hold the expected message next
        // to each call, and the loop can go on to check the rows after a refused call as well.
        try {
            db::Query query(database.get());
            query.SQL().Add(block);
            query.ExecSQL();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    // Reads one value through SQLite itself, so checks may use GROUP_CONCAT or the sequence table
    // without the Oracle translation taking part.
    std::string text(const std::string& query) { return scalar(handle.get(), query); }

    // The order of these two members matters: members are destroyed in reverse, so the database
    // object goes first, while the handle it is attached to still exists.
    Handle handle;
    std::unique_ptr<db::Database> database;
};

// The version lookup keeps its statements on the connection between calls; they go before the
// handle closes, so the connection really closes (its routines are destroyed) instead of staying
// behind as a zombie.
TEST(KeptStatements, VersionLookupStatementsGoBeforeTheHandleCloses)
{
    Handle handle = demoHandle();
    sqlite3* h = handle.get();
    // The routine is registered as a SQLite function whose name is the whole dotted path, hence
    // the double quotes around it; called this way, the lookup runs without the data-access layer.
    const std::string busca = "SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.BUSCAVERSAOREINF\"(?1)";
    EXPECT_EQ(scalar(h, busca, {std::string("2024-03-01 00:00:00")}), "2_01_02");
    EXPECT_EQ(scalar(h, busca, {std::string("2017-01-01 00:00:00")}), "1_03_00");
    // Precondition of the test: with a null second argument SQLite returns the connection's first
    // prepared statement, so a non-null result shows that the lookup left one open. Without it the
    // check on closing would prove nothing.
    EXPECT_NE(sqlite3_next_stmt(h, nullptr), nullptr);
    // A third date after the statement is known to be kept: the call has to answer for its own
    // date, not repeat an earlier result.
    EXPECT_EQ(scalar(h, busca, {std::string("2023-08-31 00:00:00")}), "2_01_01");

    // Set by the destructor callback of the probe function below. SQLite destroys a connection's
    // functions when the connection is really torn down; a close deferred by leftover statements
    // would leave this false.
    bool closed = false;
    // This has to be an ASSERT: SQLite also calls the destructor when the registration fails,
    // which would set the flag and let the final check pass without any close.
    ASSERT_EQ(sqlite3_create_function_v2(
                  h, "kept_statements_probe", 0, SQLITE_UTF8, &closed, [](sqlite3_context*, int, sqlite3_value**) {},
                  nullptr, nullptr, [](void* flag) { *static_cast<bool*>(flag) = true; }),
              SQLITE_OK);
    // release() hands over ownership, so the Handle's destructor does not close the same
    // connection a second time when the test ends.
    db::closeNativeHandle(handle.release());
    EXPECT_TRUE(closed);
}

TEST_F(ReinfApuracaoPackage, LayoutVersionsComeFromTheTableOfStartDates)
{
    struct Case {
        core::TDateTime date;
        const char* versao;
    };
    // The dates sit on both sides of a change: 31 August 2023 still gives 2_01_01 and 1 September
    // gives 2_01_02, so a start date belongs to the new version. Likewise 1 February 2023 gives
    // 1_05_01 and 1 March gives 2_01_01.
    const Case cases[] = {
        {core::EncodeDate(2024, 3, 1), "2_01_02"},  {core::EncodeDate(2023, 9, 1), "2_01_02"},
        {core::EncodeDate(2023, 8, 31), "2_01_01"}, {core::EncodeDate(2023, 3, 1), "2_01_01"},
        {core::EncodeDate(2023, 2, 1), "1_05_01"},  {core::EncodeDate(2018, 5, 1), "1_03_00"},
        {core::EncodeDate(2017, 1, 1), "1_03_00"}, // before the first start: the first version
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versao);
        EXPECT_EQ(value(QStringLiteral("select KAVRO_FIS.PKG_REINF_APURACAO.buscaversaoreinf(:d) versao from dual"),
                        [&](db::Query& q) { q.ParamByName(QStringLiteral("d")).setAsDate(c.date); }),
                  QString::fromLatin1(c.versao));
    }
    // A NULL date gives a NULL version; it is not treated like a date before the first start,
    // which falls back to 1_03_00.
    EXPECT_EQ(value(QStringLiteral("select KAVRO_FIS.PKG_REINF_APURACAO.buscaversaoreinf(:d) from dual"),
                    [](db::Query& q) { q.ParamByName(QStringLiteral("d")).Clear(); }),
              QStringLiteral("<NULL>"));
    const QString code =
        QStringLiteral("select KAVRO_FIS.PKG_REINF_APURACAO.BuscaCodigoVersaoREINF(sysdate) versao from dual");
    EXPECT_EQ(value(code), QStringLiteral("6"));
    // The versions are data: without the new family's rows the old one is in force.
    sql("DELETE FROM KAVRO_FIS.REINF_VERSAO WHERE CODIGO > 4");
    // The same query text now answers 4 instead of 6, so the lookup reads the table's current rows
    // even though its statements outlive a call.
    EXPECT_EQ(value(code), QStringLiteral("4"));
}

TEST_F(ReinfApuracaoPackage, ContributorFunctionsFollowTheRootsAuthorizedR1000)
{
    // Joins the three functions' answers into one string, in the order of the list: first
    // transmission, contributor data, contributor validity. "011" therefore means not the first
    // transmission, but data and validity may both be edited.
    const auto answers = [&](int empresa, int apuracao) {
        QString all;
        for (const char* f :
             {"primeiraTransmissaoR1000", "habilitarDadosContribuinte", "habilitarValidadeContribuinte"})
            all += value(QStringLiteral("select KAVRO_FIS.PKG_REINF_APURACAO.%1(:codigo_empresa, :id_reinf_apuracao) "
                                        "valor from dual")
                             .arg(QString::fromLatin1(f)),
                         [&](db::Query& q) {
                             q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
                             q.ParamByName(QStringLiteral("id_reinf_apuracao")).setAsFloat(apuracao);
                         });
        return all.toStdString();
    };
    EXPECT_EQ(answers(1, 8), "111"); // nothing authorized yet: the first transmission
    // A row in state NE is not an authorization, so the answers stay as they were.
    evento(60, 6, "R1000", "NE");
    EXPECT_EQ(answers(1, 8), "111");
    evento(61, 6, "R1000", "A", {}, std::string("2026-10-20 10:00:00")); // company 2, the same root
    EXPECT_EQ(answers(1, 8), "000");
    EXPECT_EQ(answers(3, 9), "111"); // another root
    // The change of 10 December is later than the authorization of 20 October, so data and
    // validity open again while the first digit stays 0, because the root has already transmitted.
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET USUARIO_ALTERACAO = 'FISCAL', DATA_ALTERACAO = '2026-12-10 09:00:00' "
        "WHERE ID_REINF_APURACAO = 8");
    EXPECT_EQ(answers(1, 8), "011"); // "Alterar dados na Receita"
    evento(62, 8, "R1000", "A", {}, std::string("2026-12-09 17:00:00")); // authorized before the change
    EXPECT_EQ(answers(1, 8), "011");
    // The last authorization, 11 December 08:00, is now later than the change of 10 December
    // 09:00, which closes both again. The one of 9 December above was too early to do so.
    evento(63, 8, "R1000", "A", {}, std::string("2026-12-11 08:00:00")); // the change is authorized
    EXPECT_EQ(answers(1, 8), "000");
    // An apportionment that does not exist answers 0 three times instead of raising an error.
    EXPECT_EQ(answers(1, 99), "000");
}

TEST_F(ReinfApuracaoPackage, FirstMonthWithoutMovementGoesBackOverQuietClosedMonths)
{
    const QString query = QStringLiteral("select KAVRO_FIS.PKG_REINF_APURACAO.primeiraApuracaoSemMovto(:id) from dual");
    const auto first = [&](int id) {
        return value(query, [&](db::Query& q) { q.ParamByName(QStringLiteral("id")).setAsFloat(id); }).toStdString();
    };
    // With no closed month before it, apportionment 7 answers with its own month, November 2026.
    EXPECT_EQ(first(7), "2026-11"); // no earlier closing
    evento(30, 3, "R2099", "A");
    evento(31, 3, "R2010", "A"); // July had movement
    evento(32, 4, "R2099", "A");
    evento(33, 5, "R2099", "A");
    evento(34, 6, "R2099", "A"); // October is company 2's, the same root
    evento(35, 6, "R2060", "A");
    evento(36, 6, "R9000", "A", std::int64_t(35)); // its only movement was excluded
    evento(37, 4, "R2055", "A"); // acquisitions are no movement of the closing
    // Going back from November: October is closed and its one movement, event 35, is excluded by
    // 36; September is closed and empty; August is closed and has just an R2055. July is closed
    // too, but its R2010 stops the walk, which leaves August as the first month.
    EXPECT_EQ(first(7), "2026-08");
    // The exclusion is still NE, yet it already cancels the closing it refers to. September no
    // longer counts as closed, so the walk from November ends at October.
    evento(38, 5, "R9000", "NE", std::int64_t(33)); // September's closing excluded: the run breaks there
    EXPECT_EQ(first(7), "2026-10");
    EXPECT_EQ(first(9), "2026-12"); // another root
    // Unlike the contributor functions, this one fails on an unknown apportionment, and the
    // failure reaches the caller as the layer's own exception type.
    EXPECT_THROW(first(99), db::EDatabaseError);
}

TEST_F(ReinfApuracaoPackage, ExclusionsNameEachAuthorizedUnreferencedRowOnce)
{
    // For R2010 in apportionment 7 only 10 and 11 qualify: 12 is NE, 15 is P, and 13 is already
    // referenced by row 14. Events 30 and 31 belong to apportionment 8 and must stay untouched.
    evento(10, 7, "R2010", "A");
    evento(11, 7, "R2010", "A");
    evento(12, 7, "R2010", "NE");
    evento(13, 7, "R2010", "A");
    evento(14, 7, "R9000", "NE", std::int64_t(13)); // already being excluded
    evento(15, 7, "R2010", "P");
    evento(20, 7, "R4010", "A");
    evento(21, 7, "R4010", "NE");
    evento(22, 7, "R4020", "A");
    evento(30, 8, "R2010", "A");
    evento(31, 8, "R4010", "A");
    // The rows the apportionment's R9000 rows exclude, in order.
    const auto excluded = [&] {
        // Event 13 is in this list from the start, through row 14. A second exclusion of one event
        // would show as a repeated number, such as "10,10,11,13", and the inner ORDER BY keeps the
        // text independent of the order of insertion.
        return text("SELECT GROUP_CONCAT(ID_REINF_EVENTO_REFERENCIA) FROM (SELECT ID_REINF_EVENTO_REFERENCIA FROM "
                    "KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R9000' AND ID_REINF_APURACAO = 7 ORDER BY 1)");
    };
    struct Step {
        const char* what;
        const char* block;
        const char* excluded; // after the step
        const char* error; // prefix of the expected error, "" for none
    };
    // The steps build on each other, so their order matters: each expected list holds what earlier
    // steps added. Rows that do not qualify (pending, of another kind, of another apportionment,
    // nonexistent) are passed over without an error, whereas a kind that cannot be excluded or a
    // NULL argument raises one.
    const Step steps[] = {
        {"the R-2010 family", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR2010(7); END;", "10,11,13", ""},
        {"the R-2010 family twice", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR2010(7); END;", "10,11,13",
         ""},
        {"an authorized row", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR4010(7, 20); END;", "10,11,13,20",
         ""},
        {"the same row again", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR4010(7, 20); END;",
         "10,11,13,20", ""},
        {"a pending row", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR4010(7, 21); END;", "10,11,13,20",
         ""},
        {"a row of another kind", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR4010(7, 22); END;",
         "10,11,13,20", ""},
        {"a row of another apportionment", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR4010(7, 31); END;",
         "10,11,13,20", ""},
        {"a row that does not exist", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR2050(7, 999); END;",
         "10,11,13,20", ""},
        {"a kind by its hyphenated code", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAO(7, 'R-4020'); END;",
         "10,11,13,20,22", ""},
        {"a kind without events", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAO(7, 'R2060'); END;",
         "10,11,13,20,22", ""},
        {"a kind that is none", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAO(7, 'R2070'); END;",
         "10,11,13,20,22", "ORA-20004: Tipo de evento inválido para exclusão: R2070."},
        {"an exclusion of exclusions", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAO(7, 'R9000'); END;",
         "10,11,13,20,22", "ORA-20004"},
        {"no event argument", "BEGIN KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAOR2055(7, NULL); END;",
         "10,11,13,20,22", "ORA-20001: Parâmetro P_ID_REINF_EVENTO não informado."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string error = call(QString::fromUtf8(s.block));
        // Comparing only as many characters as expected allows an entry to give just the error
        // code, as "ORA-20004" does. An empty expectation would match anything here, so the next
        // check demands an empty error for it.
        EXPECT_EQ(error.substr(0, std::string(s.error).size()), s.error);
        if (!*s.error) {
            EXPECT_EQ(error, "");
        }
        // Checked after refused calls too: an error must leave no exclusion row behind.
        EXPECT_EQ(excluded(), s.excluded);
    }
    // The new rows are pending exclusions of their apportionment, numbered by the event sequence.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R9000' AND SITUACAO_RFB = 'NE' "
                   "AND SITUACAO_EVENTO = 'N' AND ID_REINF_APURACAO = 7 AND REFERENCIA LIKE 'Exclusão do evento R%'"),
              "4");
    // Four exclusions were generated, for events 10, 11, 20 and 22; row 14 was inserted by hand
    // with its own id. The repeated, passed-over and refused steps must not have drawn numbers.
    EXPECT_EQ(text("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_REINF_EVENTO'"), "4");
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R9000' AND ID_REINF_APURACAO = 8"),
              "0");
}

TEST_F(ReinfApuracaoPackage, ReleasesFreeTheExcludedData)
{
    // Authorized events, each excluded by an R9000 row (id + 100), with their data.
    for (const auto& [id, tipo] : std::vector<std::pair<int, const char*>>{{10, "R2010"},
                                                                           {11, "R2010"},
                                                                           {20, "R2050"},
                                                                           {30, "R2055"},
                                                                           {40, "R2060"},
                                                                           {50, "R4010"},
                                                                           {60, "R4020"},
                                                                           {70, "R4040"},
                                                                           {80, "R4080"}}) {
        // The fixed distance ties each exclusion to its event: 110 excludes 10, 111 excludes 11,
        // 180 excludes 80. The nine pairs plus event 12 make the 19 rows counted at the end.
        evento(id, 7, tipo, "A");
        evento(id + 100, 7, "R9000", "A", std::int64_t(id));
    }
    evento(12, 7, "R2010", "NE");
    // Some rows are there to survive: service 3 hangs on event 11, the second 2055 row with its
    // acquisition on event 12, and the second 4010 row on event 51. A release that removed more
    // than its own event's data would take them along.
    erpdb::executeScript(handle.get(), R"sql(
        INSERT INTO KAVRO_FIS.REINF_SERVICOS_TOMADOS (ID_REINF_SERVICOS_TOMADOS, ID_REINF_APURACAO, ID_REINF_EVENTO, SEQUENCIAL_ITEM_ENTRADA)
            VALUES (1, 7, 10, 501), (2, 7, 10, 502), (3, 7, 11, 503);
        INSERT INTO KAVRO_FIS.REINF_2050 (ID_REINF_2050, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA) VALUES (1, 7, 20, 1);
        INSERT INTO KAVRO_FIS.REINF_2050_COMERCIALIZACAO (ID_REINF_2050_COMERCIALIZACAO, ID_REINF_2050, INDICATIVO_COMERCIALIZACAO) VALUES (1, 1, 1);
        INSERT INTO KAVRO_FIS.REINF_2055 (ID_REINF_2055, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA) VALUES (1, 7, 30, 1), (2, 7, 12, 1);
        INSERT INTO KAVRO_FIS.REINF_2055_AQUISICAO (ID_REINF_2055_AQUISICAO, ID_REINF_2055, IND_AQUISICAO) VALUES (1, 1, 1), (2, 2, 1);
        INSERT INTO KAVRO_FIS.REINF_2055_PROCESSO (ID_REINF_2055_PROCESSO, ID_REINF_2055_AQUISICAO) VALUES (1, 1);
        INSERT INTO KAVRO_FIS.REINF_2060 (ID_REINF_2060, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA) VALUES (1, 7, 40, 1);
        INSERT INTO KAVRO_FIS.REINF_4010 (ID_REINF_4010, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA, CODIGO_TIPO_IMPOSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR)
            VALUES (1, 7, 50, 1, 1, 900, 5), (2, 7, 51, 1, 1, 901, 5);
        INSERT INTO KAVRO_FIS.REINF_4020 (ID_REINF_4020, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA, CODIGO_TIPO_IMPOSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR)
            VALUES (1, 7, 60, 1, 2, 902, 6);
        INSERT INTO KAVRO_FIS.REINF_4040 (ID_REINF_4040, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA) VALUES (1, 7, 70, 1);
        INSERT INTO KAVRO_FIS.REINF_4080 (ID_REINF_4080, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA) VALUES (1, 7, 80, 1);
    )sql");
    // Every data row: table, key and event ("-" for none); removed rows are absent.
    const auto data = [&] {
        // In SQLite, joining text with NULL gives NULL, so COALESCE turns a cleared event link
        // into a visible "-". The child tables are only counted: "2055a2" means two acquisition
        // rows.
        const char* parts[] = {
            "SELECT 'st' || ID_REINF_SERVICOS_TOMADOS || ':' || COALESCE(ID_REINF_EVENTO, '-') FROM "
            "KAVRO_FIS.REINF_SERVICOS_TOMADOS ORDER BY ID_REINF_SERVICOS_TOMADOS",
            "SELECT '2050:' || COALESCE(ID_REINF_EVENTO, '-') FROM KAVRO_FIS.REINF_2050 ORDER BY ID_REINF_2050",
            "SELECT '2050c' || COUNT(*) FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO",
            "SELECT '2055:' || ID_REINF_EVENTO FROM KAVRO_FIS.REINF_2055 ORDER BY ID_REINF_2055",
            "SELECT '2055a' || COUNT(*) FROM KAVRO_FIS.REINF_2055_AQUISICAO",
            "SELECT '2055p' || COUNT(*) FROM KAVRO_FIS.REINF_2055_PROCESSO",
            "SELECT '2060:' || COALESCE(ID_REINF_EVENTO, '-') FROM KAVRO_FIS.REINF_2060 ORDER BY ID_REINF_2060",
            "SELECT '4010:' || ID_REINF_EVENTO FROM KAVRO_FIS.REINF_4010 ORDER BY ID_REINF_4010",
            "SELECT '4020:' || ID_REINF_EVENTO FROM KAVRO_FIS.REINF_4020 ORDER BY ID_REINF_4020",
            "SELECT '4040:' || COALESCE(ID_REINF_EVENTO, '-') FROM KAVRO_FIS.REINF_4040 ORDER BY ID_REINF_4040",
            "SELECT '4080:' || COALESCE(ID_REINF_EVENTO, '-') FROM KAVRO_FIS.REINF_4080 ORDER BY ID_REINF_4080",
        };
        std::string all;
        for (const char* part : parts)
            for (const auto& row : erpdb::select(handle.get(), part))
                all += (all.empty() ? "" : " ") + erpdb::asText(row[0]);
        return all;
    };
    EXPECT_EQ(data(),
              "st1:10 st2:10 st3:11 2050:20 2050c1 2055:30 2055:12 2055a2 2055p1 2060:40 4010:50 4010:51 "
              "4020:60 4040:70 4080:80");
    struct Step {
        const char* what;
        const char* procedure;
        // This is the id of the R9000 row, not of the event it excludes: 110 releases the data of
        // event 10.
        int evento;
        const char* data; // after the step
        const char* error;
    };
    // Releases work in two ways. R2010, R2055, R4010 and R4020 delete the rows tied to the
    // excluded event; R2050, R2060, R4040 and R4080 keep the row and clear its event. Step 130,
    // for example, removes the first 2055 row with its acquisition and process, so "2055a2 2055p1"
    // becomes "2055a1 2055p0". Each expected state carries over into the next step.
    const Step steps[] = {
        {"R-2010: the links go", "LIBERARR2010EXCLUIDO", 110,
         "st3:11 2050:20 2050c1 2055:30 2055:12 2055a2 2055p1 2060:40 4010:50 4010:51 4020:60 4040:70 4080:80", ""},
        {"twice", "LIBERARR2010EXCLUIDO", 110,
         "st3:11 2050:20 2050c1 2055:30 2055:12 2055a2 2055p1 2060:40 4010:50 4010:51 4020:60 4040:70 4080:80", ""},
        {"not an exclusion", "LIBERARR2010EXCLUIDO", 11,
         "st3:11 2050:20 2050c1 2055:30 2055:12 2055a2 2055p1 2060:40 4010:50 4010:51 4020:60 4040:70 4080:80",
         "ORA-20002: O evento 11 não é uma exclusão (R9000)."},
        {"no such row", "LIBERARR4010EXCLUIDO", 999,
         "st3:11 2050:20 2050c1 2055:30 2055:12 2055a2 2055p1 2060:40 4010:50 4010:51 4020:60 4040:70 4080:80",
         "ORA-20002: O evento 999 não é uma exclusão (R9000)."},
        {"an exclusion of another kind", "LIBERARR4010EXCLUIDO", 111,
         "st3:11 2050:20 2050c1 2055:30 2055:12 2055a2 2055p1 2060:40 4010:50 4010:51 4020:60 4040:70 4080:80",
         "ORA-20002: A exclusão 111 não se refere a um evento R4010."},
        {"R-2050: the establishment stays, without event", "LIBERARR2050EXCLUIDO", 120,
         "st3:11 2050:- 2050c1 2055:30 2055:12 2055a2 2055p1 2060:40 4010:50 4010:51 4020:60 4040:70 4080:80", ""},
        {"R-2055: the computed rows go with their children", "LIBERARR2055EXCLUIDO", 130,
         "st3:11 2050:- 2050c1 2055:12 2055a1 2055p0 2060:40 4010:50 4010:51 4020:60 4040:70 4080:80", ""},
        {"R-2060", "LIBERARR2060EXCLUIDO", 140,
         "st3:11 2050:- 2050c1 2055:12 2055a1 2055p0 2060:- 4010:50 4010:51 4020:60 4040:70 4080:80", ""},
        {"R-4010", "LIBERARR4010EXCLUIDO", 150,
         "st3:11 2050:- 2050c1 2055:12 2055a1 2055p0 2060:- 4010:51 4020:60 4040:70 4080:80", ""},
        {"R-4020", "LIBERARR4020EXCLUIDO", 160,
         "st3:11 2050:- 2050c1 2055:12 2055a1 2055p0 2060:- 4010:51 4040:70 4080:80", ""},
        {"R-4040", "LIBERARR4040EXCLUIDO", 170,
         "st3:11 2050:- 2050c1 2055:12 2055a1 2055p0 2060:- 4010:51 4040:- 4080:80", ""},
        {"R-4080", "LIBERARR4080EXCLUIDO", 180,
         "st3:11 2050:- 2050c1 2055:12 2055a1 2055p0 2060:- 4010:51 4040:- 4080:-", ""},
        {"R-4080 twice", "LIBERARR4080EXCLUIDO", 180,
         "st3:11 2050:- 2050c1 2055:12 2055a1 2055p0 2060:- 4010:51 4040:- 4080:-", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // call() takes no binds, so the id is written into the block as a number. The whole
        // message is compared here, and "" stands for success.
        EXPECT_EQ(call(QStringLiteral("BEGIN KAVRO_FIS.PKG_REINF_APURACAO.%1(:id); END;")
                           .arg(QString::fromLatin1(s.procedure))
                           .replace(QStringLiteral(":id"), QString::number(s.evento))),
                  s.error);
        EXPECT_EQ(data(), s.data);
    }
    // The event rows themselves stay: the excluded ones are hidden by their references.
    EXPECT_EQ(text("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO"), "19");
}

// A closing row is made only while none of its kind waits, and the 2000 series' closing waits
// while its reopening does; a row posted with no answer recorded counts as waiting and is never
// deleted as unsent.
TEST_F(ReinfApuracaoPackage, ClosingRowsWaitForTheReopeningOfTheirSeries)
{
    struct Caso {
        const char* nome;
        const char* r2098; ///< the month's reopening row: state, or "posted" (sent, no answer)
        const char* procedimento;
        const char* tipo;
        int novas; ///< rows the procedure adds
    };
    // Three states let the new closing through or hold it back: P and a posted row without an
    // answer block it, while A and a recorded refusal allow it. R4099 is not held by a waiting
    // R2098, and a second R2098 is not added while the first is being processed.
    const Caso casos[] = {
        {"reabertura processando", "P", "GERAREVENTOR2099", "R2099", 0},
        {"reabertura sem resposta", "posted", "GERAREVENTOR2099", "R2099", 0},
        {"reabertura autorizada", "A", "GERAREVENTOR2099", "R2099", 1},
        {"reabertura recusada", "NE", "GERAREVENTOR2099", "R2099", 1},
        {"R-4099 não espera o R-2098", "P", "GERAREVENTOR4099", "R4099", 1},
        {"nova reabertura com uma processando", "P", "GERAREVENTOR2098", "R2098", 0},
    };
    // Incremented before each insert, so the reopening rows get 601, 602 and so on, and the
    // updates below find the current one by the same value.
    std::int64_t id = 600;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = 8");
        const bool postado = std::string(c.r2098) == "posted";
        // A posted row and a refused one share the state NE. They differ in the columns set below:
        // the posted one has XML_ENVIO alone, the refused one also has a protocol number and
        // XML_RETORNO.
        evento(++id, 8, "R2098", postado ? "NE" : c.r2098);
        if (postado)
            sql("UPDATE KAVRO_FIS.REINF_EVENTO SET XML_ENVIO = '<Reinf/>' WHERE ID_REINF_EVENTO = ?1", {id});
        else if (std::string(c.r2098) == "NE")
            sql("UPDATE KAVRO_FIS.REINF_EVENTO SET XML_ENVIO = '<Reinf/>', NUMERO_PROTOCOLO = '1.2.3',"
                " XML_RETORNO = '<r/>' WHERE ID_REINF_EVENTO = ?1",
                {id});
        // The count is taken before the call because in the last case the procedure's own kind,
        // R2098, already has the row inserted above; only the difference shows what the procedure
        // added.
        const std::string antes = text(std::string("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = '")
                                       + c.tipo + "' AND ID_REINF_APURACAO = 8");
        EXPECT_EQ(call(QStringLiteral("BEGIN KAVRO_FIS.PKG_REINF_APURACAO.%1(8); END;").arg(c.procedimento)), "");
        EXPECT_EQ(std::stoi(text(std::string("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = '")
                                 + c.tipo + "' AND ID_REINF_APURACAO = 8"))
                      - std::stoi(antes),
                  c.novas);
    }

    // The local reopening deletes the unsent closings, not one whose batch went out unanswered.
    sql("DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = 8");
    // Both closings are NE, but 702 gets an XML_ENVIO with no answer, so reopening must remove 701
    // and leave 702, whose outcome is still open.
    evento(701, 8, "R2099", "NE");
    evento(702, 8, "R4099", "NE");
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET XML_ENVIO = '<Reinf/>' WHERE ID_REINF_EVENTO = 702");
    EXPECT_EQ(call("BEGIN KAVRO_FIS.PKG_REINF_APURACAO.REABRIRAPURACAO(8); END;"), "");
    EXPECT_EQ(text("SELECT GROUP_CONCAT(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = 8"),
              "702");
}

TEST_F(ReinfApuracaoPackage, EveryRoutineIsComputed)
{
    db::OracleDialect dialect(handle.get());
    const std::vector<erpdb::Routine> routines = erpdb::reinfApuracaoPackage();
    // Pins the size of the package, so adding or dropping a routine fails here until the number is
    // changed with it.
    EXPECT_EQ(routines.size(), 39u);
    // Each routine the package lists must be known by name to a dialect built on this connection;
    // the name is printed so that a failure shows which one is absent.
    for (const erpdb::Routine& r : routines)
        EXPECT_TRUE(dialect.isRegistered(r.name)) << r.name;
    // The list of pending routines has to be empty too; a routine put back on it fails the test
    // even if its name is registered.
    EXPECT_TRUE(erpdb::pendingReinfRoutines().empty());
}

} // namespace
