// Realistic periodic events of the 2000 series as the tests fill them: R-2010 and R-2020 with
// several invoices of several service types and both process lists, R-2050 and R-2060 with
// every list filled, R-2055 with the producer's option and judicial processes.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reinf/ReinfEventosTeste.h"
#include "reinf/model/ReinfR2010.h"
#include "reinf/model/ReinfR2020.h"
#include "reinf/model/ReinfR2050.h"
#include "reinf/model/ReinfR2055.h"
#include "reinf/model/ReinfR2060.h"

namespace reinfteste {

/// ideEvento and ideContri of a periodic event of February 2024; a rectifying one carries the
/// receipt of the original.
inline void preencherPeriodico(reinf::TReinfEventoPeriodico& e, bool retificacao)
{
    using namespace reinf;
    e.ideEvento.indRetif = retificacao ? TIndRetificacao::trRetificacao : TIndRetificacao::trOriginal;
    // Set in both cases, so an event filled again as an original does not keep an earlier receipt.
    e.ideEvento.NrRecibo = retificacao ? "12345-01-2024-0301-98765" : "";
    e.ideEvento.perApur = "2024-02";
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
}

/// Two invoices of two service types each, two main-withholding processes and one additional.
template <class Servicos> void preencherServicos(Servicos& s)
{
    using namespace reinf;
    // The totals are literals and must match the items below when either is edited. Gross is 10000
    // + 5000, the base 6000 + 4000 + 4000 + 1000, and the withholding 660 + 440 + 440 + 110 =
    // 1650. The amounts not withheld, 440 and 20, equal the sums of the two process lists.
    s.vlrTotalBruto = 15000;
    s.vlrTotalBaseRet = 15000;
    s.vlrTotalRetPrinc = 1650;
    s.vlrTotalRetAdic = 60;
    s.vlrTotalNRetPrinc = 440;
    s.vlrTotalNRetAdic = 20;

    // New() appends an item and returns a reference to it. An item is filled completely before the
    // next one is added to the same list, so nothing relies on an older reference after the list
    // grows.
    auto& nf1 = s.nfs.New();
    nf1.serie = "1";
    nf1.numDocto = "4512";
    nf1.dtEmissaoNF = core::EncodeDate(2024, 2, 5);
    nf1.vlrBruto = 10000;
    nf1.obs = "Limpeza e conservação - fevereiro";
    auto& t11 = nf1.infoTpServ.New();
    t11.tpServico = "100000031";
    t11.vlrBaseRet = 6000;
    t11.vlrRetencao = 660;
    // The withholding is 11% of the base, 4000 giving 440, and the additional is 4% of the 1500
    // under vlrServicos25, giving 60. This item alone makes up the 60 of vlrTotalRetAdic.
    auto& t12 = nf1.infoTpServ.New();
    t12.tpServico = "100000009";
    t12.vlrBaseRet = 4000;
    t12.vlrRetencao = 440;
    t12.vlrRetSub = 100;
    t12.vlrServicos25 = 1500;
    t12.vlrAdicional = 60;

    auto& nf2 = s.nfs.New();
    nf2.serie = "A1";
    nf2.numDocto = "4530";
    nf2.dtEmissaoNF = core::EncodeDate(2024, 2, 20);
    nf2.vlrBruto = 5000;
    auto& t21 = nf2.infoTpServ.New();
    t21.tpServico = "100000031";
    t21.vlrBaseRet = 4000;
    t21.vlrRetencao = 440;
    // The whole 440 of this item is also given as not withheld, and it is the sole source of
    // vlrTotalNRetPrinc.
    t21.vlrNRetPrinc = 440;
    auto& t22 = nf2.infoTpServ.New();
    t22.tpServico = "100000014";
    t22.vlrBaseRet = 1000;
    t22.vlrRetencao = 110;
    // One and two decimal places, the only fractional amounts in this function, so the writer's
    // number format is exercised beyond whole values.
    t22.vlrServicos15 = 250.5;
    t22.vlrServicos20 = 120.25;
    t22.vlrNRetAdic = 20;

    auto& p1 = s.infoProcRetPr.New();
    p1.tpProcRetPrinc = TtpProc::tpJudicial;
    p1.nrProcRetPrinc = "00012345620244036100";
    // Thirteen digits do not fit in 32 bits, so this code and the longer one of the additional
    // process need a 64-bit field.
    p1.codSuspPrinc = 1234567890123;
    p1.valorPrinc = 300;
    // No suspension code is set here, so the list holds one process with the code and one without.
    // The values 300 + 140 make up the 440 of the total.
    auto& p2 = s.infoProcRetPr.New();
    p2.tpProcRetPrinc = TtpProc::tpAdministrativo;
    p2.nrProcRetPrinc = "10880123456202411";
    p2.valorPrinc = 140;
    auto& a1 = s.infoProcRetAd.New();
    a1.tpProcRetAdic = TtpProc::tpJudicial;
    a1.nrProcRetAdic = "00012345620244036100";
    a1.codSuspAdic = 98765432109876;
    a1.valorAdic = 20;
}

inline void preencherR2010(ReinfR2010::TevtServTom& e, bool retificacao)
{
    preencherPeriodico(e, retificacao);
    auto& estab = e.infoServTom.ideEstabObra;
    estab.tpInscEstab = reinf::TtpInsc::tiCNPJ;
    estab.nrInscEstab = "12345678000190";
    estab.indObra = reinf::TpindObra::ioNaoeObraDeConstrucaoCivil;
    estab.idePrestServ.cnpjPrestador = "11222333000181";
    estab.idePrestServ.indCPRB = reinf::TpindCPRB::icNaoContribuintePrevidenciariaReceitaBruta;
    // The same template fills the provider here and the customer in preencherR2020, so both types
    // must offer the members it uses under the same names.
    preencherServicos(estab.idePrestServ);
}

inline void preencherR2020(ReinfR2020::TevtServPrest& e, bool retificacao)
{
    preencherPeriodico(e, retificacao);
    auto& estab = e.infoServPrest.ideEstabPrest;
    estab.tpInscEstabPrest = reinf::TtpInsc::tiCNPJ;
    estab.nrInscEstabPrest = "12345678000190";
    // Differs from the R-2010 sample on purpose of coverage: a CNO registration of twelve digits
    // and a construction work, where the other has a CNPJ and no work.
    estab.ideTomador.tpInscTomador = reinf::TtpInsc::tiCNO;
    estab.ideTomador.nrInscTomador = "512345678901";
    estab.ideTomador.indObra = reinf::TpindObra::ioObradeConstrucaoCivilTotal;
    preencherServicos(estab.ideTomador);
}

inline void preencherR2050(ReinfR2050::TevtComProd& e, bool retificacao)
{
    using namespace reinf;
    preencherPeriodico(e, retificacao);
    auto& estab = e.infoComProd.ideEstab;
    estab.tpInscEstab = TtpInsc::tiCNPJ;
    estab.nrInscEstab = "12345678000190";
    // Revenue is 100000 + 50000 from the two items below. The amounts due are 1.2%, 0.1% and 0.2%
    // of it: 1800, 150 and 300. The suspended 600 and 50 come from the first item's process and
    // the 100 from the second's, so a change in one place needs the other.
    estab.vlrRecBrutaTotal = 150000;
    estab.vlrCPApur = 1800;
    estab.vlrRatApur = 150;
    estab.vlrSenarApur = 300;
    estab.vlrCPSuspTotal = 600;
    estab.vlrRatSuspTotal = 50;
    estab.vlrSenarSuspTotal = 100;
    auto& c1 = estab.tipoCom.New();
    c1.indCom = TindCom::icProdRural;
    c1.vlrRecBruta = 100000;
    auto& p1 = c1.infoProc.New();
    p1.tpProc = TtpProc::tpJudicial;
    p1.nrProc = "00045678920234036100";
    // The code is text in this event, unlike the numeric codes that preencherServicos assigns.
    p1.codSusp = "1234";
    p1.vlrCPSusp = 600;
    p1.vlrRatSusp = 50;
    auto& c2 = estab.tipoCom.New();
    c2.indCom = TindCom::icMercExterno;
    c2.vlrRecBruta = 50000;
    // Only vlrSenarSusp is filled and the code is left out, so the process shows the writer's
    // handling of fields that keep their initial values.
    auto& p2 = c2.infoProc.New();
    p2.tpProc = TtpProc::tpAdministrativo;
    p2.nrProc = "10880765432202311";
    p2.vlrSenarSusp = 100;
}

inline void preencherR2055(ReinfR2055::TevtAqProd& e, bool retificacao)
{
    using namespace reinf;
    preencherPeriodico(e, retificacao);
    auto& estab = e.infoAquisProd.ideEstabAdquir;
    estab.tpInscAdq = TtpInsc::tiCNPJ;
    estab.nrInscAdq = "12345678000190";
    estab.tpInscProd = TtpInsc::tiCPF;
    estab.nrInscProd = "12345678909";
    estab.indOpcCP = "S";
    auto& a1 = estab.detAquis.New();
    a1.indAquis = TdetAquis::iaProdRuralPF;
    // 80000 at 1.2%, 0.1% and 0.2% gives the 960, 80 and 160 below.
    a1.vlrBruto = 80000;
    a1.vlrCPDescPR = 960;
    a1.vlrRatDescPR = 80;
    a1.vlrSenarDesc = 160;
    auto& j1 = a1.infoProc.New();
    j1.tpProc = TtpProc::tpJudicial;
    j1.nrProc = "00045678920234036100";
    j1.codSusp = "1234";
    j1.vlrCPNRet = 240;
    j1.vlrRatNRet = 20;
    j1.vlrSenarNRet = 40;
    // A second process on the same acquisition, with one amount and no suspension code, next to
    // the first that has them all.
    auto& j2 = a1.infoProc.New();
    j2.tpProc = TtpProc::tpJudicial;
    j2.nrProc = "00067890120224036100";
    j2.vlrCPNRet = 120;
    auto& a2 = estab.detAquis.New();
    a2.indAquis = TdetAquis::iaProdRuraPFPAA;
    // The cents test the decimals without moving the contributions: 1.2% of 20000.35 is 240.0042,
    // which rounds to 240.00.
    a2.vlrBruto = 20000.35;
    a2.vlrCPDescPR = 240;
    a2.vlrRatDescPR = 20;
    a2.vlrSenarDesc = 40;
}

inline void preencherR2060(ReinfR2060::TevtCPRB& e, bool retificacao)
{
    using namespace reinf;
    preencherPeriodico(e, retificacao);
    auto& estab = e.infoCPRB.ideEstab;
    estab.tpInscEstab = TtpInsc::tiCNPJ;
    estab.nrInscEstab = "12345678000190";
    // Sums of the two activities: 300000 + 200000 in revenue and 13275 + 9000 = 22275 in
    // contribution. The suspended 4500 comes from the first activity's process alone, as the
    // second sets no amount.
    estab.vlrRecBrutaTotal = 500000;
    estab.vlrCPApurTotal = 22275;
    estab.vlrCPRBSuspTotal = 4500;
    auto& c1 = estab.tipoCod.New();
    c1.codAtivEcon = "20110100";
    c1.vlrRecBrutaAtiv = 300000;
    c1.vlrExcRecBruta = 10000;
    c1.vlrAdicRecBruta = 5000;
    // The base is revenue less exclusions plus additions, 300000 - 10000 + 5000 = 295000, and 4.5%
    // of it is 13275. The adjustments listed next detail those figures by type and are not summed
    // into them here.
    c1.vlrBcCPRB = 295000;
    c1.vlrCPRBapur = 13275;
    auto& j1 = c1.tipoAjuste.New();
    j1.tpAjuste = TtpAjuste::taReducao;
    j1.codAjuste = TcodAjuste::caVendasCanceladas;
    j1.vlrAjuste = 2000;
    j1.descAjuste = "Vendas canceladas";
    // A month before the event's own period, while the other adjustments carry the period itself.
    j1.dtAjuste = "2024-01";
    auto& j2 = c1.tipoAjuste.New();
    j2.tpAjuste = TtpAjuste::taAcrescimo;
    j2.codAjuste = TcodAjuste::caOutras;
    j2.vlrAjuste = 500;
    j2.descAjuste = "Ajuste de período";
    j2.dtAjuste = "2024-02";
    auto& p1 = c1.infoProc.New();
    p1.tpProc = TtpProc::tpJudicial;
    p1.nrProc = "00056789020244036100";
    p1.codSusp = "5678";
    p1.vlrCPRBSusp = 4500;
    auto& c2 = estab.tipoCod.New();
    c2.codAtivEcon = "20120200";
    c2.vlrRecBrutaAtiv = 200000;
    c2.vlrBcCPRB = 200000;
    c2.vlrCPRBapur = 9000;
    auto& a3 = c2.tipoAjuste.New();
    a3.tpAjuste = TtpAjuste::taReducao;
    a3.codAjuste = TcodAjuste::caIPI;
    a3.vlrAjuste = 150.75;
    a3.descAjuste = "IPI";
    a3.dtAjuste = "2024-02";
    auto& p2 = c2.infoProc.New();
    p2.tpProc = TtpProc::tpAdministrativo;
    p2.nrProc = "10880111111202401";
}

/// One kind of the series as the table tests see it.
struct TipoSerie2000 {
    const char* codigo; ///< "R-2010" ...
    // The value that novoEventoSerie2000 switches on to build the matching event.
    reinf::TTipoEvento tipo;
    const char* elemento; ///< the event element, the signing id element
    const char* stem; ///< the validation schema's stem
    const char* pasta; ///< fixtures folder
};

// A row ties the code, the enum value, the element, the schema stem and the folder of one kind
// together, so a test looping over the table covers a kind as soon as its row is here.
inline constexpr TipoSerie2000 tiposSerie2000[] = {
    {"R-2010", reinf::TTipoEvento::teR2010, "evtServTom", "evtTomadorServicos", "r2010"},
    {"R-2020", reinf::TTipoEvento::teR2020, "evtServPrest", "evtPrestadorServicos", "r2020"},
    {"R-2050", reinf::TTipoEvento::teR2050, "evtComProd", "evtInfoProdRural", "r2050"},
    {"R-2055", reinf::TTipoEvento::teR2055, "evtAqProd", "evtAquisicaoProdRural", "r2055"},
    {"R-2060", reinf::TTipoEvento::teR2060, "evtCPRB", "evtInfoCPRB", "r2060"},
};

/// A new, filled event of the kind.
inline std::unique_ptr<reinf::TReinfEventoPeriodico> novoEventoSerie2000(reinf::TTipoEvento tipo,
                                                                         dfe::TComponenteDFe& comp, bool retificacao)
{
    using reinf::TTipoEvento;
    // The component is passed by address to the new event and stays the caller's, so it should
    // outlive the event returned.
    switch (tipo) {
    case TTipoEvento::teR2010: {
        auto e = std::make_unique<ReinfR2010::TevtServTom>(&comp);
        preencherR2010(*e, retificacao);
        return e;
    }
    case TTipoEvento::teR2020: {
        auto e = std::make_unique<ReinfR2020::TevtServPrest>(&comp);
        preencherR2020(*e, retificacao);
        return e;
    }
    case TTipoEvento::teR2050: {
        auto e = std::make_unique<ReinfR2050::TevtComProd>(&comp);
        preencherR2050(*e, retificacao);
        return e;
    }
    case TTipoEvento::teR2055: {
        auto e = std::make_unique<ReinfR2055::TevtAqProd>(&comp);
        preencherR2055(*e, retificacao);
        return e;
    }
    // R-2060 has no label of its own and shares this branch with any other value. A kind added to
    // the table needs its own case above, or it would be built as an R-2060.
    default: {
        auto e = std::make_unique<ReinfR2060::TevtCPRB>(&comp);
        preencherR2060(*e, retificacao);
        return e;
    }
    }
}

/// The fixtures folder of a kind.
inline fs::path pastaReferencias(const TipoSerie2000& t)
{
    // Fixtures are read from the source tree, whereas pastaSchemas points into the build tree.
    return fs::path(KAVRO_SOURCE_DIR) / "tests" / "reinf" / "model" / "fixtures" / t.pasta;
}

/// Occurrences of a text.
inline int ocorrencias(const std::string& xml, const std::string& trecho)
{
    int n = 0;
    // The search resumes one character after the last hit, so overlapping hits count: "aa" occurs
    // twice in "aaa".
    for (auto p = xml.find(trecho); p != std::string::npos; p = xml.find(trecho, p + 1))
        ++n;
    return n;
}

/// A writer rule: an adjustment of the filled event and the texts the document then holds or lacks.
template <class E> struct CasoEscritor {
    const char* nome;
    // Runs after the filling, so it can overwrite, clear or extend the sample values.
    std::function<void(E&)> ajuste;
    std::vector<std::string> presentes;
    std::vector<std::string> ausentes;
};

/// Each case on a fresh event filled by `preencher` (original, layout 2_01_02).
template <class E> void verificarRegras(const std::vector<CasoEscritor<E>>& casos, void (*preencher)(E&, bool))
{
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Declared before the event that gets its address, so it is destroyed after it.
        auto comp = novoComponente(reinf::TVersaoReinf::v2_01_02);
        E e(comp.get());
        preencher(e, false);
        c.ajuste(e);
        // A failed generation leaves this function at once, so the remaining cases are not run. A
        // missing or unwanted text only records a failure and the loop goes on.
        ASSERT_TRUE(e.GerarXML());
        for (const auto& p : c.presentes)
            EXPECT_TRUE(contem(e.XML(), p)) << p << "\n" << e.XML();
        for (const auto& a : c.ausentes)
            EXPECT_FALSE(contem(e.XML(), a)) << a << "\n" << e.XML();
    }
}

/// Alerts of the generator that carry a text.
inline int alertasCom(const reinf::TReinfEvento& e, const std::string& trecho)
{
    int n = 0;
    // Counts alerts and not hits: one alert holding the text twice adds 1, unlike ocorrencias.
    for (const auto& a : e.Gerador.ListaDeAlertas())
        if (contem(a, trecho))
            ++n;
    return n;
}

} // namespace reinfteste
