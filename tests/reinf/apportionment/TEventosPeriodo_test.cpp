// The table and periodic event classes (R-1050, R-1070, R-2010, R-2050, R-2055, R-2060): each
// loader against a small fixture, field by field, then generated, signed and checked with
// xmllint against the authority's schema; the sends against the fake authority.
#include <gtest/gtest.h>

#include "EventosApuracaoTeste.h"
#include "reinf/apportionment/TEvento1050.h"
#include "reinf/apportionment/TEvento1070.h"
#include "reinf/apportionment/TEvento2010.h"
#include "reinf/apportionment/TEvento2050.h"
#include "reinf/apportionment/TEvento2055.h"
#include "reinf/apportionment/TEvento2060.h"

namespace {

using apuracaoteste::esperarCabecalho;
using apuracaoteste::esperarCabecalhoPeriodico;
using reinfteste::contem;
using reinfteste::erroDe;
using namespace reinf;

// Adds two things to the shared fixture: the period identifier and a builder of R-2050 rows. The
// helpers used throughout (evento, sql, processo, rows, validar, situacao, and the fake authority)
// are inherited. The R-2010 tests derive from this class once more to add a supplier and its
// invoice.
class TEventosPeriodoTest : public apuracaoteste::EventosApuracaoTest {
protected:
    // Being static, it can be read inside lambdas that capture nothing, such as those in the table
    // of exclusions near the end.
    static constexpr std::int64_t ap = apuracaoteste::apuracao;

    /// An R-2050 of company 1: two sales (1 000,00 of kind `ind1`, 500,00 of kind 8), the second
    /// with two processes, one of them with indicator 92.
    void r2050(std::int64_t id, std::int64_t ev, int ind1 = 1)
    {
        // The event identifier is chosen by the caller, so a test can later ask for the status of
        // exactly this row.
        evento(ev, "R2050");
        // The three contribution amounts are stored here and the event must carry them unchanged;
        // the gross total is not stored and has to come from the sales.
        sql("INSERT INTO KAVRO_FIS.REINF_2050 (ID_REINF_2050, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
            " VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT, VALOR_CONTRIBUICAO_SENAR)"
            " VALUES (?1, ?2, ?3, 1, 18.0, 1.5, 3.75)",
            {id, ap, ev});
        // Sale identifiers derive from the R-2050 one: id 30 gives sales 300 and 301. Consecutive
        // ids therefore never collide (41 gives 410 and 411, 42 gives 420 and 421), and a test can
        // predict the record number in an error message.
        sql("INSERT INTO KAVRO_FIS.REINF_2050_COMERCIALIZACAO VALUES (?1, ?2, ?3, 1000), (?1 + 1, ?2, 8, 500)",
            {id * 10, id, static_cast<std::int64_t>(ind1)});
        // Process 5 and its suspensions 51 and 52 are fixed rows shared by every R-2050 of a test.
        // OR IGNORE is what allows this function to be called several times in one test without
        // inserting them twice.
        sql("INSERT OR IGNORE INTO KAVRO_FIS.REINF_PROCESSO (ID_REINF_PROCESSO, CODIGO_TIPO_PROCESSO, NUMERO_PROCESSO)"
            " VALUES (5, 2, '00012345620244036100')");
        sql("INSERT OR IGNORE INTO KAVRO_FIS.REINF_PROCESSO_SUSPENSAO (ID_REINF_PROCESSO_SUSPENSAO,"
            " ID_REINF_PROCESSO, CODIGO_SUSPENSAO, CODIGO_INDICATIVO_SUSPENSAO) VALUES (51, 5, 1, 1), (52, 5, 2, 92)");
        // Both process rows hang on the second sale, id * 10 + 1, so the first has none. The
        // values follow the table's column order, since no column list is given: a column added or
        // moved in the fixture schema must be reflected here.
        sql("INSERT INTO KAVRO_FIS.REINF_2050_PROCESSO VALUES (?1, ?2, 51, 10, 1, 0.5), (?1 + 1, ?2, 52, 5, 0.5, 0.25)",
            {id * 10, id * 10 + 1});
    }
};

// ---- R-1050 ------------------------------------------------------------------------------------

TEST_F(TEventosPeriodoTest, R1050VigenciaModoEClassificacao)
{
    // The first three database values are kept as SQL text and pasted into the INSERT, so that a
    // case can supply a bare NULL as well as a number or a quoted date.
    struct Caso {
        const char* nome;
        const char* operacao; ///< SQL literal
        const char* classificacao;
        const char* fim;
        TTipoOperacao modo;
        TtpEntLig tipo;
        std::string fimValid;
    };
    // The last case leaves operation and classification null and expects the same result as code 1
    // in both: an inclusion, and the first kind of entity. Only the second case has an end date,
    // whose day and time must be dropped.
    const Caso casos[] = {
        {"sem fim de validade", "1", "2", "NULL", TTipoOperacao::toInclusao, TtpEntLig::telFundoInvestImobiliario, ""},
        {"alteração com fim", "2", "4", "'2024-12-01 00:00:00'", TTipoOperacao::toAlteracao,
         TtpEntLig::telSociedadeParticipacao, "2024-12"},
        {"vazios contam 1", "NULL", "NULL", "NULL", TTipoOperacao::toInclusao, TtpEntLig::telFundoInvestimento, ""},
    };
    // Raised before use, so the cases run with events 101, 102 and 103 and their rows can live
    // side by side in one database.
    std::int64_t ev = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++ev;
        evento(ev, "R1050");
        // Parameter ?1 fills both the row's own identifier and its event, so one number is enough
        // to load the case.
        sql("INSERT INTO KAVRO_FIS.REINF_1050 (ID_REINF_1050, ID_REINF_APURACAO, ID_REINF_EVENTO,"
            " DATA_INICIO_VIGENCIA, DATA_FIM_VIGENCIA, CLASSIFICACAO, OPERACAO, CNPJ) VALUES (?1, ?2, ?1,"
            " '2024-03-01 00:00:00', "
                + std::string(c.fim) + ", " + c.classificacao + ", " + c.operacao + ", '11222333000181')",
            {ev, ap});
        TEvento1050 obj(ap);
        obj.carregarDados(ev);
        // Must be 1 on every pass, not 1, 2, 3: the event of the previous case may not remain
        // beside the new one.
        ASSERT_EQ(eventos().R1050().Count(), 1);
        auto& e = eventos().R1050().Items(0).evtTabLig();
        esperarCabecalho(e, e.ideEvento, ev);
        EXPECT_EQ(e.ModoLancamento, c.modo);
        EXPECT_EQ(e.infoLig.ideEntLig.tpEntLig, c.tipo);
        EXPECT_EQ(e.infoLig.ideEntLig.cnpjLig, "11222333000181");
        EXPECT_EQ(e.infoLig.ideEntLig.IniValid, "2024-03");
        EXPECT_EQ(e.infoLig.ideEntLig.FimValid, c.fimValid);
        // A load on its own leaves the current event unset; compare the failed send further down,
        // after which it names the row that stopped it.
        EXPECT_FALSE(obj.IdEvento());
        const auto docs = validar("evt1050TabLig");
        ASSERT_EQ(docs.size(), 1u);
        // When there is no end date the element has to be absent altogether, not present and
        // empty.
        EXPECT_EQ(contem(docs[0], "<fimValid>"), !c.fimValid.empty());
    }
}

// ---- R-1070 ------------------------------------------------------------------------------------

TEST_F(TEventosPeriodoTest, R1070ComDuasSuspensoesLevaAPrimeira)
{
    // The process will refer to the city by its internal key 7, while the event must show the
    // municipality code 3550308, so this row is needed for the translation.
    sql("INSERT INTO KAVRO_FIN.CIDADE VALUES (7, 'São Paulo', 'SP', 3550308)");
    // The arguments are process, type, number, suspension, its indicator and its code. Suspension
    // 21 created here is the decoy: it is linked first but must not be the one loaded.
    processo(1, 2, "00012345620244036100", 21, 92, 22);
    // Suspension 20 is the expected one. Its code has fourteen digits, too many for a 32-bit
    // integer, which would show any narrowing on the way to the event.
    sql("INSERT INTO KAVRO_FIS.REINF_PROCESSO_SUSPENSAO (ID_REINF_PROCESSO_SUSPENSAO, ID_REINF_PROCESSO,"
        " CODIGO_SUSPENSAO, CODIGO_INDICATIVO_SUSPENSAO, DATA_DECISAO, CODIGO_INDICATIVO_DEPOSITO)"
        " VALUES (20, 1, 12345678901234, 1, '2024-02-10 00:00:00', 'S')");
    // No WHERE is needed while this test has a single process; a second one would be changed too.
    sql("UPDATE KAVRO_FIS.REINF_PROCESSO SET UF_VARA = 'SP', CODIGO_MUNICIPIO = 7, ID_VARA = 12,"
        " FIM_VALIDADE = '2024-11-01 00:00:00'");
    evento(110, "R1070");
    // The higher suspension first: the load takes the lowest identifier, not the first inserted.
    sql("INSERT INTO KAVRO_FIS.REINF_APURACAO_PROCESSO VALUES (1, ?1, 110, 21, 'A'), (2, ?1, 110, 20, 'A')", {ap});
    TEvento1070 obj(ap);
    obj.carregarDados(110);
    ASSERT_EQ(eventos().R1070().Count(), 1);
    auto& e = eventos().R1070().Items(0).evtTabProcesso();
    esperarCabecalho(e, e.ideEvento, 110);
    EXPECT_EQ(e.ModoLancamento, TTipoOperacao::toAlteracao);
    const auto& p = e.infoProcesso.ideProcesso;
    EXPECT_EQ(p.tpProc, TtpProc::tpJudicial);
    EXPECT_EQ(p.nrProc, "00012345620244036100");
    // This test sets no start of validity, so the value rests on what the shared fixture provides;
    // the end comes from the UPDATE above, cut to year and month.
    EXPECT_EQ(p.IniValid, "2024-01");
    EXPECT_EQ(p.FimValid, "2024-11");
    EXPECT_EQ(p.indAutoria, TindAutoria::taContribuinte);
    // Two suspensions are linked to the event, yet only one may reach it.
    ASSERT_EQ(p.infoSusp.Count(), 1);
    EXPECT_EQ(p.infoSusp.Items(0).codSusp, "12345678901234");
    EXPECT_EQ(p.infoSusp.Items(0).indSusp, TindSusp::siLiminarMandadoSeguranca);
    EXPECT_EQ(p.infoSusp.Items(0).dtDecisao, core::EncodeDate(2024, 2, 10));
    EXPECT_EQ(p.infoSusp.Items(0).indDeposito, TtpSimNao::tpSim);
    EXPECT_EQ(p.DadosProcJud().UfVara, "SP");
    EXPECT_EQ(p.DadosProcJud().codMunic, 3550308);
    EXPECT_EQ(p.DadosProcJud().idVara, "12");
    validar("evtTabProcesso");
}

// ---- R-2050 ------------------------------------------------------------------------------------

TEST_F(TEventosPeriodoTest, R2050TotaisSemOIndicativo92)
{
    // With id 30 the builder makes sales 300 and 301 and ties both process rows to 301, which
    // explains the expected counts below.
    r2050(30, 300);
    TEvento2050 obj(ap);
    obj.carregarDados(30);
    ASSERT_EQ(eventos().R2050().Count(), 1);
    auto& e = eventos().R2050().Items(0).evtComProd();
    esperarCabecalhoPeriodico(e, 300);
    const auto& es = e.infoComProd.ideEstab;
    EXPECT_EQ(es.tpInscEstab, TtpInsc::tiCNPJ);
    EXPECT_EQ(es.nrInscEstab, "12345678000190");
    // Sum of the two sales, 1000 + 500.
    EXPECT_DOUBLE_EQ(es.vlrRecBrutaTotal, 1500);
    EXPECT_DOUBLE_EQ(es.vlrCPApur, 18);
    EXPECT_DOUBLE_EQ(es.vlrRatApur, 1.5);
    EXPECT_DOUBLE_EQ(es.vlrSenarApur, 3.75);
    // Indicator 92 counts in the process items, not in the suspended totals.
    EXPECT_DOUBLE_EQ(es.vlrCPSuspTotal, 10);
    // Suspension 51 alone gives 1; adding the 0.5 of suspension 52, which has indicator 92, would
    // give 1.5. In the same way the next total is 0.5 and not 0.75.
    EXPECT_DOUBLE_EQ(es.vlrRatSuspTotal, 1);
    EXPECT_DOUBLE_EQ(es.vlrSenarSuspTotal, 0.5);
    ASSERT_EQ(es.tipoCom.Count(), 2);
    EXPECT_EQ(es.tipoCom.Items(0).indCom, TindCom::icProdRural);
    EXPECT_DOUBLE_EQ(es.tipoCom.Items(0).vlrRecBruta, 1000);
    EXPECT_EQ(es.tipoCom.Items(0).infoProc.Count(), 0);
    const auto& venda = es.tipoCom.Items(1);
    EXPECT_EQ(venda.indCom, TindCom::icPAA);
    // Here both rows are expected, including the one left out of the totals above.
    ASSERT_EQ(venda.infoProc.Count(), 2);
    EXPECT_EQ(venda.infoProc.Items(0).tpProc, TtpProc::tpJudicial);
    EXPECT_EQ(venda.infoProc.Items(0).nrProc, "00012345620244036100");
    EXPECT_EQ(venda.infoProc.Items(0).codSusp, "1");
    EXPECT_DOUBLE_EQ(venda.infoProc.Items(0).vlrCPSusp, 10);
    EXPECT_DOUBLE_EQ(venda.infoProc.Items(0).vlrRatSusp, 1);
    EXPECT_DOUBLE_EQ(venda.infoProc.Items(0).vlrSenarSusp, 0.5);
    EXPECT_EQ(venda.infoProc.Items(1).codSusp, "2");
    EXPECT_DOUBLE_EQ(venda.infoProc.Items(1).vlrCPSusp, 5);
    // Beyond passing the schema, the XML has to write amounts with a decimal comma and two places,
    // so 10 becomes 10,00.
    const auto docs = validar("evtInfoProdRural");
    EXPECT_TRUE(contem(docs.at(0), "<vlrCPSuspTotal>10,00</vlrCPSuspTotal>"));
}

// Covers the sale codes 1, 7 and 9, code 8 being checked by the test above, and then one code
// outside the mapping.
TEST_F(TEventosPeriodoTest, R2050IndicativosDeComercializacao)
{
    struct Caso {
        int codigo;
        TindCom valor;
    };
    std::int64_t id = 40;
    for (const Caso c :
         {Caso{1, TindCom::icProdRural}, Caso{7, TindCom::icProdIsenta}, Caso{9, TindCom::icMercExterno}}) {
        SCOPED_TRACE(c.codigo);
        ++id;
        // Events and first sales both get id * 10: 410, 420 and 430.
        r2050(id, id * 10, c.codigo);
        // The temporary object may vanish at once because the loaded event stays in the fixture's
        // collection. Reading item 0 after each load also requires that a load replace the
        // previous event instead of appending to it.
        TEvento2050(ap).carregarDados(id);
        EXPECT_EQ(eventos().R2050().Items(0).evtComProd().infoComProd.ideEstab.tipoCom.Items(0).indCom, c.valor);
    }
    // A code that names no kind of sale stops the load, naming table, row and value.
    r2050(49, 490, 5);
    // The record named is the sale, 49 * 10 = 490, not the R-2050 row 49 that was asked for.
    EXPECT_EQ(erroDe([&] { TEvento2050(ap).carregarDados(49); }),
              "Valor sem correspondência no evento: KAVRO_FIS.REINF_2050_COMERCIALIZACAO.INDICATIVO_COMERCIALIZACAO = 5"
              " no registro 490");
}

// ---- R-2055 ------------------------------------------------------------------------------------

TEST_F(TEventosPeriodoTest, R2055ProdutorAquisicoesEProcessos)
{
    // Suspension 61 has code 7; the code, not the identifier, is what the event must show.
    processo(6, 2, "00098765420244036100", 61, 1, 7);
    evento(550, "R2055");
    // Company 2 is used here, hence a registration number different from the one in the other
    // tests. The producer's number is stored with punctuation and must come out as digits only.
    sql("INSERT INTO KAVRO_FIS.REINF_2055 VALUES (55, ?1, 550, 2, 1, '123.456.789-09')", {ap});
    // Acquisition 552 is inserted before 551 so that the test notices if the load follows
    // insertion order instead of identifier order. The two also differ in the S/N option, of which
    // the event holds one value.
    sql("INSERT INTO KAVRO_FIS.REINF_2055_AQUISICAO VALUES (552, 55, 7, 'N', 300, 3, 0.3, 0.6),"
        " (551, 55, 1, 'S', 1000, 12, 1, 2)");
    // Tied to acquisition 551 alone, so the other one must end with an empty process list.
    sql("INSERT INTO KAVRO_FIS.REINF_2055_PROCESSO VALUES (1, 551, 61, 12, 1, 2)");
    TEvento2055 obj(ap);
    obj.carregarDados(55);
    ASSERT_EQ(eventos().R2055().Count(), 1);
    auto& e = eventos().R2055().Items(0).evtAqProd();
    esperarCabecalhoPeriodico(e, 550);
    const auto& es = e.infoAquisProd.ideEstabAdquir;
    EXPECT_EQ(es.tpInscAdq, TtpInsc::tiCNPJ);
    EXPECT_EQ(es.nrInscAdq, "12345678000271");
    EXPECT_EQ(es.tpInscProd, TtpInsc::tiCPF);
    EXPECT_EQ(es.nrInscProd, "12345678909");
    EXPECT_EQ(es.indOpcCP, "S"); // the first acquisition's
    ASSERT_EQ(es.detAquis.Count(), 2);
    const auto& a = es.detAquis.Items(0);
    EXPECT_EQ(a.indAquis, TdetAquis::iaProdRuralPF);
    EXPECT_DOUBLE_EQ(a.vlrBruto, 1000);
    EXPECT_DOUBLE_EQ(a.vlrCPDescPR, 12);
    EXPECT_DOUBLE_EQ(a.vlrRatDescPR, 1);
    EXPECT_DOUBLE_EQ(a.vlrSenarDesc, 2);
    ASSERT_EQ(a.infoProc.Count(), 1);
    EXPECT_EQ(a.infoProc.Items(0).nrProc, "00098765420244036100");
    EXPECT_EQ(a.infoProc.Items(0).codSusp, "7");
    EXPECT_DOUBLE_EQ(a.infoProc.Items(0).vlrCPNRet, 12);
    EXPECT_DOUBLE_EQ(a.infoProc.Items(0).vlrRatNRet, 1);
    EXPECT_DOUBLE_EQ(a.infoProc.Items(0).vlrSenarNRet, 2);
    EXPECT_EQ(es.detAquis.Items(1).indAquis, TdetAquis::iaExternoPF);
    EXPECT_EQ(es.detAquis.Items(1).infoProc.Count(), 0);
    validar("evtAquisicaoProdRural");

    // Outside 1 to 7 the load stops.
    sql("UPDATE KAVRO_FIS.REINF_2055_AQUISICAO SET IND_AQUISICAO = 8 WHERE ID_REINF_2055_AQUISICAO = 552");
    // Reuses the object that has already loaded successfully: the failure depends on the data read
    // now, and the message names row 552, the second acquisition.
    EXPECT_EQ(erroDe([&] { obj.carregarDados(55); }),
              "Valor sem correspondência no evento: KAVRO_FIS.REINF_2055_AQUISICAO.IND_AQUISICAO = 8 no registro 552");
}

// ---- R-2060 ------------------------------------------------------------------------------------

TEST_F(TEventosPeriodoTest, R2060CnoAjustesEProcessos)
{
    // Process 8 is administrative with indicator 92 and process 9 judicial with indicator 1, so
    // the suspended total and the process list must differ.
    processo(8, 1, "123456789", 81, 92, 3);
    processo(9, 2, "00011122220244036100", 91, 1, 4);
    evento(600, "R2060");
    sql("INSERT INTO KAVRO_FIS.REINF_2060 VALUES (60, ?1, 600, 1, 4)", {ap});
    sql("INSERT INTO KAVRO_FIS.REINF_2060_ATIVIDADE VALUES (601, 60, '20202020', 10000, 450)");
    // The third value gives the direction, 0 for a reduction and 1 for an increase; the fourth is
    // the adjustment code. One of each direction lets both sums be checked apart.
    sql("INSERT INTO KAVRO_FIS.REINF_2060_AJUSTE VALUES (1, 601, 0, 1, 800, 'Vendas canceladas', '2024-02'),"
        " (2, 601, 1, 11, 300, 'Outras', '2024-03')");
    sql("INSERT INTO KAVRO_FIS.REINF_2060_PROCESSO VALUES (1, 601, 81, 100), (2, 601, 91, 40)");
    TEvento2060 obj(ap);
    obj.carregarDados(60);
    ASSERT_EQ(eventos().R2060().Count(), 1);
    auto& e = eventos().R2060().Items(0).evtCPRB();
    esperarCabecalhoPeriodico(e, 600);
    const auto& es = e.infoCPRB.ideEstab;
    EXPECT_EQ(es.tpInscEstab, TtpInsc::tiCNO);
    EXPECT_EQ(es.nrInscEstab, "12345678000190");
    EXPECT_DOUBLE_EQ(es.vlrRecBrutaTotal, 10000);
    EXPECT_DOUBLE_EQ(es.vlrCPApurTotal, 450);
    EXPECT_DOUBLE_EQ(es.vlrCPRBSuspTotal, 40); // 92 left out
    ASSERT_EQ(es.tipoCod.Count(), 1);
    const auto& cod = es.tipoCod.Items(0);
    EXPECT_EQ(cod.codAtivEcon, "20202020");
    EXPECT_DOUBLE_EQ(cod.vlrRecBrutaAtiv, 10000);
    EXPECT_DOUBLE_EQ(cod.vlrExcRecBruta, 800);
    EXPECT_DOUBLE_EQ(cod.vlrAdicRecBruta, 300);
    // 10000 - 800 + 300 = 9500: reductions leave the base and increases join it. The contribution
    // of 450 on the next line is the stored amount, not one recomputed from this base.
    EXPECT_DOUBLE_EQ(cod.vlrBcCPRB, 9500);
    EXPECT_DOUBLE_EQ(cod.vlrCPRBapur, 450);
    ASSERT_EQ(cod.tipoAjuste.Count(), 2);
    EXPECT_EQ(cod.tipoAjuste.Items(0).tpAjuste, TtpAjuste::taReducao);
    EXPECT_EQ(cod.tipoAjuste.Items(0).codAjuste, TcodAjuste::caRegimeCaixa);
    EXPECT_DOUBLE_EQ(cod.tipoAjuste.Items(0).vlrAjuste, 800);
    EXPECT_EQ(cod.tipoAjuste.Items(0).descAjuste, "Vendas canceladas");
    EXPECT_EQ(cod.tipoAjuste.Items(0).dtAjuste, "2024-02");
    EXPECT_EQ(cod.tipoAjuste.Items(1).tpAjuste, TtpAjuste::taAcrescimo);
    EXPECT_EQ(cod.tipoAjuste.Items(1).codAjuste, TcodAjuste::caOutras);
    ASSERT_EQ(cod.infoProc.Count(), 2); // 92 included
    EXPECT_EQ(cod.infoProc.Items(0).tpProc, TtpProc::tpAdministrativo);
    EXPECT_EQ(cod.infoProc.Items(0).nrProc, "123456789");
    EXPECT_EQ(cod.infoProc.Items(0).codSusp, "3");
    EXPECT_DOUBLE_EQ(cod.infoProc.Items(0).vlrCPRBSusp, 100);
    EXPECT_EQ(cod.infoProc.Items(1).tpProc, TtpProc::tpJudicial);
    const auto docs = validar("evtInfoCPRB");
    EXPECT_TRUE(contem(docs.at(0), "<tpInscEstab>4</tpInscEstab>"));

    // Code 4 was accepted above; 2 has no counterpart here, so the load must stop instead of
    // falling back to some default.
    sql("UPDATE KAVRO_FIS.REINF_2060 SET TIPO_INSCRICAO = 2");
    EXPECT_EQ(erroDe([&] { obj.carregarDados(60); }),
              "Valor sem correspondência no evento: KAVRO_FIS.REINF_2060.TIPO_INSCRICAO = 2 no registro 60");
}

// ---- R-2010 ------------------------------------------------------------------------------------

class TEvento2010Test : public TEventosPeriodoTest {
protected:
    /// Supplier 100 and its invoice 1234 of company 1 in March: items of 10 000,00 and 5 000,00
    /// at 11 %, the second with a 15-year base of 1 000,00 at 4 %; the first item has two
    /// suspension rows (principal 100,00 and additional 20,00).
    void SetUp() override
    {
        // The base preparation must run first, since the rows below are written into the database
        // it provides.
        TEventosPeriodoTest::SetUp();
        // The tax number is punctuated on purpose and has to reach the event as digits. The final
        // 1 marks the supplier as contributing on gross revenue, which the event repeats in its
        // own indicator.
        sql("INSERT INTO KAVRO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, PREVIDENCIA_SOBRE_RECEITA_BRU)"
            " VALUES (100, 'Limpeza Ltda', '98.765.432/0001-98', 1)");
        // Issue and entry dates differ, 8 and 10 March, so that a mix-up between them would show:
        // the event must carry the issue date.
        sql("INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, SERIE,"
            " NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL) VALUES"
            " (1, 1, 100, '1', 1234, '2024-03-08 00:00:00', '2024-03-10 00:00:00', 15000)");
        // Base and withheld amounts are left unset, so the apportionment has to calculate them.
        // Both items share one service type and therefore collapse into one service group of the
        // invoice.
        sql("INSERT INTO KAVRO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, VALOR_TOTAL,"
            " PREV_POSSUI_CONTRIBUICAO, CODIGO_TIPO_SERVICO, PREV_ALIQUOTA, PREV_BASE_15_ANOS, PREV_ALIQUOTA_15_ANOS)"
            " VALUES (11, 1, 10000, 1, 100000001, 11, NULL, NULL), (12, 1, 5000, 1, 100000001, 11, 1000, 4)");
        processo(1, 2, "00012345620244036100", 31, 1, 5);
        processo(2, 1, "987654", 32, 1, 6);
        // Item 11 gets two process rows. A plain join would count its 10000 twice and give 25000
        // where 15000 is right.
        sql("INSERT INTO KAVRO_MAT.ITEM_ENTRADA_PROCESSO VALUES (1, 11, 31, 'P', 100), (2, 11, 32, 'A', 20)");
    }
};

// Runs the whole path for one supplier: apportion, load, compare with figures worked out by hand,
// then generate and validate the XML.
TEST_F(TEvento2010Test, ValoresCalculadosAMao)
{
    TEvento2010 obj(ap);
    // Has to come before the load: it creates the R2010 event row and fills in the calculated
    // amounts that the load reads.
    obj.apurarEvento();
    // The identifier is assigned during the apportionment, so it is looked up here for the header
    // check instead of being fixed by the test.
    const auto ev = rows("SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R2010'");
    ASSERT_EQ(ev.size(), 1u);
    const std::int64_t id = std::get<std::int64_t>(ev[0][0]);
    // R-2010 is loaded by supplier, period and company, not by the identifier of one row like the
    // other events.
    obj.carregarDados(100, ap, 1);
    ASSERT_EQ(eventos().R2010().Count(), 1);
    auto& e = eventos().R2010().Items(0).evtServTom();
    esperarCabecalhoPeriodico(e, id);
    const auto& obra = e.infoServTom.ideEstabObra;
    EXPECT_EQ(obra.tpInscEstab, TtpInsc::tiCNPJ);
    EXPECT_EQ(obra.nrInscEstab, "12345678000190");
    EXPECT_EQ(obra.indObra, TpindObra::ioNaoeObraDeConstrucaoCivil);
    const auto& p = obra.idePrestServ;
    EXPECT_EQ(p.cnpjPrestador, "98765432000198");
    // Each item counts once, whatever its number of process rows.
    EXPECT_DOUBLE_EQ(p.vlrTotalBruto, 15000);
    EXPECT_DOUBLE_EQ(p.vlrTotalBaseRet, 15000);
    // 10000 at 11 % is 1100 and 5000 at 11 % is 550, together 1650. The additional amount below is
    // 1000 at 4 %, that is 40.
    EXPECT_DOUBLE_EQ(p.vlrTotalRetPrinc, 1650);
    EXPECT_DOUBLE_EQ(p.vlrTotalRetAdic, 40);
    // The row marked P feeds the principal amount not withheld, the row marked A the additional
    // one; each also lands in its own process list further down.
    EXPECT_DOUBLE_EQ(p.vlrTotalNRetPrinc, 100);
    EXPECT_DOUBLE_EQ(p.vlrTotalNRetAdic, 20);
    EXPECT_EQ(p.indCPRB, TpindCPRB::icContribuintePrevidenciaReceitaBruta);
    ASSERT_EQ(p.nfs.Count(), 1);
    const auto& nf = p.nfs.Items(0);
    EXPECT_EQ(nf.serie, "1");
    EXPECT_EQ(nf.numDocto, "1234");
    EXPECT_EQ(nf.dtEmissaoNF, core::EncodeDate(2024, 3, 8));
    EXPECT_DOUBLE_EQ(nf.vlrBruto, 15000);
    EXPECT_EQ(nf.obs, "");
    ASSERT_EQ(nf.infoTpServ.Count(), 1);
    const auto& tp = nf.infoTpServ.Items(0);
    EXPECT_EQ(tp.tpServico, "100000001");
    EXPECT_DOUBLE_EQ(tp.vlrBaseRet, 15000);
    EXPECT_DOUBLE_EQ(tp.vlrRetencao, 1650);
    EXPECT_DOUBLE_EQ(tp.vlrRetSub, 0);
    EXPECT_DOUBLE_EQ(tp.vlrNRetPrinc, 100);
    EXPECT_DOUBLE_EQ(tp.vlrServicos15, 1000);
    EXPECT_DOUBLE_EQ(tp.vlrAdicional, 40);
    EXPECT_DOUBLE_EQ(tp.vlrNRetAdic, 20);
    ASSERT_EQ(p.infoProcRetPr.Count(), 1);
    EXPECT_EQ(p.infoProcRetPr.Items(0).tpProcRetPrinc, TtpProc::tpJudicial);
    EXPECT_EQ(p.infoProcRetPr.Items(0).nrProcRetPrinc, "00012345620244036100");
    EXPECT_EQ(p.infoProcRetPr.Items(0).codSuspPrinc, 5);
    EXPECT_DOUBLE_EQ(p.infoProcRetPr.Items(0).valorPrinc, 100);
    ASSERT_EQ(p.infoProcRetAd.Count(), 1);
    EXPECT_EQ(p.infoProcRetAd.Items(0).tpProcRetAdic, TtpProc::tpAdministrativo);
    EXPECT_EQ(p.infoProcRetAd.Items(0).nrProcRetAdic, "987654");
    EXPECT_EQ(p.infoProcRetAd.Items(0).codSuspAdic, 6);
    EXPECT_DOUBLE_EQ(p.infoProcRetAd.Items(0).valorAdic, 20);
    const auto docs = validar("evtTomadorServicos");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(contem(docs[0], "<vlrTotalRetPrinc>1650,00</vlrTotalRetPrinc>"));
    EXPECT_TRUE(contem(docs[0], "<vlrAdicional>40,00</vlrAdicional>"));
    EXPECT_TRUE(contem(docs[0], "<vlrTotalBruto>15000,00</vlrTotalBruto>"));
}

// Two pending events of the same supplier, with one invoice item each, have to travel in a single
// batch.
TEST_F(TEvento2010Test, DuasLinhasDoFornecedorNumEnvio)
{
    evento(201, "R2010");
    evento(202, "R2010");
    sql("INSERT INTO KAVRO_FIS.REINF_SERVICOS_TOMADOS VALUES (1, ?1, 201, 11), (2, ?1, 202, 12)", {ap});
    // The apportionment is not run in this test, so the base and the 11 % withheld are written
    // directly.
    sql("UPDATE KAVRO_MAT.ITEM_ENTRADA SET PREV_BASE_CALCULO = VALOR_TOTAL,"
        " PREV_RETENCAO_PRINCIPAL = VALOR_TOTAL * 0.11");
    TEvento2010(ap).enviar();
    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 2u); // the POST and its query
    EXPECT_EQ(reqs[0].metodo, "POST");
    ASSERT_EQ(reqs[0].eventos.size(), 2u);
    for (const auto& ev : reqs[0].eventos) {
        EXPECT_TRUE(ev.assinaturaValida) << ev.falhas;
        EXPECT_TRUE(ev.schemaValido) << ev.falhas;
    }
    // The identifier ends with the event number padded to five digits, starting at position 31;
    // comparing that tail avoids depending on the parts before it.
    EXPECT_EQ(reqs[0].eventos[0].id.substr(31), "00201");
    EXPECT_EQ(reqs[0].eventos[1].id.substr(31), "00202");
    // Both carry the invoices of the supplier and company.
    EXPECT_EQ(reinfteste::contem(reqs[0].corpo, "<vlrTotalBruto>10000,00</vlrTotalBruto>"), true);
    EXPECT_EQ(reinfteste::contem(reqs[0].corpo, "<vlrTotalBruto>5000,00</vlrTotalBruto>"), true);
    EXPECT_EQ(situacao(202).first, "A");
    EXPECT_EQ(situacao(201), (std::pair<std::string, std::string>{"NE", ""}));
}

// The exclusion here takes no identifier: it acts on all the authorised R-2010 events of the
// period and creates one R9000 for each.
TEST_F(TEvento2010Test, ExclusaoDoConjuntoAutorizado)
{
    // The third argument sets the event's status, A for both, without which there would be nothing
    // to exclude.
    evento(203, "R2010", "A");
    evento(204, "R2010", "A");
    TEvento2010 obj(ap);
    EXPECT_TRUE(obj.EventoAutorizado());
    obj.gerarEventoExclusao();
    // The order by referenced event makes the two rows comparable by position.
    const auto r = rows("SELECT ID_REINF_EVENTO_REFERENCIA, SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO"
                        " WHERE TIPO_EVENTO = 'R9000' ORDER BY ID_REINF_EVENTO_REFERENCIA");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::get<std::int64_t>(r[0][0]), 203);
    EXPECT_EQ(std::get<std::int64_t>(r[1][0]), 204);
    EXPECT_EQ(erpdb::asText(r[0][1]), "NE");
    EXPECT_FALSE(obj.EventoAutorizado()); // referenced rows no longer count
}

// ---- sends -------------------------------------------------------------------------------------

TEST_F(TEventosPeriodoTest, CarregadorSemLinhaNaoEnvia)
{
    // Only event rows are created, with no detail rows behind them, so the first loader finds its
    // event but no data. The remaining loads ask for keys that do not exist in this fixture.
    evento(700, "R1050");
    evento(701, "R2050");
    evento(702, "R2060");
    const std::function<void()> cargas[] = {[&] { TEvento1050(ap).carregarDados(700); },
                                            [&] { TEvento2050(ap).carregarDados(999); },
                                            [&] { TEvento2060(ap).carregarDados(999); },
                                            [&] { TEvento2010(ap).carregarDados(100, ap, 1); }};
    for (const auto& carga : cargas) {
        // Clearing before each load ensures that an empty collection is the result of this loader
        // and not of the one before.
        transmissor().limparTransmissor();
        carga();
        EXPECT_EQ(componente().Eventos().Count(), 0);
        // With nothing loaded, the send must return -1 and leave the authority uncontacted and the
        // event pending, as the checks after the loop confirm.
        EXPECT_EQ(transmissor().enviarEvento(700), -1);
    }
    EXPECT_TRUE(fake->requisicoes().empty());
    EXPECT_EQ(situacao(700).first, "NE");
}

// Three rows with the faulty one in the middle show both sides of a failure: what was sent earlier
// stays sent, and what follows is not attempted.
TEST_F(TEventosPeriodoTest, LinhaComErroParaOEnvio)
{
    r2050(31, 310);
    r2050(32, 320, 5); // stops the load
    r2050(33, 330);
    TEvento2050 obj(ap);
    EXPECT_NE(erroDe([&] { obj.enviar(); }).find("INDICATIVO_COMERCIALIZACAO = 5"), std::string::npos);
    // After the exception the object still points to event 320, so a caller can tell which row
    // stopped the send.
    EXPECT_EQ(obj.IdEvento(), std::optional<std::int64_t>(320));
    EXPECT_EQ(situacao(310).first, "A"); // sent before: kept
    EXPECT_EQ(situacao(320).first, "NE");
    EXPECT_EQ(situacao(330), (std::pair<std::string, std::string>{"NE", ""}));
    const auto reqs = fake->requisicoes();
    // One POST and one query, both for event 310; rows 320 and 330 caused no traffic.
    ASSERT_EQ(reqs.size(), 2u);
    ASSERT_EQ(reqs[0].eventos.size(), 1u);
    EXPECT_EQ(reqs[0].eventos[0].id.substr(31), "00310");
    EXPECT_TRUE(reqs[0].eventos[0].schemaValido) << reqs[0].eventos[0].falhas;
}

TEST_F(TEventosPeriodoTest, EnviaCadaPendenteDasTabelas)
{
    // Pending rows in identifier order; rows sent or of another kind are left alone.
    for (const std::int64_t ev : {121, 120, 122}) {
        // Event 122 is given a REINF_1050 row but the kind R1070, so it is skipped only if the
        // send selects by event kind. Inserting 121 before 120 does the same for the order.
        evento(ev, ev == 122 ? "R1070" : "R1050", "NE");
        sql("INSERT INTO KAVRO_FIS.REINF_1050 (ID_REINF_1050, ID_REINF_APURACAO, ID_REINF_EVENTO,"
            " DATA_INICIO_VIGENCIA, CNPJ) VALUES (?1, ?2, ?1, '2024-03-01 00:00:00', '11222333000181')",
            {ev, ap});
    }
    evento(123, "R1050", "A");
    TEvento1050(ap).enviar();
    const auto reqs = fake->requisicoes();
    // Two events go out, each with its own POST and query, so the POSTs sit at positions 0 and 2.
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0].eventos.at(0).id.substr(31), "00120");
    EXPECT_EQ(reqs[2].eventos.at(0).id.substr(31), "00121");
    EXPECT_EQ(situacao(120).first, "A");
    EXPECT_EQ(situacao(121).first, "A");
    EXPECT_EQ(situacao(122).first, "NE");
}

TEST_F(TEventosPeriodoTest, ExclusoesCriamOR9000DaLinha)
{
    // The classes are used through a function per case, which lets one loop exercise them all.
    struct Caso {
        const char* tipo;
        std::function<void(std::int64_t)> excluir;
    };
    const Caso casos[] = {
        {"R1050", [](std::int64_t id) { TEvento1050(ap).gerarEventoExclusao(id); }},
        {"R2050", [](std::int64_t id) { TEvento2050(ap).gerarEventoExclusao(id); }},
        {"R2055", [](std::int64_t id) { TEvento2055(ap).gerarEventoExclusao(id); }},
        {"R2060", [](std::int64_t id) { TEvento2060(ap).gerarEventoExclusao(id); }},
    };
    std::int64_t id = 800;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        // The increment takes effect here, so the exclusion and the query below use the same new
        // identifier, from 801 to 804.
        evento(++id, c.tipo, "A");
        c.excluir(id);
        const auto r = rows("SELECT SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R9000'"
                            " AND ID_REINF_EVENTO_REFERENCIA = ?1",
                            {id});
        // Exactly one R9000 must refer to the excluded event, and it starts as pending: creating
        // the exclusion does not send it.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(erpdb::asText(r[0][0]), "NE");
    }
}

} // namespace
