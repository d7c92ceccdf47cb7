// R-5011 consolidated totals reader.
#include "reinf/model/ReinfRetConsulta.h"

#include "reinf/model/ReinfTotalContrib_p.h"

namespace ReinfRetConsulta {

bool TRetConsulta_R5011::LerXml() noexcept
{
    return CommonReinf::LerRetorno(Leitor, ReinfTotalContrib_p::DescEvtTotalContrib<TEvtTotalContrib>(),
                                   evtTotalContrib, &XML);
}

} // namespace ReinfRetConsulta
