// The payment event classes (R-4010, R-4020, R-4040, R-4080): each loader against a small fixture,
// field by field, then generated, signed and checked with xmllint against the authority's schema;
// the sends against the fake authority.
#include <map>

#include <gtest/gtest.h>

#include "EventosApuracaoTeste.h"
#include "reinf/ReinfPagamentosTeste.h"
#include "reinf/apportionment/TEvento4010.h"
#include "reinf/apportionment/TEvento4020.h"
#include "reinf/apportionment/TEvento4040.h"
#include "reinf/apportionment/TEvento4080.h"

namespace {

using apuracaoteste::esperarCabecalhoPeriodico;
using reinfteste::contem;
using namespace reinf;
using core::EncodeDate;

// Fixture shared by the R-4010, R-4020, R-4040 and R-4080 tests. It adds payees and invoices to
// what the base fixture sets up; the tests then insert their own event and payment rows, load them
// and compare the component's tree with values worked out from those rows.
class TEventosPagamentoTest : public apuracaoteste::EventosApuracaoTest {
protected:
    // Apportionment that the inserted payment rows and the event classes under test are both tied
    // to.
    static constexpr std::int64_t ap = apuracaoteste::apuracao;

    void SetUp() override
    {
        // The base runs first because the rows below build on it: no company or income nature is
        // inserted here, yet the tests expect company 1 as 12345678000190 and company 2 as
        // 12345678000271.
        EventosApuracaoTest::SetUp();
        // Individuals in Brazil and abroad, a company, and the paying source of R-4080.
        sql("INSERT INTO KAVRO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_ENTIDADE, UF,"
            " CODIGO_PAIS) VALUES (1, 1, 'Maria', '123.456.789-09', 'F', 'SP', 1),"
            " (2, 2, 'João', '987.654.321-00', 'F', 'EX', 12), (3, 3, 'Sem estado', '111.444.777-35', 'F', NULL, 7),"
            " (4, 4, 'Serviços Ltda', '11.222.333/0001-81', 'J', 'RJ', 1),"
            " (5, 5, 'Fonte Pagadora SA', '44.555.666/0001-20', 'J', 'SP', 1)");
        // The three individuals have no CGC on the supplier row, so the CPF the R-4010 test
        // expects (12345678909) has to be reached through ID_ENTIDADE and stripped of its
        // punctuation.
        sql("INSERT INTO KAVRO_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, ID_ENTIDADE) VALUES"
            " (200, 'Maria', NULL, 1), (201, 'João', NULL, 2), (202, 'Sem estado', NULL, 3),"
            " (300, 'Serviços Ltda', '11.222.333/0001-81', 4)");
        // Invoice n is worth n * 1000, so a gross amount in a result tells which invoice it came
        // from: 2000 can only be invoice 2. All six share the entry date of March 5th and supplier
        // 200, even when a test uses them for supplier 300; payment dates therefore have to come
        // from the tax rows.
        for (std::int64_t n = 1; n <= 6; ++n)
            sql("INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
                " NUMERO_NOTA, DATA_ENTRADA, VALOR_TOTAL) VALUES (?1, 1, 200, ?1 + 100, '2024-03-05 00:00:00', ?2)",
                {n, static_cast<double>(n * 1000)});
    }

    /// An R-4010 row of invoice `nota` for the supplier, nature and date (day of March).
    void r4010(std::int64_t id, std::int64_t ev, std::int64_t fornecedor, std::int64_t natureza, std::int64_t nota,
               int dia, std::int64_t empresa = 1)
    {
        // VALOR_BRUTO is 1 on purpose of contrast with the invoice totals, so a loader reading the
        // gross from the row would show up at once. Taxable income (900), tax (135) and closing
        // date are fixed, and the remark ends with the row's id, which lets a test see which row
        // supplied it. The placeholders are not in column order: ?7 is the company and ?8 the
        // nature.
        sql("INSERT INTO KAVRO_FIS.REINF_4010 (ID_REINF_4010, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
            " CODIGO_TIPO_IMPOSTO, SEQUENCIAL_NOTA_ENTRADA, DATA, CODIGO_FORNECEDOR, CODIGO_NATUREZA_RENDIMENTO,"
            " VALOR_BRUTO, RENDIMENTO_TRIBUTAVEL, VALOR_IR, DATA_ENCERRAMENTO, OBSERVACAO) VALUES (?1, ?2, ?3, ?7, 1,"
            " ?4, '2024-03-' || printf('%02d', ?5) || ' 00:00:00', ?6, ?8, 1, 900, 135, '2024-03-31 00:00:00',"
            " 'Pagamento ' || ?1)",
            {id, ap, ev, nota, static_cast<std::int64_t>(dia), fornecedor, empresa, natureza});
    }
};

// ---- R-4010 ------------------------------------------------------------------------------------

TEST_F(TEventosPagamentoTest, R4010BeneficiarioNaturezasEPagamentos)
{
    evento(410, "R4010");
    // Rows go in out of order, both by date within nature 10001 (20th, then 5th) and by nature
    // (10002 last), so the sorted result below must come from the loader and not from insertion
    // order.
    r4010(1, 410, 200, 10001, 1, 20);
    r4010(2, 410, 200, 10001, 2, 5, 2); // earlier date, another company
    r4010(3, 410, 200, 12052, 3, 10);
    r4010(4, 410, 200, 13002, 4, 12);
    r4010(5, 410, 200, 10002, 5, 15);
    TEvento4010 obj(ap);
    obj.carregarDados(410, 200, ap);
    // Rows of two companies still make a single R-4010 event. Its establishment and ideEvtAdic
    // both follow company 2, although four of the five rows belong to company 1.
    ASSERT_EQ(eventos().R4010().Count(), 1);
    auto& e = eventos().R4010().Items(0).evtRetPF();
    esperarCabecalhoPeriodico(e, 410);
    EXPECT_EQ(e.ideEstab.tpInscEstab, TtpInsc::tiCNPJ);
    EXPECT_EQ(e.ideEstab.nrInscEstab, "12345678000271"); // the highest company of the rows
    const auto& b = e.ideEstab.ideBenef;
    EXPECT_EQ(b.cpfBenef, "12345678909");
    EXPECT_EQ(b.ideEvtAdic, "2");
    EXPECT_EQ(b.ideDep.Count(), 0);
    ASSERT_EQ(b.idePgto.Count(), 4);
    EXPECT_EQ(b.idePgto.Items(0).natRend, "10001");
    EXPECT_EQ(b.idePgto.Items(1).natRend, "10002");
    EXPECT_EQ(b.idePgto.Items(2).natRend, "12052");
    EXPECT_EQ(b.idePgto.Items(3).natRend, "13002");
    const auto& n1 = b.idePgto.Items(0).infoPgto;
    ASSERT_EQ(n1.Count(), 2);
    EXPECT_EQ(n1.Items(0).dtFG, EncodeDate(2024, 3, 5)); // by date
    EXPECT_EQ(n1.Items(1).dtFG, EncodeDate(2024, 3, 20));
    const auto& p = n1.Items(1);
    EXPECT_DOUBLE_EQ(p.vlrRendBruto, 1000); // the invoice's total, not the row's
    EXPECT_DOUBLE_EQ(p.vlrRendTrib, 900);
    EXPECT_DOUBLE_EQ(p.vlrIR, 135);
    EXPECT_EQ(p.observ, "Pagamento 1");
    EXPECT_EQ(p.paisResidExt, ""); // a Brazilian state

    // The nature decides the payroll period, the thirteenth and the accounting date.
    struct Caso {
        int natureza; ///< position in idePgto
        core::TDateTime compFP;
        const char* indDecTerc;
        core::TDateTime dtEscrCont;
    };
    // In the first two cases compFP equals the payment's own date; the other two expect the empty
    // date. Every row has DATA_ENCERRAMENTO filled, so the empty dtEscrCont in three cases shows
    // that the nature, not the presence of the date, decides whether it is passed on.
    const Caso casos[] = {
        {0, EncodeDate(2024, 3, 20), "S", core::TDateTime()}, // grupo 10, decimo_terceiro S
        {1, EncodeDate(2024, 3, 15), "", core::TDateTime()}, // grupo 10
        {2, core::TDateTime(), "", EncodeDate(2024, 3, 31)}, // 12052
        {3, core::TDateTime(), "", core::TDateTime()}, // grupo 13
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.natureza);
        // Takes the last payment of the nature. For 10001 that is index 1, the one of the 20th
        // that the table expects; the other natures have one payment, so it is index 0.
        const auto& pg = b.idePgto.Items(c.natureza).infoPgto.Items(b.idePgto.Items(c.natureza).infoPgto.Count() - 1);
        EXPECT_EQ(pg.compFP, c.compFP);
        EXPECT_EQ(pg.indDecTerc, c.indDecTerc);
        EXPECT_EQ(pg.dtEscrCont, c.dtEscrCont);
    }
    const auto docs = validar("evt4010PagtoBeneficiarioPF");
    ASSERT_EQ(docs.size(), 1u);
    // Five payments are written but the element appears once, for 12052: an empty date must leave
    // the element out of the XML altogether.
    EXPECT_EQ(reinfteste::ocorrencias(docs[0], "<dtEscrCont>"), 1);
}

TEST_F(TEventosPagamentoTest, R4010PaisDeResidenciaNoExterior)
{
    // The state decides and the country gives the code: Maria is in SP and gets none, João is in
    // EX with country 12 and gets 607, and the supplier with a NULL state counts as living abroad,
    // so country 7 gives 249.
    struct Caso {
        std::int64_t fornecedor;
        const char* pais;
    };
    std::int64_t id = 10;
    // Each pass has its own row and event (11 and 411, 12 and 412, 13 and 413) but reads item 0 of
    // the same component. This works only because loading replaces the event of the previous pass;
    // if it appended, João's pass would still read Maria's empty country.
    for (const Caso c : {Caso{200, ""}, Caso{201, "607"}, Caso{202, "249"}}) {
        SCOPED_TRACE(c.fornecedor);
        ++id;
        evento(id + 400, "R4010");
        r4010(id, id + 400, c.fornecedor, 13002, 6, 1);
        TEvento4010(ap).carregarDados(id + 400, c.fornecedor, ap);
        const auto& p = eventos().R4010().Items(0).evtRetPF().ideEstab.ideBenef.idePgto.Items(0).infoPgto.Items(0);
        EXPECT_EQ(p.paisResidExt, c.pais);
    }
}

// Rows of one invoice and date are one payment: its gross income once, the rest summed.
TEST_F(TEventosPagamentoTest, R4010UmPagamentoPorNotaEData)
{
    evento(412, "R4010");
    // The two rows of the 5th merge into one payment: taxable 900 + 900 = 1800 and tax 135 + 135 =
    // 270, while the gross stays at the invoice's 1000. Adding it per row would declare 2000.
    r4010(31, 412, 200, 13002, 1, 5); // invoice 1 (1000,00), two rows on the 5th
    r4010(32, 412, 200, 13002, 1, 5);
    r4010(33, 412, 200, 13002, 1, 6); // the same invoice on another date: another payment
    r4010(34, 412, 200, 13002, 2, 5); // another invoice
    TEvento4010(ap).carregarDados(412, 200, ap);
    const auto& idePgto = eventos().R4010().Items(0).evtRetPF().ideEstab.ideBenef.idePgto;
    ASSERT_EQ(idePgto.Count(), 1);
    const auto& pg = idePgto.Items(0).infoPgto;
    struct Esperado {
        int dia;
        double bruto, tributavel, ir;
        const char* observ;
    };
    // Payments come by date and then by invoice, so row 34 precedes row 33 although it was
    // inserted later. A merged payment keeps the remark of its first row, here 31 and not 32.
    const Esperado esperados[] = {{5, 1000, 1800, 270, "Pagamento 31"},
                                  {5, 2000, 900, 135, "Pagamento 34"},
                                  {6, 1000, 900, 135, "Pagamento 33"}};
    ASSERT_EQ(pg.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& p = pg.Items(i);
        EXPECT_EQ(p.dtFG, EncodeDate(2024, 3, esperados[i].dia));
        EXPECT_DOUBLE_EQ(p.vlrRendBruto, esperados[i].bruto);
        EXPECT_DOUBLE_EQ(p.vlrRendTrib, esperados[i].tributavel);
        EXPECT_DOUBLE_EQ(p.vlrIR, esperados[i].ir);
        EXPECT_EQ(p.observ, esperados[i].observ);
    }
    const auto docs = validar("evt4010PagtoBeneficiarioPF");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(reinfteste::ocorrencias(docs[0], "<infoPgto>"), 3);
}

// ---- R-4020 ------------------------------------------------------------------------------------

TEST_F(TEventosPagamentoTest, R4020RetencoesFciEJudicial)
{
    evento(420, "R4020");
    // The insert names no columns, so its values must follow the table's own order. After the 1
    // standing for the row's gross come five base and value pairs: IR, aggregated, CSLL, Cofins
    // and PP. Their values differ, so a swapped pair would fail the checks below.
    const auto linha = [&](std::int64_t id, std::int64_t natureza, std::int64_t nota, std::int64_t tipo) {
        sql("INSERT INTO KAVRO_FIS.REINF_4020 VALUES (?1, ?2, 420, 1, ?5, ?4, '2024-03-07 00:00:00', 300, ?3, 1,"
            " 1000, 15, 0, 0, 1000, 10, 1000, 30, 1000, 6.5, NULL, 'Serviço ' || ?1)",
            {id, ap, natureza, nota, tipo});
    };
    linha(1, 12001, 1, 1);
    linha(2, 15001, 2, 1);
    TEvento4020 obj(ap);
    obj.carregarDados(420, 300, ap);
    ASSERT_EQ(eventos().R4020().Count(), 1);
    auto& e = eventos().R4020().Items(0).evtRetPJ();
    esperarCabecalhoPeriodico(e, 420);
    const auto& b = e.ideEstab.ideBenef;
    EXPECT_EQ(e.ideEstab.nrInscEstab, "12345678000190");
    EXPECT_EQ(b.cnpjBenef, "11222333000181");
    EXPECT_EQ(b.isenImun, TtpIsencaoImunidade::tiiNenhum);
    EXPECT_EQ(b.ideEvtAdic, "1");
    ASSERT_EQ(b.idePgto.Count(), 2);
    // The FCI/SCP indicator depends on the nature: 12001 carries 1 and 15001 leaves it empty,
    // though the two rows are otherwise filled alike.
    const struct {
        const char* natureza;
        const char* indFciScp;
    } esperados[] = {{"12001", "1"}, {"15001", ""}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.idePgto.Items(i).natRend, esperados[i].natureza);
        ASSERT_EQ(b.idePgto.Items(i).infoPgto.Count(), 1);
        const auto& p = b.idePgto.Items(i).infoPgto.Items(0);
        EXPECT_EQ(p.indFciScp, esperados[i].indFciScp);
        EXPECT_EQ(p.indJud, "N");
        EXPECT_EQ(p.dtFG, EncodeDate(2024, 3, 7));
        // The rows use invoices 1 and 2, so the gross is 1000 and then 2000, while the withholding
        // bases stay at the 1000 stored on each row.
        EXPECT_DOUBLE_EQ(p.vlrBruto, (i + 1) * 1000.0);
        EXPECT_EQ(p.paisResidExt, "");
        EXPECT_EQ(p.dtEscrCont, core::TDateTime());
        EXPECT_EQ(p.observ, "Serviço " + std::to_string(i + 1));
        const auto& r = p.retencoes;
        EXPECT_DOUBLE_EQ(r.vlrBaseIR, 1000);
        EXPECT_DOUBLE_EQ(r.vlrIR, 15);
        EXPECT_DOUBLE_EQ(r.vlrBaseAgreg, 0);
        EXPECT_DOUBLE_EQ(r.vlrAgreg, 0);
        EXPECT_DOUBLE_EQ(r.vlrBaseCSLL, 1000);
        EXPECT_DOUBLE_EQ(r.vlrCSLL, 10);
        EXPECT_DOUBLE_EQ(r.vlrBaseCofins, 1000);
        EXPECT_DOUBLE_EQ(r.vlrCofins, 30);
        EXPECT_DOUBLE_EQ(r.vlrBasePP, 1000);
        EXPECT_DOUBLE_EQ(r.vlrPP, 6.5);
    }
    const auto docs = validar("evt4020PagtoBeneficiarioPJ");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(reinfteste::ocorrencias(docs[0], "<indJud>N</indJud>"), 2);
}

// The package keeps a row per invoice and tax type: within a nature the rows of one invoice and date are one
// payment, its gross once and each pair withheld summed from the rows.
TEST_F(TEventosPagamentoTest, R4020UmPagamentoPorNotaEData)
{
    evento(422, "R4020");
    struct Linha {
        std::int64_t id, natureza, nota, tipo;
        int dia;
        double baseIR, ir, baseAgreg, agreg;
        const char* observ;
    };
    // Invoice 2 on the 7th sums to a base of 2000 + 0 and tax of 30 + 0.1 = 30.1. For invoice 1
    // the first row has no remark, so the second one's is used; for invoice 2 the first remark
    // found wins and "Outra" is dropped. The last row is the first payment of the result, since
    // natures are sorted.
    const Linha linhas[] = {
        {1, 17001, 1, 1, 7, 1000, 15, 0, 0, nullptr}, // invoice 1: IR ...
        {2, 17001, 1, 2, 7, 0, 0, 1000, 46.5, "Nota 101"}, // ... and the aggregated withholding
        {3, 17001, 2, 1, 7, 2000, 30, 0, 0, "Nota 102"},
        {4, 17001, 2, 6, 7, 0, 0.1, 0, 0, "Outra"}, // a second row in the same pair
        {5, 17001, 3, 1, 8, 3000, 45, 0, 0, nullptr}, // invoice 3 on two dates: two payments
        {6, 17001, 3, 2, 9, 0, 0, 3000, 139.5, nullptr},
        {7, 15001, 2, 1, 7, 2000, 30, 0, 0, nullptr}, // invoice 2 under another nature
    };
    // The six zeros are the CSLL, Cofins and PP pairs, which none of these rows withhold. A null
    // remark is bound as SQL NULL instead of being turned into a string, because building a
    // std::string from a null pointer is undefined behaviour.
    for (const Linha& l : linhas)
        sql("INSERT INTO KAVRO_FIS.REINF_4020 VALUES (?1, ?2, 422, 1, ?3, ?4, '2024-03-' || printf('%02d', ?5) ||"
            " ' 00:00:00', 300, ?6, 1, ?7, ?8, ?9, ?10, 0, 0, 0, 0, 0, 0, NULL, ?11)",
            {l.id, ap, l.tipo, l.nota, static_cast<std::int64_t>(l.dia), l.natureza, l.baseIR, l.ir, l.baseAgreg,
             l.agreg, l.observ ? erpdb::SqlValue(std::string(l.observ)) : erpdb::SqlValue()});
    TEvento4020(ap).carregarDados(422, 300, ap);
    const auto& idePgto = eventos().R4020().Items(0).evtRetPJ().ideEstab.ideBenef.idePgto;
    ASSERT_EQ(idePgto.Count(), 2);
    EXPECT_EQ(idePgto.Items(0).natRend, "15001");
    EXPECT_EQ(idePgto.Items(1).natRend, "17001");
    struct Esperado {
        int natureza, pagamento, dia;
        double bruto, baseIR, ir, baseAgreg, agreg;
        const char* observ;
    };
    // The first two numbers are positions in the loaded tree, not codes: nature 0 is 15001 and
    // nature 1 is 17001. Invoice 3 reports its full 3000 on both the 8th and the 9th, since the
    // gross is taken once per payment and not once per invoice. On the 9th the IR pair is zero
    // because that row holds only the aggregated withholding.
    const Esperado esperados[] = {
        {0, 0, 7, 2000, 2000, 30, 0, 0, ""},           {1, 0, 7, 1000, 1000, 15, 1000, 46.5, "Nota 101"},
        {1, 1, 7, 2000, 2000, 30.1, 0, 0, "Nota 102"}, {1, 2, 8, 3000, 3000, 45, 0, 0, ""},
        {1, 3, 9, 3000, 0, 0, 3000, 139.5, ""},
    };
    EXPECT_EQ(idePgto.Items(0).infoPgto.Count(), 1);
    EXPECT_EQ(idePgto.Items(1).infoPgto.Count(), 4);
    for (const Esperado& e : esperados) {
        SCOPED_TRACE(std::to_string(e.natureza) + "/" + std::to_string(e.pagamento));
        const auto& p = idePgto.Items(e.natureza).infoPgto.Items(e.pagamento);
        EXPECT_EQ(p.dtFG, EncodeDate(2024, 3, e.dia));
        EXPECT_DOUBLE_EQ(p.vlrBruto, e.bruto);
        EXPECT_EQ(p.indJud, "N");
        EXPECT_EQ(p.observ, e.observ);
        EXPECT_DOUBLE_EQ(p.retencoes.vlrBaseIR, e.baseIR);
        EXPECT_DOUBLE_EQ(p.retencoes.vlrIR, e.ir);
        EXPECT_DOUBLE_EQ(p.retencoes.vlrBaseAgreg, e.baseAgreg);
        EXPECT_DOUBLE_EQ(p.retencoes.vlrAgreg, e.agreg);
        EXPECT_DOUBLE_EQ(p.retencoes.vlrCSLL, 0);
    }
    const auto docs = validar("evt4020PagtoBeneficiarioPJ");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(reinfteste::ocorrencias(docs[0], "<infoPgto>"), 5);
    // Two rows point at invoice 1, so a single 1000,00 confirms they became one payment. The next
    // check covers the summed 30.1, which has to be written with a decimal comma and two places.
    EXPECT_EQ(reinfteste::ocorrencias(docs[0], "<vlrBruto>1000,00</vlrBruto>"), 1);
    EXPECT_TRUE(contem(docs[0], "<vlrIR>30,10</vlrIR>")) << docs[0];
}

// ---- R-4040 ------------------------------------------------------------------------------------

TEST_F(TEventosPagamentoTest, R4040DoisEventosDaEmpresaLevamOsPagamentos)
{
    evento(441, "R4040");
    evento(442, "R4040");
    evento(443, "R4040", "A");
    // Row 2 belongs to event 441 and row 1 to 442, yet both must end up in the same document. Row
    // 3 has the earliest date but its event is already authorized, so it must neither appear nor
    // take first place.
    sql("INSERT INTO KAVRO_FIS.REINF_4040 VALUES"
        " (1, ?1, 442, 1, '2024-03-20 00:00:00', 'Prêmio', 19001, 850, 1000, 150, NULL),"
        " (2, ?1, 441, 1, '2024-03-02 00:00:00', 'Juros', 12052, 850, 1000, 150, '2024-03-31 00:00:00'),"
        " (3, ?1, 443, 1, '2024-03-01 00:00:00', 'Já enviado', 19001, 1, 1, 0, NULL)",
        {ap});
    TEvento4040 obj(ap);
    // The first argument is a company here, not an event as in R-4010 and R-4020. The event is
    // found from the company's pending rows: 441, which is both the lower id and the event of the
    // earliest pending payment.
    obj.carregarDados(1, ap);
    ASSERT_EQ(eventos().R4040().Count(), 1);
    auto& e = eventos().R4040().Items(0).evtBenefNId();
    esperarCabecalhoPeriodico(e, 441);
    EXPECT_EQ(e.ideEstab.nrInscEstab, "12345678000190");
    EXPECT_EQ(e.ideEstab.ideEvtAdic, "1");
    ASSERT_EQ(e.ideEstab.ideNat.Count(), 2); // the pending rows, by date
    const auto& n = e.ideEstab.ideNat.Items(0);
    EXPECT_EQ(n.natRend, "12052");
    ASSERT_EQ(n.infoPgto.Count(), 1);
    EXPECT_EQ(n.infoPgto.Items(0).dtFG, EncodeDate(2024, 3, 2));
    EXPECT_DOUBLE_EQ(n.infoPgto.Items(0).vlrLiq, 850);
    EXPECT_DOUBLE_EQ(n.infoPgto.Items(0).vlrBaseIR, 1000);
    EXPECT_DOUBLE_EQ(n.infoPgto.Items(0).vlrIR, 150);
    EXPECT_EQ(n.infoPgto.Items(0).dtEscrCont, EncodeDate(2024, 3, 31));
    EXPECT_EQ(n.infoPgto.Items(0).descr, "Juros");
    EXPECT_EQ(e.ideEstab.ideNat.Items(1).natRend, "19001");
    EXPECT_EQ(e.ideEstab.ideNat.Items(1).infoPgto.Items(0).dtEscrCont, core::TDateTime());
    validar("evt4040PagtoBenefNaoIdentificado");

    // Both pending events of the company send its pending payments, each recorded on its row.
    using testsupport::PassoRoteiro;
    // Replies are used up in order. Each event takes two requests, the batch and then its
    // consultation, so the accepted batches are replies 0 and 2 and the rejections arrive on 1 and
    // 3. A rejection of the first event must not keep the second from being sent.
    fake->roteiro({PassoRoteiro::aceitar(), PassoRoteiro::rejeitar({{"MS0001", "Primeiro"}}), PassoRoteiro::aceitar(),
                   PassoRoteiro::rejeitar({{"MS0002", "Segundo"}})});
    obj.Enviar();
    // After several events have been sent, the object holds the id of the last one.
    EXPECT_EQ(obj.IdEvento(), std::optional<std::int64_t>(442));
    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 4u);
    // Requests 0 and 2 are the batches. Both carry the two natures, even though each event owns
    // only one of the two rows.
    for (const std::size_t i : {0u, 2u}) {
        ASSERT_EQ(reqs[i].eventos.size(), 1u);
        EXPECT_TRUE(reqs[i].eventos[0].schemaValido) << reqs[i].eventos[0].falhas;
        EXPECT_EQ(reinfteste::ocorrencias(reqs[i].corpo, "<ideNat>"), 2);
    }
    // The event's id ends in its row id, padded with zeros to five digits after the first 31
    // characters.
    EXPECT_EQ(reqs[0].eventos[0].id.substr(31), "00441");
    EXPECT_EQ(reqs[2].eventos[0].id.substr(31), "00442");
    const auto mensagem = [&](std::int64_t id) {
        return erpdb::asText(
            rows("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {id})[0][0]);
    };
    EXPECT_EQ(mensagem(441), "MS0001 - Primeiro /Reinf");
    EXPECT_EQ(mensagem(442), "MS0002 - Segundo /Reinf");
}

TEST_F(TEventosPagamentoTest, R4040UmaNaturezaPorItemNaOrdemDoPrimeiroPagamento)
{
    evento(445, "R4040");
    // By date the rows read 19001, 12052, 19001, 19001. Grouping only neighbours would give three
    // items; the later 19001 payments have to rejoin the item opened on the 1st. Row 5 has the
    // same event but belongs to company 2, so loading company 1 must leave it out.
    sql("INSERT INTO KAVRO_FIS.REINF_4040 VALUES"
        " (1, ?1, 445, 1, '2024-03-05 00:00:00', 'Obra', 19001, 650, 1000, 350, NULL),"
        " (2, ?1, 445, 1, '2024-03-03 00:00:00', 'Juros', 12052, 850, 1000, 150, '2024-03-31 00:00:00'),"
        " (3, ?1, 445, 1, '2024-03-10 00:00:00', 'Frete', 19001, 130, 200, 70, NULL),"
        " (4, ?1, 445, 1, '2024-03-01 00:00:00', 'Prêmio', 19001, 65, 100, 35, NULL),"
        " (5, ?1, 445, 2, '2024-03-02 00:00:00', 'Filial', 19001, 65, 100, 35, NULL)",
        {ap});
    TEvento4040(ap).carregarDados(1, ap);
    const auto& ideNat = eventos().R4040().Items(0).evtBenefNId().ideEstab.ideNat;
    ASSERT_EQ(ideNat.Count(), 2);
    EXPECT_EQ(ideNat.Items(0).natRend, "19001"); // its first payment on the 1st
    EXPECT_EQ(ideNat.Items(1).natRend, "12052");
    const auto& pg = ideNat.Items(0).infoPgto;
    ASSERT_EQ(pg.Count(), 3);
    EXPECT_EQ(pg.Items(0).descr, "Prêmio");
    EXPECT_EQ(pg.Items(1).descr, "Obra");
    EXPECT_EQ(pg.Items(2).descr, "Frete");
    EXPECT_DOUBLE_EQ(pg.Items(2).vlrBaseIR, 200);
    EXPECT_EQ(ideNat.Items(1).infoPgto.Count(), 1);
    EXPECT_EQ(ideNat.Items(1).infoPgto.Items(0).dtEscrCont, EncodeDate(2024, 3, 31));
    const auto docs = validar("evt4040PagtoBenefNaoIdentificado");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(reinfteste::ocorrencias(docs[0], "<ideNat>"), 2);
    EXPECT_EQ(reinfteste::ocorrencias(docs[0], "<infoPgto>"), 4);
}

// What one event cannot carry is refused before the first request, naming the company; what fits is sent.
TEST_F(TEventosPagamentoTest, R4040AlemDoLeiauteRecusadoAntesDeEnviar)
{
    // A run of payments with one nature in one company. Groups of the same company and state share
    // an event.
    struct Grupo {
        std::int64_t empresa, natureza;
        int pagamentos;
        const char* situacao = "NE"; ///< of the group's event
    };
    struct Caso {
        const char* nome;
        std::vector<Grupo> grupos;
        bool leiaute2_01_01;
        std::string erro; ///< empty: sent
    };
    const std::string texto = "Não é possível enviar o R-4040 da empresa ";
    // The limits themselves are accepted: 3 natures and 31 payments in one nature. The message
    // counts the company's natures and names the one with most payments; on a tie the lowest code
    // is named, as 12001 is for company 2 in the two-company case. Errors of several companies are
    // joined with a carriage return, in company order.
    const Caso casos[] = {
        {"cabe no limite", {{1, 19001, 31}, {1, 12052, 1}, {1, 12001, 1}}, false, ""},
        {"quatro naturezas",
         {{1, 19001, 2}, {1, 12052, 1}, {1, 12001, 1}, {1, 20001, 1}},
         false,
         texto + "1: 4 naturezas / 2 pagamentos na natureza 19001, o leiaute aceita 3 / 31 por natureza"},
        {"32 pagamentos",
         {{1, 19001, 32}},
         false,
         texto + "1: 1 natureza / 32 pagamentos na natureza 19001, o leiaute aceita 3 / 31 por natureza"},
        {"quatro naturezas e 32 pagamentos",
         {{1, 12052, 1}, {1, 19001, 32}, {1, 12001, 1}, {1, 20001, 1}},
         false,
         texto + "1: 4 naturezas / 32 pagamentos na natureza 19001, o leiaute aceita 3 / 31 por natureza"},
        {"outra empresa, e o que já foi enviado não conta",
         {{1, 19001, 2}, {1, 12052, 40, "A"}, {2, 12052, 33}},
         false,
         texto + "2: 1 natureza / 33 pagamentos na natureza 12052, o leiaute aceita 3 / 31 por natureza"},
        {"duas empresas",
         {{1, 19001, 32}, {2, 12052, 1}, {2, 12001, 1}, {2, 19001, 1}, {2, 20001, 1}},
         false,
         texto + "1: 1 natureza / 32 pagamentos na natureza 19001, o leiaute aceita 3 / 31 por natureza\r" + texto
             + "2: 4 naturezas / 1 pagamento na natureza 12001, o leiaute aceita 3 / 31 por natureza"},
        {"três naturezas no leiaute 2_01_01",
         {{1, 19001, 1}, {1, 12052, 1}, {1, 12001, 1}},
         true,
         texto + "1: 3 naturezas / 1 pagamento na natureza 12001, o leiaute aceita 2 / 31 por natureza"},
    };
    std::int64_t idEvento = 500;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from empty tables, payment rows first so that none is left pointing at
        // a deleted event. Event ids keep rising across cases, from 501 on.
        sql("DELETE FROM KAVRO_FIS.REINF_4040");
        sql("DELETE FROM KAVRO_FIS.REINF_EVENTO");
        // Moving the start of version 6 to 2099 puts it after March 2024, so the apportionment
        // falls under layout 2_01_01, where the limit is 2 natures. The date is written in every
        // case, so the last one does not affect others, and the transmitter is configured again
        // afterwards to pick up the change.
        sql("UPDATE KAVRO_FIS.REINF_VERSAO SET DATA_INICIO = ?1 WHERE CODIGO = 6",
            {std::string(c.leiaute2_01_01 ? "2099-01-01 00:00:00" : "2023-09-01 00:00:00")});
        transmissor().configurarTransmissor(ap);
        // The fake authority keeps the requests of earlier cases, so this case's own start at this
        // count.
        const std::size_t antes = fake->requisicoes().size();
        // One event per company and state, as the package makes them.
        std::map<std::pair<std::int64_t, std::string>, std::int64_t> porEmpresa;
        std::int64_t linha = 0;
        for (const Grupo& g : c.grupos) {
            // A new map entry starts at zero, meaning no event yet. Because ev is a reference, the
            // assignment below also stores the new id for later groups of the same key.
            auto& ev = porEmpresa[{g.empresa, g.situacao}];
            if (!ev)
                evento(ev = ++idEvento, "R4040", g.situacao);
            // Days run from 1 to 28 and start over, which keeps them inside the month: payments 29
            // to 31 fall on the 1st to the 3rd again. They still count as separate payments, since
            // R-4040 does not merge rows by date.
            for (int i = 0; i < g.pagamentos; ++i)
                sql("INSERT INTO KAVRO_FIS.REINF_4040 VALUES (?1, ?2, ?3, ?4, '2024-03-' || printf('%02d', ?5) ||"
                    " ' 00:00:00', 'Pagamento ' || ?1, ?6, 65, 100, 35, NULL)",
                    {++linha, ap, ev, g.empresa, static_cast<std::int64_t>(1 + i % 28), g.natureza});
        }
        TEvento4040 obj(ap);
        if (c.erro.empty()) {
            obj.Enviar();
            const auto reqs = fake->requisicoes();
            ASSERT_GT(reqs.size(), antes);
            // Consultations are skipped and batches checked: 3 natures with 31 + 1 + 1 = 33
            // payments, the largest set built here that fits.
            for (std::size_t i = antes; i < reqs.size(); ++i)
                if (reqs[i].metodo == "POST") {
                    ASSERT_EQ(reqs[i].eventos.size(), 1u);
                    EXPECT_TRUE(reqs[i].eventos[0].schemaValido) << reqs[i].eventos[0].falhas;
                    EXPECT_EQ(reinfteste::ocorrencias(reqs[i].corpo, "<ideNat>"), 3);
                    EXPECT_EQ(reinfteste::ocorrencias(reqs[i].corpo, "<infoPgto>"), 33);
                }
            EXPECT_EQ(situacao(idEvento).first, "A");
        } else {
            // A single company over the limit stops the whole send. In the case where only company
            // 2 exceeds it, company 1 gets no request either, and no event receives a protocol
            // number.
            EXPECT_EQ(reinfteste::erroDe([&] { obj.Enviar(); }), c.erro);
            EXPECT_EQ(fake->requisicoes().size(), antes);
            EXPECT_TRUE(rows("SELECT 1 FROM KAVRO_FIS.REINF_EVENTO WHERE NUMERO_PROTOCOLO IS NOT NULL").empty());
        }
    }
}

// ---- R-4080 ------------------------------------------------------------------------------------

TEST_F(TEventosPagamentoTest, R4080FonteERecebimentos)
{
    evento(480, "R4080");
    // Nature 20002 was paid a day before 20001, so it comes first: receipts are ordered by date,
    // not by nature code.
    sql("INSERT INTO KAVRO_FIS.REINF_4080 VALUES"
        " (1, ?1, 480, 1, '2024-03-16 00:00:00', 5, 20001, 2000, 2000, 30, 'Comissão de março'),"
        " (2, ?1, 480, 1, '2024-03-15 00:00:00', 5, 20002, 500, 500, 7.5, NULL)",
        {ap});
    // Two remarks must stay apart: the one on the income item comes from the nature's table and
    // the one on the receipt from the R-4080 row. Nature 20002 has only the first and 20001 only
    // the second.
    sql("UPDATE KAVRO_FIS.NATUREZA_RENDIMENTOS SET OBSERVACAO = 'Corretagem' WHERE CODIGO_NATUREZA_RENDIMENTO = 20002");
    TEvento4080 obj(ap);
    obj.carregarDados(5, ap);
    ASSERT_EQ(eventos().R4080().Count(), 1);
    auto& e = eventos().R4080().Items(0).evtRetRec();
    esperarCabecalhoPeriodico(e, 480);
    EXPECT_EQ(e.ideEstab.tpInscEstab, TtpInsc::tiCNPJ);
    EXPECT_EQ(e.ideEstab.nrInscEstab, "12345678000190");
    EXPECT_EQ(e.ideEstab.ideFont.cnpjFont, "44555666000120");
    const auto& rend = e.ideEstab.ideFont.ideRend;
    ASSERT_EQ(rend.Count(), 2);
    EXPECT_EQ(rend.Items(0).natRend, "20002");
    EXPECT_EQ(rend.Items(0).observ, "Corretagem");
    ASSERT_EQ(rend.Items(0).infoRec.Count(), 1);
    const auto& r = rend.Items(0).infoRec.Items(0);
    EXPECT_EQ(r.dtFG, EncodeDate(2024, 3, 15));
    EXPECT_DOUBLE_EQ(r.vlrBruto, 500);
    EXPECT_DOUBLE_EQ(r.vlrBaseIR, 500);
    EXPECT_DOUBLE_EQ(r.vlrIR, 7.5);
    EXPECT_EQ(r.observ, "");
    EXPECT_EQ(rend.Items(1).natRend, "20001");
    EXPECT_EQ(rend.Items(1).observ, "");
    EXPECT_EQ(rend.Items(1).infoRec.Items(0).observ, "Comissão de março");
    validar("evt4080RetencaoRecebimento");

    obj.Enviar();
    EXPECT_EQ(obj.IdEvento(), std::optional<std::int64_t>(480));
    EXPECT_EQ(situacao(480).first, "A");
}

TEST_F(TEventosPagamentoTest, R4080UmEventoPorFonteEEmpresa)
{
    // One source paid head office and branch; the package makes an event of each company.
    sql("INSERT INTO KAVRO_FIS.REINF_4080 VALUES"
        " (11, ?1, NULL, 1, '2024-03-10 00:00:00', 5, 20001, 1000, 1000, 15, 'Matriz 1'),"
        " (12, ?1, NULL, 2, '2024-03-05 00:00:00', 5, 20002, 400, 400, 6, 'Filial'),"
        " (13, ?1, NULL, 1, '2024-03-20 00:00:00', 5, 20002, 300, 300, 4.5, 'Matriz 2')",
        {ap});
    TEvento4080 obj(ap);
    // The rows were inserted without an event; this call creates the events and writes their ids
    // back to the rows.
    obj.ApurarEvento();
    // std::get throws if the column still holds NULL, so a row left without an event fails the
    // test.
    const auto eventoDe = [&](std::int64_t linha) {
        return std::get<std::int64_t>(
            rows("SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_4080 WHERE ID_REINF_4080 = ?1", {linha}).at(0).at(0));
    };
    const std::int64_t matriz = eventoDe(11), filial = eventoDe(12);
    ASSERT_NE(matriz, filial);
    ASSERT_EQ(eventoDe(13), matriz);

    // Loaded on its own: the company of the source's first receipt, and only its receipts.
    obj.carregarDados(5, ap);
    ASSERT_EQ(eventos().R4080().Count(), 1);
    {
        const auto& e = eventos().R4080().Items(0).evtRetRec();
        // The branch was paid on the 5th, before head office's first receipt on the 10th, so its
        // event is the one loaded.
        EXPECT_EQ(e.Sequencial, filial);
        EXPECT_EQ(e.ideEstab.nrInscEstab, "12345678000271");
        ASSERT_EQ(e.ideEstab.ideFont.ideRend.Count(), 1);
        EXPECT_EQ(e.ideEstab.ideFont.ideRend.Items(0).infoRec.Items(0).observ, "Filial");
    }

    // Only the branch's event is loaded at this point, yet both get sent: sending loads each
    // pending event by itself.
    obj.Enviar();
    const auto reqs = fake->requisicoes();
    std::map<std::string, std::string> corpos; // by the event's row, as its id ends
    for (const auto& q : reqs)
        if (q.metodo == "POST") {
            ASSERT_EQ(q.eventos.size(), 1u);
            EXPECT_TRUE(q.eventos[0].schemaValido) << q.eventos[0].falhas;
            corpos[q.eventos[0].id.substr(31)] = q.corpo;
        }
    ASSERT_EQ(corpos.size(), 2u);
    // Rebuilds the end of an event's id from its row id, for example 7 becomes 00007. The row id
    // must have at most five digits, since the unsigned subtraction would wrap around beyond that.
    const auto sufixo = [](std::int64_t id) {
        const std::string n = std::to_string(id);
        return std::string(5 - n.size(), '0') + n;
    };
    // Both keys are expected to be present after the size check. If an id did not match, the
    // lookup would give an empty text and the checks below would fail.
    const std::string& m = corpos[sufixo(matriz)];
    const std::string& f = corpos[sufixo(filial)];
    EXPECT_TRUE(contem(m, "<nrInscEstab>12345678000190</nrInscEstab>")) << m;
    EXPECT_EQ(reinfteste::ocorrencias(m, "<ideRend>"), 2);
    EXPECT_TRUE(contem(m, "Matriz 1") && contem(m, "Matriz 2") && !contem(m, "Filial")) << m;
    EXPECT_TRUE(contem(f, "<nrInscEstab>12345678000271</nrInscEstab>")) << f;
    EXPECT_EQ(reinfteste::ocorrencias(f, "<ideRend>"), 1);
    EXPECT_TRUE(contem(f, "Filial") && !contem(f, "Matriz")) << f;
    EXPECT_EQ(situacao(matriz).first, "A");
    EXPECT_EQ(situacao(filial).first, "A");
}

// ---- all four ----------------------------------------------------------------------------------

TEST_F(TEventosPagamentoTest, SemLinhaNaoHaEventoNemEnvio)
{
    // The event exists but has no payment row, so an empty result comes from the missing rows and
    // not from a missing event.
    evento(490, "R4010");
    const std::function<void()> cargas[] = {[&] { TEvento4010(ap).carregarDados(490, 200, ap); },
                                            [&] { TEvento4020(ap).carregarDados(490, 300, ap); },
                                            [&] { TEvento4040(ap).carregarDados(1, ap); },
                                            [&] { TEvento4080(ap).carregarDados(5, ap); }};
    for (const auto& carga : cargas) {
        // Clearing first keeps a loader from being judged by what an earlier one left. With
        // nothing loaded, sending returns -1 and makes no request.
        transmissor().limparTransmissor();
        carga();
        EXPECT_EQ(componente().Eventos().Count(), 0);
        EXPECT_EQ(transmissor().enviarEvento(490), -1);
    }
    EXPECT_TRUE(fake->requisicoes().empty());
}

TEST_F(TEventosPagamentoTest, EnviarEExcluirPorClasse)
{
    evento(411, "R4010");
    r4010(21, 411, 200, 13002, 1, 3);
    evento(421, "R4020");
    // Only the IR pair is given. The columns left out must not stop the event from loading or from
    // passing the schema.
    sql("INSERT INTO KAVRO_FIS.REINF_4020 (ID_REINF_4020, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
        " CODIGO_TIPO_IMPOSTO, SEQUENCIAL_NOTA_ENTRADA, DATA, CODIGO_FORNECEDOR, CODIGO_NATUREZA_RENDIMENTO,"
        " BASE_IR, VALOR_IR) VALUES (21, ?1, 421, 1, 1, 2, '2024-03-04 00:00:00', 300, 15001, 2000, 30)",
        {ap});
    TEvento4010 pf(ap);
    TEvento4020 pj(ap);
    pf.Enviar();
    pj.Enviar();
    EXPECT_EQ(pf.IdEvento(), std::optional<std::int64_t>(411));
    EXPECT_EQ(pj.IdEvento(), std::optional<std::int64_t>(421));
    EXPECT_EQ(situacao(411).first, "A");
    EXPECT_EQ(situacao(421).first, "A");
    // Requests without events, such as consultations, pass through the inner loop without a check.
    for (const auto& r : fake->requisicoes())
        for (const auto& ev : r.eventos) {
            EXPECT_TRUE(ev.assinaturaValida) << ev.falhas;
            EXPECT_TRUE(ev.schemaValido) << ev.falhas;
        }

    // Events 411 and 421 were authorized by the sends above, while 444 and 481 are inserted as
    // authorized and have no payment rows. An exclusion needs just the event: it adds an R9000
    // event that refers to the original id.
    pf.gerarEventoExclusao(411);
    pj.gerarEventoExclusao(421);
    evento(444, "R4040", "A");
    evento(481, "R4080", "A");
    TEvento4040(ap).gerarEventoExclusao(444);
    TEvento4080(ap).gerarEventoExclusao(481);
    const auto r = rows("SELECT ID_REINF_EVENTO_REFERENCIA FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R9000'"
                        " ORDER BY ID_REINF_EVENTO_REFERENCIA");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(std::get<std::int64_t>(r[0][0]), 411);
    EXPECT_EQ(std::get<std::int64_t>(r[1][0]), 421);
    EXPECT_EQ(std::get<std::int64_t>(r[2][0]), 444);
    EXPECT_EQ(std::get<std::int64_t>(r[3][0]), 481);
}

TEST_F(TEventosPagamentoTest, ApurarEventoChamaOPacote)
{
    // No invoice tax of the month: the computations leave no payment row, and no error.
    TEvento4010(ap).ApurarEvento();
    TEvento4020(ap).ApurarEvento();
    TEvento4040(ap).ApurarEvento();
    TEvento4080(ap).ApurarEvento();
    EXPECT_TRUE(rows("SELECT 1 FROM KAVRO_FIS.REINF_EVENTO").empty());
    // With the apportionment gone, the package's own error has to reach the caller with its
    // ORA-20003 code rather than pass for a month without payments.
    sql("DELETE FROM KAVRO_FIS.REINF_APURACAO");
    EXPECT_NE(reinfteste::erroDe([] { TEvento4010(ap).ApurarEvento(); }).find("ORA-20003"), std::string::npos);
}

} // namespace
