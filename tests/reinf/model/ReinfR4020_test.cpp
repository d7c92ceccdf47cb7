// R-4020: withholdings written only for withheld amounts, the beneficiary's exemption code, the
// smallest process, the payment limit and the plain names of its INI sections.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/ReinfPagamentosTeste.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR4020::TevtRetPJ;
using ReinfR4020::TinfoPgtoCollectionItem;

TEST(ReinfR4020, RetencoesSoPorValoresRetidos)
{
    struct Caso {
        const char* nome;
        std::function<void(ReinfR4020::Tretencoes&)> ajuste;
        const char* esperado; ///< nullptr: no retencoes
    };
    // The taxable bases alone do not open the group, even with all five filled in. Any one of the
    // five withheld amounts does, which is why each is tried by itself. The last case shows that a
    // base is written once its amount is there too.
    const Caso casos[] = {
        {"nenhum valor", [](auto&) {}, nullptr},
        {"so bases",
         [](auto& r) {
             r.vlrBaseIR = 1000;
             r.vlrBaseAgreg = 1000;
             r.vlrBaseCSLL = 1000;
             r.vlrBaseCofins = 1000;
             r.vlrBasePP = 1000;
         },
         nullptr},
        {"so vlrCSLL", [](auto& r) { r.vlrCSLL = 10; }, "<retencoes><vlrCSLL>10,00</vlrCSLL></retencoes>"},
        {"so vlrIR", [](auto& r) { r.vlrIR = 1.5; }, "<retencoes><vlrIR>1,50</vlrIR></retencoes>"},
        {"so vlrAgreg", [](auto& r) { r.vlrAgreg = 2; }, "<retencoes><vlrAgreg>2,00</vlrAgreg></retencoes>"},
        {"so vlrCofins", [](auto& r) { r.vlrCofins = 3; }, "<retencoes><vlrCofins>3,00</vlrCofins></retencoes>"},
        {"so vlrPP", [](auto& r) { r.vlrPP = 4; }, "<retencoes><vlrPP>4,00</vlrPP></retencoes>"},
        {"base com valor",
         [](auto& r) {
             r.vlrBaseIR = 1000;
             r.vlrIR = 15;
         },
         "<retencoes><vlrBaseIR>1000,00</vlrBaseIR><vlrIR>15,00</vlrIR></retencoes>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtRetPJ e(comp.get());
        preencherR4020(e, TVersaoReinf::v2_01_02);
        auto& p = primeiroPagamento(e);
        // Clears what preencherR4020 filled in, so that only the amounts set by the case can open
        // the group.
        p.retencoes = {};
        c.ajuste(p.retencoes);
        e.GerarXML();
        // observ is the element just before the group. With withholdings, retencoes must follow it
        // at once with exactly the expected content; without them, infoProcRet must follow, which
        // shows the group is wholly absent.
        if (c.esperado)
            EXPECT_TRUE(contem(e.XML(), std::string("<observ>Contrato 15/2024</observ>") + c.esperado)) << e.XML();
        else
            EXPECT_TRUE(contem(e.XML(), "<observ>Contrato 15/2024</observ><infoProcRet>")) << e.XML();
    }
}

TEST(ReinfR4020, RegrasDoBeneficiarioEDoPagamento)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    {
        SCOPED_TRACE("isenImun");
        TevtRetPJ e(comp.get());
        preencherR4020(e, TVersaoReinf::v2_01_02);
        e.GerarXML();
        EXPECT_TRUE(contem(e.XML(), "<nmBenef>Servicos Tecnicos Ltda</nmBenef><ideEvtAdic>"));
        // A second event is filled the same way, so the exemption code is the only difference. By
        // default nothing is written between nmBenef and ideEvtAdic; with tiiEducacao, 2 appears
        // there.
        TevtRetPJ com(comp.get());
        preencherR4020(com, TVersaoReinf::v2_01_02);
        com.ideEstab.ideBenef.isenImun = TtpIsencaoImunidade::tiiEducacao;
        com.GerarXML();
        EXPECT_TRUE(contem(com.XML(), "<nmBenef>Servicos Tecnicos Ltda</nmBenef><isenImun>2</isenImun>"));
    }
    {
        SCOPED_TRACE("infoProcRet so com tipo e numero");
        TevtRetPJ e(comp.get());
        preencherR4020(e, TVersaoReinf::v2_01_02);
        auto& proc = primeiroPagamento(e).infoProcRet.Items(0);
        // Resets the filled process to its defaults. tpProcRet then comes out as 1 without being
        // set, and the zero amounts leave no elements.
        proc = {};
        proc.nrProcRet = "123";
        e.GerarXML();
        EXPECT_TRUE(contem(e.XML(), "<infoProcRet><tpProcRet>1</tpProcRet><nrProcRet>123</nrProcRet></infoProcRet>"));
    }
    {
        SCOPED_TRACE("infoPgtoExt sem forma de tributacao");
        TevtRetPJ e(comp.get());
        preencherR4020(e, TVersaoReinf::v2_01_02);
        auto& ext = primeiroPagamento(e).infoPgtoExt;
        // The form of taxation decides the whole group: when it is empty, neither the indNIF set
        // here nor the relFontPg is written.
        ext.frmTribut = "";
        ext.indNIF = TindNIF::nifDispensado;
        e.GerarXML();
        EXPECT_FALSE(contem(e.XML(), "<infoPgtoExt>"));
        EXPECT_FALSE(contem(e.XML(), "<relFontPg>"));
    }
    {
        SCOPED_TRACE("1000 pagamentos num idePgto");
        TevtRetPJ e(comp.get());
        preencherR4020(e, TVersaoReinf::v2_01_02);
        // The limit of 999 applies to each idePgto, not to the document. This one is filled to
        // 1000, and the total of 1002 includes two payments held elsewhere, which raise no alert.
        auto& lista = e.ideEstab.ideBenef.idePgto.Items(1).infoPgto;
        while (lista.Count() < 1000)
            lista.New().dtFG = core::EncodeDate(2024, 3, 1);
        e.GerarXML();
        EXPECT_EQ(ocorrencias(e.XML(), "<infoPgto>"), 1002);
        const auto alertas = alertasDeOcorrencias(e);
        ASSERT_EQ(alertas.size(), 1u);
        EXPECT_TRUE(contem(alertas[0], "(Informações relativas ao rendimento pago/creditado)")) << alertas[0];
        EXPECT_TRUE(contem(alertas[0], "Máximo 999")) << alertas[0];
    }
}

TEST(ReinfR4020Ini, SecoesSemPrefixoEConversoes)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtRetPJ e(comp.get());
    // Here the legal costs are read from the plain names despProcJud and ideAdv, the reverse of
    // R-4010. The dotted section with vlrDespCustas=99 must be ignored. Suffixes add three digits
    // per level, so ideAdv001002003 is the third lawyer of payment 002 in idePgto 001.
    e.LerIni(dfe::IniFile::FromText(R"(
[ideContri]
nrInsc=12345678000190
[infoComplContri]
natJur=2062
[ideBenef]
cnpjBenef=55666777000188
isenImun=3
[idePgto001]
natRend=17001
[infoPgto001001]
dtFG=01/03/2024
[infoPgto001002]
dtFG=02/03/2024
[retencoes001002]
vlrCSLL=1,5
[infoProcJud001002]
nrProc=1
indOrigRec=2
[despProcJud001002]
vlrDespAdvogados=100
[ideAdv001002001]
tpInscAdv=1
[ideAdv001002002]
tpInscAdv=1
[ideAdv001002003]
tpInscAdv=2
nrInscAdv=11144477735
[infoProcJud.despProcJud001002]
vlrDespCustas=99
[infoPgtoExt001002]
indNIF=2
relFontPg=500
)"));
    EXPECT_EQ(e.ideContri.infoComplContri.natJur, "2062");
    // The text has no ideEstab section, so this is the default.
    EXPECT_EQ(e.ideEstab.tpInscEstab, TtpInsc::tiCNPJ);
    EXPECT_EQ(e.ideEstab.ideBenef.isenImun, TtpIsencaoImunidade::tiiFilanRecreCultCien);
    auto& p = e.ideEstab.ideBenef.idePgto.Items(0).infoPgto.Items(1);
    // Payment 002 takes its withholdings from the section with the same suffix, and the decimal
    // comma in 1,5 is read as 1.5.
    EXPECT_DOUBLE_EQ(p.retencoes.vlrCSLL, 1.5);
    EXPECT_EQ(p.infoProcJud.indOrigRec, TindOrigemRecursos::iorTerceiros);
    EXPECT_DOUBLE_EQ(p.infoProcJud.despProcJud.vlrDespCustas, 0);
    EXPECT_DOUBLE_EQ(p.infoProcJud.despProcJud.vlrDespAdvogados, 100);
    // Lawyers 001 and 002 are identical apart from their numbers and have no nrInscAdv, yet both
    // are kept.
    ASSERT_EQ(p.infoProcJud.despProcJud.ideAdv.Count(), 3);
    EXPECT_EQ(p.infoProcJud.despProcJud.ideAdv.Items(2).nrInscAdv, "11144477735");
    EXPECT_EQ(p.infoPgtoExt.indNIF, TindNIF::nifDispensado);
    EXPECT_EQ(p.infoPgtoExt.relFontPg, "500");
    // Absent code text: no exemption.
    TevtRetPJ sem(comp.get());
    // A beneficiary without the isenImun key must not pick up a real exemption, since the writer
    // would then put one in the document.
    sem.LerIni(dfe::IniFile::FromText("[ideBenef]\ncnpjBenef=55666777000188\n"));
    EXPECT_EQ(sem.ideEstab.ideBenef.isenImun, TtpIsencaoImunidade::tiiNenhum);
}
