// R-2060 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2060.h"

namespace ReinfR2060 {

using namespace reinf;
// The event is a tree of tables: an establishment, its activity codes, and under each code the
// adjustments and processes. GerarXML and LerIni both start from descInfoCPRB and infoCPRB, so the
// XML and the INI import follow the same rows. Amounts are carried as given; neither the totals
// nor an activity's base are calculated from their neighbours.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

const TGrupoCampos<TtipoAjusteCollectionItem>& descTipoAjuste()
{
    using I = TtipoAjusteCollectionItem;
    // dtAjuste is a text of exactly 7 characters, such as "2024-03", and not a Data row, because
    // it holds a month without a day.
    static const TGrupoCampos<I> d{
        Codigo("tpAjuste", &I::tpAjuste, tpAjusteToStr, StrTotpAjuste, 1, 1, Obr),
        Codigo("codAjuste", &I::codAjuste, codAjusteToStr, StrTocodAjuste, 1, 2, Obr),
        Decimal("vlrAjuste", &I::vlrAjuste, 1, 14, Obr),
        Texto("descAjuste", &I::descAjuste, 1, 20, Obr),
        Texto("dtAjuste", &I::dtAjuste, 7, 7, Obr),
    };
    return d;
}

const TGrupoCampos<TinfoProcCollectionItem>& descInfoProc()
{
    using I = TinfoProcCollectionItem;
    static const TGrupoCampos<I> d{
        Codigo("tpProc", &I::tpProc, tpProcToStr, StrTotpProc, 1, 1, Obr),
        Texto("nrProc", &I::nrProc, 1, 21, Obr),
        Texto("codSusp", &I::codSusp, 1, 14, Opc),
        // Written even at 0, unlike the establishment's suspended total.
        Decimal("vlrCPRBSusp", &I::vlrCPRBSusp, 1, 14, Obr),
    };
    return d;
}

// Inside each activity the adjustments come before the processes.
const TGrupoCampos<TtipoCodCollectionItem>& descTipoCod()
{
    using I = TtipoCodCollectionItem;
    // vlrCPRBapur is the one optional amount here and disappears at 0; the other four are written
    // even at 0, so an activity without exclusions still shows vlrExcRecBruta.
    static const TGrupoCampos<I> d{
        Texto("codAtivEcon", &I::codAtivEcon, 1, 8, Obr),
        Decimal("vlrRecBrutaAtiv", &I::vlrRecBrutaAtiv, 1, 14, Obr),
        Decimal("vlrExcRecBruta", &I::vlrExcRecBruta, 1, 14, Obr),
        Decimal("vlrAdicRecBruta", &I::vlrAdicRecBruta, 1, 14, Obr),
        Decimal("vlrBcCPRB", &I::vlrBcCPRB, 1, 14, Obr),
        Decimal("vlrCPRBapur", &I::vlrCPRBapur, 1, 14, Opc),
        Lista("tipoAjuste", &I::tipoAjuste, descTipoAjuste(), 999, "Lista de Tipos de Ajustes", 3),
        Lista("infoProc", &I::infoProc, descInfoProc(), 50, "Lista de Informações de Processos", 2),
    };
    return d;
}

const TGrupoCampos<TideEstab>& descIdeEstab()
{
    using E = TideEstab;
    // padraoIni gives "1" as the registration type for an INI that does not state one. The number
    // itself has no default.
    static const TGrupoCampos<E> d{
        Codigo("tpInscEstab", &E::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &E::nrInscEstab, 1, 14, Obr),
        Decimal("vlrRecBrutaTotal", &E::vlrRecBrutaTotal, 1, 14, Obr),
        Decimal("vlrCPApurTotal", &E::vlrCPApurTotal, 1, 14, Obr),
        Decimal("vlrCPRBSuspTotal", &E::vlrCPRBSuspTotal, 1, 14, Opc),
        Lista("tipoCod", &E::tipoCod, descTipoCod(), 999, "Lista de Tipos de Códigos de Atividade", 3),
    };
    return d;
}

const TGrupoCampos<TinfoCPRB>& descInfoCPRB()
{
    // The root table has one row and no list, so an event describes exactly one establishment.
    static const TGrupoCampos<TinfoCPRB> d{
        Grupo("ideEstab", &TinfoCPRB::ideEstab, descIdeEstab()),
    };
    return d;
}

} // namespace

TevtCPRB::TevtCPRB(dfe::TComponenteDFe* AComponenteReinf) : TReinfEventoPeriodico(AComponenteReinf) {}

// The table and infoCPRB must belong together: the rows are member pointers into TinfoCPRB, and
// the same pair is passed to LerIniPeriodico below.
bool TevtCPRB::GerarXML() { return GerarPeriodico("evtInfoCPRB", "evtCPRB", "infoCPRB", descInfoCPRB(), infoCPRB); }

void TevtCPRB::LerIni(const dfe::IniFile& ini) { LerIniPeriodico(ini, "evtCPRB", descInfoCPRB(), infoCPRB); }

} // namespace ReinfR2060
