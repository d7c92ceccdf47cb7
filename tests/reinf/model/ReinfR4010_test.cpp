// R-4010: the rules of its own groups (payroll period, one-place decimals, medical report,
// cumulative income), its list limits and the numbering and names of its INI sections.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/ReinfPagamentosTeste.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR4010::TevtRetPF;
using ReinfR4010::TinfoPgtoCollectionItem;

TEST(ReinfR4010, RegrasDoPagamento)
{
    struct Caso {
        const char* nome;
        std::function<void(TinfoPgtoCollectionItem&)> ajuste;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    };
    // Each fragment joins neighbouring elements, so a group that should vanish is proved missing
    // by what then touches. With zero months the whole infoRRA goes, its lawyer included, and
    // infoProcJud follows infoProcRet directly. A process number of one space counts as empty and
    // removes infoProcJud. With tpIsencao 1, descRendimento follows vlrIsento and dtLaudo is not
    // written.
    const std::vector<Caso> casos = {
        {"compFP mes e ano",
         [](auto& p) { p.compFP = core::EncodeDate(2024, 3, 15); },
         {"<dtFG>2024-03-05</dtFG><compFP>2024-03</compFP><vlrRendBruto>"},
         {}},
        {"compFP do decimo terceiro so o ano",
         [](auto& p) {
             // The same date that gives 2024-03 in the case above is cut to 2024 once indDecTerc
             // is "S".
             p.compFP = core::EncodeDate(2024, 3, 15);
             p.indDecTerc = "S";
         },
         {"<compFP>2024</compFP><indDecTerc>S</indDecTerc>"},
         {}},
        {"compFP zero nunca escrito",
         [](auto& p) {
             // A null date leaves no element at all, not even an empty one, and the
             // thirteenth-salary flag does not change that.
             p.compFP = {};
             p.indDecTerc = "S";
         },
         {"<dtFG>2024-03-05</dtFG><indDecTerc>S</indDecTerc>"},
         {"<dtFG>2024-03-05</dtFG><compFP>"}},
        {"percSCP e qtdMesesRRA com uma casa",
         [](auto& p) {
             // These two fields take one decimal place, so 3 becomes 3,0, while money amounts such
             // as 1500,00 take two.
             p.percSCP = 12.5;
             p.infoRRA.qtdMesesRRA = 3;
         },
         {"<percSCP>12,5</percSCP>", "<qtdMesesRRA>3,0</qtdMesesRRA>"},
         {}},
        {"infoRRA sem meses fica fora com tudo o que tem",
         [](auto& p) { p.infoRRA.qtdMesesRRA = 0; },
         {"</infoProcRet><infoProcJud>"},
         {"<infoRRA>", "<tpInscAdv>2</tpInscAdv>"}},
        {"dtLaudo so na isencao por molestia grave",
         [](auto& p) { p.rendIsento.Items(0).tpIsencao = TtpIsencao::tiIsenta; },
         {"<tpIsencao>1</tpIsencao><vlrIsento>1500,00</vlrIsento><descRendimento>"},
         {"<dtLaudo>"}},
        {"infoProcJud sem processo fica fora",
         [](auto& p) { p.infoProcJud.nrProc = " "; },
         {"</infoRRA><infoPgtoExt>"},
         {"<infoProcJud>"}},
        {"opcionais zerados ausentes e bruto obrigatorio",
         [](auto& p) {
             // Zero drops vlrRendTrib and vlrIR, but vlrRendBruto is mandatory and stays as 0,00,
             // so indRRA comes right after it.
             p.vlrRendBruto = 0;
             p.vlrRendTrib = 0;
             p.vlrIR = 0;
         },
         {"<compFP>2024-03</compFP><vlrRendBruto>0,00</vlrRendBruto><indRRA>"},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtRetPF e(comp.get());
        preencherR4010(e);
        c.ajuste(primeiroPagamento(e));
        ASSERT_TRUE(e.GerarXML());
        for (const auto& p : c.presentes)
            EXPECT_TRUE(contem(e.XML(), p)) << p << "\n" << e.XML();
        for (const auto& a : c.ausentes)
            EXPECT_FALSE(contem(e.XML(), a)) << a << "\n" << e.XML();
    }
}

TEST(ReinfR4010, ListasAcimaDoLimiteTodasEscritasComUmAlerta)
{
    // Both blocks can share the component because the alerts are read from each event, and each
    // block builds its own.
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    {
        SCOPED_TRACE("101 idePgto");
        TevtRetPF e(comp.get());
        preencherR4010(e);
        // The limit is 100, so 101 is the first count to alert. Each added item gets a dated
        // payment of its own.
        auto& lista = e.ideEstab.ideBenef.idePgto;
        while (lista.Count() < 101)
            lista.New().infoPgto.New().dtFG = core::EncodeDate(2024, 3, 1);
        e.GerarXML();
        EXPECT_EQ(ocorrencias(e.XML(), "<idePgto>"), 101);
        const auto alertas = alertasDeOcorrencias(e);
        ASSERT_EQ(alertas.size(), 1u);
        EXPECT_TRUE(contem(alertas[0], "(Identificação do rendimento)")) << alertas[0];
        EXPECT_TRUE(contem(alertas[0], "Máximo 100")) << alertas[0];
    }
    {
        SCOPED_TRACE("100 infoReembDep");
        TevtRetPF e(comp.get());
        preencherR4010(e);
        // This list sits three levels down, under the first health plan operator and its first
        // dependant. Its limit is 99, so it is filled to 100.
        auto& lista = e.ideEstab.ideBenef.ideOpSaude.Items(0).infoDependPl.Items(0).infoReembDep;
        while (lista.Count() < 100)
            lista.New() = lista.Items(0);
        e.GerarXML();
        EXPECT_EQ(ocorrencias(e.XML(), "<infoReembDep>"), 100);
        const auto alertas = alertasDeOcorrencias(e);
        ASSERT_EQ(alertas.size(), 1u);
        EXPECT_TRUE(contem(alertas[0], "/infoReembDep(Informação de reembolso do dependente")) << alertas[0];
        EXPECT_TRUE(contem(alertas[0], "Máximo 99")) << alertas[0];
    }
}

TEST(ReinfR4010Ini, CompetenciaDoMesOuDoAno)
{
    // The text may give month and year or the year alone. The missing parts become the first:
    // 03/2024 is read as 1 March and 2024 as 1 January. An empty value gives a null date, which
    // the writer then leaves out.
    const struct {
        const char* valor;
        core::TDateTime esperado;
    } casos[] = {
        {"03/2024", core::EncodeDate(2024, 3, 1)},
        {"2024", core::EncodeDate(2024, 1, 1)},
        {"", core::TDateTime()},
    };
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        TevtRetPF e(comp.get());
        e.LerIni(dfe::IniFile::FromText(std::string("[idePgto001]\nnatRend=10001\n[infoPgto001001]\ndtFG=05/03/2024\n")
                                        + "compFP=" + c.valor + "\n"));
        EXPECT_EQ(primeiroPagamento(e).compFP, c.esperado);
    }
    // Month 13 must raise an error; reading it as a null date would silently lose the period.
    TevtRetPF e(comp.get());
    EXPECT_THROW(e.LerIni(dfe::IniFile::FromText("[idePgto001]\nnatRend=1\n[infoPgto001001]\ndtFG=1/3/2024\n"
                                                 "compFP=13/2024\n")),
                 core::Error);
}

TEST(ReinfR4010Ini, SecoesNumeradasPorNivelENomesPontuados)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    // Set to a public body so that the check on OrgaoPublico means something: the import must
    // leave that flag false even with this configuration.
    comp->Configuracoes().Geral().TipoContribuinte = TContribuinte::tcOrgaoPublico;
    TevtRetPF e(comp.get());
    // Every level adds three digits to the section name. benefPenSusp001002001003001 is thus
    // idePgto 001, payment 002, process 001, deduction 003, pension beneficiary 001. Lists are
    // read in sequence, so payment 004 is never reached because 003 is absent. The undotted
    // despProcJud001002, with 99, is there to be ignored.
    e.LerIni(dfe::IniFile::FromText(R"(
[ideEvento]
indRetif=2
nrRecibo=1-01-2024-0001-1
[idePgto001]
natRend=10001
[infoPgto001001]
dtFG=01/03/2024
[infoPgto001002]
dtFG=02/03/2024
[infoProcRet001002001]
tpProcRet=2
nrProcRet=123
[dedSusp001002001001]
indTpDeducao=1
[dedSusp001002001002]
indTpDeducao=2
[dedSusp001002001003]
indTpDeducao=7
vlrDedSusp=9,5
[benefPenSusp001002001003001]
cpfDep=98765432100
vlrDepenSusp=9,5
[infoRRA001002]
qtdMesesRRA=2,5
[infoRRA.despProcJud001002]
vlrDespCustas=1
[infoRRA.ideAdv001002001]
tpInscAdv=2
nrInscAdv=11144477735
[infoProcJud.despProcJud001002]
vlrDespAdvogados=7
[infoProcJud.ideAdv001002001]
tpInscAdv=1
[infoProcJud.ideAdv001002002]
tpInscAdv=2
[despProcJud001002]
vlrDespCustas=99
[infoPgto001004]
dtFG=04/03/2024
[ideOpSaude001]
nrInsc=33444555000166
[infoReemb001001]
tpInsc=FIM
[infoDependPl001001]
cpfDep=98765432100
[infoReembDep001001001]
tpInsc=2
nrInsc=11144477735
)"));
    EXPECT_EQ(e.ideEvento.indRetif, TIndRetificacao::trRetificacao);
    EXPECT_EQ(e.ideEvento.NrRecibo, "1-01-2024-0001-1");
    EXPECT_FALSE(e.ideContri.OrgaoPublico); // not set by this import
    auto& pgtos = e.ideEstab.ideBenef.idePgto.Items(0).infoPgto;
    ASSERT_EQ(pgtos.Count(), 2); // a gap ends the list
    // Items counts from zero, so this is section infoPgto001002, the one that holds all the nested
    // groups.
    auto& p = pgtos.Items(1);
    ASSERT_EQ(p.infoProcRet.Count(), 1);
    auto& ded = p.infoProcRet.Items(0).dedSusp;
    ASSERT_EQ(ded.Count(), 3);
    // The code in the text, 7, is translated to its enumerator and is not the position in the
    // list, which is third.
    EXPECT_EQ(ded.Items(2).indTpDeducao, TindTpDeducao::itdDependentes);
    EXPECT_DOUBLE_EQ(ded.Items(2).vlrDedSusp, 9.5);
    ASSERT_EQ(ded.Items(2).benefPenSusp.Count(), 1);
    EXPECT_EQ(ded.Items(2).benefPenSusp.Items(0).cpfDep, "98765432100");
    EXPECT_DOUBLE_EQ(p.infoRRA.qtdMesesRRA, 2.5);
    EXPECT_DOUBLE_EQ(p.infoRRA.despProcJud.vlrDespCustas, 1);
    ASSERT_EQ(p.infoRRA.despProcJud.ideAdv.Count(), 1);
    EXPECT_EQ(p.infoRRA.despProcJud.ideAdv.Items(0).tpInscAdv, TtpInsc::tiCPF);
    // The plain names belong to R-4020; here only the dotted ones count.
    EXPECT_DOUBLE_EQ(p.infoProcJud.despProcJud.vlrDespCustas, 0);
    // The 7 comes from the dotted section. Had the plain one been read as well, vlrDespCustas
    // above would be 99.
    EXPECT_DOUBLE_EQ(p.infoProcJud.despProcJud.vlrDespAdvogados, 7);
    EXPECT_EQ(p.infoProcJud.despProcJud.ideAdv.Count(), 2);
    auto& op = e.ideEstab.ideBenef.ideOpSaude.Items(0);
    EXPECT_EQ(op.infoReemb.Count(), 0); // "FIM" ends the list
    ASSERT_EQ(op.infoDependPl.Count(), 1);
    ASSERT_EQ(op.infoDependPl.Items(0).infoReembDep.Count(), 1);
    EXPECT_EQ(op.infoDependPl.Items(0).infoReembDep.Items(0).tpInsc, TtpInsc::tiCPF);
}

TEST(ReinfR4010, CodigoDeDoisDigitosEscritoInteiroComAlerta)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtRetPF e(comp.get());
    preencherR4010(e);
    // This value has the two-character code 10, which is longer than the writer's limit for
    // relDep.
    e.ideEstab.ideBenef.ideDep.Items(0).relDep = TtpDependente::ttdIncapaz;
    e.GerarXML();
    EXPECT_TRUE(contem(e.XML(), "<relDep>10</relDep>"));
    int alertas = 0;
    // Both texts must match, so that alerts about other fields, or other alerts about this one,
    // are not counted.
    for (const auto& a : e.Gerador.ListaDeAlertas())
        if (contem(a, "/relDep(") && contem(a, "Tamanho maior que o máximo permitido [10]"))
            ++alertas;
    EXPECT_EQ(alertas, 1);
    // The alert does not block the document: with the code written whole it can be signed and then
    // passes the schema. Validar receives no XML, so it works on what the event holds.
    e.Assinar(e.XML(), "evtRetPF");
    EXPECT_NO_THROW(e.Validar(TReinfSchema::schevt4010PagtoBeneficiarioPF));
}
