// R-2030: documents of the three published layouts, original and rectifying, against reference
// files, the authority's schemas and xmlsec1; the foreign-company gate of 2_01_02 in the writer
// and in the INI sentinel; the establishment inside ideContri; the INI import.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReferenciasEventosTeste.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR2030::TevtAssocDespRec;

namespace {

/// A football association's resources of February 2024: a sponsor with two kinds of transfer
/// and a process suspending part of the withholding; from 2_01_02 also a foreign licensor.
void preencherR2030(TevtAssocDespRec& e, TVersaoReinf versao, TIndRetificacao retif)
{
    e.ideEvento.indRetif = retif;
    e.ideEvento.NrRecibo = "12345-02-2024-0001-123456";
    e.ideEvento.perApur = "2024-02";
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    e.ideEstab.tpInscEstab = TtpInsc::tiCNPJ;
    e.ideEstab.nrInscEstab = "12345678000190";

    // The totals agree with the details below: 100000 + 50000 gives vlrTotalRec 150000, 5000 +
    // 2500 gives vlrTotalRet 7500, and the process accounts for the 1500 not withheld. A changed
    // amount has to be carried through these sums and into the reference files.
    auto& r = e.ideEstab.recursosRec.New();
    r.cnpjOrigRecurso = "11222333000181";
    r.vlrTotalRec = 150000;
    r.vlrTotalRet = 7500;
    r.vlrTotalNRet = 1500;
    auto& patrocinio = r.infoRecurso.New();
    patrocinio.tpRepasse = TtpRepasse::trPatrocinio;
    patrocinio.descRecurso = "Patrocínio camisa";
    patrocinio.vlrBruto = 100000;
    patrocinio.vlrRetApur = 5000;
    auto& placas = r.infoRecurso.New();
    placas.tpRepasse = TtpRepasse::trPublicidade;
    placas.descRecurso = "Placas do estádio";
    placas.vlrBruto = 50000;
    placas.vlrRetApur = 2500;
    auto& proc = r.infoProc.New();
    proc.tpProc = TtpProc::tpJudicial;
    proc.nrProc = "00012345620244036100";
    proc.codSusp = "1234567";
    proc.vlrNRet = 1500;

    // The comparison relies on the TVersaoReinf values being declared in layout order. For the
    // older layouts the sample stops here, with one resource.
    if (versao < TVersaoReinf::v2_01_02)
        return;
    // No cnpjOrigRecurso is set on this resource: recEmprExt "S" and the company's name stand in
    // its place.
    auto& ext = e.ideEstab.recursosRec.New();
    ext.recEmprExt = "S";
    ext.nmEmprExt = "Global Sports Brands Inc";
    ext.vlrTotalRec = 80000;
    ext.vlrTotalRet = 4000;
    auto& licenca = ext.infoRecurso.New();
    licenca.tpRepasse = TtpRepasse::trLicenciamento;
    licenca.descRecurso = "Licença de marca";
    licenca.vlrBruto = 80000;
    licenca.vlrRetApur = 4000;
}

fs::path referencia(const std::string& nome) { return fixture("r2030", "R-2030-" + nome + ".xml"); }

} // namespace

TEST(ReinfR2030, DocumentosIguaisAsReferenciasValidosEAssinados)
{
    // The version of the case has to reach the filler, because the number of resources depends on
    // it: one before 2_01_02, two from it on.
    conferirLayouts<TevtAssocDespRec>("r2030", "R-2030", "evtAssocDespRec",
                                      TReinfSchema::schevtRecursoRecebidoAssociacao,
                                      [](TevtAssocDespRec& e, const CasoLayout& c) {
                                          preencherR2030(e, c.versao, c.retif);
                                      });
}

TEST(ReinfR2030, EstabelecimentoDentroDeIdeContri)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtAssocDespRec e(comp.get());
    preencherR2030(e, TVersaoReinf::v2_01_02, TIndRetificacao::trOriginal);
    // Filling natJur makes the writer emit infoComplContri, so the fragment can show that the
    // establishment comes after it and still inside ideContri. The contributor's 14-digit number
    // is written as its first eight digits, 12345678, while the establishment keeps all of its
    // own.
    e.ideContri.infoComplContri.natJur = "3999";
    ASSERT_TRUE(e.GerarXML());
    EXPECT_TRUE(contem(e.XML(),
                       "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc><infoComplContri><natJur>3999</natJur>"
                       "</infoComplContri><ideEstab><tpInscEstab>1</tpInscEstab>"))
        << e.XML();
    EXPECT_TRUE(contem(e.XML(), "</recursosRec></ideEstab></ideContri></evtAssocDespRec>"));
    EXPECT_EQ(ocorrencias(e.XML(), "<ideEstab>"), 1);
}

TEST(ReinfR2030, RecursoSemCnpjNaoEscreveOElemento)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_01);
    TevtAssocDespRec e(comp.get());
    preencherR2030(e, TVersaoReinf::v2_01_01, TIndRetificacao::trOriginal);
    // A blank counts as no number: the element is left out, not written empty. vlrTotalNRet is set
    // to zero as well, so that infoRecurso follows vlrTotalRet directly in the fragment.
    e.ideEstab.recursosRec.Items(0).cnpjOrigRecurso = " ";
    e.ideEstab.recursosRec.Items(0).vlrTotalNRet = 0;
    ASSERT_TRUE(e.GerarXML());
    EXPECT_TRUE(contem(e.XML(),
                       "<recursosRec><vlrTotalRec>150000,00</vlrTotalRec><vlrTotalRet>7500,00</vlrTotalRet>"
                       "<infoRecurso>"))
        << e.XML();
}

// The foreign company of a resource exists from layout 2_01_02: the writer writes its two
// elements only there, and only there does recEmprExt keep an INI resource without tax number.
TEST(ReinfR2030, EmpresaEstrangeiraSoEm2_01_02)
{
    // On 2_01_01 the expected count is 0, not 1: the first INI section has no tax number, so the
    // list ends there and recursosRec002 is not reached although it has one. On 2_01_02 recEmprExt
    // keeps the first section, and both are read.
    const struct {
        TVersaoReinf versao;
        bool escritos;
        int importados;
    } casos[] = {
        {TVersaoReinf::v2_01_01, false, 0},
        {TVersaoReinf::v2_01_02, true, 2},
    };
    const std::string ini = "[evtAssocDespRec]\n[ideEvento]\nperApur=2024-02\n[ideContri]\nnrInsc=12345678000190\n"
                            "[ideEstab]\nnrInscEstab=12345678000190\n"
                            "[recursosRec001]\nrecEmprExt=S\nnmEmprExt=Global Sports Brands Inc\nvlrTotalRec=80000,00\n"
                            "[infoRecurso001001]\ntpRepasse=2\ndescRecurso=Licenca\nvlrBruto=80000\n"
                            "[recursosRec002]\ncnpjOrigRecurso=11222333000181\n";
    for (const auto& c : casos) {
        SCOPED_TRACE(VersaoReinfToStr(c.versao));
        auto comp = novoComponente(c.versao);
        {
            SCOPED_TRACE("escritor");
            TevtAssocDespRec e(comp.get());
            // The filler gets 2_01_02 in both cases, so the foreign resource is in the object
            // under either component and it is up to the writer to leave its elements out.
            preencherR2030(e, TVersaoReinf::v2_01_02, TIndRetificacao::trOriginal);
            ASSERT_TRUE(e.GerarXML());
            EXPECT_EQ(contem(e.XML(),
                             "<recursosRec><recEmprExt>S</recEmprExt><nmEmprExt>Global Sports Brands Inc"
                             "</nmEmprExt><vlrTotalRec>80000,00</vlrTotalRec>"),
                      c.escritos);
            // Both recEmprExt and nmEmprExt tags end in "EmprExt>", so for the older layout this
            // one search proves that neither was written.
            EXPECT_EQ(contem(e.XML(), "EmprExt>"), c.escritos);
        }
        {
            SCOPED_TRACE("sentinela INI");
            TevtAssocDespRec e(comp.get());
            e.LerIni(dfe::IniFile::FromText(ini));
            ASSERT_EQ(e.ideEstab.recursosRec.Count(), c.importados);
            if (c.importados > 0) {
                const auto& r = e.ideEstab.recursosRec.Items(0);
                EXPECT_EQ(r.recEmprExt, "S");
                EXPECT_EQ(r.nmEmprExt, "Global Sports Brands Inc");
                EXPECT_EQ(r.vlrTotalRec, 80000);
                // The section infoRecurso001001 is detail 001 of resource 001, and its tpRepasse 2
                // becomes trLicenciamento.
                ASSERT_EQ(r.infoRecurso.Count(), 1);
                EXPECT_EQ(r.infoRecurso.Items(0).tpRepasse, TtpRepasse::trLicenciamento);
            }
        }
    }
    // Before 2_01_02 the keys are not read even from a resource with a tax number.
    auto comp = novoComponente(TVersaoReinf::v2_01_01);
    TevtAssocDespRec e(comp.get());
    e.LerIni(dfe::IniFile::FromText("[recursosRec001]\ncnpjOrigRecurso=11222333000181\nrecEmprExt=S\n"));
    // The tax number keeps the resource in the list, so the empty recEmprExt below means that the
    // key was skipped, not that the section was dropped.
    ASSERT_EQ(e.ideEstab.recursosRec.Count(), 1);
    EXPECT_EQ(e.ideEstab.recursosRec.Items(0).recEmprExt, "");
}

TEST(ReinfR2030Ini, ArquivoCarregadoPeloConjuntoDaOMesmoDocumento)
{
    // The filler, R-2030.ini and the original 2_01_02 reference describe the same data; a change
    // to one has to be made in all three.
    conferirIniPeloConjunto<TevtAssocDespRec>(
        TTipoEvento::teR2030, fixture("r2030", "R-2030.ini"),
        [](TevtAssocDespRec& e) { preencherR2030(e, TVersaoReinf::v2_01_02, TIndRetificacao::trOriginal); },
        referencia("original-2_01_02"));
}

TEST(ReinfR2030Ini, ListasNumeradasSobORecurso)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtAssocDespRec e(comp.get());
    // Detail sections carry the resource's three digits and then their own number: three digits
    // for infoRecurso, two for infoProc. So infoRecurso002001 and infoProc00201 are the first
    // entries of resource 002. FIM ends the details after one, and the missing infoProc00202 keeps
    // 00203 from being read.
    e.LerIni(dfe::IniFile::FromText("[recursosRec001]\ncnpjOrigRecurso=1\n[recursosRec002]\ncnpjOrigRecurso=2\n"
                                    "[infoRecurso002001]\ntpRepasse=5\n[infoRecurso002002]\ntpRepasse=FIM\n"
                                    "[infoProc00201]\ntpProc=2\nnrProc=9\n[infoProc00203]\ntpProc=1\n"));
    ASSERT_EQ(e.ideEstab.recursosRec.Count(), 2);
    // Neither [ideEstab] nor [ideEvento] is in the text; this kind and the original indicator
    // below are what an import without them leaves.
    EXPECT_EQ(e.ideEstab.tpInscEstab, TtpInsc::tiCNPJ);
    EXPECT_EQ(e.ideEvento.indRetif, TIndRetificacao::trOriginal);
    // Resource 001 has no detail sections and must not pick up those of 002.
    EXPECT_EQ(e.ideEstab.recursosRec.Items(0).infoRecurso.Count(), 0);
    const auto& r = e.ideEstab.recursosRec.Items(1);
    ASSERT_EQ(r.infoRecurso.Count(), 1);
    EXPECT_EQ(r.infoRecurso.Items(0).tpRepasse, TtpRepasse::trTransmissao);
    ASSERT_EQ(r.infoProc.Count(), 1);
    EXPECT_EQ(r.infoProc.Items(0).tpProc, TtpProc::tpJudicial);
    EXPECT_EQ(r.infoProc.Items(0).nrProc, "9");
}
