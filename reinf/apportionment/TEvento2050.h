#pragma once
// R-2050 of an apportionment: sales of the rural production of an establishment.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's sales of rural production (R-2050).
class TEvento2050 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento2050(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR2050 for the apportionment.
    void apurarEvento();
    /// Sends every pending R-2050 row, one event per send. The first error of a load or a send ends it and
    /// reaches the caller; rows sent before keep their results.
    void enviar();
    /// Clears the component's R-2050 collection and adds the event of the data row `pIdReinf2050`. A sale
    /// indicator other than 1, 7, 8 or 9 stops the load.
    void carregarDados(std::int64_t pIdReinf2050);
    /// Runs GERAREVENTOEXCLUSAOR2050 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
