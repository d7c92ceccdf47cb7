// R-4040: optional and mandatory amounts, the empty description, the limits of its two lists and
// its INI numbering.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/ReinfPagamentosTeste.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR4040::TevtBenefNId;

TEST(ReinfR4040, ValoresEDescricao)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtBenefNId e(comp.get());
    preencherR4040(e);
    auto& p = e.ideEstab.ideNat.Items(1).infoPgto.Items(0);
    // Zero vlrLiq and vlrIR disappear, but vlrBaseIR is mandatory and stays as 0,00. The empty
    // description is kept as an empty element.
    p.vlrLiq = 0;
    p.vlrBaseIR = 0;
    p.vlrIR = 0;
    p.descr = "";
    // Emptied so that infoPgto closes right after descr, as the expected fragment needs.
    p.infoProcRet.Clear();
    e.GerarXML();
    EXPECT_TRUE(contem(e.XML(),
                       "<ideNat><natRend>19009</natRend><infoPgto><dtFG>2024-03-20</dtFG>"
                       "<vlrBaseIR>0,00</vlrBaseIR><descr/></infoPgto></ideNat>"))
        << e.XML();
}

TEST(ReinfR4040, NaturezasEPagamentosAcimaDoLimite)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    {
        SCOPED_TRACE("32 ideNat");
        TevtBenefNId e(comp.get());
        preencherR4040(e);
        while (e.ideEstab.ideNat.Count() < 32)
            e.ideEstab.ideNat.New().natRend = "19009";
        e.GerarXML();
        EXPECT_EQ(ocorrencias(e.XML(), "<ideNat>"), 32);
        const auto alertas = alertasDeOcorrencias(e);
        ASSERT_EQ(alertas.size(), 1u);
        EXPECT_TRUE(contem(alertas[0], "/ideNat(Informações de pagamentos a beneficiários não indentificados)"))
            << alertas[0];
        EXPECT_TRUE(contem(alertas[0], "Máximo 31"));
    }
    {
        SCOPED_TRACE("32 pagamentos numa natureza");
        TevtBenefNId e(comp.get());
        preencherR4040(e);
        // The limit of 31 applies to each nature. This one reaches 32, and the other two payments
        // counted below, 34 in all, belong elsewhere and raise no alert.
        auto& lista = e.ideEstab.ideNat.Items(1).infoPgto;
        while (lista.Count() < 32)
            lista.New().dtFG = core::EncodeDate(2024, 3, 1);
        e.GerarXML();
        EXPECT_EQ(ocorrencias(e.XML(), "<infoPgto>"), 34);
        const auto alertas = alertasDeOcorrencias(e);
        ASSERT_EQ(alertas.size(), 1u);
        EXPECT_TRUE(contem(alertas[0], "/infoPgto(")) << alertas[0];
    }
}

TEST(ReinfR4040Ini, NumeracaoPorNivel)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_01);
    TevtBenefNId e(comp.get());
    // Payments carry the number of their nature first, so infoPgto002001 leaves nature 001 without
    // any. Two lists end on a value, not on a missing section: ideNat003 exists but says FIM, and
    // the second infoProcRet has an empty tpProcRet. In 1.000,50 the point groups thousands and
    // the comma marks decimals.
    e.LerIni(dfe::IniFile::FromText(R"(
[ideEstab]
nrInscEstab=12345678000190
ideEvtAdic=EVT1
[ideNat001]
natRend=19001
[ideNat002]
natRend=19009
[infoPgto002001]
dtFG=20/03/2024
vlrBaseIR=1.000,50
dtEscrCont=31/03/2024
descr=Sem causa
[infoProcRet002001001]
tpProcRet=2
nrProcRet=55
[infoProcRet002001002]
tpProcRet=
[ideNat003]
natRend=FIM
)"));
    EXPECT_EQ(e.ideEstab.ideEvtAdic, ""); // read only at 2_01_02
    ASSERT_EQ(e.ideEstab.ideNat.Count(), 2);
    EXPECT_EQ(e.ideEstab.ideNat.Items(0).infoPgto.Count(), 0);
    auto& p = e.ideEstab.ideNat.Items(1).infoPgto.Items(0);
    EXPECT_DOUBLE_EQ(p.vlrBaseIR, 1000.5);
    // The text does give this date, but the import at 2_01_01 leaves the field null.
    EXPECT_TRUE(p.dtEscrCont.isNull());
    ASSERT_EQ(p.infoProcRet.Count(), 1);
    EXPECT_EQ(p.infoProcRet.Items(0).tpProcRet, TtpProc::tpJudicial);
}
