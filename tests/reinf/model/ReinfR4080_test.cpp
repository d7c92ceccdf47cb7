// R-4080: the mandatory tax, a paying source without natures and the INI numbering.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/ReinfPagamentosTeste.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR4080::TevtRetRec;

// Drives the R-4080 writer and INI reader and compares fragments of the produced XML or fields of
// the object. The event is built on a raw pointer to the component, so the component is declared
// first and outlives it. A shared helper fills the event, then a test changes just the part it is
// about before generating.
TEST(ReinfR4080, ImpostoObrigatorioEFonteSemRendimentos)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtRetRec e(comp.get());
    preencherR4080(e);
    e.GerarXML();
    EXPECT_TRUE(contem(e.XML(),
                       "<vlrBruto>800,00</vlrBruto><vlrBaseIR>800,00</vlrBaseIR><vlrIR>0,00</vlrIR>"
                       "</infoRec>"));

    TevtRetRec vazio(comp.get());
    preencherR4080(vazio);
    vazio.ideEstab.ideFont.ideRend.Clear();
    vazio.GerarXML();
    EXPECT_TRUE(contem(vazio.XML(), "<ideFont><cnpjFont>55666777000188</cnpjFont></ideFont></ideEstab>"));
}

TEST(ReinfR4080, CentoEUmRendimentosComUmAlerta)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtRetRec e(comp.get());
    preencherR4080(e);
    auto& lista = e.ideEstab.ideFont.ideRend;
    // Tops the list up to 101 entries, one above the limit of 100: the surplus entry is still
    // written, and the overflow yields a single alert.
    while (lista.Count() < 101)
        lista.New().natRend = "17001";
    e.GerarXML();
    EXPECT_EQ(ocorrencias(e.XML(), "<ideRend>"), 101);
    const auto alertas = alertasDeOcorrencias(e);
    ASSERT_EQ(alertas.size(), 1u);
    EXPECT_TRUE(contem(alertas[0], "/ideRend(Identificação do rendimento)")) << alertas[0];
    EXPECT_TRUE(contem(alertas[0], "Máximo 100"));
}

TEST(ReinfR4080Ini, NumeracaoPorNivelEObservDoRecebimento)
{
    // Section names add three digits per nesting level: infoProcRet001001003 is item 3 of infoRec
    // 1 of ideRend 1.
    const std::string ini = R"(
[ideEstab]
nrInscEstab=12345678000190
[ideFont]
cnpjFont=55666777000188
[ideRend001]
natRend=17001
observ=Servicos
[infoRec001001]
dtFG=08/03/2024
vlrIR=150
observ=NF 1
[infoProcRet001001001]
tpProcRet=1
nrProcRet=10
[infoProcRet001001003]
tpProcRet=1
)";
    for (TVersaoReinf v : {TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02}) {
        SCOPED_TRACE(VersaoReinfToStr(v));
        auto comp = novoComponente(v);
        TevtRetRec e(comp.get());
        e.LerIni(dfe::IniFile::FromText(ini));
        EXPECT_EQ(e.ideEstab.ideFont.cnpjFont, "55666777000188");
        auto& rend = e.ideEstab.ideFont.ideRend.Items(0);
        EXPECT_EQ(rend.observ, "Servicos");
        auto& r = rend.infoRec.Items(0);
        EXPECT_DOUBLE_EQ(r.vlrIR, 150);
        EXPECT_EQ(r.observ, v == TVersaoReinf::v2_01_02 ? "NF 1" : "");
        // Number 002 is absent, so reading stops at the gap and 003 is not taken.
        EXPECT_EQ(r.infoProcRet.Count(), 1);
    }
}
