// R-4099: closing and reopening at the layouts that publish it against reference files and the
// authority's schemas, the responsible person, a layout without the event's schema, and the INI
// import through the event set.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/ReinfR4099.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR4099::TevtFech;

namespace {

// Exercises the closing event from filling to signed document, through direct writing and through
// the INI import. A helper fills a complete event, GerarXML produces unsigned text, and Assinar is
// a separate step whose result lands in XMLAssinado. Import runs the other way: the event set
// loads an INI fixture, and its signed text must equal that of an event filled by hand. The names
// returned here also pick the reference files, so they have to match the fixture names.
const char* nomeFech(TtpFechRet f) { return f == TtpFechRet::tfrReabertura ? "reabertura" : "fechamento"; }

// Sets both contact fields and an accented name, so a test can blank one value and see its effect.
// The accent matters: the writer is expected to emit "Ana Lucia Pereira".
void preencher(TevtFech& e, TtpFechRet fechRet)
{
    e.ideEvento.perApur = "2024-05";
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    e.ideRespInf.nmResp = "Ana Lúcia Pereira";
    e.ideRespInf.cpfResp = "12345678909";
    e.ideRespInf.telefone = "1133334444";
    e.ideRespInf.email = "ana@exemplo.com.br";
    e.infoFech.fechRet = fechRet;
}

} // namespace

TEST(ReinfR4099, DocumentosIguaisAsReferenciasEValidosNoSchemaDaReceita)
{
    for (TVersaoReinf v : {TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02})
        for (TtpFechRet f : {TtpFechRet::tfrFechamento, TtpFechRet::tfrReabertura}) {
            const std::string nome = std::string(nomeFech(f)) + "-" + VersaoReinfToStr(v);
            SCOPED_TRACE(nome);
            auto comp = novoComponente(v);
            TevtFech e(comp.get());
            preencher(e, f);
            ASSERT_TRUE(e.GerarXML());
            EXPECT_FALSE(contem(e.XML(), "<Signature")); // signed by the event set, not by the writer
            conferirReferencia(e.XML(), fixture("r4099", "R-4099-" + nome + ".xml"));
            // Signing follows the comparison because the reference files hold unsigned text.
            e.Assinar(e.XML(), "evtFech");
            conferirAssinado(e, e.XMLAssinado, "evtFech", TReinfSchema::schevt4099FechamentoDirf);
        }
}

TEST(ReinfR4099, ConteudoDoEvento)
{
    // Each case changes one thing in a filled closing event. The expected fragment spans
    // neighbouring tags, so it also proves that nothing stands between them:
    // "</ideContri><infoFech>" fits only when the whole responsible-person group is left out.
    const struct {
        const char* nome;
        std::function<void(TevtFech&)> ajuste;
        std::string presente;
        std::vector<std::string> ausentes;
    } casos[] = {
        {"reabertura",
         [](TevtFech& e) { e.infoFech.fechRet = TtpFechRet::tfrReabertura; },
         "<infoFech><fechRet>1</fechRet></infoFech></evtFech>",
         {}},
        {"periodo sem indRetif",
         [](TevtFech& e) { e.ideEvento.indRetif = TIndRetificacao::trOriginal; },
         "<ideEvento><perApur>2024-05</perApur><tpAmb>1</tpAmb><procEmi>1</procEmi><verProc>KAVRO 1.0</verProc>"
         "</ideEvento>",
         {"<indRetif>"}},
        {"sem cpf sem responsavel",
         [](TevtFech& e) { e.ideRespInf.cpfResp.clear(); },
         "</ideContri><infoFech>",
         {"<ideRespInf>"}},
        {"sem nome sem responsavel",
         [](TevtFech& e) { e.ideRespInf.nmResp = "  "; },
         "</ideContri><infoFech>",
         {"<ideRespInf>"}},
        {"responsavel sem contato",
         [](TevtFech& e) { e.ideRespInf.telefone = e.ideRespInf.email = ""; },
         "<ideRespInf><nmResp>Ana Lucia Pereira</nmResp><cpfResp>12345678909</cpfResp></ideRespInf>",
         {"<telefone>", "<email>"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtFech e(comp.get());
        preencher(e, TtpFechRet::tfrFechamento);
        // Runs after the filling, which would otherwise overwrite the change.
        c.ajuste(e);
        e.GerarXML();
        EXPECT_TRUE(contem(e.XML(), c.presente)) << e.XML();
        for (const auto& a : c.ausentes)
            EXPECT_FALSE(contem(e.XML(), a)) << a;
    }
}

TEST(ReinfR4099, LayoutSemSchemaGeraAssinaEFalhaNaValidacao)
{
    auto comp = novoComponente(TVersaoReinf::v1_05_01);
    TevtFech e(comp.get());
    preencher(e, TtpFechRet::tfrFechamento);
    // Generation succeeds even at this layout; the absent schema shows up later, in validation.
    ASSERT_TRUE(e.GerarXML());
    conferirSemSchema(e, "evtFech", TReinfSchema::schevt4099FechamentoDirf);
}

// ---- INI import --------------------------------------------------------------------------------

TEST(ReinfR4099Ini, FixturePorIndicadorPeloConjuntoDaOMesmoDocumento)
{
    for (TtpFechRet f : {TtpFechRet::tfrFechamento, TtpFechRet::tfrReabertura}) {
        SCOPED_TRACE(nomeFech(f));
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("r4099-ini").string());
        // A public body is configured on purpose, to show that the import does not carry this
        // setting over to OrgaoPublico.
        comp->Configuracoes().Geral().TipoContribuinte = TContribuinte::tcOrgaoPublico;
        TevtFech esperado(comp.get());
        preencher(esperado, f);
        esperado.ideContri.NrInsc = "12345678000190";
        esperado.GerarXML();
        TEventos ev(comp.get());
        carregarIni(ev, fixture("r4099", std::string("R-4099-") + nomeFech(f) + ".ini"));
        ASSERT_EQ(ev.ReinfEventos().R4099().Count(), 1);
        auto& e = ev.ReinfEventos().R4099().Items(0).evtFech();
        EXPECT_EQ(e.infoFech.fechRet, f);
        EXPECT_FALSE(e.ideContri.OrgaoPublico); // this import leaves it alone
        EXPECT_EQ(e.VersaoDF, TVersaoReinf::v2_01_02);
        // Assinar returns the signed text, needed here because GerarXML leaves this event
        // unsigned. Equality also covers the signature, so signing the same text twice has to give
        // the same result.
        EXPECT_EQ(e.XML(), esperado.Assinar(esperado.XML(), "evtFech"));
    }
}

TEST(ReinfR4099Ini, ResponsavelSoComNome)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtFech e(comp.get());
    e.LerIni(dfe::IniFile::FromText("[ideRespInf]\ncpfResp=12345678909\n[infoFech]\n"));
    // The person's name gates the group: without nmResp the CPF in the text is ignored. The second
    // event is a fresh object, so nothing from the first read can carry over.
    EXPECT_EQ(e.ideRespInf.cpfResp, "");
    EXPECT_EQ(e.infoFech.fechRet, TtpFechRet::tfrFechamento);
    TevtFech com(comp.get());
    com.LerIni(dfe::IniFile::FromText("[ideRespInf]\nnmResp=Ana\ncpfResp=12345678909\n"));
    EXPECT_EQ(com.ideRespInf.cpfResp, "12345678909");
}
