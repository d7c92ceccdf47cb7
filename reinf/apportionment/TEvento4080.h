#pragma once
// R-4080 of an apportionment: income tax withheld on receipts, per paying source.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's withholdings on receipts (R-4080).
class TEvento4080 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento4080(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR4080 for the apportionment.
    void ApurarEvento();
    /// Sends every pending R-4080 row (per paying source and event), one event per send, each carrying the
    /// source's pending receipts of the event's company. The first error of a load or a send ends it and
    /// reaches the caller; rows sent before keep their results.
    void Enviar();
    /// Clears the component's R-4080 collection and adds the event of the paying source (an entity): the
    /// establishment is the company of the first pending receipt of the event being sent (loaded on its
    /// own, of the source), with one income item per pending R-4080 row of the source and that company.
    void carregarDados(std::int64_t pIdEntidadeFontePagadora, std::int64_t pIdApuracao);
    /// Runs GERAREVENTOEXCLUSAOR4080 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
