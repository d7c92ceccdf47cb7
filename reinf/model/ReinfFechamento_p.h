// Groups shared by the two closings, R-2099 and R-4099, whose classes of the same names are
// distinct types: the person responsible for the information.
#pragma once
#include <string>

#include "reinf/model/ReinfCampos.h"

namespace ReinfFechamento_p {

/// ideRespInf held in `membro`: written only when both the name and the tax number are set;
/// read only when the INI gives a name.
template <class Evt, class R> reinf::TLinha<Evt> IdeRespInf(R Evt::*membro)
{
    using namespace reinf;
    constexpr auto Obr = TOcorrencia::Obrigatoria;
    constexpr auto Opc = TOcorrencia::Opcional;
    static const TGrupoCampos<R> d{
        Texto("nmResp", &R::nmResp, 1, 70, Obr),
        Texto("cpfResp", &R::cpfResp, 11, 11, Obr),
        Texto("telefone", &R::telefone, 1, 13, Opc),
        Texto("email", &R::email, 1, 60, Opc),
    };
    return Grupo("ideRespInf", membro, d,
                 {.se =
                      [membro](const Evt& e, const TContextoEvento& c) {
                          return SePreenchido(&R::nmResp)(e.*membro, c) && SePreenchido(&R::cpfResp)(e.*membro, c);
                      },
                  .seIni = ChavePreenchida("nmResp")});
}

} // namespace ReinfFechamento_p
