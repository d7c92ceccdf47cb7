#pragma once
// R-2055 of an apportionment: acquisitions of rural production from a producer.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's acquisitions of rural production (R-2055).
class TEvento2055 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento2055(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.APURARPRODUCAORURAL for the apportionment.
    void apurarEvento();
    /// Sends every pending R-2055 row, one event per send. The first error of a load or a send ends it and
    /// reaches the caller; rows sent before keep their results.
    void enviar();
    /// Clears the component's R-2055 collection and adds the event of the data row `pIdReinf2055`. An
    /// acquisition indicator outside 1 to 7 stops the load.
    void carregarDados(std::int64_t pIdReinf2055);
    /// Runs GERAREVENTOEXCLUSAOR2055 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
