// R-2050 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2050.h"

namespace ReinfR2050 {

using namespace reinf;
// Nested tables describe one establishment, its kinds of sale and the processes under each kind.
// GerarXML and LerIni give the same root table and the same infoComProd to the periodic base
// class, which deals with the parts around them. Nothing here adds amounts up: with sales of 100
// and 50, vlrRecBrutaTotal is still whatever the caller or the INI supplied.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

const TGrupoCampos<TinfoProcCollectionItem>& descInfoProc()
{
    using I = TinfoProcCollectionItem;
    // The three suspended amounts are optional one by one, so a process may carry just those that
    // apply to it.
    static const TGrupoCampos<I> d{
        Codigo("tpProc", &I::tpProc, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProc", &I::nrProc, 1, 21, Obr),
        Texto("codSusp", &I::codSusp, 1, 14, Opc),
        Decimal("vlrCPSusp", &I::vlrCPSusp, 1, 14, Opc),
        Decimal("vlrRatSusp", &I::vlrRatSusp, 1, 14, Opc),
        Decimal("vlrSenarSusp", &I::vlrSenarSusp, 1, 14, Opc),
    };
    return d;
}

const TGrupoCampos<TtipoComCollectionItem>& descTipoCom()
{
    using I = TtipoComCollectionItem;
    static const TGrupoCampos<I> d{
        Codigo("indCom", &I::indCom, indComToStr, StrToindCom, 1, 1, Obr),
        Decimal("vlrRecBruta", &I::vlrRecBruta, 1, 14, Obr),
        Lista("infoProc", &I::infoProc, descInfoProc(), 50, "Lista de Informações de Processos", 2),
    };
    return d;
}

const TGrupoCampos<TideEstab>& descIdeEstab()
{
    using E = TideEstab;
    // The assessed amounts are mandatory and the suspended ones optional: a vlrCPApur of 0 is
    // still written, while a vlrCPSuspTotal of 0 is left out.
    static const TGrupoCampos<E> d{
        Codigo("tpInscEstab", &E::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &E::nrInscEstab, 1, 14, Obr),
        Decimal("vlrRecBrutaTotal", &E::vlrRecBrutaTotal, 1, 14, Obr),
        Decimal("vlrCPApur", &E::vlrCPApur, 1, 14, Obr),
        Decimal("vlrRatApur", &E::vlrRatApur, 1, 14, Obr),
        Decimal("vlrSenarApur", &E::vlrSenarApur, 1, 14, Obr),
        Decimal("vlrCPSuspTotal", &E::vlrCPSuspTotal, 1, 14, Opc),
        Decimal("vlrRatSuspTotal", &E::vlrRatSuspTotal, 1, 14, Opc),
        Decimal("vlrSenarSuspTotal", &E::vlrSenarSuspTotal, 1, 14, Opc),
        Lista("tipoCom", &E::tipoCom, descTipoCom(), 4, "Lista de Tipos de Comercialização", 1),
    };
    return d;
}

const TGrupoCampos<TinfoComProd>& descInfoComProd()
{
    // This single row adds the ideEstab level between infoComProd and the establishment's fields.
    static const TGrupoCampos<TinfoComProd> d{
        Grupo("ideEstab", &TinfoComProd::ideEstab, descIdeEstab()),
    };
    return d;
}

} // namespace

TevtComProd::TevtComProd(dfe::TComponenteDFe* AComponenteReinf) : TReinfEventoPeriodico(AComponenteReinf) {}

bool TevtComProd::GerarXML()
{
    // The three names differ on purpose: the first identifies the document type, the second the
    // event and the third the group that the table fills.
    return GerarPeriodico("evtInfoProdRural", "evtComProd", "infoComProd", descInfoComProd(), infoComProd);
}

void TevtComProd::LerIni(const dfe::IniFile& ini)
{
    LerIniPeriodico(ini, "evtComProd", descInfoComProd(), infoComProd);
}

} // namespace ReinfR2050
