// R-9011 consolidated totals reader.
#include "reinf/model/ReinfRetConsulta_R9011.h"

#include "reinf/model/ReinfTotalContrib_p.h"

namespace ReinfRetConsulta_R9011 {

bool TRetConsulta_R9011::LerXml() noexcept
{
    return CommonReinf::LerRetorno(Leitor, ReinfTotalContrib_p::DescEvtTotalContrib<TEvtTotalContrib>(),
                                   evtTotalContrib, &XML);
}

} // namespace ReinfRetConsulta_R9011
