// R-5011 consolidated totals reader.
#include "reinf/model/ReinfRetConsulta.h"

#include "reinf/model/ReinfTotalContrib_p.h"

namespace ReinfRetConsulta {

bool TRetConsulta_R5011::LerXml() noexcept
{
    try {
        XML = Leitor.Arquivo();
        ReinfTotalContrib_p::lerEvtTotalContrib(Leitor, evtTotalContrib);
        return true;
    } catch (...) {
        return false; // never raised to the caller; what was read stays
    }
}

} // namespace ReinfRetConsulta
