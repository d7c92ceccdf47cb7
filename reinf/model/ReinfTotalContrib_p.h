// The table shared by the R-5011 and R-9011 readers, whose classes differ only in a few leaves
// (cno of R-5011; identEscritDCTF and the receipt's linked data of R-9011).
#pragma once
#include <vector>

#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ReinfRetEventos.h"
#include "reinf/model/ReinfTotalContrib.h"

namespace ReinfTotalContrib_p {

/// evtTotalContrib, or else the receipt-list answer, into an event class of either reader.
template <class Evt> const CommonReinf::TGrupoRetorno<Evt>& DescEvtTotalContrib()
{
    using namespace CommonReinf;
    using Info = decltype(Evt::InfoTotalContrib);
    using RecEv = decltype(Evt::InfoRecEv);
    using Tom = typename decltype(Info::RTom)::Item;
    using Prest = typename decltype(Info::RPrest)::Item;
    using Recibo = typename decltype(Evt::RetornoEventos)::Item;
    // Rows of members that a base class declares are that class's rows, taken by the derived
    // tables as they are.
    static const TGrupoRetorno<Evt> d = [] {
        std::vector<TLinhaRetorno<Tom>> tom{Texto<Tom>("cnpjPrestador", &Tom::cnpjPrestador)};
        if constexpr (requires { &Tom::cno; })
            tom.push_back(Texto<Tom>("cno", &Tom::cno));
        tom.push_back(Embutido<Tom>(ReinfRetEventos::DescTotaisServico()));
        tom.push_back(Lista("infoCRTom", &Tom::infoCRTom, ReinfRetEventos::DescInfoCRTom()));

        std::vector<TLinhaRetorno<Info>> info{
            Texto<Info>("nrRecArqBase", &Info::nrRecArqBase),
            Codigo("indExistInfo", &Info::indExistInfo, reinf::StrToindExistInfo),
        };
        if constexpr (requires { &Info::identEscritDCTF; })
            info.push_back(Texto<Info>("identEscritDCTF", &Info::identEscritDCTF));
        info.push_back(Lista("RTom", &Info::RTom, TGrupoRetorno<Tom>(std::move(tom))));
        info.push_back(Lista("RPrest", &Info::RPrest, {Embutido<Prest>(ReinfRetEventos::DescRPrest())}));
        info.push_back(ReinfRetEventos::TotaisRepetidos<Info>());

        std::vector<TLinhaRetorno<Recibo>> recibo{Embutido<Recibo>(DescReciboEvento())};
        if constexpr (requires { &Recibo::nrProc; })
            recibo.insert(recibo.end(),
                          {Texto<Recibo>("tpEntLig", &Recibo::tpEntLig), Texto<Recibo>("cnpjLig", &Recibo::cnpjLig),
                           Texto<Recibo>("tpProc", &Recibo::tpProc), Texto<Recibo>("nrProc", &Recibo::nrProc)});

        return TGrupoRetorno<Evt>{PrimeiroDe<Evt>({
            Grupo<Evt>("evtTotalContrib",
                       {
                           CabecalhoRetorno<Evt>("evtTotalContrib", &Evt::IdeContri,
                                                 DescInfoRecEv<RecEv>("nrProtEntr", &RecEv::nrProtEntr)),
                           Grupo<Evt, Info>("infoTotalContrib", &Evt::InfoTotalContrib,
                                            TGrupoRetorno<Info>(std::move(info))),
                       }),
            RetornoRecibos<Evt>(TGrupoRetorno<Recibo>(std::move(recibo))),
        })};
    }();
    return d;
}

} // namespace ReinfTotalContrib_p

template <class Evt> bool ReinfTotalContrib::TRetConsultaTotalContrib<Evt>::LerXml() noexcept
{
    return CommonReinf::LerRetorno(Leitor, ReinfTotalContrib_p::DescEvtTotalContrib<Evt>(), evtTotalContrib, &XML);
}
