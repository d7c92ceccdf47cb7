// Invoices and suspending processes of the service events R-2010 (services taken) and R-2020
// (services provided). The two events hold lists of the same shape; each event instantiates
// these templates with its own tag, so its classes stay its own types, written once.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"

namespace ReinfServicosNfs {

template <class Evento> struct TinfoTpServCollectionItem {
    std::string tpServico;
    double vlrBaseRet = 0;
    double vlrRetencao = 0;
    double vlrRetSub = 0;
    double vlrNRetPrinc = 0;
    double vlrServicos15 = 0;
    double vlrServicos20 = 0;
    double vlrServicos25 = 0;
    double vlrAdicional = 0;
    double vlrNRetAdic = 0;
};
template <class Evento> class TinfoTpServCollection : public reinf::TListaReinf<TinfoTpServCollectionItem<Evento>> {
};

template <class Evento> struct TnfsCollectionItem {
    std::string serie;
    std::string numDocto;
    core::TDateTime dtEmissaoNF; ///< 0 = no date
    double vlrBruto = 0;
    std::string obs;
    TinfoTpServCollection<Evento> infoTpServ;
};
template <class Evento> class TnfsCollection : public reinf::TListaReinf<TnfsCollectionItem<Evento>> {
};

template <class Evento> struct TinfoProcRetPrCollectionItem {
    reinf::TtpProc tpProcRetPrinc = reinf::TtpProc::tpAdministrativo;
    std::string nrProcRetPrinc;
    std::int64_t codSuspPrinc = 0; ///< up to 14 digits; 0 leaves it out
    double valorPrinc = 0;
};
template <class Evento>
class TinfoProcRetPrCollection : public reinf::TListaReinf<TinfoProcRetPrCollectionItem<Evento>> {
};

template <class Evento> struct TinfoProcRetAdCollectionItem {
    reinf::TtpProc tpProcRetAdic = reinf::TtpProc::tpAdministrativo;
    std::string nrProcRetAdic;
    std::int64_t codSuspAdic = 0; ///< up to 14 digits; 0 leaves it out
    double valorAdic = 0;
};
template <class Evento>
class TinfoProcRetAdCollection : public reinf::TListaReinf<TinfoProcRetAdCollectionItem<Evento>> {
};

/// What the provider of R-2010 and the taker of R-2020 share: the six totals and the lists.
template <class Evento> struct TServicos {
    double vlrTotalBruto = 0;
    double vlrTotalBaseRet = 0;
    double vlrTotalRetPrinc = 0;
    double vlrTotalRetAdic = 0;
    double vlrTotalNRetPrinc = 0;
    double vlrTotalNRetAdic = 0;
    TnfsCollection<Evento> nfs;
    TinfoProcRetPrCollection<Evento> infoProcRetPr;
    TinfoProcRetAdCollection<Evento> infoProcRetAd;
};

// ---- the tables ---------------------------------------------------------------------------------

namespace detalhe {

constexpr auto Obr = reinf::TOcorrencia::Obrigatoria;
constexpr auto Opc = reinf::TOcorrencia::Opcional;

template <class Evento> const reinf::TGrupoCampos<TinfoTpServCollectionItem<Evento>>& descInfoTpServ()
{
    using I = TinfoTpServCollectionItem<Evento>;
    using reinf::Decimal;
    static const reinf::TGrupoCampos<I> d{
        reinf::Texto("tpServico", &I::tpServico, 1, 9, Obr),
        Decimal("vlrBaseRet", &I::vlrBaseRet, 1, 14, Obr),
        Decimal("vlrRetencao", &I::vlrRetencao, 1, 14, Obr),
        Decimal("vlrRetSub", &I::vlrRetSub, 1, 14, Opc),
        Decimal("vlrNRetPrinc", &I::vlrNRetPrinc, 1, 14, Opc),
        Decimal("vlrServicos15", &I::vlrServicos15, 1, 14, Opc),
        Decimal("vlrServicos20", &I::vlrServicos20, 1, 14, Opc),
        Decimal("vlrServicos25", &I::vlrServicos25, 1, 14, Opc),
        Decimal("vlrAdicional", &I::vlrAdicional, 1, 14, Opc),
        Decimal("vlrNRetAdic", &I::vlrNRetAdic, 1, 14, Opc),
    };
    return d;
}

template <class Evento> const reinf::TGrupoCampos<TnfsCollectionItem<Evento>>& descNfs()
{
    using I = TnfsCollectionItem<Evento>;
    static const reinf::TGrupoCampos<I> d{
        reinf::Texto("serie", &I::serie, 1, 5, Obr),
        reinf::Texto("numDocto", &I::numDocto, 1, 15, Obr),
        reinf::Data("dtEmissaoNF", &I::dtEmissaoNF, Obr),
        reinf::Decimal("vlrBruto", &I::vlrBruto, 1, 14, Obr),
        reinf::Texto("obs", &I::obs, 1, 255, Opc),
        // The limit is the invoice's: its alert follows the invoice's last service type.
        reinf::Lista("infoTpServ", &I::infoTpServ, descInfoTpServ<Evento>(), 9,
                     "Lista de Informações sobre os tipos de serviços", 1),
    };
    return d;
}

template <class Evento> const reinf::TGrupoCampos<TinfoProcRetPrCollectionItem<Evento>>& descInfoProcRetPr()
{
    using I = TinfoProcRetPrCollectionItem<Evento>;
    static const reinf::TGrupoCampos<I> d{
        reinf::Codigo("tpProcRetPrinc", &I::tpProcRetPrinc, reinf::tpProcToStr, reinf::StrTotpProc, 1, 1, Obr),
        reinf::Texto("nrProcRetPrinc", &I::nrProcRetPrinc, 1, 21, Obr),
        reinf::Inteiro("codSuspPrinc", &I::codSuspPrinc, 1, 14, Opc),
        reinf::Decimal("valorPrinc", &I::valorPrinc, 1, 14, Obr),
    };
    return d;
}

template <class Evento> const reinf::TGrupoCampos<TinfoProcRetAdCollectionItem<Evento>>& descInfoProcRetAd()
{
    using I = TinfoProcRetAdCollectionItem<Evento>;
    static const reinf::TGrupoCampos<I> d{
        reinf::Codigo("tpProcRetAdic", &I::tpProcRetAdic, reinf::tpProcToStr, reinf::StrTotpProc, 1, 1, Obr),
        reinf::Texto("nrProcRetAdic", &I::nrProcRetAdic, 1, 21, Obr),
        reinf::Inteiro("codSuspAdic", &I::codSuspAdic, 1, 14, Opc),
        reinf::Decimal("valorAdic", &I::valorAdic, 1, 14, Obr),
    };
    return d;
}

} // namespace detalhe

/// The six totals of `TServicos`, in element order.
template <class Evento> const reinf::TGrupoCampos<TServicos<Evento>>& descTotais()
{
    using S = TServicos<Evento>;
    using detalhe::Obr;
    using detalhe::Opc;
    using reinf::Decimal;
    static const reinf::TGrupoCampos<S> d{
        Decimal("vlrTotalBruto", &S::vlrTotalBruto, 1, 14, Obr),
        Decimal("vlrTotalBaseRet", &S::vlrTotalBaseRet, 1, 14, Obr),
        Decimal("vlrTotalRetPrinc", &S::vlrTotalRetPrinc, 1, 14, Obr),
        Decimal("vlrTotalRetAdic", &S::vlrTotalRetAdic, 1, 14, Opc),
        Decimal("vlrTotalNRetPrinc", &S::vlrTotalNRetPrinc, 1, 14, Opc),
        Decimal("vlrTotalNRetAdic", &S::vlrTotalNRetAdic, 1, 14, Opc),
    };
    return d;
}

/// All invoices (each with its service types), then all main-withholding processes, then all
/// additional-withholding processes.
template <class Evento> const reinf::TGrupoCampos<TServicos<Evento>>& descListas()
{
    using S = TServicos<Evento>;
    static const reinf::TGrupoCampos<S> d{
        reinf::Lista("nfs", &S::nfs, detalhe::descNfs<Evento>(), 999, "Lista de Notas Fiscais", 3),
        reinf::Lista("infoProcRetPr", &S::infoProcRetPr, detalhe::descInfoProcRetPr<Evento>(), 50, "Lista de Processos",
                     2),
        reinf::Lista("infoProcRetAd", &S::infoProcRetAd, detalhe::descInfoProcRetAd<Evento>(), 50, "Lista de Processos",
                     2),
    };
    return d;
}

/// A row of the holder's table that writes and reads the rows of `desc` as its own (no element
/// or section of their own).
template <class T, class Evento> reinf::TLinha<T> Incluir(const reinf::TGrupoCampos<TServicos<Evento>>& desc)
{
    using S = TServicos<Evento>;
    const reinf::TGrupoCampos<S>* d = &desc;
    return reinf::Especial<T>([d](dfe::TGerador& g, T& obj,
                                  const reinf::TContextoEvento& c) { d->Escrever(g, static_cast<S&>(obj), c); },
                              [d](T& obj, const std::string& secao, const reinf::TLeituraIni& l) {
                                  d->Ler(static_cast<S&>(obj), secao, l);
                              });
}

} // namespace ReinfServicosNfs
