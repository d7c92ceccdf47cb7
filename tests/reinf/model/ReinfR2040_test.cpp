// R-2040: documents of the three published layouts, original and rectifying, against reference
// files, the authority's schemas and xmlsec1; the mandatory association number; the INI import.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReferenciasEventosTeste.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR2040::TevtAssocDespRep;

namespace {

/// A company's sponsorship of two associations in February 2024, one with a process that
/// suspends part of the withholding.
void preencherR2040(TevtAssocDespRep& e, TIndRetificacao retif)
{
    e.ideEvento.indRetif = retif;
    e.ideEvento.NrRecibo = "54321-02-2024-0001-654321";
    e.ideEvento.perApur = "2024-02";
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    e.ideEstab.tpInscEstab = TtpInsc::tiCNPJ;
    // This number differs from the contributor's but shares its first eight digits, so the checks
    // on the XML can tell which of the two was written where.
    e.ideEstab.nrInscEstab = "12345678000270";

    // The figures hang together: 10000 is 5% of 200000, and the 2000 of the process equals
    // vlrTotalNRet.
    auto& a = e.ideEstab.recursosRep.New();
    a.cnpjAssocDesp = "33444555000162";
    a.vlrTotalRep = 200000;
    a.vlrTotalRet = 10000;
    a.vlrTotalNRet = 2000;
    auto& master = a.infoRecurso.New();
    master.tpRepasse = TtpRepasse::trPatrocinio;
    master.descRecurso = "Patrocínio master";
    master.vlrBruto = 200000;
    master.vlrRetApur = 10000;
    auto& proc = a.infoProc.New();
    proc.tpProc = TtpProc::tpJudicial;
    proc.nrProc = "12345678901234567890";
    proc.codSusp = "123";
    proc.vlrNRet = 2000;

    // This association has cents and no process: 5% of 30000.50 is 1500.025, entered as 1500.03.
    // Its vlrTotalNRet is left unset.
    auto& b = e.ideEstab.recursosRep.New();
    b.cnpjAssocDesp = "66777888000199";
    b.vlrTotalRep = 30000.5;
    b.vlrTotalRet = 1500.03;
    auto& tv = b.infoRecurso.New();
    tv.tpRepasse = TtpRepasse::trTransmissao;
    tv.descRecurso = "Transmissão de jogos";
    tv.vlrBruto = 30000.5;
    tv.vlrRetApur = 1500.03;
}

fs::path referencia(const std::string& nome) { return fixture("r2040", "R-2040-" + nome + ".xml"); }

} // namespace

TEST(ReinfR2040, DocumentosIguaisAsReferenciasValidosEAssinados)
{
    // The same data serves each layout, so the filler takes only retif from the case, unlike the
    // one for R-2030.
    conferirLayouts<TevtAssocDespRep>("r2040", "R-2040", "evtAssocDespRep",
                                      TReinfSchema::schevtRecursoRepassadoAssociacao,
                                      [](TevtAssocDespRep& e, const CasoLayout& c) { preencherR2040(e, c.retif); });
}

TEST(ReinfR2040, EstabelecimentoDentroDeIdeContriEAssociacaoObrigatoria)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtAssocDespRep e(comp.get());
    preencherR2040(e, TIndRetificacao::trOriginal);
    // Without its number the association is still written, with an empty cnpjAssocDesp element,
    // where R-2030 leaves its blank cnpjOrigRecurso out. Generation must succeed all the same.
    e.ideEstab.recursosRep.Items(1).cnpjAssocDesp.clear();
    ASSERT_TRUE(e.GerarXML());
    EXPECT_TRUE(contem(e.XML(),
                       "<nrInsc>12345678</nrInsc><ideEstab><tpInscEstab>1</tpInscEstab><nrInscEstab>"
                       "12345678000270</nrInscEstab><recursosRep>"))
        << e.XML();
    EXPECT_TRUE(contem(e.XML(), "</recursosRep></ideEstab></ideContri></evtAssocDespRep>"));
    // 30000.5 is filled up to two decimals, and the unset vlrTotalNRet leaves nothing between
    // vlrTotalRet and infoRecurso.
    EXPECT_TRUE(contem(e.XML(),
                       "<recursosRep><cnpjAssocDesp/><vlrTotalRep>30000,50</vlrTotalRep>"
                       "<vlrTotalRet>1500,03</vlrTotalRet><infoRecurso>"));
}

TEST(ReinfR2040Ini, ArquivoCarregadoPeloConjuntoDaOMesmoDocumento)
{
    // R-2040.ini is compared as a rectifying document, so the filler's indicator and the reference
    // name have to change together.
    conferirIniPeloConjunto<TevtAssocDespRep>(
        TTipoEvento::teR2040, fixture("r2040", "R-2040.ini"),
        [](TevtAssocDespRep& e) { preencherR2040(e, TIndRetificacao::trRetificacao); },
        referencia("retificacao-2_01_02"));
}

TEST(ReinfR2040Ini, SentinelaDaAssociacao)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtAssocDespRep e(comp.get());
    // The second section has an amount but no association number, and that ends the list: the
    // third is not read although it has one. In "1.234,56" the dot groups thousands and the comma
    // marks the decimals, giving 1234.56.
    e.LerIni(dfe::IniFile::FromText("[recursosRep001]\ncnpjAssocDesp=33444555000162\nvlrTotalRep=1.234,56\n"
                                    "[recursosRep002]\nvlrTotalRep=10\n[recursosRep003]\ncnpjAssocDesp=3\n"));
    ASSERT_EQ(e.ideEstab.recursosRep.Count(), 1);
    EXPECT_DOUBLE_EQ(e.ideEstab.recursosRep.Items(0).vlrTotalRep, 1234.56);
}
