// R-9011 consolidated totals reader.
#include "reinf/model/ReinfRetConsulta_R9011.h"

#include "reinf/model/ReinfTotalContrib_p.h"

namespace ReinfRetConsulta_R9011 {

bool TRetConsulta_R9011::LerXml() noexcept
{
    try {
        XML = Leitor.Arquivo();
        ReinfTotalContrib_p::lerEvtTotalContrib(Leitor, evtTotalContrib);
        return true;
    } catch (...) {
        return false; // never raised to the caller; what was read stays
    }
}

} // namespace ReinfRetConsulta_R9011
