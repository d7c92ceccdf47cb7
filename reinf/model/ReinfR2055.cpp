// R-2055 writer and INI import, both from one description of the event's groups. The INI
// names are the stored texts' own: "ideEstabAdq", "tipoCom" with "indCom", "nrProc".
#include "reinf/model/ReinfR2055.h"

namespace ReinfR2055 {

using namespace reinf;
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

// R-2055 reports judicial processes only: the kind is read from the INI (it is the list's
// sentinel there) but never written.
template <class T> TCondicao<T> NuncaEscrito()
{
    return [](const T&, const TContextoEvento&) { return false; };
}

// ideProdutor is written from the object of ideEstabAdquir.
TideEstab& mesmoObjeto(TideEstab& estab) { return estab; }

const TGrupoCampos<TinfoProcCollectionItem>& descInfoProcJud()
{
    using I = TinfoProcCollectionItem;
    static const TGrupoCampos<I> d{
        Codigo("tpProc", &I::tpProc, tpProcToStr, StrTotpProc, 1, 1, Obr, {.se = NuncaEscrito<I>()}),
        Texto("nrProcJud", &I::nrProc, 1, 21, Obr, {.chaveIni = "nrProc"}),
        Texto("codSusp", &I::codSusp, 1, 14, Opc),
        Decimal("vlrCPNRet", &I::vlrCPNRet, 1, 14, Opc),
        Decimal("vlrRatNRet", &I::vlrRatNRet, 1, 14, Opc),
        Decimal("vlrSenarNRet", &I::vlrSenarNRet, 1, 14, Opc),
    };
    return d;
}

const TGrupoCampos<TtipoComCollectionItem>& descDetAquis()
{
    using I = TtipoComCollectionItem;
    static const TGrupoCampos<I> d{
        Codigo("indAquis", &I::indAquis, detAquisToStr, StrTodetAquis, 1, 1, Obr, {.chaveIni = "indCom"}),
        Decimal("vlrBruto", &I::vlrBruto, 1, 14, Obr),
        Decimal("vlrCPDescPR", &I::vlrCPDescPR, 1, 14, Obr),
        Decimal("vlrRatDescPR", &I::vlrRatDescPR, 1, 14, Obr),
        Decimal("vlrSenarDesc", &I::vlrSenarDesc, 1, 14, Obr),
        Lista("infoProcJud", &I::infoProc, descInfoProcJud(), 50, "Lista de Informações de Processos", 2),
    };
    return d;
}

const TGrupoCampos<TideEstab>& descIdeProdutor()
{
    using E = TideEstab;
    static const TGrupoCampos<E> d{
        Codigo("tpInscProd", &E::tpInscProd, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscProd", &E::nrInscProd, 1, 14, Obr),
        Texto("indOpcCP", &E::indOpcCP, 1, 1, Opc, {.se = SePreenchido(&E::indOpcCP)}),
        Lista("detAquis", &E::detAquis, descDetAquis(), 4, "Lista de Tipos de Comercialização", 1,
              {.secaoIni = "tipoCom"}),
    };
    return d;
}

const TGrupoCampos<TideEstab>& descIdeEstabAdquir()
{
    using E = TideEstab;
    static const TGrupoCampos<E> d{
        Codigo("tpInscAdq", &E::tpInscAdq, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscAdq", &E::nrInscAdq, 1, 14, Obr),
        GrupoDe<E, E>("ideProdutor", mesmoObjeto, descIdeProdutor(), {.secaoIni = "ideEstabAdq"}),
    };
    return d;
}

const TGrupoCampos<TinfoAquisProd>& descInfoAquisProd()
{
    static const TGrupoCampos<TinfoAquisProd> d{
        Grupo("ideEstabAdquir", &TinfoAquisProd::ideEstabAdquir, descIdeEstabAdquir(), {.secaoIni = "ideEstabAdq"}),
    };
    return d;
}

} // namespace

TevtAqProd::TevtAqProd(dfe::TComponenteDFe* AComponenteReinf) : TReinfEventoPeriodico(AComponenteReinf) {}

bool TevtAqProd::GerarXML()
{
    // The namespace carries the event code; the schema file's stem does not (the event set
    // validates against "evtAquisicaoProdRural").
    return GerarPeriodico("evt2055AquisicaoProdRural", "evtAqProd", "infoAquisProd", descInfoAquisProd(),
                          infoAquisProd);
}

void TevtAqProd::LerIni(const dfe::IniFile& ini)
{
    LerIniPeriodico(ini, "evtAqProd", descInfoAquisProd(), infoAquisProd);
}

} // namespace ReinfR2055
