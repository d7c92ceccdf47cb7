#pragma once
// R-4020 of an apportionment: payments and credits to legal entities.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's payments to legal entities (R-4020).
class TEvento4020 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento4020(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.APURARCREDITOPESSOAJURIDICA for the apportionment.
    void ApurarEvento();
    /// Sends every pending R-4020 row (per supplier and event), one event per send. The first error of a load
    /// or a send ends it and reaches the caller; rows sent before keep their results.
    void Enviar();
    /// Clears the component's R-4020 collection and adds the event of row `pIdEvento` for the supplier: one
    /// payment group per nature of income, in it one payment per invoice and date (the gross once, the
    /// withholdings of its rows summed).
    void carregarDados(std::int64_t pIdEvento, std::int64_t pCodigoFornecedor, std::int64_t pIdApuracao);
    /// Runs GERAREVENTOEXCLUSAOR4020 for the authorized row `pIdReinfEvento`: it creates the
    /// pending R-9000 row that excludes it.
    void gerarEventoExclusao(std::int64_t pIdReinfEvento);
};

} // namespace reinf
