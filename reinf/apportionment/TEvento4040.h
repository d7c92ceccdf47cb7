#pragma once
// R-4040 of an apportionment: payments to unidentified beneficiaries, per company.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's payments to unidentified beneficiaries (R-4040).
class TEvento4040 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento4040(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR4040 for the apportionment.
    void ApurarEvento();
    /// Sends every pending R-4040 row (per company and event), one event per send, each carrying the
    /// company's pending payments. The first error of a load or a send ends it and reaches the caller; rows
    /// sent before keep their results.
    void Enviar();
    /// Clears the component's R-4040 collection and adds the event of the company: one nature item per
    /// pending R-4040 row of the company.
    void carregarDados(std::int64_t pCodigoEmpresa, std::int64_t pIdApuracao);
    /// Runs GERAREVENTOEXCLUSAOR4040 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
