// R-2020 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2020.h"

namespace ReinfR2020 {

using namespace reinf;
// Describes services provided as nested tables, from the provider's establishment down to the
// service taker, and hands the same outermost table to GerarPeriodico and LerIniPeriodico. Writing
// and import therefore share field names, lengths and INI defaults, and an edit to a table affects
// both.
constexpr auto Obr = TOcorrencia::Obrigatoria;

namespace {

const TGrupoCampos<TideTomador>& descIdeTomador()
{
    using T = TideTomador;
    // The shared totals and lists follow one another directly, with no field of this event between
    // them. Both use TagR2020, the tag of TideTomador's base; another tag would name unrelated
    // types.
    static const TGrupoCampos<T> d{
        Codigo("tpInscTomador", &T::tpInscTomador, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscTomador", &T::nrInscTomador, 1, 14, Obr),
        Codigo("indObra", &T::indObra, indObraToStr, StrToindObra, 1, 1, Obr, {.padraoIni = "1"}),
        ReinfServicosNfs::Incluir<T>(ReinfServicosNfs::descTotais<TagR2020>()),
        ReinfServicosNfs::Incluir<T>(ReinfServicosNfs::descListas<TagR2020>()),
    };
    return d;
}

const TGrupoCampos<TideEstabPrest>& descIdeEstabPrest()
{
    using E = TideEstabPrest;
    // The INI default "1" applies to the inscription type alone; nrInscEstabPrest is required and
    // has no default.
    static const TGrupoCampos<E> d{
        Codigo("tpInscEstabPrest", &E::tpInscEstabPrest, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstabPrest", &E::nrInscEstabPrest, 1, 14, Obr),
        Grupo("ideTomador", &E::ideTomador, descIdeTomador()),
    };
    return d;
}

const TGrupoCampos<TinfoServPrest>& descInfoServPrest()
{
    static const TGrupoCampos<TinfoServPrest> d{
        Grupo("ideEstabPrest", &TinfoServPrest::ideEstabPrest, descIdeEstabPrest()),
    };
    return d;
}

} // namespace

TevtServPrest::TevtServPrest(dfe::TComponenteDFe* AComponenteReinf) : TReinfEventoPeriodico(AComponenteReinf) {}

bool TevtServPrest::GerarXML()
{
    return GerarPeriodico("evtPrestadorServicos", "evtServPrest", "infoServPrest", descInfoServPrest(), infoServPrest);
}

void TevtServPrest::LerIni(const dfe::IniFile& ini)
{
    LerIniPeriodico(ini, "evtServPrest", descInfoServPrest(), infoServPrest);
}

} // namespace ReinfR2020
