// R-1050: documents of the three modes at the layouts that publish it against reference files
// and the authority's schemas, the writer's rules, a layout without the event's schema, and the
// INI import through the event set.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/ReinfR1050.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR1050::TevtTabLig;

namespace {

/// A linked investment club; the kind is filled in every mode so the exclusion shows it left out.
void preencher(TevtTabLig& e, TTipoOperacao modo)
{
    // The mode is stored first, but the fields below do not depend on it; only novaValidade at the
    // end does.
    e.ModoLancamento = modo;
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    auto& l = e.infoLig.ideEntLig;
    l.tpEntLig = TtpEntLig::telClubeInvestimento;
    l.cnpjLig = "11222333000181";
    l.IniValid = "2024-01";
    l.FimValid = "2024-12";
    // Touched only for alteration, because calling the accessor creates the group, and a created
    // group is written in that mode even when empty.
    if (modo == TTipoOperacao::toAlteracao)
        e.infoLig.novaValidade().IniValid = "2025-01";
}

} // namespace

TEST(ReinfR1050, DocumentosIguaisAsReferenciasEValidosNoSchemaDaReceita)
{
    for (TVersaoReinf v : {TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02})
        for (TTipoOperacao m : {TTipoOperacao::toInclusao, TTipoOperacao::toAlteracao, TTipoOperacao::toExclusao}) {
            // The same text labels the trace and selects the fixture, for example
            // "alteracao-2_01_01" for R-1050-alteracao-2_01_01.xml.
            const std::string nome = NomeModoLancamento(m) + "-" + VersaoReinfToStr(v);
            SCOPED_TRACE(nome);
            auto comp = novoComponente(v);
            TevtTabLig e(comp.get());
            preencher(e, m);
            ASSERT_TRUE(e.GerarXML());
            // The comparison uses the unsigned text, so it has to come before signing; the signed
            // form is checked separately below.
            conferirReferencia(e.XML(), fixture("r1050", "R-1050-" + nome + ".xml"));
            e.Assinar(e.XML(), "evtTabLig");
            conferirAssinado(e, e.XMLAssinado, "evtTabLig", TReinfSchema::schevt1050TabLig);
        }
}

TEST(ReinfR1050, RegrasDoEscritor)
{
    // The mode here is the one used for filling, not always the one generated. Some rows switch
    // ModoLancamento in the adjustment to reach states that filling alone does not give.
    struct Regra {
        const char* nome;
        TTipoOperacao modo;
        std::function<void(TevtTabLig&)> ajuste;
        std::string presente;
        std::vector<std::string> ausentes;
    };
    // The fragment "<ideEntLig><cnpjLig>" in the first row shows tpEntLig left out exactly where
    // it would stand. The last row fills for alteration and then switches to exclusion, so
    // novaValidade exists and is still not written.
    const std::vector<Regra> regras = {
        {"exclusao sem tpEntLig",
         TTipoOperacao::toExclusao,
         {},
         "<infoLig><exclusao><ideEntLig><cnpjLig>11222333000181</cnpjLig><iniValid>2024-01</iniValid>"
         "<fimValid>2024-12</fimValid></ideEntLig></exclusao></infoLig>",
         {"<tpEntLig>"}},
        {"exclusao sem fimValid",
         TTipoOperacao::toExclusao,
         [](TevtTabLig& e) { e.infoLig.ideEntLig.FimValid.clear(); },
         "<iniValid>2024-01</iniValid></ideEntLig></exclusao>",
         {"<fimValid>"}},
        {"inclusao com o tipo", TTipoOperacao::toInclusao, {}, "<ideEntLig><tpEntLig>3</tpEntLig><cnpjLig>", {}},
        {"alteracao sem novaValidade",
         TTipoOperacao::toInclusao,
         [](TevtTabLig& e) { e.ModoLancamento = TTipoOperacao::toAlteracao; },
         "</ideEntLig></alteracao>",
         {"<novaValidade>"}},
        {"novaValidade lida uma vez aparece",
         TTipoOperacao::toInclusao,
         [](TevtTabLig& e) {
             // The row was filled for inclusion, so the accessor call below is what first creates
             // novaValidade. Without that call the result would be the one of the row above.
             e.ModoLancamento = TTipoOperacao::toAlteracao;
             (void)e.infoLig.novaValidade();
         },
         "</ideEntLig><novaValidade><iniValid/></novaValidade></alteracao>",
         {}},
        {"novaValidade nunca na exclusao",
         TTipoOperacao::toAlteracao,
         [](TevtTabLig& e) { e.ModoLancamento = TTipoOperacao::toExclusao; },
         "</ideEntLig></exclusao>",
         {"<novaValidade>"}},
    };
    for (const auto& r : regras) {
        SCOPED_TRACE(r.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtTabLig e(comp.get());
        preencher(e, r.modo);
        // Rows without an adjustment hold an empty std::function, and calling one throws
        // std::bad_function_call.
        if (r.ajuste)
            r.ajuste(e);
        ASSERT_TRUE(e.GerarXML());
        EXPECT_TRUE(contem(e.XML(), r.presente)) << r.presente << "\n" << e.XML();
        for (const auto& a : r.ausentes)
            EXPECT_FALSE(contem(e.XML(), a)) << a << "\n" << e.XML();
    }
}

// Generation does not depend on a schema being available: in 1_05_01 the document is still written
// under a namespace built from the event and the layout. The lack of a schema only shows at
// validation.
TEST(ReinfR1050, LayoutSemSchemaGeraAssinaEFalhaNaValidacao)
{
    auto comp = novoComponente(TVersaoReinf::v1_05_01);
    TevtTabLig e(comp.get());
    preencher(e, TTipoOperacao::toInclusao);
    ASSERT_TRUE(e.GerarXML());
    // The closing quote is part of the fragment, so the namespace must end right after the
    // version.
    EXPECT_TRUE(contem(e.XML(), "/schemas/evt1050TabLig/v1_05_01\""));
    conferirSemSchema(e, "evtTabLig", TReinfSchema::schevt1050TabLig);
}

// ---- INI import --------------------------------------------------------------------------------

TEST(ReinfR1050Ini, FixturePorModoPeloConjuntoDaOMesmoDocumento)
{
    for (TTipoOperacao m : {TTipoOperacao::toInclusao, TTipoOperacao::toAlteracao, TTipoOperacao::toExclusao}) {
        SCOPED_TRACE(NomeModoLancamento(m));
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        // The import may save files, so the output goes to a temporary folder instead of the
        // configured one.
        comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("r1050-ini").string());
        // Built on the same component as the imported event, so that identifier and signature can
        // come out equal in both.
        TevtTabLig esperado(comp.get());
        preencher(esperado, m);
        esperado.GerarXML();
        TEventos ev(comp.get());
        carregarIni(ev, fixture("r1050", "R-1050-" + NomeModoLancamento(m) + ".ini"));
        // An assertion and not an expectation, because the next line takes item 0 and needs it to
        // exist.
        ASSERT_EQ(ev.ReinfEventos().R1050().Count(), 1);
        auto& e = ev.ReinfEventos().R1050().Items(0).evtTabLig();
        EXPECT_EQ(e.ModoLancamento, m);
        EXPECT_EQ(e.infoLig.novaValidadeInst(), m == TTipoOperacao::toAlteracao);
        // After the import XML() already holds the signed text, so the expected document has to be
        // signed as well before the two can be equal.
        EXPECT_EQ(e.XML(), esperado.Assinar(esperado.XML(), "evtTabLig"));
        EXPECT_EQ(ev.Gerados().Count(), 1);
    }
}

// tpEntLig=4 is read for inclusion and ignored for exclusion, where the field keeps
// telFundoInvestimento. An INI without the key gives that same value, and one without a mode is
// taken as an inclusion.
TEST(ReinfR1050Ini, TipoSoForaDaExclusao)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtTabLig inclusao(comp.get());
    inclusao.LerIni(dfe::IniFile::FromText("[evtTabLig]\nModoLancamento=inclusao\n[ideEntLig]\ntpEntLig=4\n"));
    EXPECT_EQ(inclusao.infoLig.ideEntLig.tpEntLig, TtpEntLig::telSociedadeParticipacao);
    TevtTabLig exclusao(comp.get());
    exclusao.LerIni(dfe::IniFile::FromText("[evtTabLig]\nModoLancamento=exclusao\n[ideEntLig]\ntpEntLig=4\n"));
    EXPECT_EQ(exclusao.infoLig.ideEntLig.tpEntLig, TtpEntLig::telFundoInvestimento);
    TevtTabLig padrao(comp.get());
    padrao.LerIni(dfe::IniFile::FromText("[ideEntLig]\ncnpjLig=1\n"));
    EXPECT_EQ(padrao.infoLig.ideEntLig.tpEntLig, TtpEntLig::telFundoInvestimento);
    EXPECT_EQ(padrao.ModoLancamento, TTipoOperacao::toInclusao);
}
