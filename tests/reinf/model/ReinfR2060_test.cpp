// R-2060: the writer's rules (adjustments before processes, the suspended amounts) and the INI
// sections numbered under each activity.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfAmostras2000.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR2060::TevtCPRB;

// Each row gives a name, a change made to the event that preencherR2060 filled, the fragments the
// XML must contain and those it must not. The totals are stored fields, not sums taken from
// tipoCod: the first row clears the list and still expects 22275,00, which is the 13275,00 +
// 9000,00 of the two activities. A fragment that spans neighbouring tags also fixes their order
// and shows that nothing stands between them.
TEST(ReinfR2060, RegrasDoEscritor)
{
    // Zero is treated field by field: vlrCPRBSuspTotal and vlrCPRBapur vanish at 0, while
    // vlrCPRBSusp, vlrExcRecBruta and vlrAdicRecBruta are written as 0,00. The sample amounts
    // agree with each other: 300000 - 10000 + 5000 = 295000, and 4.5% of that is 13275.
    verificarRegras<TevtCPRB>(
        {
            {"sem atividades: os tres totais",
             [](TevtCPRB& e) { e.infoCPRB.ideEstab.tipoCod.Clear(); },
             {"<ideEstab><tpInscEstab>1</tpInscEstab><nrInscEstab>12345678000190</nrInscEstab>"
              "<vlrRecBrutaTotal>500000,00</vlrRecBrutaTotal><vlrCPApurTotal>22275,00</vlrCPApurTotal>"
              "<vlrCPRBSuspTotal>4500,00</vlrCPRBSuspTotal></ideEstab>"},
             {"<tipoCod>"}},
            {"total suspenso a zero ausente, suspenso do processo a zero escrito",
             [](TevtCPRB& e) { e.infoCPRB.ideEstab.vlrCPRBSuspTotal = 0; },
             {"<vlrCPApurTotal>22275,00</vlrCPApurTotal><tipoCod>",
              "<infoProc><tpProc>1</tpProc><nrProc>10880111111202401</nrProc><vlrCPRBSusp>0,00</vlrCPRBSusp></"
              "infoProc>"},
             {"<vlrCPRBSuspTotal>"}},
            {"ajustes antes dos processos",
             [](TevtCPRB&) {},
             {"<tipoCod><codAtivEcon>20110100</codAtivEcon><vlrRecBrutaAtiv>300000,00</vlrRecBrutaAtiv>"
              "<vlrExcRecBruta>10000,00</vlrExcRecBruta><vlrAdicRecBruta>5000,00</vlrAdicRecBruta>"
              "<vlrBcCPRB>295000,00</vlrBcCPRB><vlrCPRBapur>13275,00</vlrCPRBapur><tipoAjuste><tpAjuste>0</tpAjuste>"
              "<codAjuste>6</codAjuste><vlrAjuste>2000,00</vlrAjuste><descAjuste>Vendas canceladas</descAjuste>"
              "<dtAjuste>2024-01</dtAjuste></tipoAjuste><tipoAjuste><tpAjuste>1</tpAjuste><codAjuste>11</codAjuste>",
              "<descAjuste>Ajuste de periodo</descAjuste><dtAjuste>2024-02</dtAjuste></tipoAjuste><infoProc>"
              "<tpProc>2</tpProc><nrProc>00056789020244036100</nrProc><codSusp>5678</codSusp>"
              "<vlrCPRBSusp>4500,00</vlrCPRBSusp></infoProc></tipoCod>"},
             {}},
            {"contribuicao apurada a zero ausente, valores obrigatorios a zero escritos",
             [](TevtCPRB& e) { e.infoCPRB.ideEstab.tipoCod.Items(1).vlrCPRBapur = 0; },
             {"<codAtivEcon>20120200</codAtivEcon><vlrRecBrutaAtiv>200000,00</vlrRecBrutaAtiv>"
              "<vlrExcRecBruta>0,00</vlrExcRecBruta><vlrAdicRecBruta>0,00</vlrAdicRecBruta>"
              "<vlrBcCPRB>200000,00</vlrBcCPRB><tipoAjuste>"},
             {"<vlrCPRBapur>9000,00"}},
            {"ajuste com texto obrigatorio vazio",
             [](TevtCPRB& e) { e.infoCPRB.ideEstab.tipoCod.Items(1).tipoAjuste.Items(0).descAjuste.clear(); },
             {"<vlrAjuste>150,75</vlrAjuste><descAjuste/><dtAjuste>2024-02</dtAjuste>"},
             {}},
        },
        preencherR2060);
}

TEST(ReinfR2060Ini, AjustesEProcessosNumeradosPorAtividade)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtCPRB e(comp.get());
    // The child sections carry the activity's three digits first: tipoAjuste002001 is adjustment
    // 001 of activity 002, and infoProc00201 is process 01 of the same activity, with two digits
    // for the process. The adjustment of activity 001 stands after those of 002 on purpose, since
    // the number and not the place in the text decides the owner.
    e.LerIni(
        dfe::IniFile::FromText("[tipoCod001]\ncodAtivEcon=A\n[tipoCod002]\ncodAtivEcon=B\n"
                               "[tipoAjuste002001]\ntpAjuste=1\ncodAjuste=10\nvlrAjuste=1.234,56\ndtAjuste=2024-01\n"
                               "[tipoAjuste002002]\ntpAjuste=0\ncodAjuste=3\n"
                               "[tipoAjuste001001]\ntpAjuste=0\ncodAjuste=1\n"
                               "[infoProc00201]\ntpProc=1\nvlrCPRBSusp=abc\n[infoProc00103]\ntpProc=2\n"));
    const auto& cods = e.infoCPRB.ideEstab.tipoCod;
    ASSERT_EQ(cods.Count(), 2);
    EXPECT_EQ(cods.Items(0).tipoAjuste.Count(), 1);
    // infoProc00103 belongs to this activity, but there is no 01 or 02 before it, so the numbered
    // reading stops before reaching it.
    EXPECT_EQ(cods.Items(0).infoProc.Count(), 0);
    const auto& b = cods.Items(1);
    EXPECT_EQ(b.codAtivEcon, "B");
    ASSERT_EQ(b.tipoAjuste.Count(), 2);
    EXPECT_EQ(b.tipoAjuste.Items(0).tpAjuste, TtpAjuste::taAcrescimo);
    EXPECT_EQ(b.tipoAjuste.Items(0).codAjuste, TcodAjuste::caValAporte);
    // The text 1.234,56 has a point for thousands and a decimal comma.
    EXPECT_DOUBLE_EQ(b.tipoAjuste.Items(0).vlrAjuste, 1234.56);
    EXPECT_EQ(b.tipoAjuste.Items(0).dtAjuste, "2024-01");
    EXPECT_EQ(b.tipoAjuste.Items(1).codAjuste, TcodAjuste::caAdiValDif);
    ASSERT_EQ(b.infoProc.Count(), 1);
    EXPECT_EQ(b.infoProc.Items(0).tpProc, TtpProc::tpAdministrativo);
    // An amount that is not a number (abc) is read as 0 and the process is kept.
    EXPECT_DOUBLE_EQ(b.infoProc.Items(0).vlrCPRBSusp, 0);
}
