#pragma once
// R-2060 of an apportionment: the contribution on gross revenue of an establishment.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's contribution on gross revenue (R-2060).
class TEvento2060 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento2060(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR2060 for the apportionment.
    void apurarEvento();
    /// Sends every pending R-2060 row, one event per send. The first error of a load or a send ends it and
    /// reaches the caller; rows sent before keep their results.
    void enviar();
    /// Clears the component's R-2060 collection and adds the event of the data row `pIdReinf2060`. An
    /// inscription type other than 1 or 4 stops the load.
    void carregarDados(std::int64_t pIdReinf2060);
    /// Runs GERAREVENTOEXCLUSAOR2060 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
