// R-2050 and R-2055: the writers' rules (R-2055's producer from the acquirer's object, the
// option only when set, judicial processes without their kind) and the INI sections.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfAmostras2000.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR2050::TevtComProd;
using ReinfR2055::TevtAqProd;

TEST(ReinfR2050, RegrasDoEscritor)
{
    // The sample's totals match its parts: 100000 + 50000 received gives 150000, and the suspended
    // 600, 50 and 100 are those of the processes under the two types. The fragments quote these
    // amounts, so a change to preencherR2050 has to be followed here.
    verificarRegras<TevtComProd>(
        {
            {"sem tipos de comercializacao: os sete totais",
             [](TevtComProd& e) { e.infoComProd.ideEstab.tipoCom.Clear(); },
             {"<ideEstab><tpInscEstab>1</tpInscEstab><nrInscEstab>12345678000190</nrInscEstab>"
              "<vlrRecBrutaTotal>150000,00</vlrRecBrutaTotal><vlrCPApur>1800,00</vlrCPApur>"
              "<vlrRatApur>150,00</vlrRatApur><vlrSenarApur>300,00</vlrSenarApur><vlrCPSuspTotal>600,00</"
              "vlrCPSuspTotal>"
              "<vlrRatSuspTotal>50,00</vlrRatSuspTotal><vlrSenarSuspTotal>100,00</vlrSenarSuspTotal></ideEstab>"},
             {"<tipoCom>"}},
            {"suspensos a zero ausentes, apurados a zero escritos",
             [](TevtComProd& e) {
                 auto& i = e.infoComProd.ideEstab;
                 // The chain sets one assessed total and the three suspended ones to zero. The
                 // assessed one must still appear as "0,00", while the suspended ones must vanish,
                 // so that tipoCom follows vlrSenarApur directly.
                 i.vlrCPApur = i.vlrCPSuspTotal = i.vlrRatSuspTotal = i.vlrSenarSuspTotal = 0;
             },
             {"<vlrCPApur>0,00</vlrCPApur>", "<vlrSenarApur>300,00</vlrSenarApur><tipoCom>"},
             {"<vlrCPSuspTotal>", "<vlrRatSuspTotal>", "<vlrSenarSuspTotal>"}},
            {"processos dentro de cada tipo, opcionais a zero ausentes",
             [](TevtComProd&) {},
             {"<tipoCom><indCom>1</indCom><vlrRecBruta>100000,00</vlrRecBruta><infoProc><tpProc>2</tpProc>"
              "<nrProc>00045678920234036100</nrProc><codSusp>1234</codSusp><vlrCPSusp>600,00</vlrCPSusp>"
              "<vlrRatSusp>50,00</vlrRatSusp></infoProc></tipoCom>",
              "<tipoCom><indCom>9</indCom><vlrRecBruta>50000,00</vlrRecBruta><infoProc><tpProc>1</tpProc>"
              "<nrProc>10880765432202311</nrProc><vlrSenarSusp>100,00</vlrSenarSusp></infoProc></tipoCom></ideEstab>"},
             {}},
        },
        preencherR2050);
}

TEST(ReinfR2055, RegrasDoEscritor)
{
    // The producer's fields and indOpcCP sit in the ideEstabAdquir object beside the acquirer's,
    // but are written inside a nested ideProdutor element. A process is an infoProc entry in
    // memory and an infoProcJud element in the XML: its nrProc goes out as nrProcJud and its
    // tpProc not at all. A blank indOpcCP counts as unset, while a zero discount is still written
    // as "0,00".
    verificarRegras<TevtAqProd>(
        {
            {"produtor dentro do adquirente, do mesmo objeto, com a opcao",
             [](TevtAqProd&) {},
             {"<infoAquisProd><ideEstabAdquir><tpInscAdq>1</tpInscAdq><nrInscAdq>12345678000190</nrInscAdq>"
              "<ideProdutor><tpInscProd>2</tpInscProd><nrInscProd>12345678909</nrInscProd><indOpcCP>S</indOpcCP>"
              "<detAquis><indAquis>1</indAquis><vlrBruto>80000,00</vlrBruto><vlrCPDescPR>960,00</vlrCPDescPR>"
              "<vlrRatDescPR>80,00</vlrRatDescPR><vlrSenarDesc>160,00</vlrSenarDesc><infoProcJud>",
              "</detAquis></ideProdutor></ideEstabAdquir></infoAquisProd></evtAqProd>"},
             {}},
            {"opcao vazia ausente",
             [](TevtAqProd& e) { e.infoAquisProd.ideEstabAdquir.indOpcCP = " "; },
             {"<nrInscProd>12345678909</nrInscProd><detAquis>"},
             {"<indOpcCP"}},
            {"processo judicial sem o tipo, numero como nrProcJud",
             [](TevtAqProd&) {},
             {"<infoProcJud><nrProcJud>00045678920234036100</nrProcJud><codSusp>1234</codSusp>"
              "<vlrCPNRet>240,00</vlrCPNRet><vlrRatNRet>20,00</vlrRatNRet><vlrSenarNRet>40,00</vlrSenarNRet></"
              "infoProcJud>",
              "<infoProcJud><nrProcJud>00067890120224036100</nrProcJud><vlrCPNRet>120,00</vlrCPNRet></infoProcJud>"},
             {"<tpProc>", "<nrProc>", "<infoProc>"}},
            {"descontos obrigatorios a zero escritos",
             [](TevtAqProd& e) { e.infoAquisProd.ideEstabAdquir.detAquis.Items(1).vlrSenarDesc = 0; },
             {"<detAquis><indAquis>2</indAquis><vlrBruto>20000,35</vlrBruto><vlrCPDescPR>240,00</vlrCPDescPR>"
              "<vlrRatDescPR>20,00</vlrRatDescPR><vlrSenarDesc>0,00</vlrSenarDesc></detAquis>"},
             {}},
        },
        preencherR2055);
}

// ---- INI import --------------------------------------------------------------------------------

TEST(ReinfR2050Ini, TiposEProcessosNumerados)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtComProd e(comp.get());
    // The type takes one digit and the process two: infoProc102 is process 02 of tipoCom1. FIM at
    // infoProc201 leaves the second type without processes, and the empty indCom of tipoCom3 ends
    // the types, so tipoCom4 is not read.
    e.LerIni(
        dfe::IniFile::FromText("[ideEstab]\nnrInscEstab=1\nvlrSenarSuspTotal=1,5\n[tipoCom1]\nindCom=8\n"
                               "[infoProc101]\ntpProc=2\nnrProc=11\n[infoProc102]\ntpProc=1\n[tipoCom2]\nindCom=7\n"
                               "[infoProc201]\ntpProc=FIM\n[tipoCom3]\nindCom=\n[tipoCom4]\nindCom=1\n"));
    const auto& estab = e.infoComProd.ideEstab;
    // [ideEstab] is present but has no tpInscEstab key, and the kind still comes out as CNPJ.
    EXPECT_EQ(estab.tpInscEstab, TtpInsc::tiCNPJ);
    EXPECT_DOUBLE_EQ(estab.vlrSenarSuspTotal, 1.5);
    ASSERT_EQ(estab.tipoCom.Count(), 2);
    // The codes in the text become enum values: 8 gives icPAA here, and 7 gives icProdIsenta
    // below.
    EXPECT_EQ(estab.tipoCom.Items(0).indCom, TindCom::icPAA);
    ASSERT_EQ(estab.tipoCom.Items(0).infoProc.Count(), 2);
    EXPECT_EQ(estab.tipoCom.Items(0).infoProc.Items(0).tpProc, TtpProc::tpJudicial);
    EXPECT_EQ(estab.tipoCom.Items(0).infoProc.Items(0).nrProc, "11");
    EXPECT_EQ(estab.tipoCom.Items(1).indCom, TindCom::icProdIsenta);
    EXPECT_EQ(estab.tipoCom.Items(1).infoProc.Count(), 0);
}

TEST(ReinfR2055Ini, SecoesComOsNomesDoTextoGravado)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtAqProd e(comp.get());
    // The text mixes names that are read with names that are not. Acquirer and producer come from
    // [ideEstabAdq], not from [ideEstabAdquir]. Acquisitions are numbered as tipoCom, and their
    // processes as infoProcJud with the acquisition's digit and two more. Inside a process section
    // the number is taken from nrProc; the value of nrProcJud must not show up.
    e.LerIni(dfe::IniFile::FromText("[ideEstabAdquir]\nnrInscAdq=ignorado\n"
                                    "[ideEstabAdq]\nnrInscAdq=12345678000190\ntpInscProd=2\nnrInscProd=12345678909\n"
                                    "indOpcCP=S\n"
                                    "[detAquis1]\nindAquis=3\n"
                                    "[tipoCom1]\nindCom=5\nindAquis=7\nvlrBruto=100\nvlrSenarDesc=2\n"
                                    "[infoProcJud101]\ntpProc=2\nnrProc=99\nnrProcJud=ignorado\nvlrSenarNRet=40,5\n"
                                    "[infoProcJud102]\ntpProc=1\nnrProc=98\n"
                                    "[tipoCom2]\nindCom=2\n[infoProcJud201]\ntpProc=2\nnrProc=97\n"));
    const auto& estab = e.infoAquisProd.ideEstabAdquir;
    EXPECT_EQ(estab.tpInscAdq, TtpInsc::tiCNPJ);
    EXPECT_EQ(estab.nrInscAdq, "12345678000190");
    EXPECT_EQ(estab.tpInscProd, TtpInsc::tiCPF);
    EXPECT_EQ(estab.nrInscProd, "12345678909");
    EXPECT_EQ(estab.indOpcCP, "S");
    // The text has one detAquis section but two acquisitions are expected, so the count follows
    // tipoCom1 and tipoCom2.
    ASSERT_EQ(estab.detAquis.Count(), 2);
    const auto& a1 = estab.detAquis.Items(0);
    EXPECT_EQ(a1.indAquis, TdetAquis::iaProdRuraPJPAA);
    EXPECT_DOUBLE_EQ(a1.vlrBruto, 100);
    // The amount of "infoProcJud101" reaches the first process of the first acquisition only.
    EXPECT_DOUBLE_EQ(a1.vlrSenarDesc, 2);
    ASSERT_EQ(a1.infoProc.Count(), 2);
    EXPECT_DOUBLE_EQ(a1.infoProc.Items(0).vlrSenarNRet, 40.5);
    EXPECT_EQ(a1.infoProc.Items(0).nrProc, "99");
    // The import keeps the kind of the process even though the R-2055 writer leaves it out of the
    // XML.
    EXPECT_EQ(a1.infoProc.Items(0).tpProc, TtpProc::tpJudicial);
    // The second process has no amount key of its own and must not inherit the 40.5 of the first.
    EXPECT_DOUBLE_EQ(a1.infoProc.Items(1).vlrSenarNRet, 0);
    EXPECT_EQ(a1.infoProc.Items(1).tpProc, TtpProc::tpAdministrativo);
    const auto& a2 = estab.detAquis.Items(1);
    // [tipoCom2] holds nothing but indCom=2, so this kind can come only from that key.
    EXPECT_EQ(a2.indAquis, TdetAquis::iaProdRuraPFPAA);
    ASSERT_EQ(a2.infoProc.Count(), 1);
    EXPECT_DOUBLE_EQ(a2.infoProc.Items(0).vlrSenarNRet, 0);
    // Process numbers restart under each acquisition: this is infoProcJud201, process 01 of
    // acquisition 2.
    EXPECT_EQ(a2.infoProc.Items(0).nrProc, "97");
}
