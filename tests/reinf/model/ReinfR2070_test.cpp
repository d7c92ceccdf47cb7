// R-2070: a full event against its reference file, well formed and verified by xmlsec1; the
// groups written by their content; the legal-entity payments of an establishment without
// individual payments; the INI import; and the event that no schema validates (with any other
// kind whose schema file the layout lacks).
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/ReferenciasEventosTeste.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;
using namespace ReinfR2070;

namespace {

/// Payments of February 2024 to a beneficiary living abroad with a serious illness: every group
/// and list once at least, and a second establishment with legal-entity payments only.
void preencherR2070(TevtPgtosDivs& e)
{
    // A rectification carries the receipt number of the event it replaces, so both are filled
    // here.
    e.ideEvento.indRetif = TIndRetificacao::trRetificacao;
    e.ideEvento.NrRecibo = "12345-02-2024-0001-123456";
    e.ideEvento.perApur = "2024-02";
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";

    auto& b = e.ideBenef;
    b.codPgto = "3208";
    b.tpInscBenef = TtpInsc::tiCPF;
    b.nrInscBenef = "12345678909";
    b.nmRazaoBenef = "Maria Joana de Souza";
    // Under the beneficiary, paisResid is the field that the INI reader needs before it takes this
    // address.
    auto& end = b.infoResidExt.infoEnder;
    end.paisResid = "249";
    end.dscLograd = "Fifth Avenue";
    end.nrLograd = "725";
    end.complem = "Apt 12";
    end.bairro = "Midtown";
    end.cidade = "New York";
    end.codPostal = "10022";
    b.infoResidExt.infoFiscal.indNIF = TindNIF::nifCom;
    b.infoResidExt.infoFiscal.nifBenef = "123456789";
    b.infoResidExt.infoFiscal.relFontePagad = "500";
    // The date alone decides whether infoMolestia is written; a null date drops the group.
    b.infoMolestia.dtLaudo = core::EncodeDate(2023, 5, 10);

    // The first establishment holds the deep nesting: payments to individuals, to legal entities
    // and abroad. The cases below reach into it by position (establishment 0, payment 0), so a new
    // item must be added after the present ones.
    auto& um = b.ideEstab.New();
    um.tpInsc = TtpInsc::tiCNPJ;
    um.nrInsc = "12345678000190";
    auto& pf = um.pgtoPF.New();
    pf.dtPgto = core::EncodeDate(2024, 2, 20);
    pf.indSuspExig = TtpSimNao::tpNao;
    pf.indDecTerceiro = TtpSimNao::tpNao;
    pf.vlrRendTributavel = 10000;
    pf.vlrIRRF = 1500;
    auto& oficial = pf.detDeducao.New();
    oficial.indTpDeducao = TindTpDeducao::itdOficial;
    oficial.vlrDeducao = 1100;
    auto& dependentes = pf.detDeducao.New();
    dependentes.indTpDeducao = TindTpDeducao::itdDependentes;
    dependentes.vlrDeducao = 379.18;
    auto& isento = pf.rendIsento.New();
    isento.tpIsencao = TtpIsencao::tiAjudaCusto;
    isento.vlrIsento = 500;
    isento.descRendimento = "Ajuda de custo";
    auto& compet = pf.detCompet.New();
    compet.indPerReferencia = TindPerReferencia::iprMensal;
    compet.perRefPagto = "2024-01";
    compet.vlrRendTributavel = 10000;
    // Either amount is enough for compJud to be written, and one that is zero is left out of it.
    pf.compJud.vlrCompAnoCalend = 200;
    pf.compJud.vlrCompAnoAnt = 300;
    auto& rra = pf.infoRRA.New();
    rra.tpProcRRA = TtpProc::tpJudicial;
    rra.nrProcRRA = "12345678901234567890";
    rra.codSusp = "123";
    rra.natRRA = "Trabalhista";
    rra.qtdMesesRRA = 12;
    rra.despProcJud.vlrDespCustas = 800;
    rra.despProcJud.vlrDespAdvogados = 2000;
    auto& advRra = rra.despProcJud.ideAdvogado.New();
    advRra.tpInscAdvogado = TtpInsc::tiCPF;
    advRra.nrInscAdvogado = "98765432100";
    // 2000 differs from the 1000 of the other lawyer below, so a search for vlrAdvogado 2000,00
    // can tell that this one has gone.
    advRra.vlrAdvogado = 2000;
    auto& procPF = pf.infoProcJud.New();
    procPF.nrProcJud = "00098765420234036100";
    procPF.codSusp = "55";
    procPF.indOrigemRecursos = TindOrigemRecursos::iorTerceiros;
    procPF.despProcJud.vlrDespCustas = 300;
    procPF.despProcJud.vlrDespAdvogados = 1000;
    auto& advPF = procPF.despProcJud.ideAdvogado.New();
    advPF.tpInscAdvogado = TtpInsc::tiCNPJ;
    advPF.nrInscAdvogado = "44555666000177";
    advPF.vlrAdvogado = 1000;
    // The group origemRecursos depends on this field having a value that is not blank.
    procPF.origemRecursos.cnpjOrigemRecursos = "55666777000188";
    pf.depJudicial.vlrDepJudicial = 450;
    auto& pj = um.pgtoPJ.New();
    pj.dtPagto = core::EncodeDate(2024, 2, 22);
    pj.vlrRendTributavel = 5000;
    pj.vlrRet = 75;
    // This process has neither expenses nor an origin of resources, which leaves the optional
    // groups of a legal-entity payment unfilled.
    auto& procPJ = pj.infoProcJud.New();
    procPJ.nrProcJud = "00011122220244036100";
    procPJ.indOrigemRecursos = TindOrigemRecursos::iorProprios;
    // pgtoResidExt is a single group and not a list, so it is assigned directly, without New.
    um.pgtoResidExt.dtPagto = core::EncodeDate(2024, 2, 25);
    um.pgtoResidExt.tpRendimento = "500";
    um.pgtoResidExt.formaTributacao = "30";
    um.pgtoResidExt.vlrPgto = 2000;
    um.pgtoResidExt.vlrRet = 500;

    auto& dois = b.ideEstab.New();
    dois.tpInsc = TtpInsc::tiCNPJ;
    dois.nrInsc = "12345678000270";
    // The two payments differ in every field, so that a swap or a repeat shows: i = 1 gives
    // 2024-02-11, 1000 and 15, and i = 2 gives 2024-02-12, 2000 and 30.
    for (int i = 1; i <= 2; ++i) {
        auto& p = dois.pgtoPJ.New();
        p.dtPagto = core::EncodeDate(2024, 2, 10 + i);
        p.vlrRendTributavel = 1000 * i;
        p.vlrRet = 15 * i;
    }
}

// The reference belongs to layout 2_01_02, so the event compared with it must come from a
// component of that version.
fs::path referencia() { return fixture("r2070", "R-2070-2_01_02.xml"); }

// The piece of the document from the establishment's inscription to the end of its group.
std::string estabelecimento(const std::string& xml, const std::string& nrInsc)
{
    // The first match counts, so nrInsc must not appear earlier in the document with the same
    // digits.
    const auto inicio = xml.find("<nrInsc>" + nrInsc + "</nrInsc>");
    if (inicio == std::string::npos)
        return {};
    // The closing tag is searched from the inscription onwards, which skips the end of earlier
    // establishments. The result starts at nrInsc, without the tpInsc before it, and leaves out
    // the closing tag itself.
    return xml.substr(inicio, xml.find("</ideEstab>", inicio) - inicio);
}

} // namespace

TEST(ReinfR2070, DocumentoCompletoIgualAReferenciaBemFormadoEAssinado)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtPgtosDivs e(comp.get());
    preencherR2070(e);
    ASSERT_TRUE(e.GerarXML());
    // The comparison is made before signing, since the reference holds the document as generated.
    conferirReferencia(e.XML(), referencia());
    const std::string assinado = e.Assinar(e.XML(), "evtPgtosDivs");
    // xmllint reads from a path, so the signed text goes to a temporary folder first.
    const fs::path doc = pastaTemporaria("r2070") / "doc.xml";
    gravarArquivo(doc, assinado);
    std::string saida;
    // Exit status 0 means well formed. The option --noout suppresses the parsed document, leaving
    // the diagnostics, and --nonet forbids fetching anything over the network.
    EXPECT_EQ(executar("xmllint --noout --nonet '" + doc.string() + "'", saida), 0) << saida;
    EXPECT_TRUE(xmlsecVerifica(assinado, "evtPgtosDivs", saida)) << saida;
    // Every group of the event is there.
    for (const char* grupo :
         {"ideBenef",    "infoResidExt", "infoEnder",   "infoFiscal",     "infoMolestia", "infoPgto", "ideEstab",
          "pgtoResidBR", "pgtoPF",       "detDeducao",  "rendIsento",     "detCompet",    "compJud",  "infoRRA",
          "despProcJud", "ideAdvogado",  "infoProcJud", "origemRecursos", "depJudicial",  "pgtoPJ",   "pgtoResidExt"})
        EXPECT_TRUE(contem(e.XML(), std::string("<") + grupo + ">")) << grupo;
}

// The second establishment pays legal entities only: its payments stay, inside pgtoResidBR.
TEST(ReinfR2070, PagamentosPJSemPagamentoPFMantidos)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtPgtosDivs e(comp.get());
    preencherR2070(e);
    ASSERT_TRUE(e.GerarXML());
    // The whole establishment is compared, not a fragment, so an empty pgtoPF or any stray element
    // would also fail the test.
    EXPECT_EQ(estabelecimento(e.XML(), "12345678000270"),
              "<nrInsc>12345678000270</nrInsc><pgtoResidBR>"
              "<pgtoPJ><dtPagto>2024-02-11</dtPagto><vlrRendTributavel>1000,00</vlrRendTributavel>"
              "<vlrRet>15,00</vlrRet></pgtoPJ>"
              "<pgtoPJ><dtPagto>2024-02-12</dtPagto><vlrRendTributavel>2000,00</vlrRendTributavel>"
              "<vlrRet>30,00</vlrRet></pgtoPJ></pgtoResidBR>");
    // Individual payments come first, then those to legal entities.
    const std::string um = estabelecimento(e.XML(), "12345678000190");
    // A missing pgtoPJ would give npos, the largest value, and satisfy this comparison; the next
    // check requires the closing tag of pgtoPJ and so covers that case.
    EXPECT_LT(um.find("</pgtoPF>"), um.find("<pgtoPJ>"));
    EXPECT_TRUE(contem(um, "</pgtoPJ></pgtoResidBR><pgtoResidExt>"));
}

TEST(ReinfR2070, GruposEscritosPeloConteudo)
{
    // One row of the table: ajuste changes a freshly filled event, then each text of presentes
    // must occur in the XML and none of ausentes may. std::function lets the rows mix lambdas that
    // capture pf with others that capture nothing.
    struct Caso {
        const char* nome;
        std::function<void(TevtPgtosDivs&)> ajuste;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    };
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the changes made by the rows would never reach the event.
    auto pf = [](TevtPgtosDivs& e) -> TpgtoPFCollectionItem& { return e.ideBenef.ideEstab.Items(0).pgtoPF.Items(0); };
    // The rows separate two kinds of group. compJud, despProcJud, origemRecursos, depJudicial,
    // infoMolestia and pgtoResidExt disappear when their deciding values are empty. infoResidExt
    // and infoPgto are written even with nothing filled: a default infoResidExt yields empty
    // paisResid and dscLograd and indNIF 1, and infoPgto without establishments is an empty pair
    // of tags.
    const std::vector<Caso> casos = {
        {"compJud so com o ano anterior",
         [&](TevtPgtosDivs& e) { pf(e).compJud.vlrCompAnoCalend = 0; },
         {"<compJud><vlrCompAnoAnt>300,00</vlrCompAnoAnt></compJud>"},
         {"<vlrCompAnoCalend>"}},
        {"compJud zerado ausente",
         [&](TevtPgtosDivs& e) { pf(e).compJud = {}; },
         {"</detCompet><infoRRA>"},
         {"<compJud>"}},
        {"despProcJud zerado ausente mesmo com advogados",
         [&](TevtPgtosDivs& e) {
             // Both amounts must be zero for the group to go. The lawyer is still in the list, yet
             // it is written inside despProcJud and so goes with it. With only vlrDespCustas at
             // zero, as in the next row, the group stays and shows 0,00 for it.
             pf(e).infoRRA.Items(0).despProcJud.vlrDespCustas = 0;
             pf(e).infoRRA.Items(0).despProcJud.vlrDespAdvogados = 0;
         },
         {"<qtdMesesRRA>12</qtdMesesRRA></infoRRA>"},
         {"<vlrAdvogado>2000,00</vlrAdvogado>"}},
        {"despProcJud so com honorarios",
         [&](TevtPgtosDivs& e) { pf(e).infoRRA.Items(0).despProcJud.vlrDespCustas = 0; },
         {"<despProcJud><vlrDespCustas>0,00</vlrDespCustas><vlrDespAdvogados>2000,00</vlrDespAdvogados><ideAdvogado>"},
         {}},
        {"sem origemRecursos nem deposito",
         [&](TevtPgtosDivs& e) {
             // A single space counts as empty here, so the field is not tested for length alone.
             pf(e).infoProcJud.Items(0).origemRecursos.cnpjOrigemRecursos = " ";
             pf(e).depJudicial.vlrDepJudicial = 0;
         },
         {"</despProcJud></infoProcJud></pgtoPF>"},
         {"<origemRecursos>", "<depJudicial>"}},
        {"sem laudo nem pagamento ao exterior",
         [](TevtPgtosDivs& e) {
             e.ideBenef.infoMolestia.dtLaudo = {};
             // Assigning {} resets every field of the group to its default, which makes the writer
             // skip it.
             e.ideBenef.ideEstab.Items(0).pgtoResidExt = {};
         },
         {"</infoResidExt><infoPgto>", "</pgtoResidBR></ideEstab>"},
         {"<infoMolestia>", "<pgtoResidExt>"}},
        {"pagamento ao exterior so com o valor retido",
         [](TevtPgtosDivs& e) {
             e.ideBenef.ideEstab.Items(0).pgtoResidExt = {};
             // One value that is not zero brings the whole group back. Its other fields are then
             // written too, as empty tags or 0,00, instead of being left out.
             e.ideBenef.ideEstab.Items(0).pgtoResidExt.vlrRet = 1;
         },
         {"<pgtoResidExt><dtPagto/><tpRendimento/><formaTributacao/><vlrPgto>0,00</vlrPgto><vlrRet>1,00</vlrRet>"
          "</pgtoResidExt>"},
         {}},
        {"residente no Brasil ainda com infoResidExt",
         [](TevtPgtosDivs& e) { e.ideBenef.infoResidExt = {}; },
         {"<infoResidExt><infoEnder><paisResid/><dscLograd/></infoEnder><infoFiscal><indNIF>1</indNIF></infoFiscal>"
          "</infoResidExt>"},
         {}},
        {"estabelecimento sem pagamentos no Brasil",
         [](TevtPgtosDivs& e) { e.ideBenef.ideEstab.Items(1).pgtoPJ.Clear(); },
         {"<nrInsc>12345678000270</nrInsc></ideEstab></infoPgto>"},
         {}},
        {"infoPgto sem estabelecimentos",
         [](TevtPgtosDivs& e) { e.ideBenef.ideEstab.Clear(); },
         {"</infoMolestia><infoPgto></infoPgto></ideBenef></evtPgtosDivs>"},
         {}},
    };
    // The component and the event are built anew for each row, so one row's change cannot leak
    // into the next; the trace names the row when a check fails.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtPgtosDivs e(comp.get());
        preencherR2070(e);
        c.ajuste(e);
        ASSERT_TRUE(e.GerarXML());
        conferirTrechos(e.XML(), c.presentes, c.ausentes);
    }
}

TEST(ReinfR2070, SeteDeducoesTodasEscritasComUmAlerta)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtPgtosDivs e(comp.get());
    preencherR2070(e);
    auto& deducoes = e.ideBenef.ideEstab.Items(0).pgtoPF.Items(0).detDeducao;
    // Adds five items to the two of the sample. Their amounts are not checked; it is their number,
    // one above the limit of 6, that matters.
    while (deducoes.Count() < 7)
        deducoes.New().vlrDeducao = deducoes.Count();
    ASSERT_TRUE(e.GerarXML());
    // Going over the limit neither cuts the list nor makes GerarXML fail: the excess is reported
    // through the alert checked next.
    EXPECT_EQ(ocorrencias(e.XML(), "<detDeducao>"), 7);
    EXPECT_EQ(alertasDeLimite(e, "Lista de Detalhamento de Deduções", 6), 1);
}

// ---- no schema ---------------------------------------------------------------------------------

// Nothing validates R-2070; Validar of it, or of a kind whose layout has no schema file, says so
// plainly whatever ExibirErroSchema says: neither a pass nor a failure of the data.
TEST(ReinfR2070, ValidarSemSchemaDizQueNaoHaSchema)
{
    // Each row gives the file name that the message must end with: the schema's base name, then
    // -v, the layout version and .xsd. The field r2070 chooses which kind of event is built.
    const struct {
        const char* nome;
        TVersaoReinf versao;
        bool r2070;
        const char* arquivo;
    } casos[] = {
        {"R-2070 em 1_05_01", TVersaoReinf::v1_05_01, true, "evtPgtosDivs-v1_05_01.xsd"},
        {"R-2070 em 2_01_01", TVersaoReinf::v2_01_01, true, "evtPgtosDivs-v2_01_01.xsd"},
        {"R-2070 em 2_01_02", TVersaoReinf::v2_01_02, true, "evtPgtosDivs-v2_01_02.xsd"},
        {"R-2070 em 1_04_00", TVersaoReinf::v1_04_00, true, "evtPgtosDivs-v1_04_00.xsd"},
        {"R-1000 num layout sem arquivos", TVersaoReinf::v1_04_00, false, "evtInfoContribuinte-v1_04_00.xsd"},
    };
    for (const auto& c : casos) {
        // Both settings of ExibirErroSchema must give the same text, so the five rows make ten
        // passes.
        for (bool detalhado : {false, true}) {
            SCOPED_TRACE(std::string(c.nome) + (detalhado ? " detalhado" : ""));
            auto comp = novoComponente(c.versao);
            comp->Configuracoes().Geral().ExibirErroSchema = detalhado;
            // The base pointer lets one call to Validar serve both kinds. It is declared after
            // comp, so the event is destroyed before the component it was built with.
            std::unique_ptr<TReinfEvento> e;
            TReinfSchema schema;
            if (c.r2070) {
                // The event is filled through its own type first, since preencherR2070 needs a
                // TevtPgtosDivs; only then is it moved to the base pointer.
                auto r2070 = std::make_unique<TevtPgtosDivs>(comp.get());
                preencherR2070(*r2070);
                e = std::move(r2070);
                schema = TReinfSchema::schevtPgtosDivs;
            } else {
                // The second kind shows that the message comes from the absent file and is not
                // special to R-2070.
                auto r1000 = std::make_unique<ReinfR1000::TevtInfoContri>(comp.get());
                preencherR1000(*r1000, TTipoOperacao::toInclusao);
                e = std::move(r1000);
                schema = TReinfSchema::schevtInfoContribuinte;
            }
            ASSERT_TRUE(e->GerarXML());
            try {
                e->Validar(schema);
                // Reached only if Validar returns normally. FAIL leaves the whole test, so the
                // remaining rows are not run.
                FAIL() << "validou sem schema";
            } catch (const EReinfException& ex) {
                EXPECT_EQ(std::string(ex.what()), std::string("Não há schema para validar o evento: ") + c.arquivo);
                // The same text is kept in the event, so a caller that reads ErroValidacao sees
                // what the exception said.
                EXPECT_EQ(e->ErroValidacao, ex.what());
            }
        }
    }
}

TEST(ReinfR2070, ConjuntoAssinaENaoValida)
{
    std::string saida;
    // Layouts 2_01_01 and 2_01_02 are run beside 1_05_01 because the namespace checked below
    // carries the version.
    for (TVersaoReinf versao : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02}) {
        SCOPED_TRACE(VersaoReinfToStr(versao));
        auto comp = novoComponente(versao);
        TEventos ev(comp.get());
        auto& e = ev.ReinfEventos().R2070().New().evtPgtosDivs();
        preencherR2070(e);
        e.ideBenef.codPgto = "código longo demais"; // no schema would take it; nothing checks
        // The set generates and signs in one call: no Assinar appears here, yet the signature is
        // verified below. Unlike a direct Validar, which throws for this event, the set goes on
        // without an exception.
        ASSERT_NO_THROW(ev.GerarXMLs());
        EXPECT_TRUE(contem(e.XML(), "/schemas/evtPgtosDivs/v" + VersaoReinfToStr(versao) + "\""));
        EXPECT_TRUE(xmlsecVerifica(e.XML(), "evtPgtosDivs", saida)) << saida;
        // An empty text means that no validation error was recorded, in contrast to the message
        // left by a direct Validar.
        EXPECT_TRUE(e.ErroValidacao.empty());
    }
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    // Loading stores the documents, so the output goes to a folder of this test.
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("r2070-conjunto").string());

    // An unsigned document loaded from a text is signed and stored, not validated.
    TevtPgtosDivs outro(comp.get());
    preencherR2070(outro);
    // The sequence number ends up in the Id, which lets the check below prove that the loaded
    // event kept the Id of the text.
    outro.Sequencial = 7;
    ASSERT_TRUE(outro.GerarXML());
    TEventos carregado(comp.get());
    // outro.XML() is the generated document; Assinar was not called on it, so the signature
    // verified below was made while loading.
    ASSERT_TRUE(carregado.LoadFromString(outro.XML()));
    ASSERT_EQ(carregado.ReinfEventos().R2070().Count(), 1);
    const auto& lido = carregado.ReinfEventos().R2070().Items(0).evtPgtosDivs();
    // The Id ends in 00007, the sequence 7 padded to five digits, and the inscription appears as
    // its root 12345678 filled with zeros to fourteen.
    EXPECT_EQ(lido.Id, "ID1123456780000002024030514070900007");
    EXPECT_TRUE(xmlsecVerifica(lido.XML(), "evtPgtosDivs", saida)) << saida;
}

// ---- INI import --------------------------------------------------------------------------------

TEST(ReinfR2070Ini, ArquivoCarregadoPeloConjuntoDaOMesmoDocumento)
{
    // Signed on loading, with no validation error: nothing validates R-2070.
    conferirIniPeloConjunto<TevtPgtosDivs>(TTipoEvento::teR2070, fixture("r2070", "R-2070.ini"), preencherR2070,
                                           referencia());
}

TEST(ReinfR2070Ini, SecoesCondicionaisEPadroes)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    {
        SCOPED_TRACE("infoEnder sem paisResid");
        TevtPgtosDivs e(comp.get());
        // paisResid is the key that opens the whole block: without it neither the address nor
        // infoFiscal is read, although both sections are there. indNIF=2 in the text would have
        // changed the default nifCom, so its survival shows that the section was skipped.
        e.LerIni(dfe::IniFile::FromText("[infoEnder]\ndscLograd=Rua A\ncidade=Lisboa\n"
                                        "[infoFiscal]\nindNIF=2\nnifBenef=999\n"));
        EXPECT_EQ(e.ideBenef.infoResidExt.infoEnder.dscLograd, "");
        EXPECT_EQ(e.ideBenef.infoResidExt.infoEnder.cidade, "");
        EXPECT_EQ(e.ideBenef.infoResidExt.infoFiscal.indNIF, TindNIF::nifCom);
        EXPECT_EQ(e.ideBenef.infoResidExt.infoFiscal.nifBenef, "");
    }
    {
        SCOPED_TRACE("padroes, deducoes de um digito, chave nrinscAdvogado");
        TevtPgtosDivs e(comp.get());
        // Each section name joins the numbers of its ancestors, three digits each:
        // infoRRA_ideAdvogado001001001001 is establishment, payment, infoRRA and lawyer.
        // Deductions end in a single digit, so detDeducao0010012 is read and detDeducao00100101 is
        // not. The sections may come in any order, as the lawyer of the pgtoPJ process stands
        // before its despProcJud.
        e.LerIni(
            dfe::IniFile::FromText("[ideBenef]\ncodPgto=3208\n[infoEnder]\npaisResid=249\n"
                                   "[ideEstab001]\ntpInsc=1\n"
                                   "[pgtoPF001001]\ndtPgto=20/02/2024\n"
                                   "[detDeducao0010011]\nindTpDeducao=1\n[detDeducao0010012]\nindTpDeducao=7\n"
                                   "[detDeducao00100101]\nindTpDeducao=3\n"
                                   "[compJud001001]\nvlrCompAnoAnt=5\n"
                                   "[infoRRA001001001]\ntpProcRRA=2\n"
                                   "[infoRRA_despProcJud001001001]\nvlrDespCustas=10\n"
                                   "[infoRRA_ideAdvogado001001001001]\ntpInscAdvogado=2\nnrinscAdvogado=98765432100\n"
                                   "[pgtoPF_infoProcJud001001001]\nnrProcJud=1\n"
                                   "[pgtoPF_infoProcJud_despProcJud001001001]\nvlrDespAdvogados=4\n"
                                   "[pgtoPF_infoProcJud_origemRecursos001001001]\ncnpjOrigemRecursos=5\n"
                                   "[pgtoPJ001001]\ndtPagto=22/02/2024\n"
                                   "[pgtoPJ_infoProcJud001001001]\nnrProcJud=2\n"
                                   "[pgtoPJ_infoProcJud_ideAdvogado001001001001]\ntpInscAdvogado=1\n"
                                   "[pgtoPJ_infoProcJud_despProcJud001001001]\nvlrDespCustas=3\n"
                                   "[pgtoResidExt001]\ntpRendimento=500\n"));
        // The text has no tpInscBenef, and the reader falls back to CNPJ.
        EXPECT_EQ(e.ideBenef.tpInscBenef, TtpInsc::tiCNPJ);
        EXPECT_EQ(e.ideBenef.codPgto, "3208");
        EXPECT_EQ(e.ideBenef.infoResidExt.infoEnder.paisResid, "249");
        EXPECT_TRUE(e.ideBenef.infoMolestia.dtLaudo.isNull());
        ASSERT_EQ(e.ideBenef.ideEstab.Count(), 1);
        const auto& estab = e.ideBenef.ideEstab.Items(0);
        ASSERT_EQ(estab.pgtoPF.Count(), 1);
        const auto& p = estab.pgtoPF.Items(0);
        EXPECT_EQ(p.dtPgto, core::EncodeDate(2024, 2, 20));
        // Neither flag is in the text; a missing one is read as yes.
        EXPECT_EQ(p.indSuspExig, TtpSimNao::tpSim);
        EXPECT_EQ(p.indDecTerceiro, TtpSimNao::tpSim);
        // Two and not three: the section with a two-digit number was ignored.
        ASSERT_EQ(p.detDeducao.Count(), 2);
        EXPECT_EQ(p.detDeducao.Items(1).indTpDeducao, TindTpDeducao::itdDependentes);
        EXPECT_EQ(p.compJud.vlrCompAnoAnt, 0); // read only with vlrCompAnoCalend
        ASSERT_EQ(p.infoRRA.Count(), 1);
        EXPECT_EQ(p.infoRRA.Items(0).despProcJud.vlrDespCustas, 10);
        ASSERT_EQ(p.infoRRA.Items(0).despProcJud.ideAdvogado.Count(), 1);
        // The key is spelled nrinscAdvogado, with a small i, in the text and still fills
        // nrInscAdvogado.
        EXPECT_EQ(p.infoRRA.Items(0).despProcJud.ideAdvogado.Items(0).nrInscAdvogado, "98765432100");
        ASSERT_EQ(p.infoProcJud.Count(), 1);
        EXPECT_EQ(p.infoProcJud.Items(0).despProcJud.vlrDespAdvogados, 0); // without vlrDespCustas: not read
        // The origin of resources is read on its own, even though the expenses of the same process
        // were skipped.
        EXPECT_EQ(p.infoProcJud.Items(0).origemRecursos.cnpjOrigemRecursos, "5");
        ASSERT_EQ(estab.pgtoPJ.Count(), 1);
        ASSERT_EQ(estab.pgtoPJ.Items(0).infoProcJud.Count(), 1);
        EXPECT_EQ(estab.pgtoPJ.Items(0).infoProcJud.Items(0).nrProcJud, "2");
        EXPECT_EQ(estab.pgtoPJ.Items(0).infoProcJud.Items(0).despProcJud.vlrDespCustas, 3);
        // The lawyer is read here because vlrDespCustas=3 opens despProcJud for this process.
        EXPECT_EQ(estab.pgtoPJ.Items(0).infoProcJud.Items(0).despProcJud.ideAdvogado.Count(), 1);
        EXPECT_EQ(estab.pgtoResidExt.tpRendimento, ""); // read only with dtPagto
    }
}
