// R-2098: the reopening at every published layout against reference files and the authority's
// schemas, its exact content, and the INI import through the event set.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/ReinfR2098.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR2098::TevtReabreEvPer;

namespace {

// Fills the period, the issuer and the contributor; the fixture of each layout is built from these
// same values.
void preencher(TevtReabreEvPer& e)
{
    e.ideEvento.perApur = "2024-05";
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
}

} // namespace

TEST(ReinfR2098, DocumentosIguaisAsReferenciasEValidosNoSchemaDaReceita)
{
    for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02}) {
        SCOPED_TRACE(VersaoReinfToStr(v));
        auto comp = novoComponente(v);
        TevtReabreEvPer e(comp.get());
        preencher(e);
        ASSERT_TRUE(e.GerarXML());
        // There is one reference per layout, found by the version text, as in R-2098-2_01_02.xml.
        conferirReferencia(e.XML(), fixture("r2098", "R-2098-" + VersaoReinfToStr(v) + ".xml"));
        // The returned text is not used: signing also leaves the result in XMLAssinado, which the
        // next line checks, so the order of the two calls matters.
        e.Assinar(e.XML(), "evtReabreEvPer");
        conferirAssinado(e, e.XMLAssinado, "evtReabreEvPer", TReinfSchema::schevtReabreEvPer);
    }
}

TEST(ReinfR2098, SoAIdentificacaoSemIndRetif)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtReabreEvPer e(comp.get());
    preencher(e);
    // A receipt number is filled on purpose, to show that this event does not write it.
    e.ideEvento.NrRecibo = "1-00-1234-1234-1";
    e.GerarXML();
    // The single long fragment proves that nothing stands between the tags: no indRetif and no
    // receipt. It also shows the inscription cut from 12345678000190 to its first eight digits.
    EXPECT_TRUE(
        contem(e.XML(),
               "<evtReabreEvPer id=\"ID1123456780000002024030514070900042\"><ideEvento><perApur>2024-05</perApur>"
               "<tpAmb>1</tpAmb><procEmi>1</procEmi><verProc>KAVRO 1.0</verProc></ideEvento><ideContri>"
               "<tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri></evtReabreEvPer></Reinf>"))
        << e.XML();
}

TEST(ReinfR2098Ini, FixturePeloConjuntoDaOMesmoDocumento)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("r2098-ini").string());
    // Set before either event is generated, and on the component they share, so the expected
    // document and the loaded one follow the same rule for a public body.
    comp->Configuracoes().Geral().TipoContribuinte = TContribuinte::tcOrgaoPublico;
    TevtReabreEvPer esperado(comp.get());
    preencher(esperado);
    esperado.ideContri.NrInsc = "12345678000190";
    esperado.GerarXML();
    TEventos ev(comp.get());
    carregarIni(ev, fixture("r2098", "R-2098.ini"));
    ASSERT_EQ(ev.ReinfEventos().R2098().Count(), 1);
    auto& e = ev.ReinfEventos().R2098().Items(0).evtReabreEvPer();
    EXPECT_TRUE(e.ideContri.OrgaoPublico);
    EXPECT_EQ(e.ideEvento.indRetif, TIndRetificacao::trOriginal); // the text's indRetif is not read
    // The set signed its event on loading, so the expected one is signed here before the texts are
    // compared.
    EXPECT_EQ(e.XML(), esperado.Assinar(esperado.XML(), "evtReabreEvPer"));
}
