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
    /// company's pending payments; nothing when verificarLeiaute refuses. The first error of a load or a
    /// send ends it and reaches the caller; rows sent before keep their results.
    void Enviar();
    /// Clears the component's R-4040 collection and adds the event of the company: one nature item per
    /// nature of its pending rows, in the order of the nature's first payment, with one payment item per
    /// row (by date of the taxable event).
    void carregarDados(std::int64_t pCodigoEmpresa, std::int64_t pIdApuracao);
    /// Throws core::Error, before anything is sent, when the pending payments of a company do not fit the
    /// one event the layout configured in the transmitter takes (3 natures, 2 under 2_01_01, of up to 31
    /// payments each): "Não é possível enviar o R-4040 da empresa N: X naturezas / Y pagamentos na
    /// natureza C, o leiaute aceita 3 / 31 por natureza", Y the count of the company's largest nature C;
    /// one line per company that does not fit.
    void verificarLeiaute();
    /// Runs GERAREVENTOEXCLUSAOR4040 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
