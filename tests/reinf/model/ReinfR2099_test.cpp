// R-2099: the closing at every published layout against reference files and the authority's
// schemas, the flags gated by layout and period, the responsible person, and the INI import
// through the event set.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/ReinfR2099.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR2099::TevtFechaEvPer;

namespace {

// The period is a parameter because some flags depend on it; the default is well after the last
// period in which evtPgtos is written.
void preencher(TevtFechaEvPer& e, const std::string& perApur = "2024-05")
{
    e.ideEvento.perApur = perApur;
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    e.ideRespInf.nmResp = "Ana Lúcia Pereira";
    e.ideRespInf.cpfResp = "12345678909";
    e.ideRespInf.telefone = "1133334444";
    e.ideRespInf.email = "ana@exemplo.com.br";
    // The flags mix yes and no, so that a field written under another's tag is likely to show in
    // the comparisons.
    auto& f = e.infoFech;
    f.evtServTm = TtpSimNao::tpSim;
    f.evtServPr = TtpSimNao::tpNao;
    f.evtAssDespRec = TtpSimNao::tpNao;
    f.evtAssDespRep = TtpSimNao::tpNao;
    f.evtComProd = TtpSimNao::tpSim;
    f.evtCPRB = TtpSimNao::tpNao;
    f.evtAquis = TtpSimNao::tpSim;
    f.evtPgtos = TtpSimNao::tpNao;
    // Filled for every layout, even those that do not write it, so its absence from the XML comes
    // from the writer's rule and not from an empty value.
    f.compSemMovto = "2018-03";
}

// The part common to all the rows of the flags test. It has no closing tag, since each row adds
// the flags of its layout and then closes the group.
const std::string seisFlags =
    "<infoFech><evtServTm>S</evtServTm><evtServPr>N</evtServPr><evtAssDespRec>N</evtAssDespRec>"
    "<evtAssDespRep>N</evtAssDespRep><evtComProd>S</evtComProd><evtCPRB>N</evtCPRB>";

// Returns the group with both its tags, or an empty text when either is missing. The 11 is the
// length of the closing tag </infoFech>, added so that the piece includes it.
std::string infoFech(const std::string& xml)
{
    const auto i = xml.find("<infoFech>");
    const auto f = xml.find("</infoFech>");
    return i == std::string::npos || f == std::string::npos ? "" : xml.substr(i, f + 11 - i);
}

} // namespace

TEST(ReinfR2099, DocumentosIguaisAsReferenciasEValidosNoSchemaDaReceita)
{
    for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02}) {
        SCOPED_TRACE(VersaoReinfToStr(v));
        auto comp = novoComponente(v);
        TevtFechaEvPer e(comp.get());
        preencher(e);
        ASSERT_TRUE(e.GerarXML());
        conferirReferencia(e.XML(), fixture("r2099", "R-2099-" + VersaoReinfToStr(v) + ".xml"));
        e.Assinar(e.XML(), "evtFechaEvPer");
        // The schema is named schevtFechamento, while the tag that is signed is evtFechaEvPer; the
        // two names are passed separately.
        conferirAssinado(e, e.XMLAssinado, "evtFechaEvPer", TReinfSchema::schevtFechamento);
    }
}

TEST(ReinfR2099, FlagsPorLayoutEPeriodo)
{
    // evtAquis appears from 1_05_00 on. evtPgtos and compSemMovto need both an old layout and an
    // old period: at 1_05_00 they are written for 2018-10 and gone for 2018-11, while 1_05_01
    // omits them even for 2018-10.
    const struct {
        TVersaoReinf versao;
        const char* perApur;
        std::string esperado;
    } casos[] = {
        {TVersaoReinf::v1_04_00, "2018-06",
         seisFlags + "<evtPgtos>N</evtPgtos><compSemMovto>2018-03</compSemMovto></infoFech>"},
        {TVersaoReinf::v1_05_00, "2018-10",
         seisFlags + "<evtAquis>S</evtAquis><evtPgtos>N</evtPgtos><compSemMovto>2018-03</compSemMovto></infoFech>"},
        {TVersaoReinf::v1_05_00, "2018-11", seisFlags + "<evtAquis>S</evtAquis></infoFech>"},
        {TVersaoReinf::v1_05_01, "2018-10", seisFlags + "<evtAquis>S</evtAquis></infoFech>"},
        {TVersaoReinf::v2_01_02, "2018-05", seisFlags + "<evtAquis>S</evtAquis></infoFech>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(VersaoReinfToStr(c.versao) + " " + c.perApur);
        auto comp = novoComponente(c.versao);
        TevtFechaEvPer e(comp.get());
        preencher(e, c.perApur);
        e.GerarXML();
        // Comparing the whole group, closing tag included, catches a flag too many as well as one
        // missing.
        EXPECT_EQ(infoFech(e.XML()), c.esperado);
    }
}

TEST(ReinfR2099, ResponsavelSoComNomeECpf)
{
    // An empty esperado means that the group must be absent. A name without a cpf, or the reverse,
    // drops it all, even with a telephone filled, and a cpf of blanks counts as empty.
    const struct {
        const char* nome;
        const char* nmResp;
        const char* cpfResp;
        const char* telefone;
        std::string esperado;
    } casos[] = {
        {"sem cpf", "Ana", "", "1133334444", ""},
        {"sem nome", "", "12345678909", "1133334444", ""},
        {"sem ambos", "", "", "1133334444", ""},
        {"so brancos no cpf", "Ana", "   ", "", ""},
        {"nome e cpf sem contato", "Ana", "12345678909", "",
         "<ideRespInf><nmResp>Ana</nmResp><cpfResp>12345678909</cpfResp></ideRespInf><infoFech>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtFechaEvPer e(comp.get());
        preencher(e);
        // The braces fill the fields in their order of declaration: name, cpf, telephone and an
        // empty e-mail. This replaces everything preencher had set in the group.
        e.ideRespInf = {c.nmResp, c.cpfResp, c.telefone, ""};
        e.GerarXML();
        if (c.esperado.empty())
            EXPECT_FALSE(contem(e.XML(), "<ideRespInf>")) << e.XML();
        else
            EXPECT_TRUE(contem(e.XML(), "</ideContri>" + c.esperado)) << e.XML();
    }
}

TEST(ReinfR2099, FlagNaoPreenchidaESimESemIndRetif)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtFechaEvPer e(comp.get());
    // preencher is not used here, so the flags keep the values they have in a new event.
    e.ideEvento.perApur = "2024-05";
    e.ideContri.NrInsc = "12345678000190";
    e.GerarXML();
    // A flag that nobody set is written as S. An import differs: there a flag missing from the
    // text becomes N.
    EXPECT_TRUE(contem(e.XML(), "<infoFech><evtServTm>S</evtServTm><evtServPr>S</evtServPr>"));
    EXPECT_TRUE(contem(e.XML(), "<ideEvento><perApur>2024-05</perApur><tpAmb>"));
    EXPECT_FALSE(contem(e.XML(), "<indRetif>"));
}

// ---- INI import --------------------------------------------------------------------------------

TEST(ReinfR2099Ini, FixturePeloConjuntoDaOMesmoDocumento)
{
    // The same INI text serves both layouts; only the component's version changes between the
    // passes.
    for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_02}) {
        SCOPED_TRACE(VersaoReinfToStr(v));
        auto comp = novoComponente(v);
        comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("r2099-ini").string());
        TevtFechaEvPer esperado(comp.get());
        preencher(esperado);
        // Generated before the import but signed only in the comparison below, because the loaded
        // event comes out of the set already signed.
        esperado.GerarXML();
        TEventos ev(comp.get());
        carregarIni(ev, fixture("r2099", "R-2099.ini"));
        ASSERT_EQ(ev.ReinfEventos().R2099().Count(), 1);
        auto& e = ev.ReinfEventos().R2099().Items(0).evtFechaEvPer();
        EXPECT_EQ(e.XML(), esperado.Assinar(esperado.XML(), "evtFechaEvPer"));
        // The field is read from the text although these layouts do not write it, so comparing the
        // XML alone would not notice its loss.
        EXPECT_EQ(e.infoFech.compSemMovto, "2018-03");
    }
}

TEST(ReinfR2099Ini, SecoesAusentesEFlagPorLayout)
{
    {
        SCOPED_TRACE("sem ideRespInf nem infoFech");
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtFechaEvPer e(comp.get());
        // The section has a cpf but an empty nmResp, and the name decides: the cpf is not read
        // either, and so the group is not written.
        e.LerIni(dfe::IniFile::FromText("[ideEvento]\nperApur=2024-05\n[ideRespInf]\nnmResp=\ncpfResp=12345678909\n"));
        EXPECT_EQ(e.ideRespInf.cpfResp, "");
        EXPECT_EQ(e.VersaoDF, TVersaoReinf::v2_01_02);
        e.GerarXML();
        EXPECT_FALSE(contem(e.XML(), "<ideRespInf>"));
        // There is no infoFech section at all, and still each flag becomes N, replacing the S of a
        // new event. The reader therefore assigns the flags whether or not the section exists.
        EXPECT_EQ(infoFech(e.XML()),
                  "<infoFech><evtServTm>N</evtServTm><evtServPr>N</evtServPr><evtAssDespRec>N</evtAssDespRec>"
                  "<evtAssDespRep>N</evtAssDespRep><evtComProd>N</evtComProd><evtCPRB>N</evtCPRB>"
                  "<evtAquis>N</evtAquis></infoFech>");
    }
    {
        SCOPED_TRACE("evtAquis nao lido antes de 1_05_00");
        auto comp = novoComponente(TVersaoReinf::v1_04_00);
        TevtFechaEvPer e(comp.get());
        e.LerIni(dfe::IniFile::FromText("[infoFech]\nevtAquis=N\nevtPgtos=S\n"));
        // The text says N, but at 1_04_00 the key is not looked up, so the field keeps its initial
        // yes.
        EXPECT_EQ(e.infoFech.evtAquis, TtpSimNao::tpSim);
        EXPECT_EQ(e.infoFech.evtPgtos, TtpSimNao::tpSim);
        // evtCPRB is missing from the text and becomes no, which shows that the flags were read
        // and that evtAquis was passed over because of the layout.
        EXPECT_EQ(e.infoFech.evtCPRB, TtpSimNao::tpNao);
    }
}
