// R-2010 and R-2020: the writers' rules, the numbered INI sections of invoices, service types and
// processes, and a send of several R-2010 events of one provider.
#include <gtest/gtest.h>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/IniFile.h"
#include "reinf/ReinfAmostras2000.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR2010::TevtServTom;
using ReinfR2020::TevtServPrest;

namespace {

// Returns a reference into the event, so an edit made through it changes what the writer later
// reads.
ReinfR2010::TidePrestServ& prestador(TevtServTom& e) { return e.infoServTom.ideEstabObra.idePrestServ; }

} // namespace

TEST(ReinfR2010, RegrasDoEscritor)
{
    // Each row holds a name, an edit of the event, fragments the XML must contain and fragments it
    // must not. The edits clear and index lists that preencherR2010 has filled, so the filler has
    // to run first; an empty edit checks the sample as it stands. Amounts are expected with a
    // decimal comma and two decimals, so 20 reads "20,00".
    verificarRegras<TevtServTom>(
        {
            {"sem notas nem processos",
             [](TevtServTom& e) {
                 // With the three lists empty the expected fragment runs from the last total
                 // through indCPRB straight to the closing tags, so an empty list must not leave
                 // even an empty tag behind.
                 prestador(e).nfs.Clear();
                 prestador(e).infoProcRetPr.Clear();
                 prestador(e).infoProcRetAd.Clear();
             },
             {"<vlrTotalNRetAdic>20,00</vlrTotalNRetAdic><indCPRB>0</indCPRB></idePrestServ></ideEstabObra></"
              "infoServTom>"},
             {"<nfs>"}},
            {"totais opcionais a zero ausentes, obrigatorio a zero escrito",
             [](TevtServTom& e) {
                 auto& p = prestador(e);
                 // Of the four totals set to zero, this one is still written, as "0,00". The
                 // fragment goes from it directly to indCPRB, which can match only when the other
                 // three leave nothing in between.
                 p.vlrTotalRetPrinc = 0;
                 p.vlrTotalRetAdic = 0;
                 p.vlrTotalNRetPrinc = 0;
                 p.vlrTotalNRetAdic = 0;
             },
             {"<vlrTotalBaseRet>15000,00</vlrTotalBaseRet><vlrTotalRetPrinc>0,00</vlrTotalRetPrinc><indCPRB>0</"
              "indCPRB>"},
             {"<vlrTotalRetAdic>", "<vlrTotalNRetPrinc>", "<vlrTotalNRetAdic>"}},
            {"ordem: notas com seus servicos, depois processos principais, depois adicionais",
             [](TevtServTom&) {},
             {"<idePrestServ><cnpjPrestador>11222333000181</cnpjPrestador><vlrTotalBruto>15000,00</vlrTotalBruto>",
              "<obs>Limpeza e conservacao - fevereiro</obs><infoTpServ><tpServico>100000031</tpServico>",
              "<vlrAdicional>60,00</vlrAdicional></infoTpServ></nfs><nfs><serie>A1</serie>",
              "</infoTpServ></nfs><infoProcRetPr><tpProcRetPrinc>2</tpProcRetPrinc>",
              "</infoProcRetPr><infoProcRetAd><tpProcRetAdic>2</tpProcRetAdic>", "</infoProcRetAd></idePrestServ>"},
             {}},
            {"opcionais de servico a zero ausentes",
             [](TevtServTom&) {},
             {"<infoTpServ><tpServico>100000031</tpServico><vlrBaseRet>6000,00</vlrBaseRet>"
              "<vlrRetencao>660,00</vlrRetencao></infoTpServ>",
              "<vlrServicos15>250,50</vlrServicos15><vlrServicos20>120,25</vlrServicos20><vlrNRetAdic>20,00</"
              "vlrNRetAdic>"},
             {"<vlrRetSub>0,00", "<vlrServicos25>0,00"}},
            {"codigo de suspensao: 0 ausente, 14 digitos inteiros",
             [](TevtServTom&) {},
             {"<nrProcRetPrinc>10880123456202411</nrProcRetPrinc><valorPrinc>140,00</valorPrinc>",
              "<codSuspPrinc>1234567890123</codSuspPrinc>", "<codSuspAdic>98765432109876</codSuspAdic>"},
             {}},
            {"nota sem observacao", [](TevtServTom&) {}, {"<vlrBruto>5000,00</vlrBruto><infoTpServ>"}, {"<obs/>"}},
            {"data de emissao ausente escrita vazia",
             [](TevtServTom& e) { prestador(e).nfs.Items(1).dtEmissaoNF = {}; },
             {"<numDocto>4530</numDocto><dtEmissaoNF/><vlrBruto>"},
             {}},
            {"codigo que o schema recusa escrito como dado",
             [](TevtServTom& e) { e.infoServTom.ideEstabObra.tpInscEstab = TtpInsc::tiCPF; },
             {"<ideEstabObra><tpInscEstab>2</tpInscEstab><nrInscEstab>12345678000190</nrInscEstab><indObra>0</"
              "indObra>"},
             {}},
        },
        preencherR2010);
}

TEST(ReinfR2020, TomadorSemIndCPRBComAsMesmasListas)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtServPrest e(comp.get());
    preencherR2020(e, false);
    ASSERT_TRUE(e.GerarXML());
    EXPECT_TRUE(contem(e.XML(),
                       "<infoServPrest><ideEstabPrest><tpInscEstabPrest>1</tpInscEstabPrest>"
                       "<nrInscEstabPrest>12345678000190</nrInscEstabPrest><ideTomador><tpInscTomador>4</tpInscTomador>"
                       "<nrInscTomador>512345678901</nrInscTomador><indObra>1</indObra><vlrTotalBruto>15000,00"));
    // In R-2010 indCPRB comes right after vlrTotalNRetAdic. Here the first invoice follows that
    // total directly, so the fragment fails if the element is written between them.
    EXPECT_TRUE(contem(e.XML(), "<vlrTotalNRetAdic>20,00</vlrTotalNRetAdic><nfs><serie>1</serie>"));
    EXPECT_TRUE(contem(e.XML(), "</infoProcRetAd></ideTomador></ideEstabPrest></infoServPrest></evtServPrest>"));
    EXPECT_FALSE(contem(e.XML(), "<indCPRB>"));
}

// The service-type limit is the invoice's: two invoices of ten types give two alerts.
TEST(ReinfR2010, LimiteDeTiposDeServicoPorNota)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtServTom e(comp.get());
    preencherR2010(e, false);
    for (int n = 0; n < 2; ++n) {
        // Each invoice is grown from its own first service type, so the sample has to give both
        // invoices at least one; an empty list would have nothing to copy.
        auto& tipos = prestador(e).nfs.Items(n).infoTpServ;
        while (tipos.Count() < 10)
            tipos.New() = tipos.Items(0);
    }
    // Going over the limit does not shorten the document: 2 invoices with 10 types each must give
    // 20 elements, the tenth of each included.
    e.GerarXML();
    EXPECT_EQ(ocorrencias(e.XML(), "<infoTpServ>"), 20);
    // A limit counted over the whole event would give a single alert for the 20 types. Counted per
    // invoice, 10 exceeds 9 twice.
    EXPECT_EQ(alertasCom(e,
                         "infoTpServ(Lista de Informações sobre os tipos de serviços) - Número de ocorrências "
                         "maior que o máximo permitido - Máximo 9"),
              2);
}

// ---- INI import --------------------------------------------------------------------------------

namespace {

// Builds sections numbered from 1, each with the same single key. The width sets the zero padding:
// prefix "nfs", width 3 and quantos 999 give [nfs001] to [nfs999]. With quantos 0 the text is
// empty.
std::string secoes(const std::string& prefixo, int largura, int quantos, const std::string& chave,
                   const std::string& valor)
{
    std::string ini;
    for (int i = 1; i <= quantos; ++i)
        ini += "[" + prefixo + FormatarInteiro(i, largura) + "]\n" + chave + "=" + valor + "\n";
    return ini;
}

} // namespace

TEST(ReinfR2010Ini, SecoesNumeradasDeNotasEServicos)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    {
        SCOPED_TRACE("infoTpServ0011 e 0012 da nota 001, 0021 da nota 002");
        TevtServTom e(comp.get());
        // The number of a service section is the invoice's three digits plus one digit of its own:
        // 0012 is type 2 of invoice 001. 0031 names invoice 003, which is not in the text, so it
        // lands nowhere. 0021 stands before 0011 here, so the result must not depend on the order
        // of the sections.
        e.LerIni(dfe::IniFile::FromText("[nfs001]\nserie=1\n[nfs002]\nserie=2\n"
                                        "[infoTpServ0021]\ntpServico=21\n[infoTpServ0011]\ntpServico=11\n"
                                        "[infoTpServ0012]\ntpServico=12\n[infoTpServ0031]\ntpServico=31\n"));
        const auto& nfs = prestador(e).nfs;
        ASSERT_EQ(nfs.Count(), 2);
        ASSERT_EQ(nfs.Items(0).infoTpServ.Count(), 2);
        EXPECT_EQ(nfs.Items(0).infoTpServ.Items(0).tpServico, "11");
        EXPECT_EQ(nfs.Items(0).infoTpServ.Items(1).tpServico, "12");
        ASSERT_EQ(nfs.Items(1).infoTpServ.Count(), 1);
        EXPECT_EQ(nfs.Items(1).infoTpServ.Items(0).tpServico, "21");
    }
    {
        SCOPED_TRACE("nove tipos por nota, no maximo");
        TevtServTom e(comp.get());
        // The helper gives infoTpServ0011 to infoTpServ0019. The section added by hand has 10 as
        // its own number, one digit more than the name allows, so the count must stay at nine.
        e.LerIni(dfe::IniFile::FromText("[nfs001]\nserie=1\n" + secoes("infoTpServ001", 1, 9, "tpServico", "100000031")
                                        + "[infoTpServ00110]\ntpServico=100000031\n"));
        EXPECT_EQ(prestador(e).nfs.Items(0).infoTpServ.Count(), 9);
    }
    {
        SCOPED_TRACE("99 processos e 999 notas pelas larguras");
        TevtServTom e(comp.get());
        // Two digits end at 99 and three at 999, so infoProcRetPr100 and nfs1000 fall outside. The
        // short infoProcRetAd list comes last in the text and must still be read, with its own
        // count.
        e.LerIni(dfe::IniFile::FromText(secoes("infoProcRetPr", 2, 99, "tpProcRetPrinc", "2")
                                        + "[infoProcRetPr100]\ntpProcRetPrinc=2\n" + secoes("nfs", 3, 999, "serie", "1")
                                        + "[nfs1000]\nserie=1\n"
                                        + secoes("infoProcRetAd", 2, 3, "tpProcRetAdic", "1")));
        EXPECT_EQ(prestador(e).infoProcRetPr.Count(), 99);
        EXPECT_EQ(prestador(e).infoProcRetPr.Items(98).tpProcRetPrinc, TtpProc::tpJudicial);
        EXPECT_EQ(prestador(e).nfs.Count(), 999);
        EXPECT_EQ(prestador(e).infoProcRetAd.Count(), 3);
        EXPECT_EQ(prestador(e).infoProcRetAd.Items(2).tpProcRetAdic, TtpProc::tpAdministrativo);
    }
    {
        SCOPED_TRACE("lacuna ou FIM encerram; padroes");
        TevtServTom e(comp.get());
        // Reading stops at the first missing number, so nfs003 is dropped although it is filled
        // in. For the processes, FIM and an empty value both end the list at its first section.
        e.LerIni(dfe::IniFile::FromText("[nfs001]\nserie=1\n[nfs003]\nserie=3\n[infoProcRetPr01]\ntpProcRetPrinc=FIM\n"
                                        "[infoProcRetAd01]\ntpProcRetAdic=\n"));
        EXPECT_EQ(prestador(e).nfs.Count(), 1);
        EXPECT_TRUE(prestador(e).nfs.Items(0).dtEmissaoNF.isNull());
        EXPECT_EQ(prestador(e).infoProcRetPr.Count(), 0);
        EXPECT_EQ(prestador(e).infoProcRetAd.Count(), 0);
        // The text has no section for the establishment, so these are the values the event holds
        // when the import finds no key for them.
        const auto& estab = e.infoServTom.ideEstabObra;
        EXPECT_EQ(estab.tpInscEstab, TtpInsc::tiCNPJ);
        EXPECT_EQ(estab.indObra, TpindObra::ioObradeConstrucaoCivilTotal);
        EXPECT_EQ(estab.idePrestServ.indCPRB, TpindCPRB::icContribuintePrevidenciaReceitaBruta);
    }
    {
        SCOPED_TRACE("R-2020 le as mesmas secoes sob ideTomador");
        TevtServPrest e(comp.get());
        // The taker's totals are read from [ideTomador] itself, with a decimal comma: "3,5"
        // becomes 3.5. The numbered sections keep the names they have in R-2010, with no mark of
        // the taker.
        e.LerIni(dfe::IniFile::FromText("[ideTomador]\nnrInscTomador=1\nvlrTotalBruto=3,5\n[nfs001]\nserie=7\n"
                                        "[infoTpServ0011]\ntpServico=9\n[infoProcRetAd01]\ntpProcRetAdic=2\n"));
        const auto& t = e.infoServPrest.ideEstabPrest.ideTomador;
        EXPECT_EQ(t.nrInscTomador, "1");
        EXPECT_EQ(t.indObra, TpindObra::ioObradeConstrucaoCivilTotal);
        EXPECT_DOUBLE_EQ(t.vlrTotalBruto, 3.5);
        ASSERT_EQ(t.nfs.Count(), 1);
        EXPECT_EQ(t.nfs.Items(0).infoTpServ.Count(), 1);
        EXPECT_EQ(t.infoProcRetAd.Count(), 1);
    }
}

// ---- the event set ----------------------------------------------------------------------------

namespace {

// The engine sends the pending rows of one provider together: one R-2010 per row.
ReinfR2010::TR2010Collection& tresEventos(TEventos& ev)
{
    auto& col = ev.ReinfEventos().R2010();
    for (int i = 1; i <= 3; ++i) {
        auto& e = col.New().evtServTom();
        // The filler runs before the edits because they need the invoice at Items(0). Sequencial
        // and numDocto then tell the events apart: the second has sequence 2 and document 452.
        preencherR2010(e, false);
        e.Sequencial = i;
        prestador(e).nfs.Items(0).numDocto = "45" + std::to_string(i);
    }
    return col;
}

} // namespace

TEST(ReinfR2010, TresEventosDeUmPrestadorPassamPorCadaPassoNaOrdem)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    const fs::path pasta = pastaTemporaria("r2010-lote");
    comp->Configuracoes().Arquivos().SetPathSalvar(pasta.string());
    TEventos ev(comp.get());
    auto& col = tresEventos(ev);
    EXPECT_EQ(ev.Count(), 3);
    EXPECT_EQ(col.Items(2).TipoEvento(), TTipoEvento::teR2010);
    // The documents must exist before SaveToFiles, whose files are compared below with the text
    // generated here. The save folder is also set by then, and the expected paths are built from
    // it.
    ev.GerarXMLs();
    ev.SaveToFiles();
    ASSERT_EQ(ev.Gerados().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& e = col.Items(i).evtServTom();
        // Sequencial ends the Id, padded with zeros: at i = 2 the event has sequence 3 and its Id
        // ends in 003.
        EXPECT_EQ(e.Id, "ID1123456780000002024030514070900" + FormatarInteiro(i + 1, 3));
        EXPECT_EQ(e.XML(), e.XMLAssinado);
        EXPECT_TRUE(contem(e.XML(), "<numDocto>45" + std::to_string(i + 1) + "</numDocto>"));
        std::string saida;
        EXPECT_TRUE(xmlsecVerifica(e.XML(), "evtServTom", saida)) << saida;
        const auto& g = ev.Gerados().Items(i);
        EXPECT_EQ(g.TipoEvento, TTipoEvento::teR2010);
        // onlyNumbers drops the letters ID, and the suffix is the position counted from zero, so
        // the first name ends in "-R-2010-0". PathNome has no extension; ".xml" is added to read
        // the file.
        EXPECT_EQ(g.PathNome, (pasta / (dfe::onlyNumbers(e.Id) + "-R-2010-" + std::to_string(i))).string());
        EXPECT_EQ(lerArquivo(g.PathNome + ".xml"), e.XML());
    }
}

// A failure stops the steps at that event: the ones before are validated, the later ones only signed.
TEST(ReinfR2010, FalhaDeValidacaoParaNoEventoDaVez)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    auto& col = tresEventos(ev);
    // The schema refuses a three-digit CNPJ, so the middle event fails and leaves one event on
    // each side to compare.
    prestador(col.Items(1).evtServTom()).cnpjPrestador = "123";
    try {
        ev.GerarXMLs();
        FAIL() << "esperava erro de validacao";
    } catch (const EReinfException& ex) {
        EXPECT_TRUE(contem(ex.what(), "evtTomadorServicos-v2_01_02")) << ex.what();
    }
    EXPECT_TRUE(col.Items(0).evtServTom().ErroValidacao.empty());
    EXPECT_FALSE(col.Items(1).evtServTom().ErroValidacao.empty());
    // Empty means something else here than for the first event: validation did not get this far.
    // The signed text below shows that signing had already reached this event before the second
    // one failed.
    EXPECT_TRUE(col.Items(2).evtServTom().ErroValidacao.empty());
    EXPECT_FALSE(col.Items(2).evtServTom().XMLAssinado.empty());
}
