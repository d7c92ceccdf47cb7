#pragma once
// R-1070 of an apportionment: the judicial and administrative processes the package computed.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's processes (R-1070). Authorized processes are never excluded from here.
class TEvento1070 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento1070(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.APURARPROCESSOSJUDICIAIS for the apportionment.
    void apurarEvento();
    /// Sends every pending R-1070 row, one event per send, in identifier order. The first error of a load or
    /// a send ends it and reaches the caller; rows sent before keep their results.
    void enviar();
    /// Clears the component's R-1070 collection and adds the event of row `pIdEvento` with the process's
    /// suspension of the lowest identifier (nothing when the row has no data).
    void carregarDados(std::int64_t pIdEvento);
};

} // namespace reinf
