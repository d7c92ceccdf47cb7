// R-2010 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2010.h"

namespace ReinfR2010 {

using namespace reinf;
// Describes services taken as nested tables, from the establishment or work site down to the
// provider, and hands the same outermost table to GerarPeriodico and LerIniPeriodico. The
// provider's totals and lists come from the shared ReinfServicosNfs descriptions, so a change
// there reaches this event too.
constexpr auto Obr = TOcorrencia::Obrigatoria;

namespace {

const TGrupoCampos<TidePrestServ>& descIdePrestServ()
{
    using P = TidePrestServ;
    // Totals and lists are included separately because indCPRB stands between them. The tag has to
    // be TagR2010, the one TidePrestServ's base TServicos is made with.
    static const TGrupoCampos<P> d{
        Texto("cnpjPrestador", &P::cnpjPrestador, 14, 14, Obr),
        ReinfServicosNfs::Incluir<P>(ReinfServicosNfs::descTotais<TagR2010>()),
        Codigo("indCPRB", &P::indCPRB, indCPRBToStr, StrToindCPRB, 1, 1, Obr, {.padraoIni = "1"}),
        ReinfServicosNfs::Incluir<P>(ReinfServicosNfs::descListas<TagR2010>()),
    };
    return d;
}

const TGrupoCampos<TideEstabObra>& descIdeEstabObra()
{
    using E = TideEstabObra;
    // One establishment holds one provider: idePrestServ is a single group here, not a list.
    static const TGrupoCampos<E> d{
        Codigo("tpInscEstab", &E::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &E::nrInscEstab, 1, 14, Obr),
        Codigo("indObra", &E::indObra, indObraToStr, StrToindObra, 1, 1, Obr, {.padraoIni = "1"}),
        Grupo("idePrestServ", &E::idePrestServ, descIdePrestServ()),
    };
    return d;
}

const TGrupoCampos<TinfoServTom>& descInfoServTom()
{
    static const TGrupoCampos<TinfoServTom> d{
        Grupo("ideEstabObra", &TinfoServTom::ideEstabObra, descIdeEstabObra()),
    };
    return d;
}

} // namespace

TevtServTom::TevtServTom(dfe::TComponenteDFe* AComponenteReinf) : TReinfEventoPeriodico(AComponenteReinf) {}

bool TevtServTom::GerarXML()
{
    return GerarPeriodico("evtTomadorServicos", "evtServTom", "infoServTom", descInfoServTom(), infoServTom);
}

void TevtServTom::LerIni(const dfe::IniFile& ini)
{
    LerIniPeriodico(ini, "evtServTom", descInfoServTom(), infoServTom);
}

} // namespace ReinfR2010
