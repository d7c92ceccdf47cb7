// R-3010: documents of the three published layouts, original and rectifying, against reference
// files, the authority's schemas and xmlsec1; the establishments inside ideContri; the
// bulletin's optional data, the totals and the list limits; the INI import and its numbering.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReferenciasEventosTeste.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR3010::TevtEspDesportivo;

namespace {

/// A state-championship match on 10 March 2024: ticket receipts of two kinds of seat,
/// broadcasting and advertising receipts, the totals and a process suspending part of the
/// contribution.
void preencherR3010(TevtEspDesportivo& e, TIndRetificacao retif)
{
    e.ideEvento.indRetif = retif;
    // The receipt is filled in for originals too. The writer drops it when indRetif is original,
    // which the last case of RegrasDoEscritor depends on.
    e.ideEvento.NrRecibo = "12345-03-2024-000001-123456";
    e.ideEvento.dtApuracao = core::EncodeDate(2024, 3, 10);
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";

    auto& estab = e.ideEstab.New();
    estab.tpInscEstab = TtpInsc::tiCNPJ;
    estab.nrInscEstab = "12345678000190";
    auto& b = estab.boletim.New();
    b.nrBoletim = "1024";
    b.tpCompeticao = TtpCompeticao::ttcOficial;
    b.categEvento = TcategEvento::tceEstadual;
    b.modDesportiva = "Futebol";
    b.nomeCompeticao = "Campeonato Paulista 2024";
    b.cnpjMandante = "12345678000190";
    b.cnpjVisitante = "11222333000181";
    b.nomeVisitante = "Esporte Clube Visitante";
    b.pracaDesportiva = "Estádio Municipal";
    b.codMunic = 3550308;
    b.uf = "SP";
    // Equals the tickets sold in the two groups below: 18000 + 7000 = 25000.
    b.qtdePagantes = 25000;
    b.qtdeNaoPagantes = 1200;
    auto& arquibancada = b.receitaIngressos.New();
    arquibancada.tpIngresso = TtpIngresso::ttiArquibancada;
    arquibancada.descIngr = "Arquibancada";
    arquibancada.qtdeIngrVenda = 20000;
    arquibancada.qtdeIngrVendidos = 18000;
    arquibancada.qtdeIngrDev = 150;
    arquibancada.precoIndiv = 50;
    // Each vlrTotal is tickets sold, not offered, times the price: 18000 * 50 = 900000 here, 7000
    // * 120 = 840000 for the numbered seats.
    arquibancada.vlrTotal = 900000;
    auto& cadeira = b.receitaIngressos.New();
    cadeira.tpIngresso = TtpIngresso::ttiCadeiras;
    cadeira.descIngr = "Cadeira numerada";
    cadeira.qtdeIngrVenda = 8000;
    cadeira.qtdeIngrVendidos = 7000;
    cadeira.qtdeIngrDev = 20;
    cadeira.precoIndiv = 120;
    cadeira.vlrTotal = 840000;
    auto& tv = b.outrasReceitas.New();
    tv.tpReceita = TtpReceita::ttrTransmissao;
    tv.vlrReceita = 150000;
    tv.descReceita = "Direitos de TV";
    auto& placas = b.outrasReceitas.New();
    placas.tpReceita = TtpReceita::ttrPublicidade;
    placas.vlrReceita = 30000;
    placas.descReceita = "Placas";

    // The totals follow from the bulletin: 900000 + 840000 + 150000 + 30000 = 1920000 in receipts.
    // vlrCP is 5% of that, 96000; vlrReceitaClubes is the rest, 1824000; vlrRetParc is 96000 less
    // the suspended 9600, so 86400. Changing one amount means changing the others and the
    // reference files.
    auto& t = estab.receitaTotal;
    t.vlrReceitaTotal = 1920000;
    t.vlrCP = 96000;
    t.vlrCPSuspTotal = 9600;
    t.vlrReceitaClubes = 1824000;
    t.vlrRetParc = 86400;
    auto& proc = t.infoProc.New();
    proc.tpProc = TtpProc::tpJudicial;
    proc.nrProc = "00012345620244036100";
    proc.codSusp = "12";
    proc.vlrCPSusp = 9600;
}

// For example, "retificacao-2_01_02" names the fixture R-3010-retificacao-2_01_02.xml under
// "r3010".
fs::path referencia(const std::string& nome) { return fixture("r3010", "R-3010-" + nome + ".xml"); }

} // namespace

TEST(ReinfR3010, DocumentosIguaisAsReferenciasValidosEAssinados)
{
    conferirLayouts<TevtEspDesportivo>("r3010", "R-3010", "evtEspDesportivo", TReinfSchema::schevtEspDesportivo,
                                       [](TevtEspDesportivo& e, const CasoLayout& c) { preencherR3010(e, c.retif); });
}

TEST(ReinfR3010, RegrasDoEscritor)
{
    struct Caso {
        const char* nome;
        std::function<void(TevtEspDesportivo&)> ajuste;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    };
    // Fragments that run over neighbouring elements check order and nesting too, since nothing may
    // stand between their tags. The first case thus accepts ideEstab only inside ideContri, after
    // infoComplContri, and expects the 14-digit nrInsc cut to its first eight digits. The last
    // expects an original to go from indRetif straight to dtApuracao.
    const std::vector<Caso> casos = {
        {"estabelecimento dentro de ideContri",
         [](TevtEspDesportivo& e) { e.ideContri.infoComplContri.natJur = "3999"; },
         {"<nrInsc>12345678</nrInsc><infoComplContri><natJur>3999</natJur></infoComplContri><ideEstab>",
          "</receitaTotal></ideEstab></ideContri></evtEspDesportivo>"},
         {"</ideContri><ideEstab>"}},
        {"boletim sem visitante nem municipio",
         [](TevtEspDesportivo& e) {
             // A name made only of spaces counts as empty and a zero codMunic is dropped, while a
             // zero qtdeNaoPagantes is still written. The expected fragment therefore goes from
             // cnpjMandante straight to pracaDesportiva, then uf.
             auto& b = e.ideEstab.Items(0).boletim.Items(0);
             b.cnpjVisitante.clear();
             b.nomeVisitante = "  ";
             b.codMunic = 0;
             b.qtdeNaoPagantes = 0;
         },
         {"<cnpjMandante>12345678000190</cnpjMandante><pracaDesportiva>Estadio Municipal</pracaDesportiva><uf>SP</uf>"
          "<qtdePagantes>25000</qtdePagantes><qtdeNaoPagantes>0</qtdeNaoPagantes>"},
         {"<cnpjVisitante>", "<nomeVisitante>", "<codMunic>"}},
        {"receitaTotal sem boletins",
         [](TevtEspDesportivo& e) {
             // Only the number is set: tpInscEstab is written as 1 from its default. Without any
             // boletim, receitaTotal still appears with four amounts at 0,00, and the zero
             // vlrCPSuspTotal is left out.
             auto& vazio = e.ideEstab.New();
             vazio.nrInscEstab = "12345678000270";
         },
         {"<ideEstab><tpInscEstab>1</tpInscEstab><nrInscEstab>12345678000270</nrInscEstab><receitaTotal>"
          "<vlrReceitaTotal>0,00</vlrReceitaTotal><vlrCP>0,00</vlrCP><vlrReceitaClubes>0,00</vlrReceitaClubes>"
          "<vlrRetParc>0,00</vlrRetParc></receitaTotal></ideEstab>"},
         {}},
        {"ingressos antes das outras receitas",
         [](TevtEspDesportivo&) {},
         {"<vlrTotal>840000,00</vlrTotal></receitaIngressos><outrasReceitas><tpReceita>1</tpReceita>"
          "<vlrReceita>150000,00</vlrReceita><descReceita>Direitos de TV</descReceita></outrasReceitas>",
          "</outrasReceitas></boletim><receitaTotal>"},
         {}},
        {"original sem recibo",
         [](TevtEspDesportivo& e) { e.ideEvento.NrRecibo = "1-03-2024-000001-1"; },
         {"<ideEvento><indRetif>1</indRetif><dtApuracao>2024-03-10</dtApuracao><tpAmb>1</tpAmb><procEmi>1</procEmi>"},
         {"<nrRecibo>"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new component and event per case keep one adjustment from reaching the next. The event
        // is built on a raw pointer, so the component is declared first and destroyed last.
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtEspDesportivo e(comp.get());
        preencherR3010(e, TIndRetificacao::trOriginal);
        c.ajuste(e);
        ASSERT_TRUE(e.GerarXML());
        conferirTrechos(e.XML(), c.presentes, c.ausentes);
    }
}

TEST(ReinfR3010, ListasAcimaDoLimiteEscritasInteirasComUmAlerta)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtEspDesportivo e(comp.get());
    preencherR3010(e, TIndRetificacao::trOriginal);
    // This reference points into the first establishment. Its last use comes before the loop that
    // adds establishments, so it does not matter whether growing ideEstab moves its items.
    auto& boletins = e.ideEstab.Items(0).boletim;
    while (boletins.Count() < 100)
        boletins.New().nrBoletim = std::to_string(boletins.Count());
    while (e.ideEstab.Count() < 26)
        e.ideEstab.New().nrInscEstab = "12345678000190";
    // Exceeding a limit is not a failure: generation still returns true and nothing is cut off.
    ASSERT_TRUE(e.GerarXML());
    EXPECT_EQ(ocorrencias(e.XML(), "<ideEstab>"), 26);
    EXPECT_EQ(ocorrencias(e.XML(), "<boletim>"), 100);
    // The 25 added establishments have no bulletins, yet each one still writes its totals.
    EXPECT_EQ(ocorrencias(e.XML(), "<receitaTotal>"), 26);
    // Both lists stand just one above their limit, 26 against 25 and 100 against 99, and each
    // gives a single alert.
    EXPECT_EQ(alertasDeLimite(e, "Lista de Identificação de Estabelecimento", 25), 1);
    EXPECT_EQ(alertasDeLimite(e, "Lista de Boletim", 99), 1);
}

TEST(ReinfR3010Ini, ArquivoCarregadoPeloConjuntoDaOMesmoDocumento)
{
    // The INI fixture, the values set in code and the reference XML describe the same rectifying
    // document. An edit to preencherR3010 therefore needs matching edits in both fixtures.
    conferirIniPeloConjunto<TevtEspDesportivo>(
        TTipoEvento::teR3010, fixture("r3010", "R-3010.ini"),
        [](TevtEspDesportivo& e) { preencherR3010(e, TIndRetificacao::trRetificacao); },
        referencia("retificacao-2_01_02"));
}

TEST(ReinfR3010Ini, NumeracaoSobOEstabelecimentoEPadroes)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtEspDesportivo e(comp.get());
    // Section suffixes spell the path to an item: two digits for the establishment, three for the
    // bulletin and three for its child. So receitaIngressos01002001 is the first ticket group of
    // bulletin 002 of establishment 01. Under receitaTotal the process takes two digits, so
    // infoProc0201 is process 01 of establishment 02.
    e.LerIni(dfe::IniFile::FromText("[ideEvento]\nverProc=X\n"
                                    "[ideEstab01]\ntpInscEstab=1\nnrInscEstab=12345678000190\n"
                                    "[ideEstab02]\ntpInscEstab=1\nnrInscEstab=12345678000270\n"
                                    "[boletim01001]\nnrBoletim=1\n[boletim01002]\nnrBoletim=2\nuf=RJ\n"
                                    "[receitaIngressos01002001]\ntpIngresso=4\nqtdeIngrVenda=10\nprecoIndiv=1,5\n"
                                    "[outrasReceitas01002001]\ntpReceita=5\nvlrReceita=7\n"
                                    "[receitaTotal01]\nvlrCP=3\n[receitaTotal02]\nvlrCP=4\n"
                                    "[infoProc0101]\ntpProc=1\n[infoProc0102]\ntpProc=2\n[infoProc0201]\ntpProc=2\n"));
    ASSERT_EQ(e.ideEstab.Count(), 2);
    const auto& um = e.ideEstab.Items(0);
    const auto& dois = e.ideEstab.Items(1);
    ASSERT_EQ(um.boletim.Count(), 2);
    EXPECT_EQ(dois.boletim.Count(), 0);
    EXPECT_EQ(um.boletim.Items(0).uf, "SP"); // no "uf" key
    // Neither key is in the text, so this and the next check fix the defaults that an import
    // leaves.
    EXPECT_EQ(um.boletim.Items(0).tpCompeticao, TtpCompeticao::ttcOficial);
    EXPECT_EQ(um.boletim.Items(0).categEvento, TcategEvento::tceInternacional);
    EXPECT_EQ(um.boletim.Items(1).uf, "RJ");
    ASSERT_EQ(um.boletim.Items(1).receitaIngressos.Count(), 1);
    EXPECT_EQ(um.boletim.Items(1).receitaIngressos.Items(0).tpIngresso, TtpIngresso::ttiCamarote);
    EXPECT_EQ(um.boletim.Items(1).receitaIngressos.Items(0).qtdeIngrVenda, 10);
    EXPECT_DOUBLE_EQ(um.boletim.Items(1).receitaIngressos.Items(0).precoIndiv, 1.5);
    ASSERT_EQ(um.boletim.Items(1).outrasReceitas.Count(), 1);
    EXPECT_EQ(um.boletim.Items(1).outrasReceitas.Items(0).tpReceita, TtpReceita::ttrOutros);
    EXPECT_EQ(um.receitaTotal.vlrCP, 3);
    EXPECT_EQ(dois.receitaTotal.vlrCP, 4);
    // infoProc0101 and infoProc0102 both go to establishment 01; infoProc0201 goes to 02, which
    // ends up with one.
    EXPECT_EQ(um.receitaTotal.infoProc.Count(), 2);
    ASSERT_EQ(dois.receitaTotal.infoProc.Count(), 1);
    EXPECT_EQ(dois.receitaTotal.infoProc.Items(0).tpProc, TtpProc::tpJudicial);
    // No "dtApuracao": an empty mandatory element.
    EXPECT_TRUE(e.ideEvento.dtApuracao.isNull());
    // Generation succeeds even with the date missing. indRetif, also absent from the text, is
    // written as 1, an original.
    ASSERT_TRUE(e.GerarXML());
    EXPECT_TRUE(contem(e.XML(), "<ideEvento><indRetif>1</indRetif><dtApuracao/><tpAmb>")) << e.XML();
}
