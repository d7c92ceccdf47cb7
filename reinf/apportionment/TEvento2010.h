#pragma once
// R-2010 of an apportionment: services taken, sent per supplier and invoice company.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's services taken (R-2010).
class TEvento2010 : private TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento2010(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.APURARSERVICOSTOMADOS for the apportionment.
    void apurarEvento();
    /// Sends the pending R-2010 rows grouped by supplier and invoice company, in that order: one send per
    /// group carrying one event per pending row of the group, its result recorded on the group's highest
    /// identifier. The first error of a load or a send ends it and reaches the caller; rows sent before keep
    /// their results.
    void enviar();
    /// Clears the component's R-2010 collection and adds one event per pending R-2010 row of the supplier and
    /// company in the apportionment; every event carries the invoices and processes of that supplier and
    /// company.
    void carregarDados(std::int64_t pCodigoFornecedor, std::int64_t pIdApuracao, std::int64_t pCodigoEmpresa);
    /// Runs GERAREVENTOEXCLUSAOR2010: one pending R-9000 row for every authorized R-2010 row
    /// of the apportionment.
    void gerarEventoExclusao();
    /// Whether the apportionment has an authorized R-2010 row.
    bool EventoAutorizado() const;
};

} // namespace reinf
