#pragma once
// R-1050 of an apportionment: the linked entities the package computed, sent one by one.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's linked entities (R-1050).
class TEvento1050 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento1050(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.APURARENTIDADESLIGADAS for the apportionment.
    void apurarEvento();
    /// Sends every pending R-1050 row, one event per send, in identifier order. The first error of a load or
    /// a send ends it and reaches the caller; rows sent before keep their results.
    void enviar();
    /// Clears the component's R-1050 collection and adds the event of row `pIdEvento` (nothing when the row
    /// has no data).
    void carregarDados(std::int64_t pIdEvento);
    /// Runs GERAREVENTOEXCLUSAOR1050 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
