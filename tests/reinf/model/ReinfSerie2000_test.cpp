// R-2010, R-2020, R-2050, R-2055 and R-2060 as one table: documents of three layouts, original
// and rectifying, against reference files, the authority's schemas and xmlsec1; the same body
// in every layout; list limits; and one INI text per kind loaded through the event set.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfAmostras2000.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;

namespace {

// One cell of the test matrix. It keeps a pointer into tiposSerie2000 and no copy, so that table
// must outlive every Caso.
struct Caso {
    const TipoSerie2000* tipo;
    TVersaoReinf versao;
    bool retificacao;
    std::string nome() const
    {
        // The result is both the trace label and the stem of the reference file, so changing its
        // format leaves the stored references unfound. A rectifying case in layout 2_01_02 ends in
        // "-retificacao-2_01_02".
        return std::string(tipo->codigo) + (retificacao ? "-retificacao-" : "-original-") + VersaoReinfToStr(versao);
    }
};

std::vector<Caso> casos()
{
    // Each kind gives six cases: three layouts, each original and then rectifying.
    std::vector<Caso> c;
    // The loop variable must stay a reference, because its address goes into the Caso. The address
    // of a loop copy would dangle after the iteration.
    for (const auto& t : tiposSerie2000)
        for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02})
            for (bool retif : {false, true})
                c.push_back({&t, v, retif});
    return c;
}

std::string xsdOficial(const TipoSerie2000& t, TVersaoReinf v)
{
    // Uses the kind's stem and not its code, since the two can disagree. For R-2055 the stem is
    // evtAquisicaoProdRural, without the 2055 that its namespace carries.
    return (pastaSchemas() / (std::string(t.stem) + "-v" + VersaoReinfToStr(v) + ".xsd")).string();
}

} // namespace

TEST(ReinfSerie2000, DocumentosIguaisAsReferencias)
{
    for (const auto& c : casos()) {
        SCOPED_TRACE(c.nome());
        auto comp = novoComponente(c.versao);
        auto e = novoEventoSerie2000(c.tipo->tipo, *comp, c.retificacao);
        // ASSERT leaves the whole test, so a failed generation also skips the cases after it. The
        // EXPECT checks further down let the loop go on.
        ASSERT_TRUE(e->GerarXML());
        const fs::path ref = pastaReferencias(*c.tipo) / (c.nome() + ".xml");
        // With the variable set, the reference is rewritten before it is read back, so the
        // comparison below then shows only that the file was stored and reloaded. A check against
        // the references needs a run without it.
        if (std::getenv("KAVRO_REGRAVAR_REFERENCIAS"))
            gravarArquivo(ref, e->XML());
        EXPECT_EQ(e->XML(), lerArquivo(ref));
        // The streamed front() is evaluated only when the expectation fails, that is, when the
        // list has an alert, so it is not called on an empty list.
        EXPECT_TRUE(e->Gerador.ListaDeAlertas().empty()) << e->Gerador.ListaDeAlertas().front();
        // Comparing the two booleans checks both directions: the receipt must be present in a
        // rectifying document and absent from an original one.
        EXPECT_EQ(contem(e->XML(), "<nrRecibo>12345-01-2024-0301-98765</nrRecibo>"), c.retificacao);
    }
}

// Production, so the 1_05_01 documents carry their own layout (restricted production would
// write and validate 2_01_02).
TEST(ReinfSerie2000, AssinadoValidaNoSchemaDaReceitaEVerificaNoXmlsec)
{
    for (const auto& c : casos()) {
        SCOPED_TRACE(c.nome());
        auto comp = novoComponente(c.versao);
        // The environment is asserted here because the layout expected in the namespace and the
        // schema file chosen below both follow c.versao, which holds only in production.
        ASSERT_EQ(comp->Configuracoes().WebServices().Ambiente, dfe::TAmbiente::taProducao);
        auto e = novoEventoSerie2000(c.tipo->tipo, *comp, c.retificacao);
        ASSERT_TRUE(e->GerarXML());
        EXPECT_TRUE(contem(e->XML(), "/v" + VersaoReinfToStr(c.versao) + "\">"));
        // Order matters: Validar takes only the schema and works on what the event holds, so the
        // signed text has to be stored first. XMLAssinado is read after that as well.
        e->SetXML(e->Assinar(e->XML(), c.tipo->elemento));
        ASSERT_NO_THROW(e->Validar(TipoEventoToSchemaReinf(c.tipo->tipo))) << e->ErroValidacaoCompleto;
        std::string saida;
        // The same signed text goes to the component's own validation and then to outside tools,
        // so a mistake shared by the component's signing and validating code still shows up.
        EXPECT_TRUE(xmllintValida(e->XMLAssinado, xsdOficial(*c.tipo, c.versao), saida)) << saida;
        EXPECT_TRUE(xmlsecVerifica(e->XMLAssinado, c.tipo->elemento, saida)) << saida;
        std::string alterado = e->XMLAssinado;
        // The search text is 16 characters long, 9 for the tag and 7 for "2024-02", so only the
        // last digit of the month changes. If the builder used another period, find would return
        // npos and replace would throw.
        alterado.replace(alterado.find("<perApur>2024-02"), 16, "<perApur>2024-03");
        // The changed value lies inside the signed element, so its digest no longer matches and
        // the verification must fail.
        EXPECT_FALSE(xmlsecVerifica(alterado, c.tipo->elemento, saida));
    }
}

// Restricted production writes and validates 1_05_01 as 2_01_02; with no element tied to the
// layout these events pass there too.
TEST(ReinfSerie2000, ProducaoRestritaEm1_05_01ValidaComo2_01_02)
{
    for (const auto& t : tiposSerie2000) {
        SCOPED_TRACE(t.codigo);
        auto comp = novoComponente(TVersaoReinf::v1_05_01);
        // Only the environment changes; the configured layout stays 1_05_01. It is set before the
        // event is created and generated, so the namespace and tpAmb below both reflect it.
        comp->Configuracoes().WebServices().Ambiente = dfe::TAmbiente::taHomologacao;
        auto e = novoEventoSerie2000(t.tipo, *comp, false);
        e->GerarXML();
        EXPECT_TRUE(contem(e->XML(), "/v2_01_02\">"));
        EXPECT_TRUE(contem(e->XML(), "<tpAmb>2</tpAmb>"));
        e->SetXML(e->Assinar(e->XML(), t.elemento));
        EXPECT_NO_THROW(e->Validar(TipoEventoToSchemaReinf(t.tipo))) << e->ErroValidacaoCompleto;
    }
}

// R-2055 goes by two names: the namespace has evt2055AquisicaoProdRural, while the schema file is
// found as evtAquisicaoProdRural. Deriving one from the other would break either the document or
// the schema lookup.
TEST(ReinfSerie2000, R2055NoNamespaceComOCodigoEValidadoPeloStemSemEle)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    auto e = novoEventoSerie2000(TTipoEvento::teR2055, *comp, false);
    e->GerarXML();
    EXPECT_TRUE(contem(e->XML(),
                       "<Reinf xmlns=\"" + comp->Configuracoes().Geral().NameSpaceSchemas
                           + "evt2055AquisicaoProdRural/v2_01_02\">"));
    EXPECT_EQ(SchemaReinfToStr(TipoEventoToSchemaReinf(TTipoEvento::teR2055)), "evtAquisicaoProdRural");
    EXPECT_TRUE(fs::exists(pastaSchemas() / "evtAquisicaoProdRural-v2_01_02.xsd"));
}

// No element of these events depends on the layout: the bodies differ only in the namespace.
TEST(ReinfSerie2000, MesmoCorpoEmTodasAsVersoes)
{
    for (const auto& t : tiposSerie2000) {
        SCOPED_TRACE(t.codigo);
        std::string primeiro;
        for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02}) {
            auto comp = novoComponente(v);
            // The rectifying form is used so that the receipt number is part of the compared body
            // too.
            auto e = novoEventoSerie2000(t.tipo, *comp, true);
            e->GerarXML();
            std::string corpo = e->XML();
            const std::string versao = "/v" + VersaoReinfToStr(v) + "\"";
            // The replacement below changes one occurrence only. With none, replace would throw;
            // with two, the second would stay and look like a difference in the body.
            ASSERT_EQ(ocorrencias(corpo, versao), 1);
            corpo.replace(corpo.find(versao), versao.size(), "/vX\"");
            if (primeiro.empty())
                primeiro = corpo;
            // The first layout serves as the baseline and is compared with itself in its own
            // round; the other two are compared with it.
            EXPECT_EQ(corpo, primeiro) << VersaoReinfToStr(v);
        }
    }
}

namespace {

// Copies of the list's first item up to n items (items without lists of their own).
template <class L> void copiarAte(L& lista, int n)
{
    // n is the final size, not the number to add: a list with one item and n = 9 gets eight
    // copies. The list needs a first item to copy, and one already at n or above is left as it is.
    while (lista.Count() < n)
        lista.New() = lista.Items(0);
}

ReinfR2010::TideEstabObra& estab2010(TReinfEventoPeriodico& e)
{
    // The cast is unchecked, here and in the accessors below, so the event must be of the matching
    // kind. The tables keep to this by pairing each TTipoEvento with the accessor of the same
    // kind.
    return static_cast<ReinfR2010::TevtServTom&>(e).infoServTom.ideEstabObra;
}
ReinfR2010::TidePrestServ& prestador(TReinfEventoPeriodico& e) { return estab2010(e).idePrestServ; }
ReinfR2020::TideTomador& tomador(TReinfEventoPeriodico& e)
{
    return static_cast<ReinfR2020::TevtServPrest&>(e).infoServPrest.ideEstabPrest.ideTomador;
}
ReinfR2050::TideEstab& estab2050(TReinfEventoPeriodico& e)
{
    return static_cast<ReinfR2050::TevtComProd&>(e).infoComProd.ideEstab;
}
ReinfR2055::TideEstab& estab2055(TReinfEventoPeriodico& e)
{
    return static_cast<ReinfR2055::TevtAqProd&>(e).infoAquisProd.ideEstabAdquir;
}
ReinfR2060::TideEstab& estab2060(TReinfEventoPeriodico& e)
{
    return static_cast<ReinfR2060::TevtCPRB&>(e).infoCPRB.ideEstab;
}

} // namespace

// A list above its limit is written whole, with one alert after its last group; the schema is
// the gate for what the layout refuses.
TEST(ReinfSerie2000, ListaAcimaDoLimiteEscritaInteiraComUmAlerta)
{
    struct CasoLimite {
        const char* grupo;
        TTipoEvento tipo;
        int limite;
        bool schemaRecusa; ///< the layout's schema has the same limit
        // Fills the list to the given total. It runs on two fresh events per row, once with the
        // limit and once with the limit plus one.
        std::function<void(TReinfEventoPeriodico&, int)> encher;
    };
    using E = TReinfEventoPeriodico;
    const std::vector<CasoLimite> tabela = {
        {"nfs", TTipoEvento::teR2010, 999, false,
         [](E& e, int n) {
             auto& l = prestador(e).nfs;
             while (l.Count() < n) {
                 auto& nf = l.New();
                 nf.serie = "9";
                 // Count() already includes the new item, so each added invoice gets its position
                 // as its number: the third one is "3".
                 nf.numDocto = std::to_string(l.Count());
                 nf.dtEmissaoNF = l.Items(0).dtEmissaoNF;
                 // An invoice has a list of its own, so it is built field by field and given one
                 // service entry, not copied with copiarAte.
                 nf.infoTpServ.New() = l.Items(0).infoTpServ.Items(0);
             }
         }},
        {"infoTpServ", TTipoEvento::teR2010, 9, true,
         [](E& e, int n) { copiarAte(prestador(e).nfs.Items(1).infoTpServ, n); }},
        {"infoProcRetPr", TTipoEvento::teR2010, 50, true,
         [](E& e, int n) { copiarAte(prestador(e).infoProcRetPr, n); }},
        {"infoProcRetAd", TTipoEvento::teR2010, 50, true,
         [](E& e, int n) { copiarAte(prestador(e).infoProcRetAd, n); }},
        {"infoTpServ", TTipoEvento::teR2020, 9, true,
         [](E& e, int n) { copiarAte(tomador(e).nfs.Items(0).infoTpServ, n); }},
        {"infoProcRetPr", TTipoEvento::teR2020, 50, true, [](E& e, int n) { copiarAte(tomador(e).infoProcRetPr, n); }},
        {"tipoCom", TTipoEvento::teR2050, 4, true,
         [](E& e, int n) {
             auto& l = estab2050(e).tipoCom;
             while (l.Count() < n) {
                 auto& c = l.New();
                 c.indCom = TindCom::icPAA;
                 c.vlrRecBruta = 10;
             }
         }},
        {"infoProc", TTipoEvento::teR2050, 50, true,
         [](E& e, int n) { copiarAte(estab2050(e).tipoCom.Items(0).infoProc, n); }},
        // Its schemas allow six acquisitions: five pass, with the alert.
        {"detAquis", TTipoEvento::teR2055, 4, false,
         [](E& e, int n) {
             auto& l = estab2055(e).detAquis;
             // The added items must pass the schema themselves, because this row expects the
             // validation of five to succeed.
             while (l.Count() < n)
                 l.New().indAquis = TdetAquis::iaPF;
         }},
        {"infoProcJud", TTipoEvento::teR2055, 50, true,
         [](E& e, int n) { copiarAte(estab2055(e).detAquis.Items(0).infoProc, n); }},
        {"tipoCod", TTipoEvento::teR2060, 999, false,
         [](E& e, int n) {
             auto& l = estab2060(e).tipoCod;
             while (l.Count() < n)
                 l.New().codAtivEcon = "20990000";
         }},
        {"tipoAjuste", TTipoEvento::teR2060, 999, false,
         [](E& e, int n) { copiarAte(estab2060(e).tipoCod.Items(1).tipoAjuste, n); }},
        {"infoProc", TTipoEvento::teR2060, 50, true,
         [](E& e, int n) { copiarAte(estab2060(e).tipoCod.Items(0).infoProc, n); }},
    };
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    for (const auto& c : tabela) {
        SCOPED_TRACE(TipoEventoToStr(c.tipo) + " " + c.grupo);
        // The closing bracket keeps longer names out of the count: "<infoProc>" does not match
        // "<infoProcRetPr>".
        const std::string elemento = std::string("<") + c.grupo + ">";
        const std::string maximo = "Máximo " + std::to_string(c.limite);
        auto noLimite = novoEventoSerie2000(c.tipo, *comp, false);
        c.encher(*noLimite, c.limite);
        noLimite->GerarXML();
        // The limit is inclusive: a list of exactly that size raises no alert.
        EXPECT_EQ(alertasCom(*noLimite, maximo), 0);

        auto acima = novoEventoSerie2000(c.tipo, *comp, false);
        c.encher(*acima, c.limite + 1);
        acima->GerarXML();
        // Compared as a difference, since the same group may also occur under other parents in the
        // document. For tipoCom, five items against four give one more tag.
        EXPECT_EQ(ocorrencias(acima->XML(), elemento), ocorrencias(noLimite->XML(), elemento) + 1);
        EXPECT_EQ(alertasCom(*acima, maximo), 1);
        EXPECT_EQ(alertasCom(*acima, std::string("/") + c.grupo + "("), 1);

        // Signed and stored before validating, so that a refusal below comes from the length of
        // the list and not from an unsigned document.
        acima->SetXML(acima->Assinar(acima->XML(), TipoEventoToStrEvento(c.tipo)));
        if (c.schemaRecusa)
            EXPECT_THROW(acima->Validar(TipoEventoToSchemaReinf(c.tipo)), EReinfException);
        else
            EXPECT_NO_THROW(acima->Validar(TipoEventoToSchemaReinf(c.tipo))) << acima->ErroValidacaoCompleto;
    }
}

// A code that a layout's schema refuses is written as given, never remapped, and the
// validation refuses the event.
TEST(ReinfSerie2000, CodigoRecusadoPeloSchemaEscritoComoDado)
{
    const struct {
        TTipoEvento tipo;
        std::function<void(TReinfEventoPeriodico&)> ajuste;
        // The parent tag is part of the expected text, so the code is checked in the intended
        // group and not in another one with the same field.
        const char* escrito;
    } casos[] = {
        {TTipoEvento::teR2010, [](TReinfEventoPeriodico& e) { estab2010(e).tpInscEstab = TtpInsc::tiCPF; },
         "<ideEstabObra><tpInscEstab>2</tpInscEstab>"},
        {TTipoEvento::teR2020, [](TReinfEventoPeriodico& e) { tomador(e).tpInscTomador = TtpInsc::tiCAEPF; },
         "<ideTomador><tpInscTomador>3</tpInscTomador>"},
        {TTipoEvento::teR2050, [](TReinfEventoPeriodico& e) { estab2050(e).tpInscEstab = TtpInsc::tiCNO; },
         "<ideEstab><tpInscEstab>4</tpInscEstab>"},
        {TTipoEvento::teR2055, [](TReinfEventoPeriodico& e) { estab2055(e).tpInscProd = TtpInsc::tiCNO; },
         "<ideProdutor><tpInscProd>4</tpInscProd>"},
        {TTipoEvento::teR2060, [](TReinfEventoPeriodico& e) { estab2060(e).tpInscEstab = TtpInsc::tiCPF; },
         "<ideEstab><tpInscEstab>2</tpInscEstab>"},
    };
    for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_02}) {
        auto comp = novoComponente(v);
        for (const auto& c : casos) {
            SCOPED_TRACE(TipoEventoToStr(c.tipo) + " " + VersaoReinfToStr(v));
            auto e = novoEventoSerie2000(c.tipo, *comp, false);
            // The model is changed before GerarXML, which builds the text from it; a later change
            // would not reach the document.
            c.ajuste(*e);
            e->GerarXML();
            EXPECT_TRUE(contem(e->XML(), c.escrito)) << e->XML();
            e->SetXML(e->Assinar(e->XML(), TipoEventoToStrEvento(c.tipo)));
            EXPECT_THROW(e->Validar(TipoEventoToSchemaReinf(c.tipo)), EReinfException);
        }
    }
}

// ---- INI import -------------------------------------------------------------------------------

// One stored INI text per kind gives, through the event set, the document the code builds.
TEST(ReinfSerie2000Ini, TextoIniPeloConjuntoDaOMesmoDocumento)
{
    for (const auto& t : tiposSerie2000) {
        for (bool retif : {false, true}) {
            SCOPED_TRACE(std::string(t.codigo) + (retif ? " retificacao" : " original"));
            auto comp = novoComponente(TVersaoReinf::v2_01_02);
            comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("ini-salvar").string());
            auto esperado = novoEventoSerie2000(t.tipo, *comp, retif);
            esperado->GerarXML();
            std::string ini = lerArquivo(pastaReferencias(t) / (std::string(t.codigo) + ".ini"));
            ASSERT_FALSE(ini.empty());
            // Swaps the 10 characters of "indRetif=1" for two lines, which keeps nrRecibo in the
            // same section. The receipt is the one the rectifying builder writes, so both
            // documents can match.
            if (retif)
                ini.replace(ini.find("indRetif=1"), 10, "indRetif=2\nnrRecibo=12345-01-2024-0301-98765");
            TEventos ev(comp.get());
            ASSERT_TRUE(ev.LoadFromStringINI(ini));
            IColecaoEventos* col = ev.ReinfEventos().Colecao(t.tipo);
            ASSERT_NE(col, nullptr);
            ASSERT_EQ(col->Count(), 1);
            TReinfEvento& lido = col->Evento(0);
            // Stored signed and validated.
            EXPECT_EQ(lido.XML(), lido.XMLAssinado);
            // Whole signed texts are compared, so the event Id must agree as well, and signing the
            // same text twice must give the same signature.
            EXPECT_EQ(lido.XML(), esperado->Assinar(esperado->XML(), t.elemento));
            std::string saida;
            EXPECT_TRUE(xmlsecVerifica(lido.XML(), t.elemento, saida)) << saida;
            // Regenerates the unsigned text from the loaded model, to compare the fields without
            // the signature. It has to follow the checks above, because it replaces the signed XML
            // they read.
            lido.GerarXML();
            EXPECT_EQ(lido.XML(), esperado->XML());
            ASSERT_EQ(ev.Gerados().Count(), 1);
            EXPECT_TRUE(contem(ev.Gerados().Items(0).PathNome, "-" + std::string(t.codigo) + "-0"));
        }
    }
}

TEST(ReinfSerie2000Ini, CabecalhoPeriodicoEPadroes)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    ReinfR2060::TevtCPRB e(comp.get());
    // Section numbers join the parent's index with the item's own: tipoAjuste001001 is adjustment
    // 001 of tipoCod 001, and infoProc00101 is process 01 of the same tipoCod, with two digits for
    // its own part.
    e.LerIni(dfe::IniFile::FromText("[evtCPRB]\nSequencial=7\n[ideEvento]\nperApur=2024-05\n[ideContri]\nnrInsc=1\n"
                                    "[ideEstab]\nnrInscEstab=2\n[tipoCod001]\ncodAtivEcon=20110100\n"
                                    "[tipoAjuste001001]\ntpAjuste=1\n[infoProc00101]\ntpProc=2\n"));
    EXPECT_EQ(e.Sequencial, 7);
    // The text has no indRetif, nrRecibo, procEmi or tpInsc, so these checks fix the defaults:
    // original, empty receipt, the employer's application and CNPJ.
    EXPECT_EQ(e.ideEvento.indRetif, TIndRetificacao::trOriginal);
    EXPECT_EQ(e.ideEvento.NrRecibo, "");
    EXPECT_EQ(e.ideEvento.perApur, "2024-05");
    EXPECT_EQ(e.ideEvento.ProcEmi, TprocEmi::peAplicEmpregador);
    EXPECT_EQ(e.ideContri.TpInsc, TtpInsc::tiCNPJ);
    const auto& estab = e.infoCPRB.ideEstab;
    EXPECT_EQ(estab.tpInscEstab, TtpInsc::tiCNPJ);
    ASSERT_EQ(estab.tipoCod.Count(), 1);
    ASSERT_EQ(estab.tipoCod.Items(0).tipoAjuste.Count(), 1);
    EXPECT_EQ(estab.tipoCod.Items(0).tipoAjuste.Items(0).tpAjuste, TtpAjuste::taAcrescimo);
    ASSERT_EQ(estab.tipoCod.Items(0).infoProc.Count(), 1);
    EXPECT_EQ(estab.tipoCod.Items(0).infoProc.Items(0).tpProc, TtpProc::tpJudicial);
}
