// R-1070: documents of the three modes at every published layout against reference files and
// the authority's schemas, the writer's rules (exclusion, court data, suspension code, court
// identifier width, list limit) and the INI import through the event set.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/ReinfR1070.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR1070::TevtTabProcesso;

namespace {

/// A judicial process with two suspensions (the second without a code) and its court; every
/// field is filled whatever the mode, so the exclusion shows what the writer leaves out.
void preencher(TevtTabProcesso& e, TTipoOperacao modo)
{
    // The filling itself looks at the mode only for novaValidade; what an exclusion leaves out is
    // decided by the writer.
    e.ModoLancamento = modo;
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    auto& p = e.infoProcesso.ideProcesso;
    p.tpProc = TtpProc::tpJudicial;
    p.nrProc = "50012345620244036100";
    p.IniValid = "2024-01";
    p.FimValid = "2024-12";
    p.indAutoria = TindAutoria::taContribuinte;
    // The first suspension is completed before the second is added, so its reference is not used
    // once the list has grown.
    auto& s1 = p.infoSusp.New();
    s1.codSusp = "123";
    s1.indSusp = TindSusp::siLiminarMandadoSeguranca;
    s1.dtDecisao = core::EncodeDate(2024, 1, 15);
    s1.indDeposito = TtpSimNao::tpNao;
    // codSusp is left unset here on purpose of the rules below: with no code in this item, a
    // "<codSusp>" found in the document can only come from the first one.
    auto& s2 = p.infoSusp.New();
    s2.indSusp = TindSusp::siDepositoJudicialMontanteIntegral;
    s2.dtDecisao = core::EncodeDate(2024, 2, 20);
    s2.indDeposito = TtpSimNao::tpSim;
    p.DadosProcJud().UfVara = "SP";
    // Stored as a number, so leading zeros are the writer's work; this value already has the full
    // seven digits.
    p.DadosProcJud().codMunic = 3550308;
    p.DadosProcJud().idVara = "7";
    // Calling novaValidade() creates the group, so it is reached only in the mode that should
    // carry it.
    if (modo == TTipoOperacao::toAlteracao) {
        e.infoProcesso.novaValidade().IniValid = "2025-01";
        e.infoProcesso.novaValidade().FimValid = "2025-12";
    }
}

struct Caso {
    TVersaoReinf versao;
    TTipoOperacao modo;
    // Derives the name from the fields, so label, fixture and case cannot drift apart: 2_01_02
    // with toExclusao gives "exclusao-2_01_02".
    std::string nome() const { return NomeModoLancamento(modo) + "-" + VersaoReinfToStr(versao); }
};

// Crosses three layouts with three modes, nine documents in all; another layout in the outer list
// needs a fixture for each mode.
std::vector<Caso> casosReferencia()
{
    std::vector<Caso> casos;
    for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02})
        for (TTipoOperacao m : {TTipoOperacao::toInclusao, TTipoOperacao::toAlteracao, TTipoOperacao::toExclusao})
            casos.push_back({v, m});
    return casos;
}

} // namespace

TEST(ReinfR1070, DocumentosIguaisAsReferenciasEValidosNoSchemaDaReceita)
{
    for (const auto& c : casosReferencia()) {
        SCOPED_TRACE(c.nome());
        auto comp = novoComponente(c.versao);
        TevtTabProcesso e(comp.get());
        preencher(e, c.modo);
        ASSERT_TRUE(e.GerarXML());
        // Checked before signing, because the fixtures hold the unsigned form.
        conferirReferencia(e.XML(), fixture("r1070", "R-1070-" + c.nome() + ".xml"));
        const std::string assinado = e.Assinar(e.XML(), "evtTabProcesso");
        conferirAssinado(e, e.XMLAssinado, "evtTabProcesso", TReinfSchema::schevtTabProcesso);
        // An rfind limited to position 0 tests the prefix: signing must keep the declaration at
        // the start, directly followed by the root element.
        EXPECT_EQ(assinado.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Reinf", 0), 0u);
    }
}

TEST(ReinfR1070, RegrasDoEscritor)
{
    // Each row has its own layout, since the width of idVara depends on it. The mode is the one
    // used for filling, and an adjustment may change it afterwards.
    struct Regra {
        const char* nome;
        TVersaoReinf versao;
        TTipoOperacao modo;
        std::function<void(TevtTabProcesso&)> ajuste;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    };
    // The explicit reference return type matters: without it the lambda would return a copy and
    // the adjustments would never reach the event.
    const auto proc = [](TevtTabProcesso& e) -> ReinfR1070::TideProcesso& { return e.infoProcesso.ideProcesso; };
    // Builds an adjustment for one value. The inner lambda keeps its own copy of the helper and
    // the pointer to a string literal, so it stays usable after this call returns. Only item 0 is
    // changed.
    const auto codSusp = [proc](const char* v) {
        return [proc, v](TevtTabProcesso& e) { proc(e).infoSusp.Items(0).codSusp = v; };
    };
    const auto idVara = [proc](const char* v) {
        return [proc, v](TevtTabProcesso& e) { proc(e).DadosProcJud().idVara = v; };
    };
    // codSusp would stand between these two tags, so finding them side by side shows it was left
    // out of the first suspension. Code 01 belongs to that item alone.
    const std::string semCodigo = "<infoSusp><indSusp>01</indSusp>";
    // A positive codSusp is padded to 14 digits: "123" becomes 00000000000123. Zero, empty,
    // non-numeric and negative values are dropped, while longer ones are written whole, even
    // beyond 64 bits. idVara "7" becomes 07 in 1_03_02 and 0007 from 1_04_00 on, and codMunic is
    // padded to seven digits, so 0 still appears as 0000000.
    const std::vector<Regra> regras = {
        {"exclusao so identifica o processo",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toExclusao,
         {},
         {"<exclusao><ideProcesso><tpProc>2</tpProc><nrProc>50012345620244036100</nrProc><iniValid>2024-01</iniValid>"
          "<fimValid>2024-12</fimValid></ideProcesso></exclusao>"},
         {"<indAutoria>", "<infoSusp>", "<dadosProcJud>"}},
        {"processo administrativo sem dadosProcJud",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         [proc](TevtTabProcesso& e) { proc(e).tpProc = TtpProc::tpAdministrativo; },
         {"<tpProc>1</tpProc>", "</infoSusp></ideProcesso>"},
         {"<dadosProcJud>"}},
        {"codSusp 123 com 14 digitos",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         codSusp("123"),
         {"<infoSusp><codSusp>00000000000123</codSusp><indSusp>01</indSusp>"},
         {}},
        {"codSusp 0 omitido",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         codSusp("0"),
         {semCodigo},
         {"<codSusp>"}},
        {"codSusp vazio omitido",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         codSusp(""),
         {semCodigo},
         {"<codSusp>"}},
        {"codSusp abc omitido",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         codSusp("abc"),
         {semCodigo},
         {"<codSusp>"}},
        {"codSusp -5 omitido",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         codSusp("-5"),
         {semCodigo},
         {"<codSusp>"}},
        {"codSusp longo escrito inteiro",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         codSusp("123456789012345"),
         {"<codSusp>123456789012345</codSusp>"},
         {}},
        {"codSusp alem de 64 bits escrito inteiro",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         codSusp("99999999999999999999999"),
         {"<codSusp>99999999999999999999999</codSusp>"},
         {}},
        {"idVara 7 em 1_03_02",
         TVersaoReinf::v1_03_02,
         TTipoOperacao::toInclusao,
         idVara("7"),
         {"<idVara>07</idVara>"},
         {}},
        {"idVara 7 em 1_04_00",
         TVersaoReinf::v1_04_00,
         TTipoOperacao::toInclusao,
         idVara("7"),
         {"<idVara>0007</idVara>"},
         {}},
        {"idVara 7 em 2_01_02",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         idVara("7"),
         {"<idVara>0007</idVara>"},
         {}},
        {"idVara 12345 inteiro em 1_04_00",
         TVersaoReinf::v1_04_00,
         TTipoOperacao::toInclusao,
         idVara("12345"),
         {"<idVara>12345</idVara>"},
         {}},
        {"codMunic com zeros",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         [proc](TevtTabProcesso& e) { proc(e).DadosProcJud().codMunic = 12345; },
         {"<codMunic>0012345</codMunic>"},
         {}},
        {"codMunic 0",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         [proc](TevtTabProcesso& e) { proc(e).DadosProcJud().codMunic = 0; },
         {"<codMunic>0000000</codMunic>"},
         {}},
        {"alteracao sem novaValidade",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toInclusao,
         [](TevtTabProcesso& e) { e.ModoLancamento = TTipoOperacao::toAlteracao; },
         {"</dadosProcJud></ideProcesso></alteracao>"},
         {"<novaValidade>"}},
        {"novaValidade so em alteracao",
         TVersaoReinf::v2_01_02,
         TTipoOperacao::toAlteracao,
         [](TevtTabProcesso& e) { e.ModoLancamento = TTipoOperacao::toInclusao; },
         {"</ideProcesso></inclusao>"},
         {"<novaValidade>"}},
    };
    for (const auto& r : regras) {
        SCOPED_TRACE(r.nome);
        auto comp = novoComponente(r.versao);
        TevtTabProcesso e(comp.get());
        preencher(e, r.modo);
        // An empty std::function throws when called, and the exclusion row has none.
        if (r.ajuste)
            r.ajuste(e);
        ASSERT_TRUE(e.GerarXML());
        for (const auto& p : r.presentes)
            EXPECT_TRUE(contem(e.XML(), p)) << p << "\n" << e.XML();
        for (const auto& a : r.ausentes)
            EXPECT_FALSE(contem(e.XML(), a)) << a << "\n" << e.XML();
    }
}

// Values that are too long are reported twice, first as an alert while writing and then as a
// schema error. The writer does not shorten them, because a cut identifier could point to another
// court or suspension.
TEST(ReinfR1070, ValorLongoNaoCortadoGeraAlertaEORecusaDoSchema)
{
    const struct {
        const char* nome;
        std::function<void(ReinfR1070::TideProcesso&)> ajuste;
        // Text the alert must contain, so that an alert about another field is not counted.
        const char* alerta;
    } casos[] = {
        {"idVara", [](ReinfR1070::TideProcesso& p) { p.DadosProcJud().idVara = "12345"; }, "idVara"},
        {"codSusp", [](ReinfR1070::TideProcesso& p) { p.infoSusp.Items(0).codSusp = "123456789012345"; }, "codSusp"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtTabProcesso e(comp.get());
        preencher(e, TTipoOperacao::toInclusao);
        c.ajuste(e.infoProcesso.ideProcesso);
        e.GerarXML();
        int alertas = 0;
        // Both conditions must hold for the same alert: the field's name and the message about the
        // maximum size. Exactly one is expected, as only one field was changed.
        for (const auto& a : e.Gerador.ListaDeAlertas())
            if (contem(a, c.alerta) && contem(a, "Tamanho maior que o máximo permitido"))
                ++alertas;
        EXPECT_EQ(alertas, 1);
        // Signing does not check the content, so the oversized value gets this far and Validar is
        // the step that refuses it.
        e.Assinar(e.XML(), "evtTabProcesso");
        EXPECT_THROW(e.Validar(TReinfSchema::schevtTabProcesso), EReinfException);
        std::string saida;
        // The outside check must refuse it too, which shows that the exception above comes from
        // the schema's own limit.
        EXPECT_FALSE(xmllintValida(e.XMLAssinado, xsdDoEvento(e, "evtTabProcesso"), saida));
    }
}

TEST(ReinfR1070, CinquentaEUmaSuspensoesTodasEscritasComUmAlerta)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtTabProcesso e(comp.get());
    preencher(e, TTipoOperacao::toInclusao);
    auto& lista = e.infoProcesso.ideProcesso.infoSusp;
    // Filling already gave two suspensions, so 49 copies of the first are added to go one past the
    // limit of 50.
    while (lista.Count() < 51)
        lista.New() = lista.Items(0);
    e.GerarXML();
    std::size_t n = 0;
    for (auto p = e.XML().find("<infoSusp>"); p != std::string::npos; p = e.XML().find("<infoSusp>", p + 1))
        ++n;
    // All 51 are in the document: the limit produces an alert and does not cut the list.
    EXPECT_EQ(n, 51u);
    int alertas = 0;
    // The alert must carry both the limit and the description of this list, so an alert from any
    // other list is not counted.
    for (const auto& a : e.Gerador.ListaDeAlertas())
        if (contem(a, "Número de ocorrências maior que o máximo permitido - Máximo 50")
            && contem(a, "Lista de Informações de Suspensão"))
            ++alertas;
    EXPECT_EQ(alertas, 1);
}

// ---- INI import --------------------------------------------------------------------------------

TEST(ReinfR1070Ini, FixturePorModoPeloConjuntoDaOMesmoDocumento)
{
    for (TTipoOperacao m : {TTipoOperacao::toInclusao, TTipoOperacao::toAlteracao, TTipoOperacao::toExclusao}) {
        SCOPED_TRACE(NomeModoLancamento(m));
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        // Keeps whatever the import saves inside a temporary folder of this test.
        comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("r1070-ini").string());
        TevtTabProcesso esperado(comp.get());
        preencher(esperado, m);
        // Generated first because the comparison below signs the text that XML() returns.
        esperado.GerarXML();
        TEventos ev(comp.get());
        carregarIni(ev, fixture("r1070", "R-1070-" + NomeModoLancamento(m) + ".ini"));
        ASSERT_EQ(ev.ReinfEventos().R1070().Count(), 1);
        auto& e = ev.ReinfEventos().R1070().Items(0).evtTabProcesso();
        EXPECT_EQ(e.infoProcesso.novaValidadeInst(), m == TTipoOperacao::toAlteracao);
        EXPECT_EQ(e.XML(), esperado.Assinar(esperado.XML(), "evtTabProcesso")); // signed and validated on import
        // The reader skips the suspensions for an exclusion; the writer would omit them anyway, so
        // only this count shows it.
        EXPECT_EQ(e.infoProcesso.ideProcesso.infoSusp.Count(), m == TTipoOperacao::toExclusao ? 0 : 2);
    }
}

TEST(ReinfR1070Ini, SecoesCondicionaisEPadroes)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    {
        SCOPED_TRACE("dadosProcJud so com UfVara");
        TevtTabProcesso e(comp.get());
        // UfVara decides whether the section is read at all. Left blank, the valid codMunic beside
        // it is ignored and stays 0.
        e.LerIni(dfe::IniFile::FromText("[dadosProcJud]\nUfVara=\ncodMunic=3550308\n"));
        EXPECT_EQ(e.infoProcesso.ideProcesso.DadosProcJud().codMunic, 0);
        TevtTabProcesso com(comp.get());
        // The key is in lower case here, so this also shows that key names are matched without
        // regard to case.
        com.LerIni(dfe::IniFile::FromText("[dadosProcJud]\nufvara=RJ\n"));
        const auto& d = com.infoProcesso.ideProcesso.DadosProcJud();
        EXPECT_EQ(d.UfVara, "RJ");
        EXPECT_EQ(d.codMunic, 0);
        // The absent idVara is read as the text "0", not as an empty string.
        EXPECT_EQ(d.idVara, "0");
    }
    {
        SCOPED_TRACE("padroes das suspensoes");
        TevtTabProcesso e(comp.get());
        // The second section holds the end mark FIM, so the list keeps one item. That item gives
        // only its code, which leaves the other fields to show their defaults.
        e.LerIni(dfe::IniFile::FromText("[infoSusp01]\ncodSusp=1\n[infoSusp02]\ncodSusp=FIM\n"));
        const auto& p = e.infoProcesso.ideProcesso;
        ASSERT_EQ(p.infoSusp.Count(), 1);
        EXPECT_EQ(p.infoSusp.Items(0).indSusp, TindSusp::siLiminarMandadoSeguranca);
        EXPECT_EQ(p.infoSusp.Items(0).indDeposito, TtpSimNao::tpSim);
        EXPECT_TRUE(p.infoSusp.Items(0).dtDecisao.isNull());
        EXPECT_EQ(p.tpProc, TtpProc::tpAdministrativo);
    }
    {
        SCOPED_TRACE("suspensao sem codSusp nao entra");
        TevtTabProcesso e(comp.get());
        // codSusp decides whether a numbered section counts: without it the section is treated as
        // the end of the list, even though indSusp is filled.
        e.LerIni(dfe::IniFile::FromText("[infoSusp01]\nindSusp=02\n"));
        EXPECT_EQ(e.infoProcesso.ideProcesso.infoSusp.Count(), 0);
    }
}
